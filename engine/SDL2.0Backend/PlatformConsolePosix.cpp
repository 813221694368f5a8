#include "engine/SDL2.0Backend/PlatformConsole.h"

// A program started from a terminal writes to it already, and one started from a desktop menu
// has its standard error in the session's log, where start-up failures belong.

void PlatformConsole::attachToParentConsole() {}

void PlatformConsole::showStartupFailure(const std::wstring& /*title*/, const std::wstring& /*message*/) {}
