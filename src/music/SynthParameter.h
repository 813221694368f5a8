#pragma once

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

// The synthesiser voice's parameter slots and the one table that names, orders and maps them:
// name lookups, getters, setters and parameter sets all read `kSynthParameters`. A parameter
// set holds the first 16 slots in this order; "level" lies outside it (a set never changes it).
enum class SynthParameter {
    WaveAmount,
    FilterCutoff,
    FilterRes,
    FilterAttackCurve,
    FilterReleaseCurve,
    FilterAttackTime,
    FilterReleaseTime,
    FilterEnvAmount,
    AttackCurve,
    ReleaseCurve,
    AttackTime,
    ReleaseTime,
    NoteLength,
    DistGain,
    Octave,
    DetunedSawAmount,
    Level,
};

inline constexpr int kNumSynthParameterSlots = static_cast<int>(SynthParameter::Level) + 1;
// Slots in a parameter set.
inline constexpr int kNumSetParameters = static_cast<int>(SynthParameter::Level);

// How a normalised control position 0…1 becomes the stored value (`setParameter` with raw
// false). A raw value is stored as given, except that a flag is always stored as 0 or 1.
enum class SynthParameterMapping {
    Plain,        // stored as given
    Flag,         // 1 above 0.5, else 0
    CutoffCurve,  // 0.5 × x / (x − 9 (x − 1)) + 0.5 × x: slow at the bottom
    NoteLength,   // 0.95 × x + 0.05
    Gain,         // 3 × x + 1
    Octave,       // positions below 0.9, 1.9, 2.9, 3.9 and above: × 4, 2, 1, 1/2, 1/4
};

// One slot: its name (exact, case-sensitive), default, the range of the stored value the voice
// is made for (not enforced: a stored value outside it plays as the arithmetic says), and unit.
struct SynthParameterInfo {
    SynthParameter slot;
    std::string_view name;
    float defaultValue;
    float low;
    float high;
    SynthParameterMapping mapping;
    std::string_view unit;
};

inline constexpr std::array<SynthParameterInfo, kNumSynthParameterSlots> kSynthParameters = {{
    {SynthParameter::WaveAmount, "waveAmount", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "share of the square in the sawtooth/square blend"},
    {SynthParameter::FilterCutoff, "filterCutoff", 0.5f, 0.0f, 1.0f, SynthParameterMapping::CutoffCurve,
     "cutoff as a fraction of 10975 Hz, above 50 Hz"},
    {SynthParameter::FilterRes, "filterRes", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "filter resonance"},
    {SynthParameter::FilterAttackCurve, "filterAttackCurve", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Flag,
     "flag: 1 starts the filter envelope's attack slowly"},
    {SynthParameter::FilterReleaseCurve, "filterReleaseCurve", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Flag,
     "flag: 1 starts the filter envelope's release fast"},
    {SynthParameter::FilterAttackTime, "filterAttackTime", 0.25f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "filter attack as a fraction of the note"},
    {SynthParameter::FilterReleaseTime, "filterReleaseTime", 0.5f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "filter release as a fraction of the note after the attack"},
    {SynthParameter::FilterEnvAmount, "filterEnvAmount", 0.01f, -1.0f, 1.0f, SynthParameterMapping::Plain,
     "filter envelope depth: opens towards 11025 Hz, or closes towards 0 Hz when negative"},
    {SynthParameter::AttackCurve, "attackCurve", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Flag,
     "flag: 1 starts the attack slowly"},
    {SynthParameter::ReleaseCurve, "releaseCurve", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Flag,
     "flag: 1 starts the release fast"},
    {SynthParameter::AttackTime, "attackTime", 0.25f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "attack as a fraction of the note"},
    {SynthParameter::ReleaseTime, "releaseTime", 0.5f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "release as a fraction of the note after the attack"},
    {SynthParameter::NoteLength, "noteLength", 0.5f, 0.05f, 1.0f, SynthParameterMapping::NoteLength,
     "seconds; a note lasts twice this"},
    {SynthParameter::DistGain, "distGain", 1.0f, 1.0f, 4.0f, SynthParameterMapping::Gain,
     "gain into the soft clip"},
    {SynthParameter::Octave, "octave", 1.0f, 0.25f, 4.0f, SynthParameterMapping::Octave,
     "factor on the played frequency"},
    {SynthParameter::DetunedSawAmount, "detunedSawAmount", 0.0f, 0.0f, 1.0f, SynthParameterMapping::Plain,
     "gain of the second sawtooth at 0.999 × the frequency"},
    {SynthParameter::Level, "level", 1.0f, 0.0f, 1.0f, SynthParameterMapping::Plain, "output gain (× 0.125)"},
}};

constexpr const SynthParameterInfo& synthParameterInfo(SynthParameter slot) {
    return kSynthParameters[static_cast<size_t>(slot)];
}

// The stored value for `value`: the table's mapping of a control position, or the raw value.
float storedParameterValue(SynthParameter slot, float value, bool raw);

// A parameter set, in slot order.
using SynthParameterSet = std::array<float, kNumSetParameters>;

// A parameter set from (slot, stored value) pairs; slots not named keep their defaults.
constexpr SynthParameterSet makeSynthParameterSet(
    std::initializer_list<std::pair<SynthParameter, float>> values) {
    SynthParameterSet set{};
    for (int i = 0; i < kNumSetParameters; ++i) {
        set[static_cast<size_t>(i)] = kSynthParameters[static_cast<size_t>(i)].defaultValue;
    }
    for (const auto& [slot, value] : values) {
        set[static_cast<size_t>(slot)] = value;
    }
    return set;
}
