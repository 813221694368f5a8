/*
 * Runs the game from start-up to shutdown. init reads the parameters, then opens the window, the
 * OpenGL context, the drawer and the sound, and run repeats runFrame until quitRequested is set. A
 * frame turns SDL events into calls on the current state, moves the simulation on in fixed steps
 * and draws with the fraction of a step left over. Apart from that loop, the audio device calls
 * back for sound, which goes through the sounder, the output level and the recorder in that order.
 * A start-up failure sets quitRequested too, so run then returns without a frame.
 */
#include "engine/SDL2.0Backend/SDL2_0Application.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "engine/SDL2.0Backend/GameState.h"
#include "engine/SDL2.0Backend/GlobalData.h"
#include "engine/SDL2.0Backend/LoadingScreen.h"
#include "engine/SDL2.0Backend/SDL2_0AudioDevice.h"
#include "engine/SDL2.0Backend/SDL2_0WindowSize.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/ConfigFile.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/UTF8File.h"
#include "engine/sound/PortAudioDevice.h"
#include "engine/sound/Sounder.h"

namespace {

constexpr float kStepSeconds = 0.016666668f;      // one simulation step, 1/60 s
constexpr float kTwoSteps = 2.0f * kStepSeconds;  // what would make a second step in one frame
constexpr float kMaxAccumulated = 0.020833334f;   // 1/48 s: what is left when that happens
// With an average of 16.7 ms, a single frame of 50 ms raises it by 33.3 / 32, to about 17.7 ms, so
// one hitch hardly changes the pace of the game.
constexpr float kSmoothing = 0.03125f;            // the frame time moves 1/32 of the way per frame

// Null counts as empty text, so what SDL returns can be passed without a check.
std::wstring widen(const char* text) {
    std::wstring wide;
    UTF8File::charToWstring(text == nullptr ? "" : text, wide);
    return wide;
}

// SDL falls back to its offscreen or dummy video driver when there is no display at all; the
// game would then run invisibly. Those drivers count only when asked for by name.
bool isHeadlessDriver(const char* driver) {
    if (driver == nullptr) {
        return false;
    }
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) {
        return false;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // SDL_VIDEODRIVER may hold a list, hence the search for a part of it: "x11,dummy" counts as
    // asking for dummy. With the variable unset nobody asked, and the driver is headless.
    return requested == nullptr || std::strstr(requested, driver) == nullptr;
}

// init calls this creator directly instead of looking a name up in stateCreators, so the first
// state does not depend on what the game registers.
GameStateCreator<LoadingScreen> loadingScreenCreator;

}  // namespace

namespace {
// Runs inside the initialiser of settings, so the names are known before the constructor's body
// registers the resources. The settings pass through unchanged and must not be null.
std::unique_ptr<GameSettings> nameTheGame(std::unique_ptr<GameSettings> settings) {
    GameInfo::setNames(settings->getGameName(), settings->getExecutableName());
    return settings;
}
}  // namespace

SDL2_0Application::SDL2_0Application(std::unique_ptr<GameSettings> gameSettings)
    : settings(nameTheGame(std::move(gameSettings))) {
    settings->registerResources(resources);
}

