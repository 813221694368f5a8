#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/SDL2.0Backend/GameSettings.h"

// The game's side of the engine's start-up: the application asks it for the game's names, the
// sounder and the global data, lets it register the start state, the default key bindings and
// the built-in images, and hands it to the renderer, which reads the drawing area and scaling
// mode. The renderer is the engine's choice (GameSettings::createDrawer).
class AppSettings : public GameSettings {
public:
    AppSettings() = default;

    [[nodiscard]] std::wstring getGameName() const override { return L"Lunnet"; }
#ifdef _WIN32
    [[nodiscard]] std::wstring getExecutableName() const override {
        return L"Lunnet.exe";
    }
#else
    [[nodiscard]] std::wstring getExecutableName() const override {
        return L"lunnet";
    }
#endif

    // Called once by the application before the command line is parsed.
    void initialise(Application& application, KeyManager& keyManager) override;
    std::shared_ptr<Sounder> createSounder() override;
    std::shared_ptr<GlobalData> createGlobalData() override;
    // The main atlas and the player's trail (GameResources.cpp).
    void registerResources(ResourceRegistry& registry) override;

    void handleParam(const CmdLineParam& param, const std::wstring& value) override;

    std::map<std::wstring, std::wstring> parameters;
};
