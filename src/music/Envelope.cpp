/*
 * Turns note fractions into the segment times and reciprocals that valueAt reads.
 */
#include "src/music/Envelope.h"

Envelope::Segments Envelope::makeSegments(float attackFraction, float releaseFraction, float duration) {
    Segments segments;
    segments.attack = attackFraction * 0.999f * duration;
    segments.release = (duration - segments.attack) * releaseFraction;
    segments.releaseStart = segments.attack + (duration - (segments.attack + segments.release));
    // A zero attack gives infinity, unused because time < attack fails from time 0.
    segments.inverseAttack = 1.0f / segments.attack;
    segments.inverseRelease = 1.0f / segments.release;
    return segments;
}