// Also cleans up after an init that stopped halfway, which is why each handle and flag is tested
// first. The order matters: the device stops before the recorder, because its callback feeds the
// recorder; the joysticks, the context and the window go before SDL_Quit, which ends the
// subsystems they belong to.
SDL2_0Application::~SDL2_0Application() {
    if (audioDevice) {
        audioDevice->stop();
    }
    recorder.stop();
    joysticks.closeAll();
    if (glContext != nullptr) {
        SDL_GL_DeleteContext(glContext);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    if (imageInitialised) {
        IMG_Quit();
    }
    if (sdlInitialised) {
        SDL_Quit();
    }
    // The members go in reverse order of declaration from here: the current state first, the
    // key manager (which writes keyconfig.txt when it was missing) before the sounder, drawer
    // and device. The drawer makes no GL calls in its destructor, so the context may be gone.
}

// Reports a start-up failure in the log, on standard error and in startupFailure, which main shows
// to the player. SDL's last error, if there is one, follows after a colon, so a caller that fails
// for a reason SDL does not know calls SDL_SetError first. This does not leave the caller:
// initVideo still has to return false itself.
void SDL2_0Application::fail(const std::wstring& logLine, const char* what) {
    LOG(logLine);
    const char* reason = SDL_GetError();
    std::string line = what;
    if (reason != nullptr && reason[0] != '\0') {
        line += ": ";
        line += reason;
    }
    std::cerr << "lunnet: " << line << std::endl;
    startupFailure = widen(line.c_str());
    failedStartup = true;
    quit();
}

// The order of the steps is fixed by what each one reads. Parameters are added before parse, and
// parse comes before initVideo, which uses width, windowed and audioApiName. initVideo comes
// before initAudio because it initialises SDL's audio subsystem, and the loading screen comes last
// because it is given the sounder.
void SDL2_0Application::init(CmdLineParams& params) {
    params.addParam(L"width", L"--width", L"-w", true, L"-1", this);
    params.addParam(L"height", L"--height", L"-h", true, L"-1", this);
    params.addParam(L"window", L"--window", L"-win", false, L"0", this);
    params.addParam(L"mute", L"--mute", L"-m", false, L"0", this);
    params.addParam(L"drawer", L"--drawer", L"-d", true, L"0", this);
    params.addParam(L"audioAPI", L"--audio-api", L"-a", true, L"SDL", this);
    params.addParam(L"debug", L"--debug", L"-debug", false, L"0", this);
    params.addParam(L"help", L"--help", L"-help", false, L"0", this);
    // For this run only, and not in the usage text.
    params.addParam(L"record", L"--record", L"-rec", false, L"0", this, false, false);
    // Remembered, but not in the usage text (the README documents it).
    params.addParam(L"volume", L"--volume", L"-vol", true, L"100", this, true, false);
    settings->registerParams(params);

    settings->initialise(*this, keyManager);
    LOG(L"SDL2.0Application: Initialised AppSettings.");

    params.parse();
    // handleParam has called quit by now, so run ends at once. No window has been opened and
    // failedStartup is not set here, so asking for help does not count as a failure.
    if (helpRequested) {
        return;
    }
    LOG(L"SDL2.0Application: Handled all command line params.");

    globalData = settings->createGlobalData();

    if (!initVideo()) {
        // What made start-up fail (a size no window can have, say) must not stop the next start.
        params.revertConfigFile();
        return;
    }
    // Unlike initVideo this returns nothing: a device that does not start is logged and the game
    // goes on without it.
    initAudio();

    SDL_ShowCursor(SDL_DISABLE);

    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    const int obtained = IMG_Init(wanted);
    // Set whatever IMG_Init obtained: it may have loaded one of the two formats, and the
    // destructor's IMG_Quit has to release that one.
    imageInitialised = true;
    // IMG_Init may report more formats than were asked for, so only the wanted bits are compared.
    // A missing format is logged and does not stop the start.
    if ((obtained & wanted) != wanted) {
        LOG(L"SDL2.0Application: Could not initialise SDL_image. Error: " << widen(SDL_GetError()));
    } else {
        LOG(L"SDL2.0Application: SDL_image initialised.");
    }

    currentState = loadingScreenCreator.create(this, sounder);
    // The cast holds because loadingScreenCreator is a GameStateCreator<LoadingScreen>; a creator
    // for another state on the line above would break it.
    static_cast<LoadingScreen&>(*currentState).setColours(settings->loadingScreenParameters);

    LOG(L"SDL2.0Application: Initialisation complete.");
}

// Takes the window from its wanted size to a working drawer. Each return of false follows a call
// of fail, and what exists by then (SDL, the window, the context) is left for the destructor to
// release. The stages build on each other: SDL before the window, the window before the context,
// the context before the drawer.
bool SDL2_0Application::initVideo() {
    // No window has a side below 1: such a size (from a typing slip, say) means the screen's
    // size, as -1 does, instead of a window of one pixel.
    if ((width < 1 && width != -1) || (height < 1 && height != -1)) {
        LOG(L"SDL2.0Application: Invalid window size " << width << L"x" << height
                                                       << L"; a side below 1 takes the screen's size.");
        // The sides are treated separately: 0x600 becomes -1x600, which then takes the screen's
        // width and keeps the height of 600.
        width = width < 1 ? -1 : width;
        height = height < 1 ? -1 : height;
    }
    // Noted before the -1 values are replaced below, because the windowed size needs to know which
    // sides came from the screen and which were asked for.
    const bool screenWidth = width == -1;
    const bool screenHeight = height == -1;
    // The screen size comes from SDL's desktop display mode, which needs the video subsystem.
    if (width == -1 || height == -1) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // Set at once, so that the destructor calls SDL_Quit even when the full SDL_Init below
            // fails. A failure of this first attempt is not reported here, since SDL_Init asks for
            // video again and its failure goes through fail.
            sdlInitialised = true;
            SDL_DisplayMode desktop{};
            if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
                if (width == -1) {
                    width = desktop.w;
                }
                if (height == -1) {
                    height = desktop.h;
                }
            }
        }
    }
    LOG(L"SDL2.0Application: Screen width = " << width << L"; Screen height = " << height);
    // The size the window takes when the player leaves fullscreen. A side that came from the
    // screen is cut to three quarters, so a fullscreen start on 1920x1080 gives a window of
    // 1440x810; a side asked for by number is kept, as are both sides when the game starts in a
    // window.
    windowedWidth = std::max(1, windowed || !screenWidth ? width : width * 3 / 4);
    windowedHeight = std::max(1, windowed || !screenHeight ? height : height * 3 / 4);

    Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    // The same test in initAudio picks SDL2_0AudioDevice, so the two must agree: that device needs
    // this subsystem, while PortAudio opens the hardware without SDL.
    if (audioApiName == L"SDL") {
        subsystems |= SDL_INIT_AUDIO;
    }
    if (SDL_Init(subsystems) < 0) {
        fail(L"SDL2.0Application: Could not initialise SDL.", "could not initialise SDL");
        return false;
    }
    sdlInitialised = true;
    if (isHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        // SDL_Init succeeded here and so left no reason behind; this supplies the one that fail
        // adds to its line.
        SDL_SetError("no display found (SDL chose its '%s' video driver)", SDL_GetCurrentVideoDriver());
        fail(L"SDL2.0Application: Could not initialise SDL.", "could not initialise SDL");
        return false;
    }
    LOG(L"SDL2.0Application: SDL Initialised");

    Uint32 windowFlags = SDL_WINDOW_OPENGL;
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    if (desktop.format >= SDL_PIXELFORMAT_RGB24) {
        LOG(L"SDL2.0Application: Display is 32bit.");
        if (SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8) != 0) {
            LOG(L"SDL2.0Application: Could not set red pixel size to 8.");
        }
        if (SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8) != 0) {
            LOG(L"SDL2.0Application: Could not set green pixel size to 8.");
        }
        if (SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8) != 0) {
            LOG(L"SDL2.0Application: Could not set blue pixel size to 8.");
        }
        if (SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8) != 0) {
            LOG(L"SDL2.0Application: Could not set alpha pixel size to 8.");
        }
    } else {
        LOG(L"SDL2.0Application: Display is 16bit.");
        if (SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5) != 0) {
            LOG(L"SDL2.0Application: Could not set red pixel size to 5.");
        }
        if (SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5) != 0) {
            LOG(L"SDL2.0Application: Could not set green pixel size to 5.");
        }
        if (SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5) != 0) {
            LOG(L"SDL2.0Application: Could not set blue pixel size to 5.");
        }
    }
    // The attributes have to be set before SDL_CreateWindow, because SDL chooses the window's
    // pixel format from them. A refused one is logged, and start-up goes on with what the system
    // offers.
    if (SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16) != 0) {
        LOG(L"SDL2.0Application: Could not set depth size to 16.");
    }
    if (SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) != 0) {
        LOG(L"SDL2.0Application: Could not set double buffering.");
    }

    if (!windowed) {
        // This flag asks the display to switch to a mode of width x height. toggleFullscreen uses
        // SDL_WINDOW_FULLSCREEN_DESKTOP instead, which keeps the desktop's mode.
        windowFlags |= SDL_WINDOW_FULLSCREEN;
    }

    std::string title;
    UTF8File::wstringToChar(GameInfo::getGameName(), title);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              windowFlags);
    if (window == nullptr) {
        fail(L"SDL2.0Application: Could not create window: " + widen(SDL_GetError()),
             "could not create the window");
        return false;
    }
    LOG(L"SDL2.0Application: Window constructed.");

    if (settings->grabMouse) {
        setMouseGrab(true);
        LOG(L"SDL2.0Application: Grabbed mouse.");
    }

    glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) {
        fail(L"SDL2.0Application: Could not create OpenGL context.", "could not create an OpenGL context");
        return false;
    }
    LOG(L"SDL2.0Application: OpenGL context created.");

    if (vsync) {
        // The swap interval belongs to the current context, and SDL_GL_CreateContext has just made
        // the new one current, so this cannot come earlier. A driver that refuses is only logged.
        if (SDL_GL_SetSwapInterval(1) < 0) {
            LOG(L"SDL2.0Application: Could not set vertical sync.");
        } else {
            LOG(L"SDL2.0Application: VSync is on.");
        }
    }

    // The window may not have the size asked for (a fullscreen window on a display that cannot
    // switch modes keeps the display's size): the drawer works with what the window really has.
    int drawableWidth = width;
    int drawableHeight = height;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    useSystemWindowSize(drawableWidth, drawableHeight);
    drawer = settings->createDrawer(drawerName);
    if (!drawer) {
        // A missing drawer is no SDL error, so a reason is set here for fail to append.
        SDL_SetError("this system's OpenGL can run neither renderer");
        fail(L"SDL2.0Application: Could not create a drawer.", "could not create a renderer");
        return false;
    }
    drawer->initialise(drawableWidth, drawableHeight, *settings);
    // drawingAreaSize is a copy of the drawer's own numbers, so it has to be taken again after
    // each resize, as fitDrawerToWindow does.
    const float* area = drawer->getDrawingAreaSize();
    drawingAreaSize[0] = area[0];
    drawingAreaSize[1] = area[1];
    LOG(L"SDL2.0Application: Drawer initialised.");

    SDL_JoystickEventState(SDL_ENABLE);
    SDL_GameControllerEventState(SDL_ENABLE);
    // Slots 0 upwards in SDL's order; devices plugged in later come as events.
    const int joystickCount = SDL_NumJoysticks();
    // SDL_NumJoysticks counts game controllers too, so both kinds are opened here by device index.
    for (int i = 0; i < joystickCount; ++i) {
        joysticks.open(i);
    }
    LOG(L"SDL2.0Application: Initialised " << joysticks.count() << L" joysticks.");
    updateRefreshRate();
    return true;
}

