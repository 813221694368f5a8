#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/GlyphMetrics.h"
#include "engine/drawing/TextureAtlas.h"

// A texture atlas rendered from a font file: at creation a fixed set of characters is drawn at
// one size into a square RGBA image (white, the coverage in all four channels, so it is
// already premultiplied) with one entry and one GlyphMetrics per character; other characters
// are rendered one at a time when text needs them (loadMissingGlyph). Made by a Creator, which
// the renderer holds; main thread only.
//
// The renderer loads a font like this:
//     std::wstring path = FontAtlas::findFontFile(name);
//     std::shared_ptr<FontAtlas> atlas = creator->create(path, pixelSize, glyphs, fontName);
//     if (!glyphs.empty())
//         loadTextureAtlas(atlas->takePixels(), atlas->getAtlasSize(), atlas->getAtlasSize(), atlas.get());
class FontAtlas : public TextureAtlas {
public:
    class Creator {
    public:
        virtual ~Creator() = default;
        // Renders the initial character set of the font file at `path`, `size` pixels high, and
        // adds each character's metrics to `glyphs` (an existing entry stays). Entry names
        // are `fontName` followed by the character. Never null: when the font cannot be used
        // the failure is logged and the atlas has size 0, no pixels and no entries.
        virtual std::shared_ptr<FontAtlas> create(const std::wstring& path, float size, GlyphMap& glyphs,
                                                  const std::wstring& fontName) = 0;
    };

    FontAtlas() = default;
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Renders `character` (a whole code point), places it in the atlas and adds an entry and (unless the character
    // already has some) its metrics to `glyphs`. The atlas's own image is not changed; the
    // caller gets the glyph's pixels (RGBA, rows from the top, from new[], the caller's to
    // delete[]) and puts them into its texture:
    //  - normally `pixels` is width x height and goes at (entry x, entry y) x atlas size;
    //  - when the atlas is full, `fullUpdate` is set and `pixels` is a whole new atlas image,
    //    width = height = atlas size, holding only this glyph at (0, 0); later glyphs go into
    //    that new image.
    // On failure (logged) entry and pixels are null and width and height 0. `entry` points
    // into `images` and stays valid until the next call.
    virtual void loadMissingGlyph(char32_t character, GlyphMap& glyphs, TextureAtlasEntry*& entry,
                                  unsigned char*& pixels, int& width, int& height, bool& fullUpdate) = 0;
    // Side length of the square atlas image in pixels; 0 when creation failed.
    virtual int getAtlasSize() = 0;

    // The full path of the font file `name` (without extension): the first of name.ttf in the
    // folders of getFontSearchDirs, then the first name.otf. Empty when there is none, and
    // when `name` is not a plain file name (it holds a separator or is "." or ".."), so that a
    // name cannot reach outside those folders; that is logged.
    static std::wstring findFontFile(const std::wstring& name);
    // findFontFile over the given folders, in their order.
    static std::wstring findFontFileIn(const std::wstring& name, const std::vector<std::wstring>& dirs);
    // The system's font folders with their subfolders, then "fonts" beside the executable.
    static std::vector<std::wstring> getFontSearchDirs();

    // Hands the rendered image (getAtlasSize()² × 4 bytes, from new[]) to the caller, who
    // releases it with delete[]; loadTextureAtlas takes it so. `imageData` is null from then
    // on. Null when there are no pixels or they were taken already. Pixels never taken are
    // released with the atlas.
    [[nodiscard]] unsigned char* takePixels();

protected:
    // Makes `rgba` (`bytes` long) the atlas image behind `imageData`.
    void setPixels(std::unique_ptr<unsigned char[]> rgba, int bytes);

private:
    std::unique_ptr<unsigned char[]> ownedPixels;
};
