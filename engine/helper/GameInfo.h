#pragma once

// The game's name: the window title, the settings folder and the usage text use it.
inline constexpr const wchar_t* kGameName = L"Lunnet";

// The executable's name as the usage line shows it.
#ifdef _WIN32
inline constexpr const wchar_t* kExecutableName = L"Lunnet.exe";
#else
inline constexpr const wchar_t* kExecutableName = L"lunnet";
#endif
