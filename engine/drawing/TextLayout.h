#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/drawing/GlyphMetrics.h"

// One positioned glyph of a laid-out text.
struct LayoutGlyph {
    // The glyph's image name (GlyphMetrics::entryName).
    std::wstring imageName;
    // Left and top edge of the glyph image from the layout's origin; the first line's baseline
    // is at y = 0, later lines lie lower.
    float x = 0.0f;
    float y = 0.0f;
    // Horizontal advance, already multiplied by the layout's scale.
    float advance = 0.0f;
    // The code point drawn.
    char32_t character = 0;
};

// A text laid out into positioned glyphs, line after line, with word wrap and alignment. The
// layout knows nothing of textures: both renderers lay text out with it and draw each glyph
// as the image named by `imageName`. A plain value owned by whoever draws it; main thread only.
class TextLayout {
public:
    // Loads a glyph that the font's map does not hold yet. Each renderer is one.
    class MissingGlyphCallback {
    public:
        virtual ~MissingGlyphCallback() = default;
        // Renders `character` (a whole code point) of the font `fontName` into its atlas and adds its metrics to
        // `glyphs`; returns their position in `glyphs`, or glyphs.end() when it cannot be
        // loaded (the layout then leaves the character out).
        virtual GlyphMap::iterator onMissingGlyph(char32_t character, GlyphMap& glyphs,
                                                  const std::wstring& fontName) = 0;
    };

    // Alignment of every line within maxWidth: 0 left, 1 centred, 2 right; any other value
    // shifts each line right by maxWidth.
    enum Alignment : int { Left = 0, Centred = 1, Right = 2 };

    // Replaces the contents with `text` laid out in the font whose glyphs are `glyphs`, at
    // `scale` times their pixel size. Characters missing from `glyphs` are asked of `callback`
    // (may be null: they are then left out). A line feed starts a new line; a glyph that would
    // reach past maxWidth ends the line at its last space (the space is dropped and the word
    // after it moves down) or, without a space, moves the line's last glyph and itself down.
    // When the line holds neither a space nor two glyphs (maxWidth narrower than two glyphs),
    // a space that does not fit is dropped, another glyph starts the next line, or is placed
    // anyway when the line is empty. Every other character with a glyph is placed, and the
    // layout always ends. A surrogate pair is one character with one glyph; an unpaired
    // surrogate is laid out as U+FFFD.
    TextLayout& layout(const std::wstring& text, GlyphMap& glyphs, float maxWidth, float scale, int alignment,
                       const std::wstring& fontName, MissingGlyphCallback* callback);

    // Shifts the glyphs of a finished line for `alignment` (lineWidth is the pen position at
    // its end) and moves them to the end of the layout; `line` is left empty.
    void alignLine(std::vector<LayoutGlyph>& line, float maxWidth, float lineWidth, int alignment);

    [[nodiscard]] bool empty() const { return glyphs.empty(); }
    [[nodiscard]] std::size_t size() const { return glyphs.size(); }
    // Empties the layout, so that the next drawText lays its text out anew.
    void clear() { glyphs.clear(); }
    [[nodiscard]] const std::vector<LayoutGlyph>& getGlyphs() const { return glyphs; }
    [[nodiscard]] const LayoutGlyph& operator[](std::size_t index) const { return glyphs[index]; }
    [[nodiscard]] std::vector<LayoutGlyph>::const_iterator begin() const { return glyphs.begin(); }
    [[nodiscard]] std::vector<LayoutGlyph>::const_iterator end() const { return glyphs.end(); }

private:
    std::vector<LayoutGlyph> glyphs;
};
