#include "src/music/SynthParameter.h"

#include <gtest/gtest.h>

#include <string>

#include "SynthReference.h"
#include "src/music/SimpleSynth.h"
#include "src/music/ThrumvaleSounder.h"

namespace {

// The table is what the name lookup, the getters and the voice's defaults go by.
TEST(SynthParameter, TableNamesOrderAndDefaultsAreTheVoices) {
    const SimpleSynth voice;
    ASSERT_EQ(kNumSynthParameterSlots, 17);
    ASSERT_EQ(kNumSetParameters, voice.getNumParameters());
    for (int i = 0; i < kNumSynthParameterSlots; ++i) {
        const SynthParameterInfo& info = kSynthParameters[static_cast<size_t>(i)];
        SCOPED_TRACE(std::string(info.name));
        EXPECT_EQ(static_cast<int>(info.slot), i);
        EXPECT_EQ(SimpleSynth::findParameter(std::string(info.name)), i);
        EXPECT_EQ(voice.getParameterName(i), info.name);
        EXPECT_EQ(voice.getParameter(i), info.defaultValue);
        EXPECT_LE(info.low, info.defaultValue);
        EXPECT_GE(info.high, info.defaultValue);
        EXPECT_FALSE(info.unit.empty());
    }
    EXPECT_EQ(SimpleSynth::kLevelIndex, static_cast<int>(SynthParameter::Level));
    EXPECT_EQ(kSynthParameters.back().name, "level");
    // Names are exact: other spellings are refused.
    for (const char* name : {"OCTAVE", "octave ", "", "Level", "filtercutoff", "numParameters"}) {
        EXPECT_EQ(SimpleSynth::findParameter(name), -1) << name;
    }
}

// Control positions 0 and 1 map into each slot's range; flags store 0 or 1 even when raw.
TEST(SynthParameter, MappedControlsLandInTheirRanges) {
    for (const SynthParameterInfo& info : kSynthParameters) {
        SCOPED_TRACE(std::string(info.name));
        for (float control : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const float stored = storedParameterValue(info.slot, control, false);
            EXPECT_LE(info.low, stored) << control;
            EXPECT_GE(info.high, stored) << control;
        }
        if (info.mapping == SynthParameterMapping::Flag) {
            EXPECT_EQ(storedParameterValue(info.slot, 0.7f, true), 1.0f);
            EXPECT_EQ(storedParameterValue(info.slot, 0.5f, true), 0.0f);
        } else {
            EXPECT_EQ(storedParameterValue(info.slot, 0.7f, true), 0.7f);
        }
    }
}

// The game's presets, written by slot, are the parameter sets of the plain arithmetic (in slot
// order), lie in their slots' ranges, and round-trip through the names.
TEST(SynthParameter, PresetsBySlotRoundTripThroughTheNames) {
    const SynthParameterSet* presets[] = {&ThrumvaleSounder::kDirectionPreset,
                                          &ThrumvaleSounder::kDistancePreset};
    const synthref::Preset* references[] = {&synthref::kDirectionPreset, &synthref::kDistancePreset};
    for (int p = 0; p < 2; ++p) {
        const SynthParameterSet& preset = *presets[p];
        SimpleSynth voice;
        for (int i = 0; i < kNumSetParameters; ++i) {
            const SynthParameterInfo& info = kSynthParameters[static_cast<size_t>(i)];
            SCOPED_TRACE(std::string(info.name));
            const float value = preset[static_cast<size_t>(i)];
            EXPECT_EQ(value, (*references[p])[static_cast<size_t>(i)]);
            EXPECT_LE(info.low, value);
            EXPECT_GE(info.high, value);
            voice.setParameter(std::string(info.name), value, true);
        }
        for (int i = 0; i < kNumSetParameters; ++i) {
            EXPECT_EQ(voice.getParameter(i), preset[static_cast<size_t>(i)]) << voice.getParameterName(i);
        }
    }
    // Slots a set does not name keep their defaults.
    const SynthParameterSet partial = makeSynthParameterSet({{SynthParameter::Octave, 2.0f}});
    for (int i = 0; i < kNumSetParameters; ++i) {
        const float expected = i == static_cast<int>(SynthParameter::Octave)
                                   ? 2.0f
                                   : kSynthParameters[static_cast<size_t>(i)].defaultValue;
        EXPECT_EQ(partial[static_cast<size_t>(i)], expected) << i;
    }
}

}  // namespace
