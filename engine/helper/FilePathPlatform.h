#pragma once

#include <string>
#include <vector>

// What FilePath asks of the platform beyond its own members (one body per platform).
namespace filepath {

// Every name the system lists in a folder, "." and ".." included, as UTF-8 and in the system's
// order; empty when the path is no folder. FilePath leaves out "." and ".." and sorts.
std::vector<std::string> readDirectory(const std::wstring& path);

// The system's answers to FilePath::getHomeDir, getAppDataDir and getUserDir, which give
// these unless a test program has put folders of its own in their place.
std::wstring homeDir();
std::wstring appDataDir();
std::wstring userDir(const std::wstring& kind, const std::wstring& fallbackName);

}  // namespace filepath
