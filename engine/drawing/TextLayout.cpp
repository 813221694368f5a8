#include "engine/drawing/TextLayout.h"

#include <utility>

#include "engine/helper/CodePoints.h"

TextLayout& TextLayout::layout(const std::wstring& text, GlyphMap& glyphMap, float maxWidth, float scale,
                               int alignment, const std::wstring& fontName, MissingGlyphCallback* callback) {
    glyphs.clear();
    float penX = 0.0f;
    float lineY = 0.0f;
    std::vector<LayoutGlyph> line;
    // The index in `text` of each glyph of `line`; characters left out make it differ from
    // the glyph's index in the line.
    std::vector<std::size_t> lineSource;

    auto endLine = [&](float lineHeight) {
        alignLine(line, maxWidth, penX, alignment);
        lineSource.clear();
        penX = 0.0f;
        lineY += scale * lineHeight;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        // The unit after the character: a surrogate pair is one character.
        std::size_t next = i;
        const char32_t character = WideCodePoints::decode(text.data(), text.size(), next);
        if (character == U'\n') {
            const float lineHeight = glyphMap.empty() ? 0.0f : glyphMap.begin()->second.lineHeight;
            endLine(lineHeight);
            i = next;
            continue;
        }

        auto found = glyphMap.find(character);
        if (found == glyphMap.end() && callback != nullptr) {
            found = callback->onMissingGlyph(character, glyphMap, fontName);
        }
        if (found == glyphMap.end()) {
            i = next;
            continue;
        }
        const GlyphMetrics& glyph = found->second;
        const float advance = scale * glyph.advance;

        if (penX + advance > maxWidth) {
            std::size_t space = line.size();
            while (space > 0 && line[space - 1].character != U' ') {
                --space;
            }
            if (space > 0) {
                // Break at the last space: it is dropped and the word after it is laid out
                // again on the next line.
                const std::size_t spaceIndex = space - 1;
                const std::size_t resume = lineSource[spaceIndex] + 1;
                for (std::size_t k = spaceIndex; k < line.size(); ++k) {
                    penX -= line[k].advance;
                }
                line.resize(spaceIndex);
                lineSource.resize(spaceIndex);
                endLine(glyph.lineHeight);
                i = resume;
                continue;
            }
            if (line.size() >= 2) {
                // No space: the line's last glyph goes down with the current one.
                const std::size_t resume = lineSource.back();
                penX -= line.back().advance;
                line.pop_back();
                lineSource.pop_back();
                endLine(glyph.lineHeight);
                i = resume;
                continue;
            }
            // Too narrow for two glyphs. A space is where the line breaks, so it is dropped; a
            // glyph after another starts the next line; a glyph on an empty line stays there.
            if (character == U' ') {
                if (!line.empty()) {
                    endLine(glyph.lineHeight);
                }
                i = next;
                continue;
            }
            if (!line.empty()) {
                endLine(glyph.lineHeight);
                continue;
            }
        }

        line.push_back(
            {glyph.entryName, penX + scale * glyph.bearingX, lineY - scale * glyph.top, advance, character});
        lineSource.push_back(i);
        penX += advance;
        i = next;
    }
    if (!line.empty()) {
        alignLine(line, maxWidth, penX, alignment);
    }
    return *this;
}

void TextLayout::alignLine(std::vector<LayoutGlyph>& line, float maxWidth, float lineWidth, int alignment) {
    float shift = maxWidth;
    if (alignment == Left) {
        shift = 0.0f;
    } else if (alignment == Centred) {
        shift = (maxWidth - lineWidth) * 0.5f;
    } else if (alignment == Right) {
        shift = maxWidth - lineWidth;
    }
    for (LayoutGlyph& glyph : line) {
        glyph.x += shift;
        glyphs.push_back(std::move(glyph));
    }
    line.clear();
}
