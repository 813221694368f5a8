#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/FontAtlas.h"

// FreeType's handles, declared here so that users of the atlas need no FreeType headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

// The program's FreeType library: made by the first atlas creation, released when the program
// exits and the last atlas is gone (every atlas keeps a reference, so its face is closed
// before the library). Main thread only; created without a lock.
class FreetypeSingleton {
public:
    // Null when FT_Init_FreeType fails (logged); the next call tries again.
    static std::shared_ptr<FreetypeSingleton> instance();

    ~FreetypeSingleton();
    FreetypeSingleton(const FreetypeSingleton&) = delete;
    FreetypeSingleton& operator=(const FreetypeSingleton&) = delete;

    [[nodiscard]] FT_LibraryRec_* getLibrary() const { return library; }

private:
    explicit FreetypeSingleton(FT_LibraryRec_* library) : library(library) {}

    FT_LibraryRec_* library;
};

// The font atlas on FreeType 2. The initial set is 97 characters: space, '!', '"', '#', U+00C2,
// U+00A3, then '$' to '~'. They are laid out left to right, top to bottom, in cells as wide as
// the widest glyph (advance or outline) plus one pixel and as high as the tallest plus one; the
// square image's side is the smallest power of two that holds ten cells. Sizes are pixels (the
// character size is set at FreeType's default 72 dpi).
class FreetypeFontAtlas : public FontAtlas {
public:
    class Creator : public FontAtlas::Creator {
    public:
        std::shared_ptr<FontAtlas> create(const std::wstring& path, float size, GlyphMap& glyphs,
                                          const std::wstring& fontName) override;
    };

    // The program's one creator; the renderers keep a pointer to it.
    static Creator& creator();

    // Characters rendered at creation, in atlas order.
    static const std::wstring kCharacterSet;
    // Atlases with a larger side are refused (the image alone would take 256 MiB).
    static constexpr int kMaxAtlasSize = 8192;

    // Renders the atlas at once; see FontAtlas::Creator::create.
    FreetypeFontAtlas(const std::wstring& path, float size, GlyphMap& glyphs, const std::wstring& fontName);
    ~FreetypeFontAtlas() override;

    void loadMissingGlyph(char32_t character, GlyphMap& glyphs, TextureAtlasEntry*& entry,
                          unsigned char*& pixels, int& width, int& height, bool& fullUpdate) override;
    int getAtlasSize() override { return atlasSize; }

    // Row height of the grid in pixels; grows when a taller missing glyph is added.
    [[nodiscard]] int getCellHeight() const { return cellHeight; }

private:
    // Opens the face of the font file by its wide name; FreeType's error code.
    int openFace(const std::wstring& path);
    // Opens the face, sets its size, measures and renders the set; false leaves the atlas empty.
    bool build(const std::wstring& path, float size, GlyphMap& glyphs);
    // Adds the character's metrics from the face's glyph slot, which holds its rendered glyph.
    void insertMetrics(char32_t character, GlyphMap& glyphs) const;
    void updateEntryView();

    std::wstring fontName;
    // FreeType reads the face through this stream over the font file, opened by its wide
    // name; the face closes the file, the record lives as long as the atlas.
    std::unique_ptr<FT_StreamRec_> fontStream;
    // Keeps the library alive while the face is open.
    std::shared_ptr<FreetypeSingleton> freetype;
    FT_FaceRec_* face = nullptr;
    int atlasSize = 0;
    int cellHeight = 0;
    float nextX = 0.0f;
    float nextY = 0.0f;
    std::vector<TextureAtlasEntry> entries;
};
