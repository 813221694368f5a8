#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

    // "--world N" / "-world N": build the world of calendar second N instead of the current
    // one. For one run only: neither remembered in config.txt nor listed in the usage text.
    void registerParams(CmdLineParams& params) override;
    // Called once by the application before the command line is parsed.
    void initialise(Application& application, KeyManager& keyManager) override;
    std::shared_ptr<Sounder> createSounder() override;
    std::shared_ptr<GlobalData> createGlobalData() override;
    // The main atlas and the player's trail (GameResources.cpp).
    void registerResources(ResourceRegistry& registry) override;

    // Keeps the first value given for each parameter. A "world" that is no whole number of
    // seconds the random source takes is logged and left out.
    void handleParam(const CmdLineParam& param, const std::wstring& value) override;

    // The second whose world "--world" asked for; empty without a usable one.
    [[nodiscard]] std::optional<std::int32_t> getWorld() const;

    std::map<std::wstring, std::wstring> parameters;
};
