#include "src/AppSettings.h"

#include "engine/SDL2.0Backend/Application.h"
#include "engine/SDL2.0Backend/GlobalData.h"
#include "engine/helper/KeyManager.h"
#include "engine/sound/Sounder.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/play/GamePlayState.h"

void AppSettings::initialise(Application& application, KeyManager& keyManager) {
    drawingAreaWidth = 1280;
    drawingAreaHeight = 720;
    scalingMode = 1;

    application.registerStateCreator(L"GamePlayState", &gamePlayStateCreator(), true);

    keyManager.bind(L"P1Up", L"CursorUp", true);
    keyManager.bind(L"P1Left", L"CursorLeft", true);
    keyManager.bind(L"P1Right", L"CursorRight", true);
    keyManager.bind(L"P1Down", L"CursorDown", true);
    keyManager.bind(L"Escape", L"Escape", true);
    keyManager.bind(L"Action", L"Space", true);
    keyManager.bind(L"Action", L"z", true);
    keyManager.bind(L"Record", L"F9", true);
}

std::shared_ptr<Sounder> AppSettings::createSounder() {
    return std::make_shared<ThrumvaleSounder>();
}

std::shared_ptr<GlobalData> AppSettings::createGlobalData() {
    return std::make_shared<GlobalData>();
}

void AppSettings::handleParam(const CmdLineParam& param, const std::wstring& value) {
    parameters.emplace(param.name, value);
}
