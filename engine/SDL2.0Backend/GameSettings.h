#pragma once

#include <memory>
#include <string>

#include "engine/helper/CmdLineParams.h"

class Application;
class Drawer;
class GlobalData;
class KeyManager;
class ResourceRegistry;
class Sounder;

// What the engine asks of a game. The game fills it in with a class of its own (its
// AppSettings) and hands one to the application, which owns it: the game's names, the factory
// operations for its sounder and global data, its start state and default key bindings, its
// built-in resources, and the settings the engine reads (the drawing area and scaling mode for
// the renderer, the loading screen's colours, the mouse grab). As a command-line callback it
// sees every parameter the application does. All of it is used on the main thread.
class GameSettings : public CmdLineCallback {
public:
    ~GameSettings() override = default;

    // The name of the window, of the settings folder and of the usage text's first line.
    [[nodiscard]] virtual std::wstring getGameName() const = 0;
    // The executable's name as the usage line shows it.
    [[nodiscard]] virtual std::wstring getExecutableName() const = 0;

    // Called once by the application after it has registered its own parameters: registers the
    // game's, with the settings (or another object of the game's) as their callback.
    virtual void registerParams(CmdLineParams& /*params*/) {}
    // Called once by the application before the command line is parsed: registers the state
    // creators and binds the default keys.
    virtual void initialise(Application& application, KeyManager& keyManager) = 0;
    // Needs the OpenGL context. "GLImmediateDrawer" (exact case) picks the fixed-function
    // renderer; any other name the shader renderer when the system supports it, else the
    // fixed-function one.
    virtual std::shared_ptr<Drawer> createDrawer(const std::wstring& name);
    virtual std::shared_ptr<Sounder> createSounder() = 0;
    virtual std::shared_ptr<GlobalData> createGlobalData() = 0;
    // Adds the game's built-in images, fonts, shaders and sound files to what the loading
    // screen loads. Called once, when the application is made.
    virtual void registerResources(ResourceRegistry& registry) = 0;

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