// The two sizes hold SDL's drawable size on entry and the size to draw for on return. The loop
// ends when the system gives no size, when both sizes agree or when the time is up; if they still
// differ, the system's size wins. With SDL at 1920x1080 and the window at 800x600 throughout, the
// drawer is given 800x600.
void SDL2_0Application::useSystemWindowSize(int& drawableWidth, int& drawableHeight, bool settle) {
    // SDL's drawable size is the size it asked for. Without a window manager a fullscreen
    // window at a size other than the screen's keeps the size it was made with while SDL
    // reports the screen's; with one, the manager may still be resizing it. So a different
    // size is given a moment to come right before the window's own size is taken.
    int systemWidth = drawableWidth;
    int systemHeight = drawableHeight;
    const Uint32 start = SDL_GetTicks();
    // With a patience of 0 the time test below is false from the start, so the loop's body does
    // not run and a differing size is taken at once. The unsigned subtraction there stays right
    // when the tick counter wraps.
    const Uint32 patience = settle ? 250 : 0;
    while (getSystemWindowSize(window, systemWidth, systemHeight) &&
           (systemWidth != drawableWidth || systemHeight != drawableHeight) &&
           SDL_GetTicks() - start < patience) {
        // Pumping lets SDL take in the resize the window manager is reporting, without which its
        // drawable size could not change during the wait. The events stay queued for runFrame.
        SDL_PumpEvents();
        SDL_Delay(10);
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    }
    if (systemWidth != drawableWidth || systemHeight != drawableHeight) {
        LOG(L"SDL2.0Application: SDL reports a drawable of " << drawableWidth << L"x" << drawableHeight
                                                             << L" for a window of " << systemWidth << L"x"
                                                             << systemHeight << L"; drawing for the window.");
        drawableWidth = systemWidth;
        drawableHeight = systemHeight;
    }
}

