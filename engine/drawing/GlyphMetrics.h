#pragma once

#include <map>
#include <string>

// How one character of a font is drawn, in pixels at the font's size. Filled by the font atlas
// when it renders the character; read by TextLayout.
struct GlyphMetrics {
    // The name of the character's atlas entry, which is also its image name in the renderer.
    std::wstring entryName;
    // Width of the glyph's outline box.
    float width = 0.0f;
    // From the pen position to the left edge of the glyph.
    float bearingX = 0.0f;
    // How far the pen moves on after the glyph.
    float advance = 0.0f;
    // From the baseline up to the top row of the rendered bitmap.
    float top = 0.0f;
    // The atlas's row height when the glyph was added; the distance between lines of text.
    float lineHeight = 0.0f;
};

// One font's glyphs by code point (a whole character, also one above U+FFFF that a UTF-16
// string holds as a surrogate pair), owned by the renderer. Entries are only ever added, never
// overwritten, so iterators into the map stay valid while glyphs are loaded on demand.
using GlyphMap = std::map<char32_t, GlyphMetrics>;
