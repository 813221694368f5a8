/*
 * Renders notes to interleaved stereo floats, one frame at a time. A Group hands each note to a
 * free Voice, which reads the shared wave tables, filters and distorts the sample, shapes it with
 * an envelope and adds it to the buffer. Sounder joins two groups and sends only the first through
 * the Echo. Phases, filter state and echo lines live on between calls, so blocks must be rendered
 * in order.
 */
#pragma once

// A plain, unoptimised rendering of the game's music, written straight from the arithmetic
// the voices, the groups, the echo and the sounder are defined by: one voice after another,
// divisions where the definition divides, the library's float tanh. The tests use it as the
// oracle for the production classes, which reorganise the work for speed.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace synthref {

constexpr int kTableLength = 1024;

// One period per table, with fewer harmonics as k rises, which limits aliasing at high pitches.
// The saws sum 127, 63, 31, 15, 7, 3 and 1 harmonics, so the last is a plain sine; the squares sum
// odd harmonics up to 255 for k = 0 and up to 3 for k = 6.
struct Tables {
    float saw[7][kTableLength];
    float square[7][kTableLength];

    Tables() {
        const float twoPi = 6.283185f;
        for (int k = 0; k < 7; ++k) {
            for (int j = 0; j < kTableLength; ++j) {
                float sawSum = 0.0f;
                for (int h = 1; h <= (128 >> k) - 1; ++h) {
                    const float argument = twoPi * static_cast<float>(h) * static_cast<float>(j) / 1024.0f;
                    sawSum += 0.5f * static_cast<float>(std::sin(static_cast<double>(argument))) /
                              static_cast<float>(h);
                }
                float squareSum = 0.0f;
                for (int h = 1; h <= 2 * (128 >> k) - 1; h += 2) {
                    const float argument = twoPi * static_cast<float>(h) * static_cast<float>(j) / 1024.0f;
                    squareSum += 0.5f * static_cast<float>(std::sin(static_cast<double>(argument))) /
                                 static_cast<float>(h);
                }
                saw[k][j] = sawSum;
                square[k][j] = squareSum;
            }
        }
    }

    static const Tables& get() {
        static const Tables tables;
        return tables;
    }
};

// Bends 0..1 onto itself with both ends fixed. A negative q keeps the divisor above zero in that
// range: at x = 0.25, q = −9 gives 0.25 / 7, about 0.036, and q = −1/3 gives 0.5.
inline float g(float x, float q) {
    return x / (x + q * (x - 1.0f));
}

struct Filter {
    double cutoff = 440.0, res = 0.9, invSr = 1.0 / 44100.0;
    double y1 = 0, y2 = 0, y3 = 0, y4 = 0, oldx = 0, oldy1 = 0, oldy2 = 0, oldy3 = 0;
    double x = 0, r = 0, p = 0, k = 0;

    Filter() { set(cutoff, res); }
    // Changes the coefficients but not the stage memory, so the cutoff can move on every frame
    // without a break in the sound. For 11025 Hz, f = 0.5, p = 0.5 · 1.4 = 0.7 and k = 0.4.
    void set(double c, double resonance) {
        cutoff = c < 50.0 ? 50.0 : c;
        res = resonance;
        const double f = 2.0 * cutoff * invSr;
        p = f * (1.8 - 0.8 * f);
        k = 2.0 * p - 1.0;
        const double t = (1.0 - p) * 1.386249;
        r = res * (t * t + 12.0 + 6.0 * t) / (t * t + 12.0 - 6.0 * t);
    }
    void zero() { y1 = y2 = y3 = y4 = oldx = oldy1 = oldy2 = oldy3 = 0.0; }
    float run(float in) {
        x = in - r * y4;
        if (x == -INFINITY)
            zero();
        y1 = x * p + oldx * p - k * y1;
        y2 = y1 * p + oldy1 * p - k * y2;
        y3 = y2 * p + oldy2 * p - k * y3;
        y4 = y3 * p + oldy3 * p - k * y4;
        if (std::isnan(y4))
            zero();
        // Soft limit on the resonance: 1 becomes about 0.833. The limited value is what feeds back
        // into the next frame's input.
        y4 = y4 - y4 * y4 * y4 * 0.16666666666666666;
        if (std::isinf(y4))
            zero();
        oldx = x;
        oldy1 = y1;
        oldy2 = y2;
        oldy3 = y3;
        return static_cast<float>(y4);
    }
};

