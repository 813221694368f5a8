#pragma once

#include <string>

// What the game's entry point asks of the system about the text it shows outside its window.
// On Windows the game is a GUI program: it has no console of its own, so the text it prints
// (the usage text, a start-up failure) goes to the console it was started from, and a start-up
// failure is also shown in a message box for the player who started it from the Start menu.
// Elsewhere standard output and error already reach the terminal. PlatformConsolePosix.cpp and
// PlatformConsoleWindows.cpp hold the bodies; the build picks one. tests/windows/smoke-test.sh
// runs the Windows bodies under Wine.
class PlatformConsole {
public:
    // Called first in main, before anything is printed. A standard stream that leads nowhere is
    // opened on the console of the parent process when it has one; a stream that already leads
    // to a file, a pipe or a console (redirected output) is left where it is.
    static void attachToParentConsole();

    // Shows a start-up failure, which has already gone to standard error, where the player sees
    // it without a console: on Windows a message box, which returns when the player closes it,
    // unless standard error goes to a file or a pipe (whoever redirected it reads the line
    // there). Nothing elsewhere.
    static void showStartupFailure(const std::wstring& title, const std::wstring& message);
};
