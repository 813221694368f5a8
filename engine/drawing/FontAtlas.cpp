#include "engine/drawing/FontAtlas.h"

#include <vector>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"

FontAtlas::~FontAtlas() = default;

std::wstring FontAtlas::findFontFile(const std::wstring& name) {
    const bool plainName = !name.empty() && name != L"." && name != L".." &&
                           name.find_first_of(L"/\\") == std::wstring::npos &&
                           name.find(L'\0') == std::wstring::npos;
    if (!plainName) {
        LOG(L"FontAtlas: Font name \"" << name << L"\" is not a plain file name.");
        return L"";
    }

    const std::vector<std::wstring> fontDirs = FilePath::getFontDirs();
    const std::wstring exeDir = FilePath::getExeDir();
    for (const wchar_t* extension : {L".ttf", L".otf"}) {
        const std::wstring fileName = name + extension;
        for (const std::wstring& dir : fontDirs) {
            const std::wstring candidate = FilePath::join(dir, fileName);
            if (FilePath(candidate).exists()) {
                return candidate;
            }
        }
        if (!exeDir.empty()) {
            const std::wstring candidate = FilePath::join(FilePath::join(exeDir, L"fonts"), fileName);
            if (FilePath(candidate).exists()) {
                return candidate;
            }
        }
    }
    return L"";
}

unsigned char* FontAtlas::takePixels() {
    imageData = nullptr;
    imageDataSize = 0;
    return ownedPixels.release();
}

void FontAtlas::setPixels(std::unique_ptr<unsigned char[]> rgba, int bytes) {
    ownedPixels = std::move(rgba);
    imageData = ownedPixels.get();
    imageDataSize = ownedPixels ? bytes : 0;
}
