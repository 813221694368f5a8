#pragma once

#include <array>
#include <string>

#include "src/music/Drive.h"
#include "src/music/Envelope.h"
#include "src/music/LadderFilter.h"
#include "src/music/MonophonicSynth.h"
#include "src/music/SynthParameter.h"
#include "src/music/WavetableOscillator.h"

// The game's synthesiser voice, composed of small units (each with a per-sample step and,
// beside it, a four-lane twin):
//   WavetableOscillator × 2  a sawtooth/square blend, and a second sawtooth at 0.999 × the
//                            frequency mixed in when detunedSawAmount > 0
//   Envelope × 2             the amplitude envelope and the filter's cutoff envelope
//   LadderFilter             resonant low-pass, cutoff following its envelope
//   Drive                    gain into a tanh soft clip
// then a level and a linear pan. Each note lasts 2 × noteLength seconds; the voice then goes
// idle. `voiceFrame` (SimpleSynth.cpp) composes the units, once, for both paths:
//   scalar path  one voice a frame (`process`, and `renderVoices` for 1 to 3 voices or while
//                any of four waits for its delay);
//   lane path    four voices in the lanes of the units' twins (`renderVoices<4>`), taken only
//                where x86-64 AVX2 is found at run time (asked once at start-up); elsewhere
//                the scalar path runs, which is then faster.
// Both give the same samples bit for bit. Tests: SimpleSynth (behaviour, and against the plain
// arithmetic in SynthReference.h), PolyphonicSynth (lanes equal one by one; recorded render
// checksums), WavetableOscillator, Envelope, Drive and LadderFilter (each twin equal to its
// step), SynthParameter (the table against the lookup and the presets).
//
// The voice works at a fixed 44100 Hz and, like the values it stores, in single precision;
// only the filter and the soft clip compute in double precision.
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

    // Renders N sounding voices together, frame by frame, into `output` (adding, as
    // `process` does). The result is identical to calling each voice's `process` in turn —
    // every output sample gets the same additions in the same order. With N = 4 the voices
    // run in the four lanes of vector arithmetic once none waits for its delay, so their
    // filters, each a long chain of dependent double-precision arithmetic, run side by side.
    // N is 1 to 4; every voice must be active.
    template <int N>
    static void renderVoices(SimpleSynth* const* voices, float* output, int frames);
    static constexpr int kMaxVoicesTogether = 4;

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
    struct LaneSetup;
    enum class FrameResult { Waiting, Sounding, Finished };

    [[nodiscard]] float value(Parameter slot) const { return values[static_cast<size_t>(slot)]; }
    [[nodiscard]] bool flag(Parameter slot) const { return value(slot) != 0.0f; }
    [[nodiscard]] RenderSetup makeRenderSetup() const;

    // One frame of the voice: its left and right contributions when it sounds.
    [[gnu::always_inline]] inline FrameResult renderFrame(const RenderSetup& setup, float& left,
                                                          float& right);
    // Renders frames first … frames − 1 of four voices, none of them waiting for its delay,
    // in the four lanes of the units' twins. Voices that finish are marked in `running` and
    // made idle. False, with nothing rendered, on processors without AVX2 and in builds
    // without the vector extension.
    static bool renderLanes(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                            float* output, int first, int frames);
    static bool renderLanesAvx2(SimpleSynth* const* voices, const RenderSetup* setups, bool* running,
                                float* output, int first, int frames);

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
