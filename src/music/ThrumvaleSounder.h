#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/sound/Sounder.h"
#include "src/music/NoteQueue.h"
#include "src/music/PitchTable.h"
#include "src/music/PolyphonicSynth.h"
#include "src/music/StereoEcho.h"

// The game's music: two groups of 64 synth voices pitched from the pitch table. Group 0 plays
// the direction notes (short, an octave up, through a stereo echo), group 1 the distance
// notes (longer detuned sawtooths, no echo).
//
// Threads: the constructor and the note operations run on the main thread (one producer);
// `process` runs on the audio thread. A note operation only computes the note and pushes a
// small request into a fixed-size lock-free queue; `process` starts the requested voices
// before it renders. So voices and echo belong to the audio thread alone, and `process`
// never blocks, allocates, logs or touches files. A full queue or a full group drops the note.
//
// Large object (the echo lines alone are 700 kB): create it on the heap.
class ThrumvaleSounder : public Sounder {
public:
    // Largest block rendered at once (group 1's buffer); longer requests are rendered in
    // blocks of this size.
    static constexpr int kMaxBlockFrames = 8192;
    // Note requests that can wait for the next `process` call.
    static constexpr int kNoteQueueCapacity = 1024;

    // Reads the pitch files in the `pitches` folder beside the executable.
    ThrumvaleSounder();
    // Reads the pitch files in `pitchDirectory` (tools and tests).
    explicit ThrumvaleSounder(const std::wstring& pitchDirectory);
    ~ThrumvaleSounder() override;
    ThrumvaleSounder(const ThrumvaleSounder&) = delete;
    ThrumvaleSounder& operator=(const ThrumvaleSounder&) = delete;

    // Audio thread. Writes frames × 2 samples at 44100 Hz stereo, whatever the device says.
    void process(const float* input, float* output, int frames) override;
    // The game has no sound files; the loader is released.
    void addSoundFile(std::shared_ptr<SoundFileLoader> soundFile) override;

    // Number of pitch columns (at least 1: a built-in column stands in when no file loads).
    [[nodiscard]] int getPitchColumnCount() const;
    // Main thread. direction 0 ≤ d < 1 picks row int(d × 7.99) of `column`.
    void playDirectionNote(float direction, int column);
    // Main thread. Row 0…7, distance ≥ 0 (nothing beyond 1024), pan 0 (left) … 1 (right).
    void playDistanceNote(int row, int column, float distance, float pan);

    // The voice groups' parameter sets.
    static constexpr SynthParameterSet kDirectionPreset = makeSynthParameterSet({
        {SynthParameter::WaveAmount, 0.5f},
        {SynthParameter::FilterCutoff, 0.0f},
        {SynthParameter::FilterRes, 0.0f},
        {SynthParameter::FilterAttackCurve, 0.0f},
        {SynthParameter::FilterReleaseCurve, 1.0f},
        {SynthParameter::FilterAttackTime, 0.03070175f},
        {SynthParameter::FilterReleaseTime, 0.84210527f},
        {SynthParameter::FilterEnvAmount, 0.46363637f},
        {SynthParameter::AttackCurve, 0.0f},
        {SynthParameter::ReleaseCurve, 1.0f},
        {SynthParameter::AttackTime, 0.0f},
        {SynthParameter::ReleaseTime, 0.7719298f},
        {SynthParameter::NoteLength, 0.16287129f},
        {SynthParameter::DistGain, 1.0445545f},
        {SynthParameter::Octave, 2.0f},
        {SynthParameter::DetunedSawAmount, 0.0f},
    });
    static constexpr SynthParameterSet kDistancePreset = makeSynthParameterSet({
        {SynthParameter::WaveAmount, 0.0f},
        {SynthParameter::FilterCutoff, 1.0f},
        {SynthParameter::FilterRes, 0.63372093f},
        {SynthParameter::FilterAttackCurve, 0.0f},
        {SynthParameter::FilterReleaseCurve, 0.0f},
        {SynthParameter::FilterAttackTime, 0.25f},
        {SynthParameter::FilterReleaseTime, 0.5f},
        {SynthParameter::FilterEnvAmount, 0.01f},
        {SynthParameter::AttackCurve, 0.0f},
        {SynthParameter::ReleaseCurve, 1.0f},
        {SynthParameter::AttackTime, 0.0f},
        {SynthParameter::ReleaseTime, 0.82894737f},
        {SynthParameter::NoteLength, 0.34628713f},
        {SynthParameter::DistGain, 1.0f},
        {SynthParameter::Octave, 1.0f},
        {SynthParameter::DetunedSawAmount, 1.0f},
    });

    [[nodiscard]] const PitchTable& getPitchTable() const { return pitchTable; }
    [[nodiscard]] static std::wstring getDefaultPitchDirectory();

    // The voice groups, for tools and tests; read them only while no audio thread runs.
    [[nodiscard]] const PolyphonicSynth& getDirectionVoices() const { return directionVoices; }
    [[nodiscard]] const PolyphonicSynth& getDistanceVoices() const { return distanceVoices; }

private:
    void loadPitchTable(const std::wstring& pitchDirectory);
    void logMissingPitch(int row, int column);
    void requestNote(const NoteRequest& request);
    void startRequestedNotes();
    void renderBlock(float* output, int frames);

    PolyphonicSynth directionVoices;
    StereoEcho directionEcho;
    PolyphonicSynth distanceVoices;
    std::array<float, 2 * kMaxBlockFrames> distanceBuffer{};
    PitchTable pitchTable;
    NoteQueue noteRequests{kNoteQueueCapacity};
    // Main thread: the full queue has been reported.
    bool reportedFullQueue = false;
    // Main thread: the places (row, column) without a pitch that have been reported.
    std::set<std::pair<int, int>> missingPitchesLogged;
};
