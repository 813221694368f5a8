// The program's entry point, and the one engine file that names the game: it makes the game's
// AppSettings and hands it to the application. The game's executable compiles this file with
// the game's own folder on the include path, where its AppSettings.h declares AppSettings.
// On Windows SDL.h renames main to SDL_main, and SDL2main's WinMain calls it with the command
// line as UTF-8, as here; the program is a GUI program there (no console window of its own).
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "AppSettings.h"
#include "engine/SDL2.0Backend/PlatformConsole.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/SDL2.0Backend/SDL2_0CriticalSection.h"
#include "engine/SDL2.0Backend/SDL2_0Thread.h"
#include "engine/helper/BackendCritSec.h"
#include "engine/helper/BackendThread.h"
#include "engine/helper/CmdLineParams.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/UTF8File.h"

namespace {
SDL2_0Thread::SDL2_0Creator threadCreator;
SDL2_0CriticalSection::SDL2_0Creator criticalSectionCreator;
}  // namespace

int main(int argc, char* argv[]) {
    PlatformConsole::attachToParentConsole();
    BackendThread::addCreator(&threadCreator);
    BackendCritSec::addCreator(&criticalSectionCreator);
    LOG(L"SDL2.0Main: App started.");

    auto application = std::make_unique<SDL2_0Application>(std::make_unique<AppSettings>());

    auto arguments = std::make_unique<std::vector<std::wstring>>();
    for (int i = 1; i < argc; ++i) {
        std::wstring argument;
        UTF8File::charToWstring(argv[i], argument);
        arguments->push_back(std::move(argument));
    }
    auto params = std::make_unique<CmdLineParams>(*arguments);
    LOG(L"SDL2.0Main: CmdLineParams initialised.");

    application->init(*params);
    LOG(L"SDL2.0Main: Application initialised.");

    application->run();
    LOG(L"SDL2.0Main: Quitting.");

    const bool failed = application->startupFailed();
    if (failed) {
        PlatformConsole::showStartupFailure(
            GameInfo::getGameName(),
            GameInfo::getGameName() + L" could not start: " + application->getStartupFailure());
    }
    params.reset();
    arguments.reset();
    application.reset();
    return failed ? 1 : 0;
}
