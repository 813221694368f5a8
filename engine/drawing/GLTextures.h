#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/drawing/Drawer.h"
#include "engine/drawing/FontAtlas.h"
#include "engine/drawing/GlyphMetrics.h"
#include "engine/drawing/TextureAtlas.h"

// What a renderer keeps per font name.
struct DrawerFont {
    // Filled by the font atlas at creation and by every missing glyph.
    GlyphMap glyphs;
    // Kept for the glyphs loaded later.
    std::shared_ptr<FontAtlas> atlas;
    // The texture that receives newly loaded glyphs: the atlas's at first, a fresh one each
    // time the atlas overflows.
    unsigned int texture = 0;
};

// Texture work the two OpenGL renderers do alike. Every function needs a current context
// except powerOfTwo, padToPowerOfTwo, atlasEntryImage and the default line's pixels.
namespace gltextures {

// The "-default-line-" image: 8 x 8 pixels, every row white with alpha 2, 33, 192, 255, 255,
// 192, 33, 2, premultiplied (each pixel is alpha, alpha, alpha, alpha).
constexpr int kDefaultLineWidth = 8;
constexpr int kDefaultLineHeight = 8;

// The default line's pixels drawn in code, as a new[] array.
unsigned char* drawDefaultLinePixels();

// The default line's pixels decoded from the PNG built into the program with the image loader
// (which logs as it decodes), as a new[] array; should that fail, logged and drawn in code.
// `rendererName` starts the log line.
unsigned char* loadDefaultLinePixels(const wchar_t* rendererName);

// The first half of a renderer's loadFont: finds the font file, refuses a name already loaded
// and has `creator` render the atlas into a new entry of `fonts`, each step logged with
// `renderer` in front. Returns the atlas, whose pixels the renderer then loads as a texture
// atlas, or null (nothing added) when the font cannot be loaded.
std::shared_ptr<FontAtlas> createFont(const wchar_t* renderer, FontAtlas::Creator& creator,
                                      std::map<std::wstring, DrawerFont>& fonts,
                                      const std::wstring& fontFileName, float pixelSize,
                                      const std::wstring& fontName);

// Largest texture side worked out; far beyond what any driver accepts.
constexpr int kMaxDimension = 1 << 30;

// The smallest power of two >= n, starting from 1 and stopping at kMaxDimension:
// P(0) = P(1) = 1, P(3) = 4, P(513) = 1024.
int powerOfTwo(int n);

// A new[] buffer of textureWidth x textureHeight RGBA pixels holding the width x height image
// at its top-left. Every byte added to a row repeats the row's last byte (the alpha of its
// last pixel), in every channel; the rows below repeat the last row so continued. Needs
// 1 <= width <= textureWidth and 1 <= height <= textureHeight.
unsigned char* padToPowerOfTwo(const unsigned char* rgba, int width, int height, int textureWidth,
                               int textureHeight);

// Sets linear filtering and clamping to the edge on the bound 2-D texture.
void setClampedLinear();

// A new RGBA texture of the given pixels, filtered linearly and clamped to its edges. Leaves
// no texture bound.
unsigned int createTexture(const unsigned char* rgba, int textureWidth, int textureHeight);

// The image of one atlas entry on `texture`. scaleX, scaleY are the share of the texture that
// the atlas image covers (below 1 when it was padded to a power of two).
DrawerImage atlasEntryImage(const TextureAtlasEntry& entry, float scaleX, float scaleY, int textureWidth,
                            int textureHeight, unsigned int texture);

// Puts a glyph that the font atlas rendered late onto the font's texture and returns its image.
// With fullUpdate the pixels are a whole new atlas of the same size: they go to a new texture,
// which becomes the font's (glyphs drawn before keep the old one); otherwise they are the
// glyph's own width x height pixels, written into the font's texture where the entry says.
// Leaves the font's texture bound.
DrawerImage uploadGlyph(DrawerFont& font, const TextureAtlasEntry& entry, const unsigned char* pixels,
                        int width, int height, bool fullUpdate);

}  // namespace gltextures
