#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/SDL2.0Backend/Application.h"
#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "engine/SDL2.0Backend/SDL2_0Joysticks.h"
#include "engine/SDL2.0Backend/SDL2_0KeyManager.h"
#include "engine/helper/CmdLineParams.h"
#include "engine/helper/FramePacer.h"
#include "engine/sound/AudioDevice.h"
#include "engine/sound/AudioRecorder.h"
#include "engine/sound/OutputLevel.h"

class Drawer;
class GameState;
class Sounder;

// The application on SDL 2: the window and its OpenGL context, the fixed-step event loop,
// the game states, the audio device and the sounder.
class SDL2_0Application : public Application, public CmdLineCallback, public AudioDeviceCallback {
public:
    // Takes the game's settings, names the game after them (GameInfo), registers the game's
    // resources and constructs the key manager (which reads keyconfig.txt).
    explicit SDL2_0Application(std::unique_ptr<GameSettings> gameSettings);
    // Shuts down in order: audio device, joysticks and controllers, context and window,
    // SDL_image and SDL.
    ~SDL2_0Application() override;
    SDL2_0Application(const SDL2_0Application&) = delete;
    SDL2_0Application& operator=(const SDL2_0Application&) = delete;

    void init(CmdLineParams& params) override;
    void fillAudioBuffers(const float* input, float* output, int frames) override;
    void run() override;
    void quit() override;
    void warpMouse(const float position[2]) override;
    void setMouseGrab(bool grab) override;
    void setState(const std::wstring& name) override;
    void registerStateCreator(const std::wstring& name, GameStateCreatorBase* creator,
                              bool isStartState) override;
    // Milliseconds since SDL started: the clock the loop measures its frame times with (a test
    // drives the simulation from a clock of its own by overriding it).
    uint32_t getTicks() override;
    GameSettings& getSettings() override { return *settings; }
    ResourceRegistry& getResources() override { return resources; }
    std::shared_ptr<GlobalData>& getGlobalData() override { return globalData; }
    const float* getDrawingAreaSize() override { return drawingAreaSize; }
    std::shared_ptr<AudioDevice>& getAudioDevice() override { return audioDevice; }
    // Replacing the device ends a recording (the new one may play at another rate).
    void setAudioDevice(std::shared_ptr<AudioDevice> device) override;
    void captureFrame(FrameReceiver receive) override;
    bool startRecording() override;
    void stopRecording() override { recorder.stop(); }
    bool isRecording() override { return recorder.isRecording(); }

    void handleParam(const CmdLineParam& param, const std::wstring& value) override;
    // Refuses a volume that is not a whole number from 0 to 100.
    bool acceptsValue(const CmdLineParam& param, const std::wstring& value) override;
    void fillBuffers(const float* input, float* output, int frames) override;

    // True when start-up failed (SDL, the window or the OpenGL context); the program then
    // exits with a non-zero status.
    [[nodiscard]] bool startupFailed() const { return failedStartup; }
    // What failed and SDL's reason, as the line on standard error says it ("could not create the
    // window: ..."); empty while start-up has not failed.
    [[nodiscard]] const std::wstring& getStartupFailure() const { return startupFailure; }
    [[nodiscard]] bool isQuitRequested() const { return quitRequested; }
    [[nodiscard]] bool isHelpRequested() const { return helpRequested; }

    // One pass of the event loop: events, at most one update, one drawn frame. `run` repeats
    // it; tests call it directly. A frame much shorter than the display's refresh period (no
    // vertical sync) is followed by a rest for the rest of the period (FramePacer). While the
    // window is minimised or hidden nothing is drawn: the pass waits up to a period for events
    // and runs the clock, so the simulation and the music go on at their pace.
    void runFrame();
    void dispatchEvent(const SDL_Event& event);

    // False while the window is minimised or hidden.
    [[nodiscard]] bool isWindowShown() const { return windowShown; }
    [[nodiscard]] float getSmoothedFrameTime() const { return smoothedFrameTime; }
    [[nodiscard]] float getAccumulator() const { return accumulator; }
    [[nodiscard]] std::shared_ptr<GameState>& getCurrentState() { return currentState; }
    [[nodiscard]] std::shared_ptr<Drawer>& getDrawer() { return drawer; }
    [[nodiscard]] std::shared_ptr<Sounder>& getSounder() { return sounder; }
    [[nodiscard]] SDL2_0KeyManager& getKeyManager() { return keyManager; }
    [[nodiscard]] SDL2_0Joysticks& getJoysticks() { return joysticks; }
    [[nodiscard]] SDL_Window* getWindow() { return window; }
    [[nodiscard]] int getWidth() const { return width; }
    [[nodiscard]] int getHeight() const { return height; }
    [[nodiscard]] bool isWindowed() const { return windowed; }
    [[nodiscard]] int getVolume() const override { return volume; }
    [[nodiscard]] bool isMuted() const override { return mute; }
    [[nodiscard]] const std::wstring& getDrawerName() const { return drawerName; }
    [[nodiscard]] const std::wstring& getAudioApiName() const { return audioApiName; }
    [[nodiscard]] AudioRecorder& getRecorder() { return recorder; }

