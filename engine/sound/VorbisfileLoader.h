#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sound/SoundFileLoader.h"

struct OggVorbis_File;

// Reads Ogg Vorbis files through libvorbisfile. Only the first logical stream of a chained
// file is played; a file that cannot be opened leaves an unopened loader whose `read` writes
// nothing. Main thread only, like every SoundFileLoader.
class VorbisfileLoader : public SoundFileLoader {
public:
    class Creator : public SoundFileLoader::Creator {
    public:
        std::shared_ptr<SoundFileLoader> create(const std::wstring& path) override;
    };

    // The program's one creator, registered under the extension "ogg".
    static Creator& creator();

    explicit VorbisfileLoader(const std::wstring& path);
    ~VorbisfileLoader() override;
    VorbisfileLoader(const VorbisfileLoader&) = delete;
    VorbisfileLoader& operator=(const VorbisfileLoader&) = delete;

    int read(float* output, int64_t& position, int count, int firstFrame) override;
    int64_t getLength() override { return length; }
    double getSampleRate() override { return sampleRate; }
    int getChannels() override { return channels; }
    std::wstring getFilePath() override { return filePath; }

private:
    std::wstring filePath;
    // libvorbisfile's decoder state; zeroed when made, so that ov_clear is safe even when
    // ov_open_callbacks failed half-way. It owns the open file once that call succeeded.
    std::unique_ptr<OggVorbis_File> decoder;
    // Frames in the first logical stream.
    int64_t length = 0;
    double sampleRate = 44100.0;
    int channels = 2;
    bool opened = false;
    // ov_open_callbacks was called on `decoder`; it is released with ov_clear then.
    bool decoderUsed = false;
};
