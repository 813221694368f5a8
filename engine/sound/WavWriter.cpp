/*
 * Streams 16-bit samples to disk behind a header whose two size fields are patched later. Opening
 * writes the header with sizes of zero, each successful write adds to a byte count, and updating
 * or closing seeks back to put that count into the header. The first failure is latched with its
 * reason; from then on samples and header updates are refused until the next open, while closing
 * still releases the file.
 */
#include "engine/sound/WavWriter.h"

#include <cerrno>
#include <cstring>

#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// Shifting gives the same bytes on every host: 44100 (0xAC44) becomes 44 AC 00 00.
void putLE32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void putLE16(unsigned char* out, std::uint16_t value) {
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>(value >> 8);
}

bool littleEndianHost() {
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

WavWriter::~WavWriter() {
    close();
}

// Returns false so that callers can return it directly. The reason comes from errno, so callers
// clear or set errno before the operation that may fail; a later failure does not replace the
// first reason.
bool WavWriter::fail(const char* what) {
    if (!failed) {
        failed = true;
        std::wstring reason;
        UTF8File::charToWstring(std::strerror(errno), reason);
        std::wstring action;
        UTF8File::charToWstring(what, action);
        error = action + L": " + reason;
    }
    return false;
}

bool WavWriter::open(const std::wstring& path, int sampleRate, int channelCount, bool mustBeNew) {
    // Finishes a file that is still open before the resets below discard its byte count.
    close();
    failed = false;
    error.clear();
    dataBytes = 0;
    channels = channelCount < 1 ? 1 : channelCount;

    errno = 0;
    file = mustBeNew ? NativeFile::createNew(path) : NativeFile::open(path, "wb");
    if (file == nullptr) {
        return fail("could not create the file");
    }

    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLE32(header + 16, 16);  // the PCM format chunk's size
    putLE16(header + 20, 1);   // PCM
    putLE16(header + 22, static_cast<std::uint16_t>(channels));
    putLE32(header + 24, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 44100 × 2 × 2 = 176400.
    putLE32(header + 28, static_cast<std::uint32_t>(sampleRate) * 2u * static_cast<std::uint32_t>(channels));
    putLE16(header + 32, static_cast<std::uint16_t>(2 * channels));
    putLE16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    writeSizes(header, 0);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header || std::fflush(file) != 0) {
        return fail("could not write the header");
    }
    return true;
}

bool WavWriter::write(const std::int16_t* samples, size_t count) {
    if (file == nullptr || failed) {
        return false;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2u;
    // A block that would pass the limit is refused whole, so no part of it is written.
    if (dataBytes + bytes > kMaxDataBytes) {
        errno = EFBIG;
        return fail("the recording is as long as a WAV file can be");
    }
    errno = 0;
    if (littleEndianHost()) {
        if (std::fwrite(samples, 2, count, file) != count) {
            return fail("could not write");
        }
    } else {
        unsigned char pair[2];
        for (size_t i = 0; i < count; ++i) {
            putLE16(pair, static_cast<std::uint16_t>(samples[i]));
            if (std::fwrite(pair, 1, 2, file) != 2) {
                return fail("could not write");
            }
        }
    }
    // Counted after the whole block was accepted, so the header does not claim a block that failed
    // half-way.
    dataBytes += bytes;
    return true;
}

void WavWriter::writeSizes(unsigned char* header, std::uint64_t sampleBytes) {
    const std::uint64_t data = sampleBytes < kMaxDataBytes ? sampleBytes : kMaxDataBytes;
    // The RIFF size leaves out the first 8 bytes: 1000 bytes of samples give 1000 + 44 - 8 = 1036.
    putLE32(header + 4, static_cast<std::uint32_t>(data + kHeaderBytes - 8));
    putLE32(header + 40, static_cast<std::uint32_t>(data));
}

bool WavWriter::writeHeaderSizes() {
    errno = 0;
    // Everything the header will claim reaches the system before the claim does.
    if (std::fflush(file) != 0) {
        return fail("could not write");
    }
    unsigned char header[kHeaderBytes] = {};
    writeSizes(header, dataBytes);
    // The seeks are 64-bit: past 2 GiB (three hours of stereo at 44.1 kHz) a 32-bit fseek fails
    // on Windows, and the way back to the end must get there too.
    if (!NativeFile::seek(file, 4, SEEK_SET) || std::fwrite(header + 4, 1, 4, file) != 4) {
        return fail("could not update the header");
    }
    // Returning to the end matters, because the next write would otherwise overwrite samples from
    // byte 44 on.
    if (!NativeFile::seek(file, 40, SEEK_SET) || std::fwrite(header + 40, 1, 4, file) != 4 ||
        !NativeFile::seek(file, 0, SEEK_END) || std::fflush(file) != 0) {
        return fail("could not update the header");
    }
    return true;
}

bool WavWriter::updateHeader() {
    if (file == nullptr || failed) {
        return false;
    }
    return writeHeaderSizes();
}

bool WavWriter::close() {
    if (file == nullptr) {
        return !failed;
    }
    if (!failed) {
        writeHeaderSizes();
    }
    errno = 0;
    if (std::fclose(file) != 0) {
        fail("could not close");
    }
    // Cleared even when fclose failed, since the stream must not be used again; a second close,
    // such as the destructor's, then just reports the result.
    file = nullptr;
    return !failed;
}