// Creates the device and the sounder, joins them and starts the device. The callback is set before
// start, since the device may ask for sound as soon as it runs.
void SDL2_0Application::initAudio() {
    if (audioApiName == L"SDL") {
        audioDevice = std::make_shared<SDL2_0AudioDevice>();
        LOG(L"SDL2.0Application: Using SDL2.0AudioDevice for sound");
    } else {
        audioDevice = std::make_shared<PortAudioDevice>();
        LOG(L"SDL2.0Application: Using PortAudioDevice for sound");
    }
    audioDevice->setApi(audioApiName);
    audioDevice->setCallback(this);

    sounder = settings->createSounder();
    if (sounder) {
        sounder->inputChannels = audioDevice->getInputChannels();
        sounder->outputChannels = audioDevice->getOutputChannels();
        sounder->sampleRate = audioDevice->getSampleRate();
    }
    LOG(L"SDL2.0Application: Sounder initialised.");
    LOG(L"SDL2.0Application: Volume " << volume << L"%" << (mute ? L", muted." : L"."));

    audioStarted = audioDevice->start();
    if (audioStarted) {
        LOG(L"SDL2.0Application: Audio device started.");
    } else {
        LOG(L"SDL2.0Application: Could not start audio device.");
    }

    // The same three values were copied before start so that the first callback finds them set.
    // They are copied again because the device may have opened with other channels or another rate
    // than it was asked for.
    if (sounder) {
        sounder->inputChannels = audioDevice->getInputChannels();
        sounder->outputChannels = audioDevice->getOutputChannels();
        sounder->sampleRate = audioDevice->getSampleRate();
    }
    LOG(L"SDL2.0Application: Audio device num channels: " << audioDevice->getInputChannels() << L"(in) "
                                                          << audioDevice->getOutputChannels() << L"(out)");
    LOG(L"SDL2.0Application: Audio device samplerate: " << audioDevice->getSampleRate());

    // Recording waits until here because the recorder is given the rate and the channel count of
    // the running device.
    if (recordRequested) {
        startRecording();
    }
}

// Returns true if a recording is running afterwards. One that already runs is left as it is, not
// begun again; without a started device there is no sound to capture, and the answer is false.
bool SDL2_0Application::startRecording() {
    if (recorder.isRecording()) {
        return true;
    }
    if (!audioDevice || !audioStarted) {
        LOG(L"SDL2.0Application: Nothing to record: the audio device is not running.");
        return false;
    }
    return recorder.start(audioDevice->getSampleRate(), audioDevice->getOutputChannels());
}

// Stores a parameter where init and its helpers will look for it. The flags (window, mute, debug,
// help, record) ignore value: a call for one of them means that it is on. An unknown name is
// passed over, so the game's own parameters do no harm here.
void SDL2_0Application::handleParam(const CmdLineParam& param, const std::wstring& value) {
    if (param.name == L"width") {
        CmdLineParams::readInteger(value, width);
    } else if (param.name == L"height") {
        CmdLineParams::readInteger(value, height);
    } else if (param.name == L"window") {
        windowed = true;
    } else if (param.name == L"mute") {
        mute = true;
        // Mute and volume may arrive in either order. updateOutputLevel reads both fields, so the
        // last call leaves the right level whichever came first.
        updateOutputLevel();
    } else if (param.name == L"volume") {
        if (OutputLevel::parsePercent(value, volume)) {
            updateOutputLevel();
        }
    } else if (param.name == L"drawer") {
        drawerName = value;
    } else if (param.name == L"audioAPI") {
        audioApiName = value;
    } else if (param.name == L"debug") {
        DebugLog::instance().setEnabled(true);
    } else if (param.name == L"help") {
        helpRequested = true;
        // Only sets the flag that run tests; init itself stops at helpRequested, after parsing.
        quit();
    } else if (param.name == L"record") {
        recordRequested = true;
    }
}

// Checks a value without using it: parsePercent writes to a local number, so volume stays as it
// was. Only the volume is restricted here; values of other parameters pass unseen.
bool SDL2_0Application::acceptsValue(const CmdLineParam& param, const std::wstring& value) {
    int percent = 0;
    if (param.name != L"volume" || OutputLevel::parsePercent(value, percent)) {
        return true;
    }
    LOG(L"SDL2.0Application: The volume is a whole number from 0 to 100, not \"" << value << L"\".");
    return false;
}

void SDL2_0Application::fillBuffers(const float* input, float* output, int frames) {
    fillAudioBuffers(input, output, frames);
}

// Reached from the device's callback, which is why the destructor and setAudioDevice stop the
// device before they touch the recorder or the device pointer. The order of the steps decides what
// is recorded: the sounder fills output, the level changes it in place, and the recorder takes the
// result.
void SDL2_0Application::fillAudioBuffers(const float* input, float* output, int frames) {
    if (sounder) {
        sounder->process(input, output, frames);
        // The whole buffer, however many channels the device interleaves.
        const int channels =
            audioDevice && audioDevice->getOutputChannels() > 0 ? audioDevice->getOutputChannels() : 2;
        // The level works on frames times channels samples, so 512 frames in stereo are 1024
        // floats. Two channels and 44100 Hz stand in when no device gives usable numbers.
        const double sampleRate = audioDevice ? audioDevice->getSampleRate() : 44100.0;
        outputLevel.apply(output, frames, channels, sampleRate);
    }
    // What the device is given, after volume and mute; without a sounder that is the buffer
    // as it came.
    recorder.capture(output, frames);
}

// The flag is tested before the first frame, so after a failed start or a help request nothing is
// drawn. A quit asked for during a frame lets that frame finish.
void SDL2_0Application::run() {
    LOG(L"SDL2.0Application: Event loop started.");
    while (!quitRequested) {
        runFrame();
    }
    LOG(L"SDL2.0Application: Event loop finished.");
}

