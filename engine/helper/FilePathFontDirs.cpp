// FilePath's font folders, from fontconfig. In a file of its own so that programs that never
// look for a font (lunnet-synth) do not link fontconfig.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

namespace {

std::wstring toWide(const char* narrow) {
    std::wstring wide;
    UTF8File::charToWstring(narrow, wide);
    return wide;
}

// Quietly: a missing fallback folder is no fault.
bool isFolder(const std::wstring& path) {
    std::string narrow;
    UTF8File::wstringToChar(path, narrow);
    struct stat info {};
    return stat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder and every folder below it, up to 8 levels deep, each once.
void addWithSubfolders(const std::wstring& folder, std::vector<std::wstring>& out,
                       std::set<std::wstring>& seen, int depth) {
    if (depth > 8 || !isFolder(folder) || !seen.insert(folder).second) {
        return;
    }
    out.push_back(folder);
    for (const std::wstring& entry : FilePath(folder).getEntries()) {
        addWithSubfolders(entry, out, seen, depth + 1);
    }
}

}  // namespace

std::vector<std::wstring> FilePath::getFontDirs() {
    std::vector<std::wstring> dirs;
    std::set<std::wstring> seen;

    if (FcConfig* config = FcInitLoadConfig()) {
        if (FcStrList* list = FcConfigGetFontDirs(config)) {
            while (FcChar8* dir = FcStrListNext(list)) {
                addWithSubfolders(toWide(reinterpret_cast<const char*>(dir)), dirs, seen, 0);
            }
            FcStrListDone(list);
        }
        FcConfigDestroy(config);
    }
    if (!dirs.empty()) {
        return dirs;
    }

    std::vector<std::wstring> fallbacks = {L"/usr/share/fonts", L"/usr/local/share/fonts"};
    const std::wstring home = getHomeDir();
    if (!home.empty()) {
        fallbacks.push_back(home + L"/.local/share/fonts");
        fallbacks.push_back(home + L"/.fonts");
    }
    for (const std::wstring& folder : fallbacks) {
        addWithSubfolders(folder, dirs, seen, 0);
    }
    return dirs;
}
