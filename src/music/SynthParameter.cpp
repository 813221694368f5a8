/*
 * Turns a control position or a raw value into the number the voice stores, and stops the build if
 * the parameter table leaves enum order, since lookups index the table by slot.
 */
#include "src/music/SynthParameter.h"

#include "src/music/Envelope.h"

namespace {

constexpr bool slotsInOrder() {
    for (int i = 0; i < kNumSynthParameterSlots; ++i) {
        if (static_cast<int>(kSynthParameters[static_cast<size_t>(i)].slot) != i) {
            return false;
        }
    }
    return true;
}
static_assert(slotsInOrder(), "kSynthParameters lists the slots in their order");

}  // namespace

float storedParameterValue(SynthParameter slot, float value, bool raw) {
    const SynthParameterMapping mapping = synthParameterInfo(slot).mapping;
    // Tested before raw, so a flag is 0 or 1 on both paths: a raw 0.7 is stored as 1, and exactly
    // 0.5 as 0.
    if (mapping == SynthParameterMapping::Flag) {
        return value > 0.5f ? 1.0f : 0.0f;
    }
    if (raw) {
        return value;
    }
    switch (mapping) {
        case SynthParameterMapping::CutoffCurve:
            // Position 0.5 gives 0.5 × 0.1 + 0.5 × 0.5 = 0.3.
            return 0.5f * Envelope::curve(value, Envelope::kSlowCurve) + 0.5f * value;
        case SynthParameterMapping::NoteLength:
            return 0.95f * value + 0.05f;
        case SynthParameterMapping::Gain:
            return 3.0f * value + 1.0f;
        case SynthParameterMapping::Octave:
            if (value < 0.9f) {
                return 4.0f;
            }
            if (value < 1.9f) {
                return 2.0f;
            }
            if (value < 2.9f) {
                return 1.0f;
            }
            if (value < 3.9f) {
                return 0.5f;
            }
            return 0.25f;
        case SynthParameterMapping::Plain:
        // Already returned above; listed so that the switch names every mapping.
        case SynthParameterMapping::Flag:
            break;
    }
    return value;
}
