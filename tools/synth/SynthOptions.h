#pragma once

// The command line of lunnet-synth: its options and note events, parsed without printing or
// exiting, so the tool and its fuzz target share one parser.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One note the tool plays (a scale event gives eight).
struct SynthEvent {
    enum class Kind { Direction, Distance };
    Kind kind = Kind::Direction;
    std::string text;  // as given, for messages
    double seconds = 0.0;
    int64_t frame = 0;
    float direction = 0.0f;
    int row = 0;
    int column = 0;
    float distance = 0.0f;
    float pan = 0.5f;
};

struct SynthOptions {
    static constexpr int kSampleRate = 44100;
    static constexpr int kDefaultBlockFrames = 4096;
    static constexpr int kMaxBlockFrames = 1 << 20;
    // Keeps the data chunk well inside what a WAV file can describe (4 GiB).
    static constexpr double kMaxSeconds = 3600.0;
    // Spacing of the notes of a scale event.
    static constexpr double kScaleStepSeconds = 0.25;

    std::string out;
    std::optional<std::string> pitches;
    std::optional<double> seconds;
    int block = kDefaultBlockFrames;
    bool floatSamples = false;
    bool list = false;
    bool help = false;
    std::vector<SynthEvent> events;

    // Parses argv[1] … argv[argc − 1] into `options`. Returns false with `error` set (one line,
    // without the program name) on the first bad argument.
    static bool parse(int argc, const char* const* argv, SynthOptions& options, std::string& error);

    // The frame at which something `seconds` into the file starts: round(seconds × 44100).
    static int64_t frameAt(double seconds);
};
