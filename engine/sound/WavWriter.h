#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes a 16-bit PCM WAV file (RIFF, one "fmt " and one "data" chunk, 44-byte header). The
// header's two sizes are written at `open` for an empty file and brought up to date by
// `updateHeader` and `close`, so a file whose writer was killed between two updates still
// reads as the samples up to the last update (the bytes after them are ignored by readers).
// Single-threaded: one thread owns a writer at a time.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file (by its wide name) and writes the header. With `mustBeNew` an existing
    // file is left alone and the call fails, decided by the system in one step (an exclusive
    // create), so a file made at the same moment by someone else is not replaced either;
    // otherwise it is replaced. False (with `error` set) on failure.
    bool open(const std::wstring& path, int sampleRate, int channels, bool mustBeNew);
    // Appends interleaved samples. False on a write error (a full disk, say); the writer then
    // refuses further writes.
    bool write(const std::int16_t* samples, size_t count);
    // Hands everything written to the system and rewrites the header's sizes.
    bool updateHeader();
    // Updates the header and closes the file; false when anything failed on the way.
    bool close();

    [[nodiscard]] bool isOpen() const { return file != nullptr; }
    [[nodiscard]] bool hasFailed() const { return failed; }
    // The system's reason for the first failure ("" when none).
    [[nodiscard]] const std::wstring& getError() const { return error; }
    [[nodiscard]] std::uint64_t getFramesWritten() const {
        return dataBytes / (2u * static_cast<unsigned>(channels));
    }

    static constexpr size_t kHeaderBytes = 44;
    // The largest data chunk a RIFF size can describe: later samples are not written.
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

    // Puts the RIFF size (at byte 4) and the data chunk's size (at byte 40) for `sampleBytes` of
    // samples into a kHeaderBytes-long header, little-endian; sizes above kMaxDataBytes are
    // written as that.
    static void writeSizes(unsigned char* header, std::uint64_t sampleBytes);

private:
    bool fail(const char* what);
    bool writeHeaderSizes();

    std::FILE* file = nullptr;
    int channels = 2;
    std::uint64_t dataBytes = 0;
    bool failed = false;
    std::wstring error;
};
