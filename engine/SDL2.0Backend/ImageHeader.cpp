#include "engine/SDL2.0Backend/ImageHeader.h"

#include <SDL.h>

#include <cstring>

namespace {

// Reads whole byte ranges of a stream of known size, by offset.
class ByteSource {
public:
    explicit ByteSource(SDL_RWops* stream) : stream(stream), size(SDL_RWsize(stream)) {}

    // False when the bytes are not all there.
    bool readAt(int64_t offset, unsigned char* out, size_t count) {
        if (size < 0 || offset < 0 || offset > size || static_cast<int64_t>(count) > size - offset) {
            return false;
        }
        if (SDL_RWseek(stream, offset, RW_SEEK_SET) != offset) {
            return false;
        }
        return SDL_RWread(stream, out, 1, count) == count;
    }

    [[nodiscard]] int64_t getSize() const { return size; }

private:
    SDL_RWops* stream;
    int64_t size;
};

uint32_t bigEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

uint32_t littleEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// IHDR first, then every chunk whole inside the data up to IEND. SDL_image's PNG reader does
// not notice when the data runs out, so libpng would otherwise go on reading stale bytes.
void readPng(ByteSource& source, ImageHeader& header) {
    constexpr uint32_t kLargestChunk = 0x7FFFFFFF;  // the PNG limit on a chunk's length
    int64_t offset = sizeof(kPngSignature);
    for (bool first = true;; first = false) {
        unsigned char chunk[8 + 13];
        if (!source.readAt(offset, chunk, 8)) {
            header.problem = offset == source.getSize()
                                 ? L"Damaged PNG (the data ends before IEND)"
                                 : L"Damaged PNG (a chunk runs past the end of the data)";
            return;
        }
        const uint32_t length = bigEndian(chunk, 4);
        const bool isHeader = std::memcmp(chunk + 4, "IHDR", 4) == 0;
        if (first) {
            if (!isHeader || length != 13) {
                header.problem = L"Damaged PNG (no IHDR chunk first)";
                return;
            }
            if (!source.readAt(offset, chunk, sizeof(chunk))) {
                header.problem = L"Damaged PNG (a chunk runs past the end of the data)";
                return;
            }
            header.width = bigEndian(chunk + 8, 4);
            header.height = bigEndian(chunk + 12, 4);
            header.pngColourType = chunk[17];
        }
        const int64_t end = offset + 12 + static_cast<int64_t>(length);
        if (length > kLargestChunk || end > source.getSize()) {
            header.problem = L"Damaged PNG (a chunk runs past the end of the data)";
            return;
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            return;
        }
        offset = end;
    }
}

// The first frame header (SOF0 … SOF15 but DHT, JPG and DAC) gives the size; markers before it
// are walked by their lengths.
void readJpeg(ByteSource& source, ImageHeader& header) {
    int64_t offset = 2;
    for (;;) {
        unsigned char byte = 0;
        if (!source.readAt(offset, &byte, 1) || byte != 0xFF) {
            break;
        }
        // Fill bytes before a marker.
        while (byte == 0xFF) {
            if (!source.readAt(++offset, &byte, 1)) {
                break;
            }
        }
        const unsigned char marker = byte;
        ++offset;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;  // no length follows
        }
        if (marker == 0xD9 || marker == 0xDA || marker == 0xFF) {
            break;  // end of image or scan data before any frame header
        }
        unsigned char segment[7];
        if (!source.readAt(offset, segment, 2)) {
            break;
        }
        const uint32_t length = bigEndian(segment, 2);
        if (length < 2) {
            break;
        }
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (length < 7 || !source.readAt(offset, segment, sizeof(segment))) {
                break;
            }
            header.height = bigEndian(segment + 3, 2);
            header.width = bigEndian(segment + 5, 2);
            return;
        }
        offset += length;
    }
    header.problem = L"Damaged JPEG (no frame header)";
}

// BITMAPCOREHEADER (12 bytes) has 16-bit sides; every later header 32-bit signed ones, a
// negative height meaning rows from the top.
void readBmp(ByteSource& source, ImageHeader& header) {
    unsigned char bytes[26];
    if (!source.readAt(0, bytes, sizeof(bytes))) {
        header.problem = L"Damaged BMP (header cut short)";
        return;
    }
    if (littleEndian(bytes + 14, 4) == 12) {
        header.width = littleEndian(bytes + 18, 2);
        header.height = littleEndian(bytes + 20, 2);
        return;
    }
    const auto width = static_cast<int32_t>(littleEndian(bytes + 18, 4));
    const auto height = static_cast<int32_t>(littleEndian(bytes + 22, 4));
    if (width < 0) {
        header.problem = L"Damaged BMP (negative width)";
        return;
    }
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height < 0 ? -static_cast<int64_t>(height) : height);
}

