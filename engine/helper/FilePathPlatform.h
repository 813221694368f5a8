#pragma once

#include <string>
#include <vector>

// What FilePath asks of the platform beyond its own members (one body per platform).
namespace filepath {

// Every name the system lists in a folder, "." and ".." included, as UTF-8 and in the system's
// order; empty when the path is no folder. FilePath leaves out "." and ".." and sorts.
std::vector<std::string> readDirectory(const std::wstring& path);

}  // namespace filepath