// Parameter values by index, as a parameter set holds them.
using Preset = std::array<float, 16>;

struct Voice {
    Preset v{};  // 0 waveAmount … 15 detunedSawAmount, stored raw
    float level = 1.0f;
    bool active = false;
    float velocity = 1.0f, pan = 0.5f;
    int table = 0;
    float phase = 0.0f, dphase = 0.0f, freq = 440.0f, dfreq = 439.0f;
    Filter filter;
    float time = 0.0f, step = 1.0f / 44100.0f;
    bool pending = false;
    int delay = 0;

    // Phases and filter memory are left as they are, so a new note carries on from the last one's
    // state. The frequency is not checked here.
    void noteOn(float f, int d, float vel, float p) {
        freq = v[14] * f;
        dfreq = 0.999f * freq;
        table = freq <= 440.0f    ? 0
                : freq <= 660.0f  ? 1
                : freq <= 880.0f  ? 2
                : freq <= 1100.0f ? 3
                : freq <= 1320.0f ? 4
                : freq <= 1540.0f ? 5
                                  : 6;
        velocity = vel;
        pan = p;
        pending = true;
        active = true;
        time = 0.0f;
        delay = d;
    }

    // Takes positions from 0 to 1024 inclusive, since the wrap in process leaves exactly 1024
    // standing. The last entry blends into the first: 1023.25 gives 0.75 · t[1023] + 0.25 · t[0].
    static float read(const float* t, float position) {
        int n = static_cast<int>(position);
        const float frac = position - static_cast<float>(n);
        if (n == 1024)
            n = 0;
        const int next = n >= 1023 ? 0 : n + 1;
        return (1.0f - frac) * t[n] + frac * t[next];
    }

    void process(float* out, int frames) {
        const float waveAmount = v[0], filterCutoff = v[1], filterRes = v[2];
        const bool filterAttackCurve = v[3] > 0.5f, filterReleaseCurve = v[4] > 0.5f;
        const float filterAttackTime = v[5], filterReleaseTime = v[6], filterEnvAmount = v[7];
        const bool attackCurve = v[8] > 0.5f, releaseCurve = v[9] > 0.5f;
        const float attackTime = v[10], releaseTime = v[11], noteLength = v[12], distGain = v[13];
        const float detunedSawAmount = v[15];

        const float phaseStep = 1024.0f / (44100.0f / freq);
        const float dphaseStep = 1024.0f / (44100.0f / dfreq);
        const float D = 2.0f * noteLength;
        // The factor 0.999 leaves time after the longest attack. With noteLength 0.4, attackTime
        // 0.1 and releaseTime 0.9: D = 0.8, A = 0.07992, R = 0.648072 and the release starts at S
        // = 0.151928 s.
        const float A = attackTime * 0.999f * D;
        const float R = (D - A) * releaseTime;
        const float S = A + (D - (A + R));
        const float FA = filterAttackTime * 0.999f * D;
        const float FR = (D - FA) * filterReleaseTime;
        const float FS = FA + (D - (FA + FR));
        if (!active)
            return;
        const Tables& tables = Tables::get();
        for (int i = 0; i < frames; ++i) {
            // Skipped frames touch neither clock, phase nor filter. A delay of 5 skips four frames
            // and sounds on the fifth, when the count reaches 0.
            if (pending && delay >= 0) {
                delay = delay - 1;
                if (delay > 0)
                    continue;
                pending = false;
            }
            time = time + step;
            if (time > D) {
                active = false;
                return;
            }
            float a;
            if (time < A) {
                a = attackCurve ? g(time / A, -9.0f) : g(time / A, -0.33333337f);
            } else if (time < S) {
                a = 1.0f;
            } else {
                const float y = (time - S) / R;
                // A set flag means the fast curve here but the slow one in the attack. A quarter
                // into the release the level is 0.5 with the flag set and about 0.964 without.
                a = releaseCurve ? 1.0f - g(y, -0.33333337f) : 1.0f - g(y, -9.0f);
            }
            float e;
            if (time < FA) {
                e = filterAttackCurve ? g(time / FA, -9.0f) : g(time / FA, -0.33333337f);
            } else if (time < FS) {
                e = 1.0f;
            } else {
                const float y = (time - FS) / FR;
                e = filterReleaseCurve ? 1.0f - g(y, -0.33333337f) : 1.0f - g(y, -9.0f);
            }
            e = e * filterEnvAmount;
            const float saw = read(tables.saw[table], phase);
            const float square = read(tables.square[table], phase);
            float o = (1.0f - waveAmount) * saw + waveAmount * square;
            if (detunedSawAmount > 0.0f)
                o += detunedSawAmount * read(tables.saw[table], dphase);
            phase += phaseStep;
            // One subtraction is enough only while the step is at most 1024 entries, that is, for
            // played frequencies up to 44100 Hz.
            if (phase > 1024.0f)
                phase -= 1024.0f;
            dphase += dphaseStep;
            if (dphase > 1024.0f)
                dphase -= 1024.0f;
            const float b = filterCutoff * 10975.0f;
            // A positive e moves the cutoff from b towards 11025 Hz, a negative one towards 0.
            // With filterCutoff 0.2 and e = −0.8: 2195 − 1756 = 439, and 489 Hz after the 50 is
            // added.
            const float cutoff = b + e * (e < 0.0f ? b : 11025.0f - b);
            filter.set(cutoff + 50.0f, filterRes);
            const float f = filter.run(o);
            const float d = std::tanh(distGain * f);
            const float s = d * (a * 0.125f * level * velocity);
            out[2 * i] += (1.0f - pan) * s;
            out[2 * i + 1] += pan * s;
        }
    }
};

