#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/helper/CmdLineParams.h"

class Application;
class KeyManager;
class Drawer;
class Sounder;
class GlobalData;

// The game's side of the engine's start-up: the application asks it for the renderer, the
// sounder and the global data, lets it register the start state and the default key
// bindings, and hands it to the renderer, which reads the drawing area and scaling mode.
class AppSettings : public CmdLineCallback {
public:
    AppSettings() = default;

    // Called once by the application before the command line is parsed.
    void initialise(Application& application, KeyManager& keyManager);

    // Needs the OpenGL context. "GLImmediateDrawer" (exact case) picks the fixed-function
    // renderer; any other name the shader renderer when the system supports it.
    std::shared_ptr<Drawer> createDrawer(const std::wstring& name);
    std::shared_ptr<Sounder> createSounder();
    std::shared_ptr<GlobalData> createGlobalData();

    void handleParam(const CmdLineParam& param, const std::wstring& value) override;

    std::map<std::wstring, std::wstring> parameters;
    // Drawing-area size in drawing-area units.
    int drawingAreaWidth = 1280;
    int drawingAreaHeight = 720;
    // 0 KeepRatio, 1 MatchWindowAspect, 2 Stretch (see Drawer).
    int scalingMode = 0;
    // Background, lit, unlit and fade colours of the loading screen, three floats each.
    float loadingScreenParameters[12] = {0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f,
                                         0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    bool grabMouse = false;
};
