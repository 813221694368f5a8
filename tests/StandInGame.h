#pragma once

// A game for the engine's tests, so that they build and run without the real game's sources:
// it names itself as the game does (the settings folder and usage text the tests expect), asks
// for the same drawing area and scaling mode, binds the same default keys, has no sounder and
// registers no resources. Tests register their own states and resources.
#include <memory>
#include <string>

#include "engine/SDL2.0Backend/GameSettings.h"
#include "engine/SDL2.0Backend/GlobalData.h"
#include "engine/helper/KeyManager.h"
#include "engine/sound/Sounder.h"

namespace testsupport {

class StandInSettings : public GameSettings {
public:
    [[nodiscard]] std::wstring getGameName() const override { return L"Lunnet"; }
    [[nodiscard]] std::wstring getExecutableName() const override { return L"lunnet"; }

    void initialise(Application& /*application*/, KeyManager& keyManager) override {
        drawingAreaWidth = 1280;
        drawingAreaHeight = 720;
        scalingMode = 1;
        keyManager.bind(L"P1Up", L"CursorUp", true);
        keyManager.bind(L"P1Left", L"CursorLeft", true);
        keyManager.bind(L"P1Right", L"CursorRight", true);
        keyManager.bind(L"P1Down", L"CursorDown", true);
        keyManager.bind(L"Escape", L"Escape", true);
        keyManager.bind(L"Action", L"Space", true);
        keyManager.bind(L"Action", L"z", true);
        keyManager.bind(L"Postcard", L"F12", true);
        keyManager.bind(L"Fullscreen", L"F11", true);
        keyManager.bind(L"Fullscreen", L"Alt-Return", true);
        keyManager.bind(L"VolumeDown", L"-", true);
        keyManager.bind(L"VolumeDown", L"NumPad-", true);
        keyManager.bind(L"VolumeUp", L"=", true);
        keyManager.bind(L"VolumeUp", L"NumPad+", true);
        keyManager.bind(L"Mute", L"m", true);
    }
    std::shared_ptr<Sounder> createSounder() override { return nullptr; }
    std::shared_ptr<GlobalData> createGlobalData() override { return std::make_shared<GlobalData>(); }
    void registerResources(ResourceRegistry& /*registry*/) override {}
    void handleParam(const CmdLineParam& /*param*/, const std::wstring& /*value*/) override {}
};

inline std::unique_ptr<GameSettings> standInSettings() {
    return std::make_unique<StandInSettings>();
}

}  // namespace testsupport
