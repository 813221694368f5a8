#pragma once

#include <array>
#include <string>

#include "src/music/Drive.h"
#include "src/music/Envelope.h"
#include "src/music/LadderFilter.h"
#include "src/music/MonophonicSynth.h"
#include "src/music/SynthParameter.h"
#include "src/music/VoiceLanes.h"
#include "src/music/WavetableOscillator.h"

// The game's synthesiser voice, composed of small units (each with a per-sample step and,
// beside it, its vector twin):
//   WavetableOscillator × 2  a sawtooth/square blend, and a second sawtooth at 0.999 × the
//                            frequency mixed in when detunedSawAmount > 0
//   Envelope × 2             the amplitude envelope and the filter's cutoff envelope
//   LadderFilter             resonant low-pass, cutoff following its envelope
//   Drive                    gain into a tanh soft clip
// then a level and a linear pan. Each note lasts 2 × noteLength seconds; the voice then goes
// idle. voice::frame (VoiceFrame.h) composes the units, once, for both renderers:
//   scalar  one voice a frame (`process`, and voices still waiting for their delay);
//   lanes   every other sounding voice of a call of `renderGroups`, a voice in each lane of
//           the units' twins (VoiceLanes: AVX2 where the processor has it, else portable).
// Tests: SimpleSynth (behaviour, and both renderers against the plain arithmetic in
// SynthReference.h), VoiceLanes (the paths side by side), PolyphonicSynth (recorded render
// checksums), WavetableOscillator, Envelope, Drive and LadderFilter (each twin against its step).
//
// The voice works at a fixed 44100 Hz and in single precision throughout.
class SimpleSynth final : public MonophonicSynth {
public:
    using Parameter = SynthParameter;
    static constexpr int kNumParameters = kNumSetParameters;
    static constexpr int kLevelIndex = static_cast<int>(Parameter::Level);

    SimpleSynth();

    void process(float* output, int frames) override;
    void noteOn(float newFrequency, int newDelay, float newVelocity, float newPan) override;
    void setParameter(const std::string& name, float value, bool raw) override;
    int getNumParameters() const override { return kNumParameters; }
    float getParameter(int index) const override;
    std::string getParameterName(int index) const override;

    // Index of a parameter name (0…16), or −1.
    static int findParameter(const std::string& name);

    // Sounding voices and the buffer they add into (interleaved stereo, cleared by the caller).
    struct VoiceGroup {
        SimpleSynth* const* voices = nullptr;
        int count = 0;
        float* output = nullptr;
    };
    static constexpr int kMaxGroups = 2;
    // Renders the groups' voices (at most kMaxGroups groups, every voice active) side by side,
    // as if each voice's `process` added into its group's buffer in turn; the sums may be
    // formed in another order. Audio thread; flushes denormal numbers to zero while it runs.
    static void renderGroups(const VoiceGroup* groups, int groupCount, int frames);

    // State of the current note, for tests and tools.
    [[nodiscard]] float getFrequency() const { return frequency; }
    [[nodiscard]] float getDetunedFrequency() const { return detunedFrequency; }
    [[nodiscard]] int getTableIndex() const { return tableIndex; }
    [[nodiscard]] float getTime() const { return time; }
    [[nodiscard]] float getVelocity() const { return velocity; }
    [[nodiscard]] float getPan() const { return pan; }
    [[nodiscard]] float getDuration() const { return 2.0f * value(Parameter::NoteLength); }

private:
    static constexpr float kSecondsPerFrame = 1.0f / static_cast<float>(kSynthSampleRate);

    struct RenderSetup;
    enum class FrameResult { Waiting, Sounding, Finished };

    [[nodiscard]] float value(Parameter slot) const { return values[static_cast<size_t>(slot)]; }
    [[nodiscard]] bool flag(Parameter slot) const { return value(slot) != 0.0f; }
    [[nodiscard]] RenderSetup makeRenderSetup() const;
    // True while the note waits for its delay beyond the next frame.
    [[nodiscard]] bool waitsBeyondNextFrame() const { return delayPending && delay > 1; }

    // One frame of the voice: its left and right contributions when it sounds.
    [[gnu::always_inline]] inline FrameResult renderFrame(const RenderSetup& setup, float& left,
                                                          float& right);
    // The voice copied out for the lane renderer, starting its note (any delay has run out),
    // and its state taken back.
    [[nodiscard]] VoiceLanes::Voice startLane(int output);
    void finishLane(const VoiceLanes::Voice& lane);

    // Stored values by slot (flags as 0 or 1), as the parameter table maps them.
    std::array<float, kNumSynthParameterSlots> values;
    float velocity = 1.0f;
    float pan = 0.5f;
    int tableIndex = 0;
    float frequency = 440.0f;
    float detunedFrequency = 439.0f;
    WavetableOscillator oscillator;
    WavetableOscillator detunedOscillator;
    LadderFilter filter;
    float time = 0.0f;
    bool delayPending = false;
    int delay = 0;
};
