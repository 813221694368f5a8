#pragma once

#include <string>

// One named sub-image of a texture atlas. The rectangle is given as fractions (0..1) of the
// atlas image's width and height, origin at its top-left corner.
struct TextureAtlasEntry {
    // The image name the sub-image is registered and drawn under.
    std::wstring name;
    // The atlas it belongs to; the first entry's names the atlas in log lines.
    std::wstring atlasName;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Describes one atlas image and its sub-images. The renderer reads it only while it loads the
// atlas (Drawer::loadTextureAtlas); whoever made the object owns it and its entries. For an
// image atlas `imageData` holds the encoded file (a PNG in memory); for a font atlas the
// rendered RGBA pixels.
class TextureAtlas {
public:
    virtual ~TextureAtlas() = default;

    const unsigned char* imageData = nullptr;
    // Number of bytes behind imageData.
    int imageDataSize = 0;
    // Number of entries in `images`; at least 1 for an atlas handed to the renderer.
    int numImages = 0;
    TextureAtlasEntry* images = nullptr;
};
