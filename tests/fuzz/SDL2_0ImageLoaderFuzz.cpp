// Images from memory: PNG, JPEG and BMP (see isOtherFormat). A decoded image must have a
// size, pixels for all of it (every byte is read here, so a short buffer shows under
// AddressSanitizer) and colour premultiplied by alpha; a failed one must be empty.
#include <SDL_image.h>

#include <cstring>

#include "FuzzSupport.h"
#include "engine/SDL2.0Backend/SDL2_0ImageLoader.h"

namespace {

// SDL addresses a surface's bytes with int pitches and sizes.
constexpr uint64_t kMaxImageBytes = INT32_MAX;

uint32_t readLE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t readBE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

// Known faults in the decoders, mended elsewhere; skipped so that the run finds others.
// A header that declares a huge image makes the decoder allocate it before it reads a pixel
// (a 162-byte BMP asked for 7.4 GB, a 161-byte JPEG for 3 GB).
constexpr uint64_t kMaxDeclaredPixels = 1u << 24;

uint64_t pixelCount(int64_t width, int64_t height) {
    return static_cast<uint64_t>(width < 0 ? -width : width) *
           static_cast<uint64_t>(height < 0 ? -height : height);
}

uint32_t readBE16(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]);
}

bool declaresHugeImage(const uint8_t* data, size_t size) {
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        return pixelCount(static_cast<int32_t>(readLE32(data + 18)),
                          static_cast<int32_t>(readLE32(data + 22))) > kMaxDeclaredPixels;
    }
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P') {
        return pixelCount(readBE32(data + 16), readBE32(data + 20)) > kMaxDeclaredPixels;
    }
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
        // The frame header (SOF0 … SOF15 but DHT, JPG and DAC) gives height and width.
        size_t offset = 2;
        while (offset + 9 <= size && data[offset] == 0xFF) {
            const uint8_t marker = data[offset + 1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                return pixelCount(readBE16(data + offset + 5), readBE16(data + offset + 7)) >
                       kMaxDeclaredPixels;
            }
            if (marker == 0xDA) {
                break;
            }
            offset += 2 + readBE16(data + offset + 2);
        }
    }
    return false;
}

// SDL_image's other decoders trust their headers as much (36 bytes of XCF asked malloc for
// 3 × 10^18 bytes); the loader is limited to PNG, JPEG and BMP.
bool isOtherFormat(const uint8_t* data, size_t size) {
    const bool png = size >= 2 && data[0] == 0x89 && data[1] == 'P';
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
    return !png && !jpeg && !bmp;
}

// A PNG with a chunk after IHDR that the data cuts short can make libpng loop forever.
bool isCutShortPng(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return false;
    }
    size_t offset = 8;
    while (offset + 8 <= size) {
        const uint64_t chunkEnd = offset + 12 + static_cast<uint64_t>(readBE32(data + offset));
        if (chunkEnd > size) {
            return offset > 8;
        }
        offset = static_cast<size_t>(chunkEnd);
    }
    return offset < size && offset > 8;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (isOtherFormat(data, size) || declaresHugeImage(data, size) || isCutShortPng(data, size)) {
        return 0;
    }
    SDL2_0ImageLoader loader;
    LoadedImage image = loader.loadFromMemory(data, static_cast<int>(size));
    if (!image.pixels) {
        FUZZ_CHECK(image.width == 0 && image.height == 0);
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    const uint64_t bytes = static_cast<uint64_t>(image.width) * image.height * 4;
    FUZZ_CHECK(bytes <= kMaxImageBytes);
    const unsigned char* pixels = image.pixels.get();
    for (uint64_t i = 0; i < bytes; i += 4) {
        const unsigned char alpha = pixels[i + 3];
        FUZZ_CHECK(pixels[i] <= alpha && pixels[i + 1] <= alpha && pixels[i + 2] <= alpha);
    }
    return 0;
}
