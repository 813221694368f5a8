#pragma once

#include <string>

// The running game's names, as the engine's settings files, window and usage text use them.
// The application sets them from the game's settings when it is made, before any settings
// file is read (tests set them in their main). Main thread only.
class GameInfo {
public:
    static void setNames(const std::wstring& gameName, const std::wstring& executableName);
    // The window's title and the settings folder's name.
    [[nodiscard]] static const std::wstring& getGameName();
    // The executable's name as the usage line shows it.
    [[nodiscard]] static const std::wstring& getExecutableName();
};