// Input comes first so that this frame's simulation step already sees it, then held buttons, then
// the clock, then drawing. While the window is hidden the frame ends after the clock: the
// simulation goes on and only drawing stops.
void SDL2_0Application::runFrame() {
    const FramePacer::Clock::time_point began = pacer.beginFrame(FramePacer::Clock::now());
    if (window != nullptr && !windowShown) {
        // A hidden window swaps no buffers and takes no rest at the end of the frame, so without
        // this wait the loop would run flat out.
        waitForEvents(began);
    }
    recorder.poll();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        dispatchEvent(event);
    }

    const uint32_t now = getTicks();
    // Subtracting in 32 bits keeps the result right when the counter wraps: from 4294967290 to 10
    // is 16 ms, which gives 0.016 seconds.
    const float elapsed = static_cast<float>(static_cast<uint32_t>(now - lastTicks)) * 0.001f;
    lastTicks = now;
    dispatchHeldButtons(now);
    advanceClock(elapsed);

    // Without a window there is nothing to swap or to pace; drawFrame is still called, so that a
    // drawer, if one is set, can serve waiting captures.
    if (window == nullptr) {
        drawFrame();
        return;
    }
    if (!windowShown) {
        return;
    }
    drawFrame();
    SDL_GL_SwapWindow(window);
    // Measured after the swap, so that time spent waiting for the display counts towards the
    // frame. The rest is a point in time, not a duration, so what passes before the sleep begins
    // does not lengthen it.
    if (const auto restUntil = pacer.endFrame(FramePacer::Clock::now())) {
        std::this_thread::sleep_until(*restUntil);
    }
}

// The state is given the part of a step not yet simulated, from 0 up to 1, so that it can draw
// between two steps: 0.004167 s left over gives 0.25. Without a drawer nothing happens, and
// captures go on waiting.
void SDL2_0Application::drawFrame() {
    if (!drawer) {
        return;
    }
    drawer->beginFrame();
    if (currentState) {
        currentState->draw(drawer, accumulator / kStepSeconds);
    }
    drawer->endFrame();
    if (frameReceivers.empty()) {
        return;
    }
    // Requests made by the receivers themselves wait for the next frame.
    std::vector<FrameReceiver> receivers;
    receivers.swap(frameReceivers);
    std::vector<unsigned char> rgb;
    // The picture has to be read here, before runFrame swaps the buffers, because the back
    // buffer's content is undefined after a swap.
    drawer->readPixels(rgb);
    const float* size = drawer->getWindowSize();
    const int frameWidth = static_cast<int>(size[0]);
    const int frameHeight = static_cast<int>(size[1]);
    for (size_t i = 0; i < receivers.size(); ++i) {
        // The last receiver gets the buffer itself and the ones before it get copies. The move
        // must come last, since it empties rgb: three receivers cost two copies.
        if (i + 1 == receivers.size()) {
            receivers[i](std::move(rgb), frameWidth, frameHeight);
        } else {
            receivers[i](std::vector<unsigned char>(rgb), frameWidth, frameHeight);
        }
    }
}

// Sleeps until an event comes or the frame's period is over. With 15.4 ms left it waits 15; with
// the period already past it waits 1, because a timeout of 0 would return at once and keep the
// processor busy.
void SDL2_0Application::waitForEvents(FramePacer::Clock::time_point frameBegan) {
    // Whole milliseconds, rounded down (at least one): passes a little shorter than a step keep
    // the simulation at its pace, where longer ones would now and then lose a step.
    const auto left = frameBegan + pacer.getPeriod() - FramePacer::Clock::now();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long long>(milliseconds, 1))) != 0) {
        // SDL_WaitEventTimeout has taken this event off the queue, so it would be lost if it were
        // not dispatched here. Others that came with it are left for runFrame to poll.
        dispatchEvent(event);
    }
}

// Called at start-up and when the window moves to another display. The pacer is given 0 when the
// display cannot be asked, and SDL itself uses 0 for a rate it does not know.
void SDL2_0Application::updateRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    pacer.setRefreshRate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate
                                                                                        : 0);
}

// The receiver is called from drawFrame once the next frame is drawn, with the pixels and the
// frame's size. A request beyond the sixteenth waiting one is dropped, and its receiver is not
// called.
void SDL2_0Application::captureFrame(FrameReceiver receive) {
    // Bounded: without a drawer (or while the window stays hidden) nothing reads them.
    constexpr size_t kMaxWaiting = 16;
    if (frameReceivers.size() >= kMaxWaiting) {
        LOG(L"SDL2.0Application: " << kMaxWaiting
                                   << L" frame captures are already waiting; ignoring another.");
        return;
    }
    frameReceivers.push_back(std::move(receive));
}

// Adds the smoothed frame time, not the measured one, so that uneven frames still give an even run
// of steps.
void SDL2_0Application::advanceClock(float elapsed) {
    smoothedFrameTime += (elapsed - smoothedFrameTime) * kSmoothing;
    accumulator += smoothedFrameTime;
    // At most one step per frame: a slow frame slows the game down instead of making it catch
    // up. Time is thrown away only when it would make a second step, so frames shorter than a
    // step (displays above 60 Hz) lose nothing and the simulation keeps real time.
    if (accumulator >= kTwoSteps) {
        // If 0.010 s was left and the average is 0.025 s, the sum of 0.035 passes two steps and is
        // cut to 0.0208. One step then runs, and 0.0042 s, a quarter of a step, remains.
        accumulator = kMaxAccumulated;
    }
    // The cut above keeps the accumulator below two steps, so the body runs at most once. The
    // stick is read per step, not per event: one held still keeps moving things, and one at rest
    // makes no call.
    while (accumulator >= kStepSeconds) {
        float deflection[2];
        joysticks.getDeflection(deflection);
        if (currentState && (deflection[0] != 0.0f || deflection[1] != 0.0f)) {
            currentState->controllerMove(deflection);
        }
        // Tested again because controllerMove may have switched states.
        if (currentState) {
            currentState->update();
        }
        accumulator -= kStepSeconds;
    }
}

