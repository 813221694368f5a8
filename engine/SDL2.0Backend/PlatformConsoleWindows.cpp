#include "engine/SDL2.0Backend/PlatformConsole.h"

#include <windows.h>

#include <cstdio>

namespace {

// True when the standard handle already leads to a file, a pipe or a console: output redirected
// by whoever started the program, which must stay where it was sent.
bool leadsSomewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Reopens a C stream on the attached console; std::cout and std::cerr write through these
// streams, so they follow.
void reopenOnConsole(FILE* stream) {
    if (std::freopen("CONOUT$", "w", stream) != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
}

}  // namespace

void PlatformConsole::attachToParentConsole() {
    const bool outputLeads = leadsSomewhere(STD_OUTPUT_HANDLE);
    const bool errorLeads = leadsSomewhere(STD_ERROR_HANDLE);
    if (outputLeads && errorLeads) {
        return;
    }
    // Fails when the parent has no console (the Start menu, Explorer): nothing to print to then.
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    if (!outputLeads) {
        reopenOnConsole(stdout);
    }
    if (!errorLeads) {
        reopenOnConsole(stderr);
    }
}

void PlatformConsole::showStartupFailure(const std::wstring& title, const std::wstring& message) {
    // Standard error sent to a file or a pipe has the line already, for whoever started the
    // program that way (a script, a launcher, a test), and nobody may be there to close a box.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(error);
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
            return;
        }
    }
    // No owner window: start-up failed before there was one, or the window is gone.
    MessageBoxW(nullptr, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
