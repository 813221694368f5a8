#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioDevice;
class CmdLineParams;
class GameSettings;
class GameStateCreatorBase;
class GlobalData;
class ResourceRegistry;

// The engine's application: owns the window, the renderer, the audio device, the sounder and
// the current game state, and runs the event loop. Everything here runs on the main thread
// except `fillAudioBuffers`, which the audio device calls on its own thread.
class Application {
public:
    // Receives the pixels of a drawn frame: width × height pixels of 3 bytes (R, G, B), rows
    // tightly packed, bottom row first (Drawer::readPixels).
    using FrameReceiver = std::function<void(std::vector<unsigned char>&& rgb, int width, int height)>;

    virtual ~Application() = default;

    // Start-up; a failure or the help flag requests quit, so `run` then returns at once.
    virtual void init(CmdLineParams& params) = 0;
    // Audio thread: forwards to the current sounder's `process`.
    virtual void fillAudioBuffers(const float* input, float* output, int frames) = 0;
    virtual void run() = 0;
    virtual void quit() = 0;
    // Moves the pointer to a position in drawing-area units.
    virtual void warpMouse(const float position[2]) = 0;
    virtual void setMouseGrab(bool grab) = 0;
    // Switches at once: the old state is destroyed inside the call. "-start state-" stands for
    // the registered start state.
    virtual void setState(const std::wstring& name) = 0;
    // The first registration under a name wins; the start flag always sets the start name.
    virtual void registerStateCreator(const std::wstring& name, GameStateCreatorBase* creator,
                                      bool isStartState) = 0;
    virtual uint32_t getTicks() = 0;
    virtual GameSettings& getSettings() = 0;
    // What the loading screen loads.
    virtual ResourceRegistry& getResources() = 0;
    virtual std::shared_ptr<GlobalData>& getGlobalData() = 0;
    // Width and height of the drawing area in drawing-area units.
    virtual const float* getDrawingAreaSize() = 0;
    virtual std::shared_ptr<AudioDevice>& getAudioDevice() = 0;
    // Stops the current device and hands the application's callback to the new one; neither
    // starts the new device nor touches the sounder.
    virtual void setAudioDevice(std::shared_ptr<AudioDevice> device) = 0;
    // Reads the next frame drawn, exactly as the window will show it (after the state has
    // drawn, before the buffers are swapped), and hands it to `receive` on the main thread.
    // While the window is hidden the request waits for the next frame drawn.
    virtual void captureFrame(FrameReceiver receive) = 0;
    // Recording what the audio device plays to a file in the user's music folder. Starting
    // while recording changes nothing and is true; a recording that cannot start is logged
    // and false, and the game goes on.
    virtual bool startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() = 0;
    // The player's volume in percent (0 to 100) and whether the sound is muted, as the
    // "VolumeDown", "VolumeUp" and "Mute" actions leave them (before the state hears of them).
    [[nodiscard]] virtual int getVolume() const = 0;
    [[nodiscard]] virtual bool isMuted() const = 0;
};
