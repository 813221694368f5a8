#include "engine/drawing/FreetypeFontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/helper/CodePoints.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"

namespace {

// Writes the coverage of `bitmap` into `dest` (destWidth x destHeight RGBA pixels) with the
// bitmap's top-left corner at (left, top), each value into all four channels. Whatever falls
// outside `dest` is cut off. 8-bit grey and 1-bit bitmaps are copied; other kinds (colour
// glyphs) are left blank.
void copyCoverage(const FT_Bitmap& bitmap, unsigned char* dest, int destWidth, int destHeight, int left,
                  int top) {
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (bitmap.buffer == nullptr || (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)) {
        return;
    }
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    const long pitch = bitmap.pitch;
    for (int row = 0; row < rows; ++row) {
        const int y = top + row;
        if (y < 0 || y >= destHeight) {
            continue;
        }
        // A negative pitch means the rows are stored bottom-up, the top row last.
        const unsigned char* source =
            bitmap.buffer + (pitch >= 0 ? row * pitch : static_cast<long>(rows - 1 - row) * -pitch);
        for (int column = 0; column < columns; ++column) {
            const int x = left + column;
            if (x < 0) {
                continue;
            }
            if (x >= destWidth) {
                break;
            }
            const unsigned char coverage =
                mono ? (((source[column >> 3] >> (7 - (column & 7))) & 1) != 0 ? 255 : 0) : source[column];
            std::memset(
                dest + (static_cast<size_t>(y) * static_cast<size_t>(destWidth) + static_cast<size_t>(x)) * 4,
                coverage, 4);
        }
    }
}

// Whole pixels of the slot's loaded glyph (FreeType's 26.6 values divided, truncating).
struct CellMeasure {
    int advance;
    int width;
    int height;
};

CellMeasure measure(const FT_GlyphSlot slot) {
    return {static_cast<int>(slot->advance.x / 64), static_cast<int>(slot->metrics.width / 64),
            static_cast<int>(slot->metrics.height / 64)};
}

}  // namespace

std::shared_ptr<FreetypeSingleton> FreetypeSingleton::instance() {
    // The log is made before this object, so that it is still there when the library is
    // released at exit.
    static std::shared_ptr<FreetypeSingleton> shared = [] {
        DebugLog::instance();
        return std::shared_ptr<FreetypeSingleton>();
    }();
    if (!shared) {
        FT_Library library = nullptr;
        const FT_Error error = FT_Init_FreeType(&library);
        if (error != 0) {
            LOG(L"FreetypeSingleton: Could not initialise library; err code: " << error);
            return nullptr;
        }
        shared.reset(new FreetypeSingleton(library));
    }
    return shared;
}

FreetypeSingleton::~FreetypeSingleton() {
    const FT_Error error = FT_Done_FreeType(library);
    if (error != 0) {
        LOG(L"FreetypeSingleton: Could not destroy library; err code: " << error);
    }
}

const std::wstring FreetypeFontAtlas::kCharacterSet = [] {
    std::wstring set = L" !\"#";
    set += static_cast<wchar_t>(0x00C2);
    set += static_cast<wchar_t>(0x00A3);
    for (wchar_t character = 0x24; character <= 0x7E; ++character) {
        set += character;
    }
    return set;
}();

std::shared_ptr<FontAtlas> FreetypeFontAtlas::Creator::create(const std::wstring& path, float size,
                                                              GlyphMap& glyphs,
                                                              const std::wstring& fontName) {
    return std::make_shared<FreetypeFontAtlas>(path, size, glyphs, fontName);
}

FreetypeFontAtlas::Creator& FreetypeFontAtlas::creator() {
    static Creator instance;
    return instance;
}

FreetypeFontAtlas::FreetypeFontAtlas(const std::wstring& path, float size, GlyphMap& glyphs,
                                     const std::wstring& fontName)
    : fontName(fontName), freetype(FreetypeSingleton::instance()) {
    LOG(L"FreetypeFontAtlas: Initialising atlas for " << path);
    if (!build(path, size, glyphs)) {
        if (face != nullptr) {
            FT_Done_Face(face);
            face = nullptr;
        }
        atlasSize = 0;
        cellHeight = 0;
    }
}

FreetypeFontAtlas::~FreetypeFontAtlas() {
    if (face != nullptr) {
        FT_Done_Face(face);
    }
}

