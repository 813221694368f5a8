#include "src/music/ThrumvaleSounder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "src/music/DenormalsFlushed.h"

namespace {

constexpr float kEchoDelaySeconds = 0.125f;
constexpr float kEchoFeedback = 0.75f;
constexpr float kEchoMix = 0.5f;

// Played when no pitch file loads, so the game always has music: C major pentatonic over
// an octave and a half, as a pitch file would hold it.
const std::vector<float> kBuiltInColumn = {261.63f, 293.66f, 329.63f, 392.0f,
                                           440.0f,  523.25f, 587.33f, 659.26f};

}  // namespace

ThrumvaleSounder::ThrumvaleSounder() : ThrumvaleSounder(getDefaultPitchDirectory()) {}

ThrumvaleSounder::ThrumvaleSounder(const std::wstring& pitchDirectory) {
    directionVoices.setParameters(SimpleSynth::kNumParameters, kDirectionPreset.data());
    directionEcho.setDelayTime(kEchoDelaySeconds);
    directionEcho.setFeedback(kEchoFeedback);
    directionEcho.setMix(kEchoMix);
    distanceVoices.setParameters(SimpleSynth::kNumParameters, kDistancePreset.data());
    loadPitchTable(pitchDirectory);
}

ThrumvaleSounder::~ThrumvaleSounder() = default;

std::wstring ThrumvaleSounder::getDefaultPitchDirectory() {
    return FilePath::join(FilePath::getExeDir(), L"pitches");
}

void ThrumvaleSounder::loadPitchTable(const std::wstring& pitchDirectory) {
    const int loaded = pitchTable.loadDirectory(pitchDirectory);
    if (loaded == 0) {
        LOG(L"ThrumvaleSounder: No pitch files loaded from " << pitchDirectory
                                                             << L"; using the built-in pitch column.");
        pitchTable.addColumn(L"(built-in)", kBuiltInColumn);
    }
}

void ThrumvaleSounder::addSoundFile(std::shared_ptr<SoundFileLoader> soundFile) {
    soundFile.reset();
}

int ThrumvaleSounder::getPitchColumnCount() const {
    return pitchTable.getColumnCount();
}

void ThrumvaleSounder::playDirectionNote(float direction, int column) {
    if (std::isnan(direction)) {
        LOG(L"ThrumvaleSounder: playDirectionNote() with a direction that is not a number; no note.");
        return;
    }
    if (direction < 0.0f || direction > 1.0f) {
        LOG(L"ThrumvaleSounder: playDirectionNote() with direction " << direction << L"; held to 0…1.");
    }
    // The row is int(direction × 7.99) in single precision; a direction outside 0…1 is held
    // to the first or last row.
    const int row = static_cast<int>(std::clamp(direction * 7.99f, 0.0f, 7.0f));
    const std::optional<float> pitch = pitchTable.lookup(row, column);
    if (!pitch) {
        logMissingPitch(row, column);
        return;
    }
    requestNote({NoteRequest::Group::Direction, 2.0f * *pitch, 1.0f, 0.5f});
}

void ThrumvaleSounder::logMissingPitch(int row, int column) {
    // Once for each place: a hole in a pitch file would otherwise log every shot aimed at it.
    if (missingPitchesLogged.insert({row, column}).second) {
        LOG(L"ThrumvaleSounder: No pitch for row " << row << L", column " << column << L" (of "
                                                   << pitchTable.getColumnCount() << L" columns); no note.");
    }
}

void ThrumvaleSounder::playDistanceNote(int row, int column, float distance, float pan) {
    if (distance > 1024.0f) {
        return;
    }
    const float y = 1.0f - distance / 1024.0f;
    const float velocity = Envelope::curve(y, Envelope::kFastCurve);
    if (!(velocity > 0.0f)) {
        return;
    }
    const std::optional<float> pitch = pitchTable.lookup(row, column);
    if (!pitch) {
        logMissingPitch(row, column);
        return;
    }
    if (!(pan >= 0.0f && pan <= 1.0f)) {
        LOG(L"ThrumvaleSounder: playDistanceNote() with pan " << pan << L"; held to 0…1.");
        pan = std::isnan(pan) ? 0.5f : std::clamp(pan, 0.0f, 1.0f);
    }
    requestNote({NoteRequest::Group::Distance, *pitch, velocity, pan});
}

void ThrumvaleSounder::requestNote(const NoteRequest& request) {
    // Never allocates: the queue's storage was made with the sounder. A full queue means the
    // audio thread has stopped taking notes; the note is dropped (said once in the log).
    if (!noteRequests.tryPush(request) && !reportedFullQueue) {
        reportedFullQueue = true;
        LOG(L"ThrumvaleSounder: The note queue is full (the audio thread takes no notes); notes are "
            L"dropped.");
    }
}

void ThrumvaleSounder::startRequestedNotes() {
    NoteRequest request;
    while (noteRequests.tryPop(request)) {
        PolyphonicSynth& group =
            request.group == NoteRequest::Group::Direction ? directionVoices : distanceVoices;
        group.noteOn(request.frequency, 0, request.velocity, request.pan);
    }
}

void ThrumvaleSounder::process(const float* /*input*/, float* output, int frames) {
    // The voices, and the echo as it dies away.
    const DenormalsFlushed flushed;
    startRequestedNotes();
    if (output == nullptr) {
        return;
    }
    while (frames > 0) {
        const int block = std::min(frames, kMaxBlockFrames);
        renderBlock(output, block);
        output += 2 * block;
        frames -= block;
    }
}

void ThrumvaleSounder::renderBlock(float* output, int frames) {
    const size_t samples = 2 * static_cast<size_t>(frames);
    std::fill(output, output + samples, 0.0f);
    std::fill(distanceBuffer.begin(), distanceBuffer.begin() + static_cast<std::ptrdiff_t>(samples), 0.0f);
    // Both groups' voices share the vector lanes; the direction voices add into the output, which
    // then goes through the echo, the distance voices into their own buffer.
    std::array<SimpleSynth*, PolyphonicSynth::kNumVoices> directionSounding;
    std::array<SimpleSynth*, PolyphonicSynth::kNumVoices> distanceSounding;
    const SimpleSynth::VoiceGroup groups[] = {
        directionVoices.soundingVoices(directionSounding, output),
        distanceVoices.soundingVoices(distanceSounding, distanceBuffer.data()),
    };
    SimpleSynth::renderGroups(groups, 2, frames);
    directionEcho.process(output, frames);
    for (size_t j = 0; j < samples; ++j) {
        output[j] += distanceBuffer[j];
    }
}
