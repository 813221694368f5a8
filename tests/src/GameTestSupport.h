#pragma once

// Shared pieces of the game's tests: an application that only records what the play state
// asks of it, and a pitch folder whose every value tells its row and column.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/SDL2.0Backend/Application.h"
#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "engine/sound/Sounder.h"
#include "src/AppSettings.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/play/GamePlayState.h"
#include "src/play/GameRandom.h"

namespace gametest {

// An application with a fixed drawing area that records warps, quits and recording requests,
// with a volume and mute a test sets.
class FakeApplication : public Application {
public:
    explicit FakeApplication(float width = 1280.0f, float height = 720.0f) : area{width, height} {}

    void init(CmdLineParams& /*params*/) override {}
    void fillAudioBuffers(const float* /*input*/, float* /*output*/, int /*frames*/) override {}
    void run() override {}
    void quit() override { ++quitCalls; }
    void warpMouse(const float position[2]) override { warps.push_back({position[0], position[1]}); }
    void setMouseGrab(bool /*grab*/) override {}
    void setState(const std::wstring& /*name*/) override {}
    void registerStateCreator(const std::wstring& /*name*/, GameStateCreatorBase* /*creator*/,
                              bool /*isStartState*/) override {}
    uint32_t getTicks() override { return 0; }
    GameSettings& getSettings() override { return settings; }
    ResourceRegistry& getResources() override { return resources; }
    std::shared_ptr<GlobalData>& getGlobalData() override { return globalData; }
    const float* getDrawingAreaSize() override { return area; }
    std::shared_ptr<AudioDevice>& getAudioDevice() override { return audioDevice; }
    void setAudioDevice(std::shared_ptr<AudioDevice> device) override { audioDevice = std::move(device); }
    void captureFrame(FrameReceiver receive) override { captures.push_back(std::move(receive)); }
    bool startRecording() override {
        ++recordingStarts;
        recording = true;
        return true;
    }
    void stopRecording() override {
        ++recordingStops;
        recording = false;
    }
    bool isRecording() override { return recording; }
    [[nodiscard]] int getVolume() const override { return volume; }
    [[nodiscard]] bool isMuted() const override { return muted; }

    struct Warp {
        float x, y;
    };
    std::vector<Warp> warps;
    int quitCalls = 0;
    std::vector<FrameReceiver> captures;
    bool recording = false;
    int recordingStarts = 0;
    int recordingStops = 0;
    int volume = 100;
    bool muted = false;

private:
    float area[2];
    AppSettings settings;
    ResourceRegistry resources;
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<AudioDevice> audioDevice;
};

// A play state whose field has been cleared, for tests that set up their own flowers. The
// random source is seeded first, so the cells are the same every time.
inline std::unique_ptr<GamePlayState> makeEmptyState(Application* application,
                                                     std::shared_ptr<Sounder> sounder = nullptr,
                                                     std::int32_t seed = 4242) {
    GameRandom::seed(seed);
    auto state = std::make_unique<GamePlayState>(application, std::move(sounder));
    state->getFlowers().clear();
    return state;
}

// File value of row r in column c (Hz, as a pitch file holds it): 1000 + 100 c + 10 r.
inline float pitchValue(int row, int column) {
    return 1000.0f + 100.0f * static_cast<float>(column) + 10.0f * static_cast<float>(row);
}

// Writes `columns` pitch files ("c0.txt", "c1.txt", …: sorted by name for up to 10 columns).
inline void writePitchFolder(const testsupport::TempDir& folder, int columns) {
    for (int c = 0; c < columns; ++c) {
        std::string text;
        for (int r = 0; r < 8; ++r) {
            text += std::to_string(static_cast<int>(pitchValue(r, c))) + "\n";
        }
        testsupport::writeBytes(folder / (std::string("c") + std::to_string(c) + ".txt"), text);
    }
}

// A note as a voice plays it, decoded back into the pitch table's row and column.
struct PlayedNote {
    int row;
    int column;
    float velocity;
    float pan;
};

// Starts the notes the sounder has queued and returns the sounding voices of a group, in
// voice order: a direction voice plays the file value, a distance voice a quarter of it.
inline std::vector<PlayedNote> playedNotes(ThrumvaleSounder& sounder, bool distanceGroup) {
    sounder.process(nullptr, nullptr, 0);
    const PolyphonicSynth& group = distanceGroup ? sounder.getDistanceVoices() : sounder.getDirectionVoices();
    std::vector<PlayedNote> notes;
    for (int i = 0; i < PolyphonicSynth::kNumVoices; ++i) {
        const SimpleSynth& voice = group.getVoice(i);
        if (!voice.active) {
            continue;
        }
        const int value =
            static_cast<int>(voice.getFrequency() * (distanceGroup ? 4.0f : 1.0f) + 0.5f) - 1000;
        notes.push_back({(value % 100) / 10, value / 100, voice.getVelocity(), voice.getPan()});
    }
    return notes;
}

}  // namespace gametest