// Scales window pixels to the drawing area, the units in which states receive positions. In a
// window 1280 wide with an area 640 wide, pixel 320 becomes 160. Without a drawer there is no
// area, and the pixels pass through. warpMouse does the reverse.
void SDL2_0Application::mapToDrawingArea(int x, int y, float out[2]) const {
    if (!drawer) {
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
        return;
    }
    const float* windowSize = drawer->getWindowSize();
    const float* area = drawer->getDrawingAreaSize();
    out[0] = static_cast<float>(x) / windowSize[0] * area[0];
    out[1] = static_cast<float>(y) / windowSize[1] * area[1];
}

// Works on actionScratch, which the caller has just filled; call must not refill it while the loop
// runs over it. An input bound to nothing still gets one call with an empty action, so that the
// state hears of the key by name. Since call runs only with a current state, the handlers may use
// the pointer unchecked.
template <class Call>
void SDL2_0Application::eachAction(Call&& call) {
    // Every handler reads currentState afresh: a state may switch states inside a call.
    if (actionScratch.empty()) {
        if (currentState) {
            call(std::wstring());
        }
        return;
    }
    for (const std::wstring& action : actionScratch) {
        if (currentState) {
            call(action);
        }
    }
}

// Translates one SDL event into calls on the current state or changes to the application. Keys,
// hats and buttons pass through the key manager and eachAction. Controller events are rewritten as
// joystick events, so that both kinds of device share the same two dispatch methods.
void SDL2_0Application::dispatchEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quitRequested = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // From the next frame on, runFrame waits in waitForEvents and does not draw,
                    // until one of the events below shows the window again.
                    windowShown = false;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    windowShown = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (window != nullptr) {
                        // No settling here: dragging a border sends many of these events, and each
                        // could hold up the game for a quarter of a second.
                        fitDrawerToWindow(false);
                    }
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    if (window != nullptr) {
                        updateRefreshRate();
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The system repeats a held key; dropping the repeats gives the state one keyDown for
            // each keyUp, and keeps a held key from switching fullscreen over and over.
            if (event.type == SDL_KEYDOWN && event.key.repeat != 0) {
                break;
            }
            keyManager.getKeyActions(event.key.keysym, actionScratch);
            const std::wstring keyName = keyManager.getKeyName(event.key.keysym.sym);
            const int modifier = keyManager.getModifierCode(event.key.keysym.mod);
            const bool down = event.type == SDL_KEYDOWN;
            eachAction([&](const std::wstring& action) {
                if (down) {
                    // The engine acts on presses alone and before the state is told, so the state
                    // already finds the new window size or volume. It is given the action all the
                    // same.
                    handleEngineAction(action);
                    currentState->keyDown(action, keyName, modifier);
                } else {
                    currentState->keyUp(action, keyName, modifier);
                }
            });
            break;
        }
        case SDL_MOUSEMOTION: {
            float position[2];
            mapToDrawingArea(event.motion.x, event.motion.y, position);
            if (currentState) {
                currentState->mouseMove(position);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            float position[2];
            mapToDrawingArea(event.button.x, event.button.y, position);
            if (currentState) {
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    currentState->mouseDown(event.button.button, position);
                } else {
                    currentState->mouseUp(event.button.button, position);
                }
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            if (currentState) {
                currentState->mouseWheel(event.wheel.y > 0);
            }
            break;
        // A game controller's raw joystick events are left out: its controller events below
        // carry the same presses under the standard numbers.
        case SDL_JOYAXISMOTION:
            if (!joysticks.isController(event.jaxis.which)) {
                SDL_JoyAxisEvent axisEvent = event.jaxis;
                // SDL's instance id is new each time a device is plugged in, so it is replaced by
                // the number of the device's slot. The event is const, hence the copy.
                axisEvent.which = joysticks.numberOf(axisEvent.which);
                dispatchJoystickAxis(axisEvent);
            }
            break;
        case SDL_JOYHATMOTION: {
            if (joysticks.isController(event.jhat.which)) {
                break;
            }
            SDL_JoyHatEvent hatEvent = event.jhat;
            hatEvent.which = joysticks.numberOf(hatEvent.which);
            keyManager.getJoystickHatActions(hatEvent, actionScratch);
            const std::wstring hatName = keyManager.getJoystickHatName(hatEvent);
            // Hat motions reach a state through keyUp alone, under the hat's name.
            eachAction([&](const std::wstring& action) { currentState->keyUp(action, hatName, 0); });
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!joysticks.isController(event.jbutton.which)) {
                SDL_JoyButtonEvent buttonEvent = event.jbutton;
                buttonEvent.which = joysticks.numberOf(buttonEvent.which);
                dispatchJoystickButton(buttonEvent, event.type == SDL_JOYBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (joysticks.isController(event.caxis.which)) {
                SDL_JoyAxisEvent axisEvent{};
                axisEvent.type = SDL_JOYAXISMOTION;
                axisEvent.which = joysticks.numberOf(event.caxis.which);
                axisEvent.axis = event.caxis.axis;
                axisEvent.value = event.caxis.value;
                dispatchJoystickAxis(axisEvent);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const SDL_JoystickID instance = event.cbutton.which;
            if (!joysticks.isController(instance)) {
                break;
            }
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            SDL_JoyButtonEvent buttonEvent{};
            buttonEvent.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
            buttonEvent.which = joysticks.numberOf(instance);
            buttonEvent.button = event.cbutton.button;
            buttonEvent.state = event.cbutton.state;
            bool heldReleased = false;
            if (down) {
                // The time of the press is kept so that dispatchHeldButtons can tell later how
                // long the button has been down.
                joysticks.buttonDown(instance, buttonEvent.button, getTicks());
            } else {
                heldReleased = joysticks.buttonUp(instance, buttonEvent.button);
            }
            dispatchJoystickButton(buttonEvent, down);
            // A button held long enough has been reported a second time, as a press of its name
            // with "Held" added. That press needs its own release, sent after the plain one. After
            // a short press heldReleased is false and only the plain release goes out.
            if (heldReleased) {
                const std::wstring heldName = keyManager.getJoystickButtonName(buttonEvent) + L"Held";
                keyManager.getActions(heldName, actionScratch);
                eachAction([&](const std::wstring& action) { currentState->keyUp(action, heldName, 0); });
            }
            break;
        }
        case SDL_JOYDEVICEADDED:
            // A game controller announces itself twice, as a joystick and as a controller, so open
            // and close can each be called twice for one device. In the added events, which is a
            // device index; in the removed ones it is an instance id.
            joysticks.open(event.jdevice.which);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            joysticks.open(event.cdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            joysticks.close(event.jdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            joysticks.close(event.cdevice.which);
            break;
        default:
            break;
    }
}

// Dividing by 32768 maps SDL's range of -32768 to 32767 onto -1.0 up to just under 1.0. The
// joystick number given to the state is the slot, already set by the caller.
void SDL2_0Application::dispatchJoystickAxis(const SDL_JoyAxisEvent& axisEvent) {
    keyManager.getJoystickAxisActions(axisEvent, actionScratch);
    const float value = static_cast<float>(axisEvent.value) / 32768.0f;
    const auto joystick = static_cast<unsigned char>(axisEvent.which);
    const auto axis = static_cast<unsigned char>(axisEvent.axis);
    eachAction(
        [&](const std::wstring& action) { currentState->joystickAxis(action, value, joystick, axis); });
}

// Serves raw joystick buttons and controller buttons alike; which must hold the slot number
// already. The modifier is 0 because no keyboard modifiers belong to a button.
void SDL2_0Application::dispatchJoystickButton(const SDL_JoyButtonEvent& buttonEvent, bool down) {
    keyManager.getJoystickButtonActions(buttonEvent, actionScratch);
    const std::wstring buttonName = keyManager.getJoystickButtonName(buttonEvent);
    eachAction([&](const std::wstring& action) {
        if (down) {
            handleEngineAction(action);
            currentState->keyDown(action, buttonName, 0);
        } else {
            currentState->keyUp(action, buttonName, 0);
        }
    });
}

// Sends the second press, named with "Held", of buttons that have been down long enough. Only
// controller buttons take part, since only their events call buttonDown. The release follows from
// dispatchEvent. heldScratch is kept between frames, so it has to be emptied first.
void SDL2_0Application::dispatchHeldButtons(uint32_t now) {
    heldScratch.clear();
    joysticks.takeHeldButtons(now, heldScratch);
    for (const SDL2_0Joysticks::HeldButton& held : heldScratch) {
        SDL_JoyButtonEvent buttonEvent{};
        buttonEvent.type = SDL_JOYBUTTONDOWN;
        buttonEvent.which = held.slot;
        buttonEvent.button = static_cast<Uint8>(held.button);
        const std::wstring heldName = keyManager.getJoystickButtonName(buttonEvent) + L"Held";
        keyManager.getActions(heldName, actionScratch);
        eachAction([&](const std::wstring& action) {
            handleEngineAction(action);
            currentState->keyDown(action, heldName, 0);
        });
    }
}

// The actions the engine carries out itself, matched by exact name; any other action is left to
// the state. Callers use it for presses only, otherwise each toggle would be undone on release.
void SDL2_0Application::handleEngineAction(const std::wstring& action) {
    if (action == L"Fullscreen") {
        toggleFullscreen();
    } else if (action == L"VolumeDown") {
        changeVolume(OutputLevel::stepDown(volume));
    } else if (action == L"VolumeUp") {
        changeVolume(OutputLevel::stepUp(volume));
    } else if (action == L"Mute") {
        toggleMute();
    }
}

// Changing the volume also lifts a mute, so the player hears the new level. If the volume stays
// the same nothing is remembered for it, but the mute still ends.
void SDL2_0Application::changeVolume(int newVolume) {
    if (mute) {
        mute = false;
        // The keys given to ConfigFile::remember are the short names from init (-m, -vol, -win)
        // and have to match them, or the next start would not find the setting.
        ConfigFile::remember(L"-m", L"0");
    }
    if (newVolume != volume) {
        volume = newVolume;
        ConfigFile::remember(L"-vol", std::to_wstring(volume));
    }
    updateOutputLevel();
    LOG(L"SDL2.0Application: Volume " << volume << L"%.");
}

// The volume itself is not touched, so unmuting brings the old level back.
void SDL2_0Application::toggleMute() {
    mute = !mute;
    ConfigFile::remember(L"-m", mute ? L"1" : L"0");
    updateOutputLevel();
    LOG(L"SDL2.0Application: " << (mute ? L"Muted." : L"Unmuted."));
}

// Whatever changes mute or volume has to call this: fillAudioBuffers goes by the target gain and
// does not look at the two fields.
void SDL2_0Application::updateOutputLevel() {
    outputLevel.setTarget(mute ? 0.0f : OutputLevel::gainForPercent(volume));
}

// Notes the pointer's place, switches the window, fits the drawer to the new size and puts the
// pointer back, in that order. A switch that fails returns before windowed changes, so the field
// and the remembered setting still match the window.
void SDL2_0Application::toggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    // Read before the switch, so that the window comes back on the display it was on. SDL gives a
    // negative index on failure, which counts as the first display.
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    // Where the pointer is, as fractions of the window's width and height, to put it back there.
    const bool pointerInWindow = SDL_GetMouseFocus() == window && drawer;
    float pointer[2] = {0.0f, 0.0f};
    if (pointerInWindow) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        const float* size = drawer->getWindowSize();
        pointer[0] = static_cast<float>(x) / size[0];
        pointer[1] = static_cast<float>(y) / size[1];
    }
    if (windowed) {
        // Keeps the size the player may have dragged the window to, for the way back.
        SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            LOG(L"SDL2.0Application: Could not switch to fullscreen: " << widen(SDL_GetError()));
            return;
        }
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0 &&
            coverDisplayUnmanaged(window, bounds.x, bounds.y, bounds.w, bounds.h)) {
            LOG(L"SDL2.0Application: No window manager; the window covers the screen itself.");
        }
        LOG(L"SDL2.0Application: Switched to fullscreen.");
    } else {
        if (SDL_SetWindowFullscreen(window, 0) != 0) {
            LOG(L"SDL2.0Application: Could not leave fullscreen: " << widen(SDL_GetError()));
            return;
        }
        // The size is set only after fullscreen has ended, and before the position, which centres
        // the window by its size.
        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
        SDL_SetWindowPosition(window, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                              static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
        LOG(L"SDL2.0Application: Switched to a window of " << windowedWidth << L"x" << windowedHeight
                                                           << L".");
    }
    windowed = !windowed;
    ConfigFile::remember(L"-win", windowed ? L"1" : L"0");
    // Has to come before the pointer is moved, because warpMouse reckons with the drawer's sizes.
    // It may wait for the window to settle, since this happens once per switch.
    fitDrawerToWindow(true);
    // SDL puts the pointer back at its old pixel position in the window and reports motions
    // in pixels of the old size: a state that steers by the pointer's offset from the centre
    // would take them for a jerk of the mouse. They are dropped, and the pointer goes to the
    // same place relative to the window as before (the centre stays the centre), which the
    // state is told of as one motion.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    if (pointerInWindow) {
        const float* area = drawer->getDrawingAreaSize();
        // The centre of a 1280x720 window gives the fractions 0.5 and 0.5, and so the centre of
        // the new drawing area, whatever its size.
        const float position[2] = {pointer[0] * area[0], pointer[1] * area[1]};
        warpMouse(position);
    }
}

