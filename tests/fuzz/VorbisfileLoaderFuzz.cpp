// Ogg Vorbis files: the input as a file. The loader must describe what it opened sensibly,
// and reading the whole first stream must give finite samples, stay inside the frames asked
// for, advance the position by the frames read and never read more frames than it reported.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "engine/sound/VorbisfileLoader.h"

namespace {

constexpr int kFramesPerRead = 1024;
// Marks the samples a read did not write.
constexpr float kUntouched = 1234.5f;
// Longest decode followed; a fuzzed file is short, but its header may claim much.
constexpr int kMaxReads = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = fuzzsupport::writeScratchFile("sound.ogg", data, size);
    VorbisfileLoader loader(path.wstring());
    const int channels = loader.getChannels();
    FUZZ_CHECK(channels >= 1 && channels <= 255);
    FUZZ_CHECK(std::isfinite(loader.getSampleRate()) && loader.getSampleRate() > 0.0);
    FUZZ_CHECK(loader.getLength() >= 0);

    // Room for count ÷ channels interleaved stereo frames whatever the channel count.
    const int count = kFramesPerRead * channels;
    std::vector<float> output(2 * static_cast<size_t>(count));
    int64_t position = 0;
    int64_t framesRead = 0;
    for (int reads = 0; reads < kMaxReads; ++reads) {
        std::fill(output.begin(), output.end(), kUntouched);
        const int64_t before = position;
        const int reached = loader.read(output.data(), position, count, 0);
        FUZZ_CHECK(reached >= 0 && reached <= count / channels);
        for (size_t i = 0; i < output.size(); ++i) {
            if (i < 2 * static_cast<size_t>(reached)) {
                FUZZ_CHECK(std::isfinite(output[i]));
            } else {
                FUZZ_CHECK(output[i] == kUntouched);
            }
        }
        framesRead += reached;
        if (position == 0) {
            break;  // the end: the next read starts over
        }
        FUZZ_CHECK(reached == count / channels);
        FUZZ_CHECK(position == before + reached);
        FUZZ_CHECK(framesRead <= loader.getLength());
    }
    FUZZ_CHECK(framesRead <= loader.getLength());
    return 0;
}
