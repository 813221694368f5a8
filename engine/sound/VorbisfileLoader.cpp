#include "engine/sound/VorbisfileLoader.h"

// The static callback tables of vorbisfile.h are not used here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/UTF8File.h"

std::shared_ptr<SoundFileLoader> VorbisfileLoader::Creator::create(const std::wstring& path) {
    return std::make_shared<VorbisfileLoader>(path);
}

VorbisfileLoader::Creator& VorbisfileLoader::creator() {
    static Creator instance;
    return instance;
}

VorbisfileLoader::VorbisfileLoader(const std::wstring& path)
    : filePath(path), decoder(std::make_unique<OggVorbis_File>()) {
    if (!FilePath(filePath).exists()) {
        LOG(L"VorbisfileLoader: There was no file at: " << filePath);
        return;
    }

    std::string utf8Path;
    UTF8File::wstringToChar(filePath, utf8Path);
    decoderUsed = true;
    if (ov_fopen(utf8Path.c_str(), decoder.get()) != 0) {
        LOG(L"VorbisfileLoader: Could not open file: " << filePath);
        return;
    }
    if (ov_streams(decoder.get()) <= 0) {
        LOG(L"VorbisfileLoader: No streams in file? " << filePath);
        return;
    }

    const vorbis_info* info = ov_info(decoder.get(), 0);
    sampleRate = static_cast<double>(info->rate);
    channels = info->channels;
    length = ov_pcm_total(decoder.get(), 0);
    opened = true;
}

VorbisfileLoader::~VorbisfileLoader() {
    if (decoderUsed) {
        ov_clear(decoder.get());
    }
}

int VorbisfileLoader::read(float* output, int64_t& position, int count, int firstFrame) {
    const int end = count / channels;
    if (!opened) {
        return firstFrame;
    }
    // A position outside the first stream cannot be decoded from: treat it like the end of
    // the data, so the caller starts over from the beginning.
    if (ov_pcm_seek(decoder.get(), position) != 0) {
        position = 0;
        return firstFrame;
    }

    int frame = firstFrame;
    while (frame < end) {
        // The data ends after getLength() frames, also in a damaged file whose pages decode to
        // more than its length says, so a caller that sized its buffers by it is never wrong.
        if (position >= length) {
            position = 0;
            return frame;
        }
        float** samples = nullptr;
        int stream = 0;
        const auto wanted = static_cast<int>(std::min<int64_t>(end - frame, length - position));
        const long frames = ov_read_float(decoder.get(), &samples, wanted, &stream);
        // A chained second stream, the end of the data or a decoding error: loop from the start.
        if (stream > 0 || frames <= 0) {
            position = 0;
            return frame;
        }
        for (long i = 0; i < frames && frame < end; ++i) {
            output[2 * frame] = samples[0][i];
            if (channels > 1) {
                output[2 * frame + 1] = samples[1][i];
            }
            ++frame;
            ++position;
        }
    }
    return frame;
}
