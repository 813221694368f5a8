#include "assets/IconFile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace iconfile {

namespace {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kBitmapHeaderBytes = 40;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::uint32_t bigEndian32(const std::vector<unsigned char>& bytes, size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

// Empty when `png` starts as a PNG whose header chunk gives size × size, else why not.
std::string checkPng(const std::vector<unsigned char>& png, int size) {
    // Signature, then the header chunk: length 13, "IHDR", width, height.
    if (png.size() < 24 || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin())) {
        return "its PNG bytes are no PNG file";
    }
    if (bigEndian32(png, 8) != 13 || png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') {
        return "its PNG bytes do not start with a header chunk";
    }
    const std::uint32_t width = bigEndian32(png, 16);
    const std::uint32_t height = bigEndian32(png, 20);
    if (width != static_cast<std::uint32_t>(size) || height != static_cast<std::uint32_t>(size)) {
        return "its PNG is " + std::to_string(width) + " × " + std::to_string(height) + " pixels";
    }
    return "";
}

// A 32-bit bitmap as icon files hold it: the header with twice the height (picture and mask),
// the rows bottom-up in blue, green, red, alpha, then the opacity mask, one bit per pixel (set
// where the pixel is fully transparent), each row padded to four bytes.
std::vector<unsigned char> iconBitmap(const IconImage& image) {
    const auto size = static_cast<std::uint32_t>(image.size);
    const std::uint32_t maskStride = (size + 31) / 32 * 4;
    const std::uint32_t pictureBytes = size * size * 4;
    const std::uint32_t maskBytes = maskStride * size;
    std::vector<unsigned char> out;
    out.reserve(kBitmapHeaderBytes + pictureBytes + maskBytes);
    put32(out, kBitmapHeaderBytes);
    put32(out, size);
    put32(out, size * 2);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // uncompressed
    put32(out, pictureBytes + maskBytes);
    put32(out, 0);  // pixels per metre, horizontally and vertically
    put32(out, 0);
    put32(out, 0);  // colours used and important: none, there is no palette
    put32(out, 0);
    for (std::uint32_t row = size; row-- > 0;) {
        const unsigned char* pixel = image.rgba.data() + static_cast<size_t>(row) * size * 4;
        for (std::uint32_t x = 0; x < size; ++x, pixel += 4) {
            out.insert(out.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }
    }
    for (std::uint32_t row = size; row-- > 0;) {
        std::vector<unsigned char> bits(maskStride, 0);
        const unsigned char* pixel = image.rgba.data() + static_cast<size_t>(row) * size * 4;
        for (std::uint32_t x = 0; x < size; ++x) {
            if (pixel[x * 4 + 3] == 0) {
                bits[x / 8] = static_cast<unsigned char>(bits[x / 8] | (0x80u >> (x % 8)));
            }
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

}  // namespace

std::vector<unsigned char> encodeIco(const std::vector<IconImage>& images, std::string& error) {
    error.clear();
    if (images.empty() || images.size() > 0xffff) {
        error = "an icon file holds 1 to 65535 images, not " + std::to_string(images.size());
        return {};
    }
    std::vector<std::vector<unsigned char>> entries;
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        const std::string which = "image " + std::to_string(i + 1) + " (" + std::to_string(image.size) + " px): ";
        if (image.size < 1 || image.size > 256) {
            error = which + "an icon's images are 1 to 256 pixels square";
            return {};
        }
        if (!image.png.empty()) {
            const std::string wrong = checkPng(image.png, image.size);
            if (!wrong.empty()) {
                error = which + wrong;
                return {};
            }
            entries.push_back(image.png);
            continue;
        }
        const size_t expected = static_cast<size_t>(image.size) * static_cast<size_t>(image.size) * 4;
        if (image.rgba.size() != expected) {
            error = which + "has " + std::to_string(image.rgba.size()) + " bytes of pixels instead of " +
                    std::to_string(expected);
            return {};
        }
        entries.push_back(iconBitmap(image));
    }

    std::vector<unsigned char> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<std::uint32_t>(images.size()));
    size_t offset = kHeaderBytes + kEntryBytes * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height are one byte each, where 0 stands for 256.
        const auto side = static_cast<unsigned char>(images[i].size == 256 ? 0 : images[i].size);
        out.insert(out.end(), {side, side, 0, 0});  // no palette, reserved
        put16(out, 1);                              // planes
        put16(out, 32);                             // bits per pixel
        put32(out, static_cast<std::uint32_t>(entries[i].size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += entries[i].size();
    }
    for (const std::vector<unsigned char>& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace iconfile