// Walks a colour table's worth of bytes: 3 × 2^(n + 1) where the flags' top bit says one follows.
int64_t afterColourTable(int64_t offset, unsigned char flags) {
    return (flags & 0x80) != 0 ? offset + 3 * (int64_t{2} << (flags & 0x07)) : offset;
}

// Skips a run of data sub-blocks (a length byte, then that many bytes) up to and past the empty
// one that ends it; -1 when the data ends first.
int64_t afterSubBlocks(ByteSource& source, int64_t offset) {
    for (;;) {
        unsigned char length = 0;
        if (!source.readAt(offset, &length, 1)) {
            return -1;
        }
        offset += 1 + length;
        if (length == 0) {
            return offset;
        }
    }
}

// The logical screen's size, unless a frame has a side of 0 or reaches past the largest side
// (its offset within the screen plus its size): then that frame's. The decoder allocates each
// frame at its own size whatever the screen says, and goes on to the next frame when one cannot
// be made, so every image descriptor is read: the blocks are walked by their lengths up to the
// trailer or the end of the data, and a byte that starts no block is skipped, as the decoder
// skips it.
void readGif(ByteSource& source, ImageHeader& header) {
    unsigned char screen[7];
    if (!source.readAt(6, screen, sizeof(screen))) {
        header.problem = L"Damaged GIF (header cut short)";
        return;
    }
    header.width = littleEndian(screen, 2);
    header.height = littleEndian(screen + 2, 2);
    // Beyond this the decoder gives up on a frame's data and reads on from inside it.
    constexpr unsigned char kLargestCodeSize = 12;
    const wchar_t* const kCutShort = L"Damaged GIF (a block runs past the end of the data)";
    int64_t offset = afterColourTable(6 + sizeof(screen), screen[4]);
    for (;;) {
        unsigned char introducer = 0;
        if (!source.readAt(offset, &introducer, 1)) {
            // Some writers leave out the trailer: the data may end between blocks.
            if (offset > source.getSize()) {
                header.problem = kCutShort;
            }
            return;
        }
        if (introducer == ';') {
            return;  // the trailer
        }
        if (introducer == '!') {
            // An extension: its label, then its sub-blocks.
            offset = afterSubBlocks(source, offset + 2);
        } else if (introducer == ',') {
            unsigned char frame[9];
            if (!source.readAt(offset + 1, frame, sizeof(frame))) {
                header.problem = kCutShort;
                return;
            }
            const uint32_t left = littleEndian(frame, 2);
            const uint32_t top = littleEndian(frame + 2, 2);
            const uint32_t width = littleEndian(frame + 4, 2);
            const uint32_t height = littleEndian(frame + 6, 2);
            if (width == 0 || height == 0) {
                header.width = width;
                header.height = height;
                return;
            }
            if (left + width > ImageHeader::kLargestSide || top + height > ImageHeader::kLargestSide) {
                header.width = left + width;
                header.height = top + height;
                return;
            }
            // The colour table, the LZW code size, then the image data's sub-blocks.
            const int64_t codeSizeAt = afterColourTable(offset + 1 + sizeof(frame), frame[8]);
            unsigned char codeSize = 0;
            if (!source.readAt(codeSizeAt, &codeSize, 1)) {
                header.problem = kCutShort;
                return;
            }
            if (codeSize > kLargestCodeSize) {
                header.problem = L"Damaged GIF (a frame's code size is above 12)";
                return;
            }
            offset = afterSubBlocks(source, codeSizeAt + 1);
        } else {
            ++offset;
        }
        if (offset < 0) {
            header.problem = kCutShort;
            return;
        }
    }
}

}  // namespace

ImageHeader ImageHeader::read(SDL_RWops* stream) {
    ImageHeader header;
    ByteSource source(stream);
    unsigned char signature[8] = {};
    const bool full = source.readAt(0, signature, sizeof(signature));
    if (full && std::memcmp(signature, kPngSignature, sizeof(kPngSignature)) == 0) {
        header.format = Format::Png;
        readPng(source, header);
    } else if (source.readAt(0, signature, 3) && signature[0] == 0xFF && signature[1] == 0xD8 &&
               signature[2] == 0xFF) {
        header.format = Format::Jpeg;
        readJpeg(source, header);
    } else if (source.readAt(0, signature, 2) && signature[0] == 'B' && signature[1] == 'M') {
        header.format = Format::Bmp;
        readBmp(source, header);
    } else if (source.readAt(0, signature, 6) &&
               (std::memcmp(signature, "GIF87a", 6) == 0 || std::memcmp(signature, "GIF89a", 6) == 0)) {
        header.format = Format::Gif;
        readGif(source, header);
    }
    SDL_RWseek(stream, 0, RW_SEEK_SET);
    return header;
}
