/*
 * Locates font files by plain name and holds the rendered atlas image until the renderer takes it.
 * `ownedPixels` owns the buffer while `imageData` only points at it, so setPixels and takePixels
 * change both together.
 */
#include "engine/drawing/FontAtlas.h"

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"

FontAtlas::~FontAtlas() = default;

std::wstring FontAtlas::findFontFile(const std::wstring& name) {
    return findFontFileIn(name, getFontSearchDirs());
}

std::wstring FontAtlas::findFontFileIn(const std::wstring& name, const std::vector<std::wstring>& dirs) {
    const bool plainName = !name.empty() && name != L"." && name != L".." &&
                           name.find_first_of(L"/\\") == std::wstring::npos &&
                           name.find(L'\0') == std::wstring::npos;
    if (!plainName) {
        LOG(L"FontAtlas: Font name \"" << name << L"\" is not a plain file name.");
        return L"";
    }
    // The extension is the outer loop, so a .ttf in the last folder wins over an .otf in the
    // first.
    for (const wchar_t* extension : {L".ttf", L".otf"}) {
        for (const std::wstring& dir : dirs) {
            const std::wstring candidate = FilePath::join(dir, name + extension);
            if (FilePath(candidate).exists()) {
                return candidate;
            }
        }
    }
    return L"";
}

std::vector<std::wstring> FontAtlas::getFontSearchDirs() {
    std::vector<std::wstring> dirs = FilePath::getFontDirs();
    const std::wstring exeDir = FilePath::getExeDir();
    if (!exeDir.empty()) {
        // Added last, so a system font with the same file name is found before it.
        dirs.push_back(FilePath::join(exeDir, L"fonts"));
    }
    return dirs;
}

unsigned char* FontAtlas::takePixels() {
    // Cleared because the caller may delete the buffer at any time after this.
    imageData = nullptr;
    imageDataSize = 0;
    return ownedPixels.release();
}

void FontAtlas::setPixels(std::unique_ptr<unsigned char[]> rgba, int bytes) {
    ownedPixels = std::move(rgba);
    imageData = ownedPixels.get();
    imageDataSize = ownedPixels ? bytes : 0;
}