// Gives the drawer the window's present size. One change may lead here twice, from
// toggleFullscreen and from the size event that follows; the second call finds the sizes equal and
// returns without a resize.
void SDL2_0Application::fitDrawerToWindow(bool settle) {
    if (!drawer || window == nullptr) {
        return;
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    useSystemWindowSize(drawableWidth, drawableHeight, settle);
    if (drawableWidth < 1 || drawableHeight < 1) {
        // A minimised window may have no size: nothing to draw for, so the drawer keeps its own.
        return;
    }
    const float* current = drawer->getWindowSize();
    if (static_cast<float>(drawableWidth) == current[0] && static_cast<float>(drawableHeight) == current[1]) {
        return;
    }
    drawer->resize(drawableWidth, drawableHeight, *settings);
    const float* area = drawer->getDrawingAreaSize();
    drawingAreaSize[0] = area[0];
    drawingAreaSize[1] = area[1];
    LOG(L"SDL2.0Application: Drawing for a window of " << drawableWidth << L"x" << drawableHeight << L".");
}

// Only sets a flag, so a state may call it from inside its own methods: nothing is torn down until
// run has returned.
void SDL2_0Application::quit() {
    quitRequested = true;
    LOG(L"SDL2.0Application: quit() called.");
}

// Turns a place in the drawing area into window pixels, dropping the fraction: 160 in an area 640
// wide is pixel 320 of a window 1280 wide. SDL answers a warp with a motion event, so the state
// hears of the new place through mouseMove.
void SDL2_0Application::warpMouse(const float position[2]) {
    if (!drawer || window == nullptr) {
        return;
    }
    const float* area = drawer->getDrawingAreaSize();
    const float* windowSize = drawer->getWindowSize();
    const int x = static_cast<int>(position[0] / area[0] * windowSize[0]);
    const int y = static_cast<int>(position[1] / area[1] * windowSize[1]);
    SDL_WarpMouseInWindow(window, x, y);
}

void SDL2_0Application::setMouseGrab(bool grab) {
    SDL_SetWindowGrab(window, grab ? SDL_TRUE : SDL_FALSE);
}

// Replaces the current state by a new one of the given name; "-start state-" stands for the one
// registered as the start. An unknown name is logged and the current state stays.
void SDL2_0Application::setState(const std::wstring& name) {
    const std::wstring lookup = name == L"-start state-" ? startStateName : name;
    const auto found = stateCreators.find(lookup);
    if (found == stateCreators.end()) {
        LOG(L"SDL2_0Application: Could not find a GameStateCreator for " << lookup);
        return;
    }
    // Let go before the new state is made, so currentState is null while create runs.
    currentState.reset();
    currentState = found->second->create(this, sounder);
    LOG(L"SDL2_0Application: New state created: " << lookup);
    // The average starts again at one step, so slow frames of the state before do not carry over
    // into the pace of the new one.
    smoothedFrameTime = kStepSeconds;
}

// The pointer is stored as it is, so the creator must outlive its use by setState. emplace keeps
// the first creator registered under a name; of several start states the last one registered
// counts.
void SDL2_0Application::registerStateCreator(const std::wstring& name, GameStateCreatorBase* creator,
                                             bool isStartState) {
    stateCreators.emplace(name, creator);
    if (isStartState) {
        startStateName = name;
    }
}

// Milliseconds from SDL's counter, which wraps after about 49 days, so times are to be compared by
// unsigned subtraction.
uint32_t SDL2_0Application::getTicks() {
    return SDL_GetTicks();
}

// The old device stops before it is let go, so that it no longer calls back, and the recording
// ends with it because it was begun with that device's rate and channels. The new device gets the
// callback but is not started here; null leaves the application without one.
void SDL2_0Application::setAudioDevice(std::shared_ptr<AudioDevice> device) {
    if (audioDevice) {
        audioDevice->stop();
    }
    recorder.stop();
    audioDevice = std::move(device);
    if (audioDevice) {
        audioDevice->setCallback(this);
    }
}
