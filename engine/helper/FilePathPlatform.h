#pragma once

#include <string>
#include <vector>

// What FilePath asks of the platform beyond its own members (one body per platform).
namespace filepath {

// The names in a folder, without "." and "..", as UTF-8 and sorted by their bytes, so that a
// folder lists in the same order on every platform; empty when the path is empty or no folder.
std::vector<std::string> listDirectory(const std::wstring& path);

}  // namespace filepath
