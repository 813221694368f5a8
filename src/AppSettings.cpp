/*
 * Connects the game to the engine at start-up. It sets the drawing area, registers the play state
 * and binds keys and controller buttons to action names, and it makes the sounder and the global
 * data on request. Command-line values pass through handleParam into a map, from which getWorld
 * later reads the chosen world.
 */
#include "src/AppSettings.h"

#include <cstdint>

#include "engine/SDL2.0Backend/Application.h"
#include "engine/SDL2.0Backend/GlobalData.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/KeyManager.h"
#include "engine/sound/Sounder.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/play/GamePlayState.h"
#include "src/play/GameRandom.h"

void AppSettings::registerParams(CmdLineParams& params) {
    params.addParam(L"world", L"--world", L"-world", true, L"", this, false, false);
}

void AppSettings::initialise(Application& application, KeyManager& keyManager) {
    drawingAreaWidth = 1280;
    drawingAreaHeight = 720;
    scalingMode = 1;

    application.registerStateCreator(L"GamePlayState", &gamePlayStateCreator(), true);

    // Several inputs may share one action name, as Space and z do for Action; code that reacts to
    // an action need not know which input caused it.
    keyManager.bind(L"P1Up", L"CursorUp", true);
    keyManager.bind(L"P1Left", L"CursorLeft", true);
    keyManager.bind(L"P1Right", L"CursorRight", true);
    keyManager.bind(L"P1Down", L"CursorDown", true);
    keyManager.bind(L"Escape", L"Escape", true);
    keyManager.bind(L"Action", L"Space", true);
    keyManager.bind(L"Action", L"z", true);
    keyManager.bind(L"Record", L"F9", true);
    keyManager.bind(L"Postcard", L"F12", true);
    keyManager.bind(L"Fullscreen", L"F11", true);
    keyManager.bind(L"Fullscreen", L"Alt-Return", true);
    keyManager.bind(L"VolumeDown", L"-", true);
    keyManager.bind(L"VolumeDown", L"NumPad-", true);
    keyManager.bind(L"VolumeUp", L"=", true);
    keyManager.bind(L"VolumeUp", L"NumPad+", true);
    keyManager.bind(L"Mute", L"m", true);
    // The first two game controllers, by the controller API's button numbers: Y, X, Start,
    // and Back held for a second.
    for (const wchar_t* pad : {L"Joy0", L"Joy1"}) {
        // Builds names such as "Joy0Button3", so both controllers get the same bindings.
        const std::wstring joy = pad;
        keyManager.bind(L"Postcard", joy + L"Button3", true);
        keyManager.bind(L"Record", joy + L"Button2", true);
        keyManager.bind(L"Fullscreen", joy + L"Button6", true);
        keyManager.bind(L"Escape", joy + L"Button4Held", true);
    }
}

std::shared_ptr<Sounder> AppSettings::createSounder() {
    return std::make_shared<ThrumvaleSounder>();
}

std::shared_ptr<GlobalData> AppSettings::createGlobalData() {
    return std::make_shared<GlobalData>();
}

void AppSettings::handleParam(const CmdLineParam& param, const std::wstring& value) {
    // The check comes before the value is stored, so a rejected world does not take the place of a
    // usable one given later.
    if (param.name == L"world" && !GameRandom::parseSeed(value)) {
        LOG(L"AppSettings: Ignoring --world \"" << value << L"\": not a whole number of seconds from "
                                                << INT32_MIN << L" to " << INT32_MAX
                                                << L". Building the world of the current second.");
        return;
    }
    // emplace leaves an existing entry alone: after 5 and then 7 for the same parameter, 5 stays.
    parameters.emplace(param.name, value);
}

std::optional<std::int32_t> AppSettings::getWorld() const {
    const auto found = parameters.find(L"world");
    if (found == parameters.end()) {
        return std::nullopt;
    }
    // The map keeps the text, so it is parsed again here; text that does not parse gives an empty
    // result.
    return GameRandom::parseSeed(found->second);
}