struct Group {
    std::vector<Voice> voices = std::vector<Voice>(64);
    explicit Group(const Preset& preset) {
        for (Voice& voice : voices)
            voice.v = preset;
    }
    // The first inactive voice in order takes the note; when all 64 are sounding, the note is
    // dropped.
    void noteOn(float f, int d, float vel, float p) {
        for (Voice& voice : voices) {
            if (!voice.active) {
                voice.noteOn(f, d, vel, p);
                return;
            }
        }
    }
    void process(float* out, int frames) {
        for (Voice& voice : voices) {
            if (voice.active)
                voice.process(out, frames);
        }
    }
};

struct Echo {
    std::vector<float> left = std::vector<float>(88200, 0.0f), right = std::vector<float>(88200, 0.0f);
    float pos = 0.0f, delayTime = 0.125f, feedback = 0.75f, mix = 0.5f, sr = 44100.0f;
    void process(float* out, int frames) {
        const float L = sr * delayTime;
        for (int i = 0; i < frames; ++i) {
            const int n = static_cast<int>(pos);
            // The input must enter the line before the output overwrites it. The read below takes
            // slot n + 1, whose content is almost one lap old and not yet scaled by feedback
            // again, so at mix 0.5 an impulse of 1 gives 0.5, then 0.5, then 0.375.
            left[n] = left[n] * feedback + out[2 * i];
            right[n] = right[n] * feedback + out[2 * i + 1];
            pos += 1.0f;
            if (pos > L)
                pos -= L;
            out[2 * i] = (1.0f - mix) * out[2 * i] + mix * left[n + 1];
            out[2 * i + 1] = (1.0f - mix) * out[2 * i + 1] + mix * right[n + 1];
        }
    }
};

inline const Preset kDirectionPreset = {0.5f,        0,           0, 0, 1, 0.03070175f,
                                        0.84210527f, 0.46363637f, 0, 1, 0, 0.7719298f,
                                        0.16287129f, 1.0445545f,  2, 0};
inline const Preset kDistancePreset = {0, 1, 0.63372093f, 0,           0,           0.25f, 0.5f, 0.01f,
                                       0, 1, 0,           0.82894737f, 0.34628713f, 1,     1,    1};

// The game's mix: group 0 through the echo, plus group 1. Notes start through the groups
// directly; `process` renders any number of frames (no block limit here).
struct Sounder {
    Group direction{kDirectionPreset};
    Echo echo;
    Group distance{kDistancePreset};

    // Overwrites `out`, while voices and groups add to it. The second group needs its own buffer,
    // because the echo works in place on everything `out` holds.
    void process(float* out, int frames) {
        std::vector<float> distanceBuffer(2 * static_cast<size_t>(frames), 0.0f);
        for (int j = 0; j < 2 * frames; ++j)
            out[j] = 0.0f;
        direction.process(out, frames);
        echo.process(out, frames);
        distance.process(distanceBuffer.data(), frames);
        for (int j = 0; j < 2 * frames; ++j)
            out[j] += distanceBuffer[static_cast<size_t>(j)];
    }
};

}  // namespace synthref