    // Advances the frame clock by `elapsedSeconds` and runs the due update, if any, each one
    // after handing the state the controllers' deflection (GameState::controllerMove). The
    // loop calls it with the measured frame time.
    void advanceClock(float elapsedSeconds);

private:
    // The engine's own actions, whatever the state: called for every action a key or button
    // press brings, before the state is told about it (states ignore what they do not know).
    void handleEngineAction(const std::wstring& action);
    // "VolumeDown", "VolumeUp" and "Mute": the new level plays at once and is remembered in
    // config.txt. A volume key while muted unmutes and takes its step from the level muted.
    void changeVolume(int newVolume);
    void toggleMute();
    // Hands the volume and mute to the audio thread as the gain to ramp to.
    void updateOutputLevel();
    // "Fullscreen": a window becomes fullscreen at the desktop's size (no mode switch) and a
    // fullscreen window a window of windowedWidth x windowedHeight, centred; the world, the
    // music and a recording go on. The choice is remembered in config.txt as "-win".
    void toggleFullscreen();
    // The one way the drawer learns the window's size after start-up (the switch above, and
    // every size change SDL reports): when the drawable size differs from the drawer's, the
    // drawer is resized and the application's copy of the drawing area follows. `settle`
    // gives the system a moment to make the window the size SDL reports.
    void fitDrawerToWindow(bool settle);
    void fail(const std::wstring& logLine, const char* what);
    bool initVideo();
    // Replaces SDL's drawable size by the window's own where the two differ; with `settle`
    // after waiting up to a quarter of a second for them to agree.
    void useSystemWindowSize(int& drawableWidth, int& drawableHeight, bool settle = true);
    void initAudio();
    void mapToDrawingArea(int x, int y, float out[2]) const;
    // The drawing half of a frame, and the reading of captured frames.
    void drawFrame();
    // Hidden: waits for the first event up to the rest of the period.
    void waitForEvents(FramePacer::Clock::time_point frameBegan);
    void updateRefreshRate();
    // Calls `call` with each action in actionScratch, or once with "" when there is none, while
    // there is a current state.
    template <class Call>
    void eachAction(Call&& call);
    // Joystick and controller input by the device's slot number (SDL2_0Joysticks): a
    // controller's events arrive in the same shapes, with its standard button and axis numbers.
    void dispatchJoystickAxis(const SDL_JoyAxisEvent& axisEvent);
    void dispatchJoystickButton(const SDL_JoyButtonEvent& buttonEvent, bool down);
    // "Joy<n>Button<b>Held" for the controller buttons down for a second by `now`.
    void dispatchHeldButtons(uint32_t now);

    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    // Set before the key manager is made: it reads the game's settings folder.
    std::unique_ptr<GameSettings> settings;
    ResourceRegistry resources;
    std::shared_ptr<GlobalData> globalData;
    float drawingAreaSize[2] = {0.0f, 0.0f};
    std::shared_ptr<AudioDevice> audioDevice;
    std::shared_ptr<Drawer> drawer;
    std::shared_ptr<Sounder> sounder;
    SDL2_0KeyManager keyManager;
    std::vector<std::wstring> actionScratch;
    SDL2_0Joysticks joysticks;
    std::vector<SDL2_0Joysticks::HeldButton> heldScratch;
    std::map<std::wstring, GameStateCreatorBase*> stateCreators;
    std::shared_ptr<GameState> currentState;
    std::wstring startStateName;
    bool quitRequested = false;
    uint32_t lastTicks = 0;
    float accumulator = 0.0f;
    float smoothedFrameTime = 0.016666668f;
    int width = -1;
    int height = -1;
    bool windowed = false;
    // Main thread; the audio thread sees them as outputLevel's gain.
    // The size a window has when "Fullscreen" leaves fullscreen: the window's size when it went
    // fullscreen, or at a fullscreen start the size asked for, a side that was the screen's
    // (-1) being three quarters of the screen's (a window as large as the screen would hide
    // its own frame and look like fullscreen still).
    int windowedWidth = 0;
    int windowedHeight = 0;
    bool mute = false;
    int volume = OutputLevel::kMaxPercent;
    std::wstring drawerName;
    std::wstring audioApiName = L"SDL";
    bool helpRequested = false;
    bool vsync = true;
    FramePacer pacer;
    bool windowShown = true;
    std::vector<FrameReceiver> frameReceivers;

    // The volume and mute on everything played, applied before the recorder sees it.
    OutputLevel outputLevel;

    // What the device plays, to a file, while recording; `--record` starts it with the
    // device and it runs until the program ends.
    AudioRecorder recorder;
    bool recordRequested = false;
    bool audioStarted = false;

    bool failedStartup = false;
    std::wstring startupFailure;
    bool sdlInitialised = false;
    bool imageInitialised = false;
};
