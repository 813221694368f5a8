#pragma once

#include <memory>
#include <string>

class Application;
class Drawer;
class ResourceRegistry;
class Sounder;

// One state of the game (loading screen, play). The application's event loop calls it on the
// main thread: input events as they arrive, `update` once per fixed step of 1/60 s, `draw`
// once per frame between the drawer's beginFrame and endFrame.
//
// Actions are the names the key manager bound to the input ("" when nothing is bound); the
// modifier code is 0 none, 1 Ctrl, 2 Shift, 3 Alt, 4 Meta.
class GameState {
public:
    // The sounder is handed on for the derived states; GameState does not keep it.
    GameState(Application* application, std::shared_ptr<Sounder> sounder);
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    virtual void update() {}
    // `interpolation` is the fraction of a step since the last update, 0 ≤ f < 1.
    virtual void draw(std::shared_ptr<Drawer>& drawer, float interpolation) = 0;
    virtual void keyDown(const std::wstring& /*action*/, const std::wstring& /*keyName*/, int /*modifier*/) {}
    virtual void keyUp(const std::wstring& /*action*/, const std::wstring& /*keyName*/, int /*modifier*/) {}
    // Positions in drawing-area units; buttons are SDL's button numbers.
    virtual void mouseDown(unsigned char /*button*/, const float /*position*/[2]) {}
    virtual void mouseUp(unsigned char /*button*/, const float /*position*/[2]) {}
    virtual void mouseMove(const float /*position*/[2]) {}
    virtual void mouseWheel(bool /*up*/) {}
    // `value` is the axis position ÷ 32768.
    virtual void joystickAxis(const std::wstring& /*action*/, float /*value*/, unsigned char /*joystick*/,
                              unsigned char /*axis*/) {}
    // Once per step, right before `update`, while a game controller's left stick or D-pad is
    // deflected: the sum over the controllers, x to the right and y downwards, each component
    // in −1 … 1 and the length at most 1 (a full deflection).
    virtual void controllerMove(const float /*deflection*/[2]) {}
    [[nodiscard]] virtual std::wstring getName() = 0;

    // Forwards to the application. A state that changes state is normally destroyed inside
    // the call and must not touch its members afterwards.
    void changeState(const std::wstring& name);
    void quit();
    void warpMouse(const float position[2]);
    ResourceRegistry& getResources();
    const float* getDrawingAreaSize();

protected:
    Application* application;
};

// Makes states by name for the application's registry.
class GameStateCreatorBase {
public:
    virtual ~GameStateCreatorBase() = default;
    virtual std::shared_ptr<GameState> create(Application* /*application*/,
                                              std::shared_ptr<Sounder>& /*sounder*/) {
        return {};
    }
};

template <class T>
class GameStateCreator : public GameStateCreatorBase {
public:
    std::shared_ptr<GameState> create(Application* application, std::shared_ptr<Sounder>& sounder) override {
        return std::make_shared<T>(application, sounder);
    }
};
