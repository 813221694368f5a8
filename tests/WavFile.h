/*
 * Loads the whole file and reads a fixed 44-byte header at set offsets, then copies out the
 * samples behind it. The first check that fails fills `problem` and returns with `valid` still
 * false, so fields not yet read stay zero and `samples` stays empty.
 */
#pragma once

// Reads a 16-bit PCM WAV file as the recorder writes it, checking its header on the way.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct WavFile {
    bool valid = false;
    std::string problem;  // why it is not valid
    int channels = 0;
    int sampleRate = 0;
    std::uint32_t riffSize = 0;
    std::uint32_t dataSize = 0;         // as the header says
    size_t bytesAfterHeader = 0;        // as the file has
    std::vector<std::int16_t> samples;  // the samples the header's data size covers
};

// Goes from the highest byte down: 44 AC 00 00 gives 0xAC44, 44100. The unsigned char cast stops
// sign extension of bytes from 0x80 up. The caller ensures four bytes exist at `at`.
inline std::uint32_t le32(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

inline std::uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

inline WavFile readWav(const std::filesystem::path& file) {
    WavFile wav;
    const std::string bytes = readBytes(file);
    if (bytes.size() < 44) {
        wav.problem = "shorter than a header";
        return wav;
    }
    // A file with another chunk between fmt and data is refused, since data must stand at byte 36.
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        wav.problem = "not a RIFF WAVE file with fmt and data chunks";
        return wav;
    }
    if (le32(bytes, 16) != 16 || le16(bytes, 20) != 1 || le16(bytes, 34) != 16) {
        wav.problem = "not 16-bit PCM";
        return wav;
    }
    wav.channels = le16(bytes, 22);
    wav.sampleRate = static_cast<int>(le32(bytes, 24));
    // For 44100 Hz stereo: 176400 bytes a second, 4 a block.
    if (le32(bytes, 28) != static_cast<std::uint32_t>(wav.sampleRate * wav.channels * 2) ||
        le16(bytes, 32) != wav.channels * 2) {
        wav.problem = "byte rate or block size do not match";
        return wav;
    }
    wav.riffSize = le32(bytes, 4);
    wav.dataSize = le32(bytes, 40);
    wav.bytesAfterHeader = bytes.size() - 44;
    // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36.
    if (wav.riffSize != wav.dataSize + 36) {
        wav.problem = "the RIFF size does not match the data size";
        return wav;
    }
    // Extra bytes after the data are accepted.
    if (wav.dataSize > wav.bytesAfterHeader) {
        wav.problem = "the header claims more data than the file holds";
        return wav;
    }
    // An odd last byte is dropped: 5 bytes give 2 samples.
    wav.samples.resize(wav.dataSize / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    wav.valid = true;
    return wav;
}

}  // namespace testsupport