FT_Error FreetypeFontAtlas::openFace(const std::wstring& path) {
    // FT_New_Face takes a narrow name, which Windows reads in the ANSI code page: the file is
    // opened here by its wide name and read through a stream that works as FreeType's own
    // file stream does, so every font reads and fails alike.
    std::FILE* file = NativeFile::open(path, "rb");
    std::int64_t size = -1;
    if (file != nullptr && NativeFile::seek(file, 0, SEEK_END)) {
        size = NativeFile::tell(file);
    }
    if (file == nullptr || size < 0 ||
        static_cast<std::uint64_t>(size) > std::numeric_limits<unsigned long>::max() ||
        !NativeFile::seek(file, 0, SEEK_SET)) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return FT_Err_Cannot_Open_Resource;
    }
    fontStream = std::make_unique<FT_StreamRec>();
    fontStream->size = static_cast<unsigned long>(size);
    fontStream->descriptor.pointer = file;
    fontStream->read = [](FT_Stream stream, unsigned long offset, unsigned char* buffer,
                          unsigned long count) -> unsigned long {
        auto* source = static_cast<std::FILE*>(stream->descriptor.pointer);
        // A call without bytes is a seek: 0 for success.
        if (count == 0 && offset > stream->size) {
            return 1;
        }
        if (stream->pos != offset && !NativeFile::seek(source, static_cast<std::int64_t>(offset), SEEK_SET)) {
            return count == 0 ? 1 : 0;
        }
        return static_cast<unsigned long>(std::fread(buffer, 1, count, source));
    };
    fontStream->close = [](FT_Stream stream) {
        if (stream->descriptor.pointer != nullptr) {
            std::fclose(static_cast<std::FILE*>(stream->descriptor.pointer));
            stream->descriptor.pointer = nullptr;
        }
    };
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = fontStream.get();
    const FT_Error error = FT_Open_Face(freetype ? freetype->getLibrary() : nullptr, &args, 0, &face);
    if (error == 0) {
        return 0;
    }
    // A failed open closes the stream, except when it fails before using it (no library).
    fontStream->close(fontStream.get());
    // Opened by name, FreeType ends its search of a file that no driver takes by looking for a
    // Mac resource fork beside it, and says Unknown_File_Format; a stream has no name to look
    // beside, so data too short for any format ends at the read past its end instead.
    return error == FT_Err_Invalid_Stream_Operation ? FT_Err_Unknown_File_Format : error;
}

bool FreetypeFontAtlas::build(const std::wstring& path, float size, GlyphMap& glyphs) {
    const std::wstring baseName = FilePath(path).getBaseName();

    FT_Error error = openFace(path);
    if (error != 0) {
        face = nullptr;
        if (error == FT_Err_Unknown_File_Format) {
            LOG(L"FreetypeFontAtlas: " << path << L" is of an unknown format.");
        } else {
            LOG(L"FreetypeFontAtlas: Error loading font face: " << path << L"; error code = " << error);
        }
        return false;
    }
    LOG(L"FreetypeFontAtlas: Loaded font face.");

    // A size that is not a positive number, or one no atlas could hold, is refused as FreeType
    // refuses a bad size (the conversion to 26.6 would not even be defined for some).
    error = size > 0.0f && size <= static_cast<float>(kMaxAtlasSize)
                ? FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 0, 0)
                : FT_Err_Invalid_Pixel_Size;
    if (error != 0) {
        LOG(L"FreetypeFontAtlas: Error setting char size: " << path << L"; error code = " << error);
        return false;
    }
    LOG(L"FreetypeFontAtlas: Character size set to " << size * 64.0f);

    entries.resize(kCharacterSet.size());

    int cellWidth = 0;
    cellHeight = 0;
    for (const char32_t character : WideCodePoints(kCharacterSet)) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_DEFAULT) != 0) {
            LOG(L"FreetypeFontAtlas: Could not load char: " << WideCodePoints::encode(character));
        }
        const CellMeasure glyph = measure(face->glyph);
        cellWidth = std::max(cellWidth, std::max(glyph.advance, glyph.width) + 1);
        if (glyph.height > cellHeight) {
            cellHeight = glyph.height + 1;
        }
    }

    // Ten cells per row: the square root of 97, rounded down, plus one.
    const long long needed = 10LL * std::max(cellWidth, cellHeight);
    long long side = 1;
    while (side < needed) {
        side *= 2;
    }
    LOG(L"FreetypeFontAtlas: Font " << FilePath(path).getFileName() << L":" << size << L" atlasSize = "
                                    << side);
    if (side > 1024) {
        LOG(L"FreetypeFontAtlas: Warning: Font atlas dimensions greater than 1024: (" << side << L")");
    }
    if (side > kMaxAtlasSize) {
        LOG(L"FreetypeFontAtlas: Font atlas dimensions greater than " << kMaxAtlasSize << L" refused: ("
                                                                      << side << L")");
        entries.clear();
        return false;
    }
    atlasSize = static_cast<int>(side);

    const int pixelBytes = atlasSize * atlasSize * 4;
    auto pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(pixelBytes));

    int x = 0;
    int y = 0;
    for (size_t i = 0; i < kCharacterSet.size(); ++i) {
        const auto character = static_cast<char32_t>(kCharacterSet[i]);
        FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_RENDER);
        copyCoverage(face->glyph->bitmap, pixels.get(), atlasSize, atlasSize, x, y);

        const CellMeasure glyph = measure(face->glyph);
        TextureAtlasEntry& entry = entries[i];
        entry.name = fontName + WideCodePoints::encode(character);
        entry.atlasName = baseName;
        entry.x = static_cast<float>(x) / static_cast<float>(atlasSize);
        entry.y = static_cast<float>(y) / static_cast<float>(atlasSize);
        entry.w = static_cast<float>(glyph.width) / static_cast<float>(atlasSize);
        entry.h = static_cast<float>(glyph.height) / static_cast<float>(atlasSize);
        insertMetrics(character, glyphs);

        x += cellWidth;
        if (x + cellWidth >= atlasSize) {
            y += cellHeight;
            x = 0;
        }
    }

    nextX = static_cast<float>(x);
    nextY = static_cast<float>(y);
    setPixels(std::move(pixels), pixelBytes);
    updateEntryView();
    LOG(L"FreetypeFontAtlas: Atlas initialised.");
    return true;
}

