// The lunnet-synth command line: the input cut at its zero bytes into arguments. A parse that
// succeeds must give options and events inside the ranges the tool promises; one that fails
// must say why.
#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/synth/SynthOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts = fuzzsupport::split(data, size, '\0');
    // The pointers lead into the strings of parts, so parts must outlive argv and stay unchanged
    // until parse has returned.
    std::vector<const char*> argv{"lunnet-synth"};
    for (const std::string& part : parts) {
        argv.push_back(part.c_str());
    }
    // A null ends the array as in main's argv, and the count passed below leaves it out: two
    // arguments make four entries and a count of 3.
    argv.push_back(nullptr);

    SynthOptions options;
    std::string error;
    const bool parsed = SynthOptions::parse(static_cast<int>(argv.size()) - 1, argv.data(), options, error);
    if (!parsed) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    // The output name may be empty only when help or the list was asked for.
    FUZZ_CHECK(options.help || options.list || !options.out.empty());
    FUZZ_CHECK(options.block >= 1 && options.block <= SynthOptions::kMaxBlockFrames);
    FUZZ_CHECK(!options.seconds || (*options.seconds > 0.0 && *options.seconds <= SynthOptions::kMaxSeconds));
    // The bound lies seven scale steps past kMaxSeconds, where the last of eight evenly spaced
    // notes falls if the first sits at the limit.
    const int64_t lastFrame =
        SynthOptions::frameAt(SynthOptions::kMaxSeconds + 7 * SynthOptions::kScaleStepSeconds);
    for (const SynthEvent& event : options.events) {
        FUZZ_CHECK(event.seconds >= 0.0 && std::isfinite(event.seconds));
        FUZZ_CHECK(event.frame == SynthOptions::frameAt(event.seconds));
        FUZZ_CHECK(event.frame >= 0 && event.frame <= lastFrame);
        FUZZ_CHECK(event.column >= 0);
        if (event.kind == SynthEvent::Kind::Direction) {
            FUZZ_CHECK(event.direction >= 0.0f && event.direction <= 1.0f);
        } else {
            FUZZ_CHECK(event.row >= 0 && event.row <= 7);
            // Distance has no upper bound here, so infinity passes.
            FUZZ_CHECK(event.distance >= 0.0f && !std::isnan(event.distance));
            FUZZ_CHECK(event.pan >= 0.0f && event.pan <= 1.0f);
        }
    }
    return 0;
}
