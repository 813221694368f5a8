#pragma once

// Writes Windows icon files (.ico): a six-byte header, one sixteen-byte directory entry per
// image, then the images. Small images are stored as 32-bit bitmaps with their opacity mask,
// which every Windows version and every resource compiler reads; an image that comes with PNG
// bytes (the 256-pixel one, which would be 256 KiB as a bitmap) is stored as that PNG, as
// Windows has read them since Vista.
#include <string>
#include <vector>

namespace iconfile {

struct IconImage {
    int size = 0;                     // width and height in pixels, 1 … 256
    std::vector<unsigned char> rgba;  // size × size pixels of red, green, blue, alpha; top row first
    std::vector<unsigned char> png;   // when not empty, the entry holds these bytes (a PNG of `size`)
};

// The bytes of an icon file holding `images` in their order. Empty, with `error` saying which
// image and why, when an image cannot go into an icon file: no images at all, a size outside
// 1 … 256, pixels that do not fill the square, or PNG bytes that are no PNG of that size.
std::vector<unsigned char> encodeIco(const std::vector<IconImage>& images, std::string& error);

}  // namespace iconfile