void FreetypeFontAtlas::loadMissingGlyph(char32_t character, GlyphMap& glyphs, TextureAtlasEntry*& entry,
                                         unsigned char*& pixels, int& width, int& height, bool& fullUpdate) {
    const std::wstring text = WideCodePoints::encode(character);
    LOG(L"FreetypeFontAtlas: Loading missing glyph: " << text);
    entry = nullptr;
    pixels = nullptr;
    width = 0;
    height = 0;
    fullUpdate = false;

    if (face == nullptr || atlasSize <= 0 ||
        FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_DEFAULT) != 0) {
        LOG(L"FreetypeFontAtlas: Could not load char: " << text);
        return;
    }

    const CellMeasure glyph = measure(face->glyph);
    const int cell = std::max(glyph.advance, glyph.width) + 1;
    if (cellHeight < glyph.height + 1) {
        cellHeight = glyph.height + 1;
    }

    const int side = atlasSize;
    if (static_cast<int>(nextX + static_cast<float>(cell)) > side) {
        // The row is full: start the next one.
        nextX = static_cast<float>(cell);
        nextY += static_cast<float>(cellHeight);
    } else {
        nextX += static_cast<float>(cell);
    }
    // Checked for the current row too: it may no longer fit when the row height grew.
    if (static_cast<int>(nextY + static_cast<float>(cellHeight)) > side) {
        // The atlas is full: start again at the top-left of a new image.
        nextX = static_cast<float>(cell);
        nextY = 0.0f;
        fullUpdate = true;
    }

    const float glyphX = nextX - static_cast<float>(cell);
    const float glyphY = nextY;
    // Only a glyph wider or taller than the whole atlas is cut here.
    const int glyphWidth = std::clamp(glyph.width, 0, side - static_cast<int>(glyphX));
    const int glyphHeight = std::clamp(glyph.height, 0, side - static_cast<int>(glyphY));
    width = fullUpdate ? side : glyphWidth;
    height = fullUpdate ? side : glyphHeight;

    auto buffer =
        std::make_unique<unsigned char[]>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_RENDER) == 0) {
        copyCoverage(face->glyph->bitmap, buffer.get(), width, height, 0, 0);
    }

    TextureAtlasEntry added;
    added.name = fontName + text;
    added.atlasName = fontName;
    added.x = glyphX / static_cast<float>(side);
    added.y = glyphY / static_cast<float>(side);
    added.w = static_cast<float>(glyphWidth) / static_cast<float>(side);
    added.h = static_cast<float>(glyphHeight) / static_cast<float>(side);
    entries.push_back(std::move(added));
    updateEntryView();
    entry = &entries.back();

    insertMetrics(character, glyphs);
    pixels = buffer.release();
    LOG(L"FreetypeFontAtlas: Missing glyph loaded.");
}

void FreetypeFontAtlas::insertMetrics(char32_t character, GlyphMap& glyphs) const {
    const FT_GlyphSlot slot = face->glyph;
    GlyphMetrics metrics;
    metrics.entryName = fontName + WideCodePoints::encode(character);
    metrics.width = static_cast<float>(slot->metrics.width) / 64.0f;
    metrics.bearingX = static_cast<float>(slot->metrics.horiBearingX) / 64.0f;
    metrics.advance = static_cast<float>(slot->advance.x) / 64.0f;
    metrics.top = static_cast<float>(slot->bitmap_top);
    metrics.lineHeight = static_cast<float>(cellHeight);
    glyphs.emplace(character, std::move(metrics));
}

void FreetypeFontAtlas::updateEntryView() {
    images = entries.empty() ? nullptr : entries.data();
    numImages = static_cast<int>(entries.size());
}
