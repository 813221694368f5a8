// Images from memory: PNG, JPEG, BMP and GIF (see isCheckedFormat), unfiltered otherwise: the
// loader itself must refuse damaged PNG chunks and declared sides of 0 or above 16384. A
// decoded image must have a size within those limits, pixels for all of it (every byte is
// read here, so a short buffer shows under AddressSanitizer) and colour premultiplied by
// alpha; a failed one must be empty.
#include <SDL_image.h>

#include <cstring>

#include "FuzzSupport.h"
#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

namespace {

// Largest side the loader decodes: a header declaring more (or 0) is refused before any
// decoder allocates the image.
constexpr uint32_t kLargestSide = 16384;

uint32_t readBE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The formats whose header the loader reads before SDL_image sees the data. SDL_image's other
// decoders trust their headers (36 bytes of XCF asked malloc for 3 × 10^18 bytes, which
// AddressSanitizer stops the run on); the loader leaves those to SDL_image, so they are
// skipped here.
bool isCheckedFormat(const uint8_t* data, size_t size) {
    const bool png = size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const bool gif =
        size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
    return png || jpeg || bmp || gif;
}

// A PNG some chunk of which, up to IEND, runs past the data (or that ends before IEND): libpng
// would loop on stale bytes for good, so the loader must refuse it.
bool isCutShortPng(const uint8_t* data, size_t size) {
    if (size < 8 || std::memcmp(data, kPngSignature, 8) != 0) {
        return false;
    }
    uint64_t offset = 8;
    for (;;) {
        if (offset + 8 > size) {
            return true;
        }
        const uint64_t chunkEnd = offset + 12 + static_cast<uint64_t>(readBE32(data + offset));
        if (chunkEnd > size) {
            return true;
        }
        if (std::memcmp(data + offset + 4, "IEND", 4) == 0) {
            return false;
        }
        offset = chunkEnd;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!isCheckedFormat(data, size)) {
        return 0;
    }
    SDL2_0ImageLoader loader;
    LoadedImage image = loader.loadFromMemory(data, static_cast<int>(size));
    if (!image.pixels) {
        FUZZ_CHECK(image.width == 0 && image.height == 0);
        return 0;
    }
    FUZZ_CHECK(!isCutShortPng(data, size));
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(image.width <= kLargestSide && image.height <= kLargestSide);
    const uint64_t bytes = static_cast<uint64_t>(image.width) * image.height * 4;
    const unsigned char* pixels = image.pixels.get();
    for (uint64_t i = 0; i < bytes; i += 4) {
        const unsigned char alpha = pixels[i + 3];
        FUZZ_CHECK(pixels[i] <= alpha && pixels[i + 1] <= alpha && pixels[i + 2] <= alpha);
    }
    return 0;
}
