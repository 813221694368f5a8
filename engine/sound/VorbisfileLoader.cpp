#include "engine/sound/VorbisfileLoader.h"

// The static callback tables of vorbisfile.h are not used here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"

namespace {

// libvorbisfile reads through these from a FILE* opened by the file's wide name; its own
// ov_fopen takes a narrow name. Seeks are 64-bit, so files past 2 GiB decode everywhere.
size_t readFile(void* buffer, size_t size, size_t count, void* source) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(source));
}

int seekFile(void* source, ogg_int64_t offset, int origin) {
    return NativeFile::seek(static_cast<std::FILE*>(source), offset, origin) ? 0 : -1;
}

int closeFile(void* source) {
    return std::fclose(static_cast<std::FILE*>(source));
}

long tellFile(void* source) {
    // The callback's type is libvorbisfile's; a position beyond long (32 bits on Windows) is
    // reported as a failure rather than wrapped.
    const std::int64_t position = NativeFile::tell(static_cast<std::FILE*>(source));
    return position <= LONG_MAX ? static_cast<long>(position) : -1;
}

constexpr ov_callbacks kFileCallbacks = {readFile, seekFile, closeFile, tellFile};

}  // namespace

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

    std::FILE* file = NativeFile::open(filePath, "rb");
    if (file == nullptr) {
        LOG(L"VorbisfileLoader: Could not open file: " << filePath);
        return;
    }
    decoderUsed = true;
    if (ov_open_callbacks(file, decoder.get(), nullptr, 0, kFileCallbacks) != 0) {
        // A failed open leaves the file to the caller (and ov_clear will not close it).
        std::fclose(file);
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
