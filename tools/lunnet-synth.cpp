// lunnet-synth: plays note events through the game's own ThrumvaleSounder, offline, and
// writes what it sounds like to a WAV file, so that pitch files can be heard while they are
// edited and tests can check the music.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/helper/DebugLog.h"
#include "engine/helper/UTF8File.h"
#include "src/ThrumvaleSounder.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kDefaultBlockFrames = 4096;
constexpr int kMaxBlockFrames = 1 << 20;
// Without --seconds the file runs on this long after the last event.
constexpr double kTailSeconds = 2.0;
// Keeps the data chunk well inside what a WAV file can describe (4 GiB).
constexpr double kMaxSeconds = 3600.0;
// Spacing of the notes of a scale event.
constexpr double kScaleStepSeconds = 0.25;
// Requests started between process calls at one frame, so the note queue never fills.
constexpr int kRequestsPerDrain = 256;

const char* const kUsage =
    "usage: lunnet-synth --out FILE.wav [--pitches DIR] [--seconds S] [--block FRAMES] [--float] [--list] "
    "EVENT...\n"
    "  dir@T:DIRECTION:COLUMN           playDirectionNote(DIRECTION, COLUMN) at T seconds\n"
    "  dist@T:ROW:COLUMN:DISTANCE:PAN   playDistanceNote(ROW, COLUMN, DISTANCE, PAN) at T seconds\n"
    "  scale@T:COLUMN                   the eight rows of COLUMN as direction notes, one every 0.25 s from "
    "T\n"
    "\n"
    "  --out FILE       the WAV file to write: 44100 Hz stereo, 16-bit PCM\n"
    "  --float          write 32-bit float samples instead\n"
    "  --pitches DIR    the folder of pitch files (default: pitches beside this program)\n"
    "  --seconds S      length of the file (default: the last event plus 2 s)\n"
    "  --block FRAMES   largest buffer asked of the sounder (default 4096)\n"
    "  --list           print the loaded pitch table and exit\n"
    "\n"
    "DIRECTION 0 … 1 picks the row (int(DIRECTION × 7.99)); ROW 0 … 7; DISTANCE ≥ 0 (silent beyond 1024);\n"
    "PAN 0 (left) … 1 (right). Each event starts at frame round(T × 44100).\n";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long> parseInteger(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

struct Event {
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

int64_t frameAt(double seconds) {
    return std::llround(seconds * kSampleRate);
}

// Parses one event argument into one event (eight for a scale). On a malformed event,
// returns false with `error` set.
bool parseEvent(const std::string& text, std::vector<Event>& events, std::string& error) {
    const auto malformed = [&](const std::string& why) {
        error = "malformed event '" + text + "': " + why;
        return false;
    };
    const size_t at = text.find('@');
    if (at == std::string::npos) {
        return malformed("expected dir@…, dist@… or scale@…");
    }
    const std::string kind = text.substr(0, at);
    const std::vector<std::string> fields = split(text.substr(at + 1), ':');
    size_t expected = 0;
    if (kind == "dir") {
        expected = 3;
    } else if (kind == "dist") {
        expected = 5;
    } else if (kind == "scale") {
        expected = 2;
    } else {
        return malformed("unknown kind '" + kind + "' (dir, dist or scale)");
    }
    if (fields.size() != expected) {
        return malformed(kind == "dir"    ? "expected dir@T:DIRECTION:COLUMN"
                         : kind == "dist" ? "expected dist@T:ROW:COLUMN:DISTANCE:PAN"
                                          : "expected scale@T:COLUMN");
    }
    std::string why;
    const auto number = [&](size_t index, const char* what) -> std::optional<double> {
        const std::optional<double> value = parseNumber(fields[index]);
        if (!value && why.empty()) {
            why = std::string(what) + " '" + fields[index] + "' is not a number";
        }
        return value;
    };
    const auto whole = [&](size_t index, const char* what) -> std::optional<int> {
        const std::optional<long> value = parseInteger(fields[index]);
        if ((!value || *value < 0 || *value > 1000000) && why.empty()) {
            why = std::string(what) + " '" + fields[index] + "' is not a whole number ≥ 0";
            return std::nullopt;
        }
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };

    Event event;
    event.text = text;
    const std::optional<double> seconds = number(0, "T");
    if (kind == "dir") {
        const std::optional<double> direction = number(1, "DIRECTION");
        const std::optional<int> column = whole(2, "COLUMN");
        if (!why.empty()) {
            return malformed(why);
        }
        if (*direction < 0.0 || *direction > 1.0) {
            return malformed("DIRECTION must lie in 0 … 1");
        }
        event.kind = Event::Kind::Direction;
        event.direction = static_cast<float>(*direction);
        event.column = *column;
    } else if (kind == "dist") {
        const std::optional<int> row = whole(1, "ROW");
        const std::optional<int> column = whole(2, "COLUMN");
        const std::optional<double> distance = number(3, "DISTANCE");
        const std::optional<double> pan = number(4, "PAN");
        if (!why.empty()) {
            return malformed(why);
        }
        if (*row > 7) {
            return malformed("ROW must lie in 0 … 7");
        }
        if (*distance < 0.0) {
            return malformed("DISTANCE must not be negative");
        }
        if (*pan < 0.0 || *pan > 1.0) {
            return malformed("PAN must lie in 0 … 1");
        }
        event.kind = Event::Kind::Distance;
        event.row = *row;
        event.column = *column;
        event.distance = static_cast<float>(*distance);
        event.pan = static_cast<float>(*pan);
    } else {
        const std::optional<int> column = whole(1, "COLUMN");
        if (!why.empty()) {
            return malformed(why);
        }
        event.kind = Event::Kind::Direction;
        event.column = *column;
    }
    if (*seconds < 0.0 || *seconds > kMaxSeconds) {
        return malformed("T must lie in 0 … 3600 seconds");
    }
    event.seconds = *seconds;
    event.frame = frameAt(*seconds);

    if (kind == "scale") {
        for (int row = 0; row < 8; ++row) {
            Event note = event;
            note.seconds = *seconds + row * kScaleStepSeconds;
            note.frame = frameAt(note.seconds);
            // The middle of the row's share of 0 … 1.
            note.direction = (static_cast<float>(row) + 0.5f) / 8.0f;
            events.push_back(note);
        }
    } else {
        events.push_back(event);
    }
    return true;
}

struct Options {
    std::string out;
    std::optional<std::string> pitches;
    std::optional<double> seconds;
    int block = kDefaultBlockFrames;
    bool floatSamples = false;
    bool list = false;
    bool help = false;
    std::vector<Event> events;
};

// Returns false with `error` set on the first bad argument.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue =
            arg == "--out" || arg == "--pitches" || arg == "--seconds" || arg == "--block";
        if (takesValue && i + 1 >= argc) {
            error = "option " + arg + " needs a value";
            return false;
        }
        if (arg == "--out") {
            options.out = argv[++i];
            if (options.out.empty()) {
                error = "--out needs a file name";
                return false;
            }
        } else if (arg == "--pitches") {
            options.pitches = argv[++i];
        } else if (arg == "--seconds") {
            const std::string text = argv[++i];
            const std::optional<double> seconds = parseNumber(text);
            if (!seconds || *seconds <= 0.0 || *seconds > kMaxSeconds) {
                error = "--seconds '" + text + "' must be a number of seconds above 0 and at most 3600";
                return false;
            }
            options.seconds = seconds;
        } else if (arg == "--block") {
            const std::string text = argv[++i];
            const std::optional<long> frames = parseInteger(text);
            if (!frames || *frames < 1 || *frames > kMaxBlockFrames) {
                error = "--block '" + text + "' must be a whole number of frames from 1 to 1048576";
                return false;
            }
            options.block = static_cast<int>(*frames);
        } else if (arg == "--float") {
            options.floatSamples = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else if (!parseEvent(arg, options.events, error)) {
            return false;
        }
    }
    if (!options.help && !options.list && options.out.empty()) {
        error = "--out FILE.wav is required";
        return false;
    }
    return true;
}

void putLE(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// RIFF/WAVE header for `frames` stereo frames at 44100 Hz: PCM 16-bit, or IEEE float 32-bit
// (with the extension size and the fact chunk that format asks for).
std::string wavHeader(int64_t frames, bool floatSamples) {
    const uint32_t bytesPerSample = floatSamples ? 4 : 2;
    const uint32_t blockAlign = 2 * bytesPerSample;
    const auto dataBytes = static_cast<uint32_t>(frames * blockAlign);
    const uint32_t fmtBytes = floatSamples ? 18 : 16;
    const uint32_t factBytes = floatSamples ? 12 : 0;
    std::string header;
    header += "RIFF";
    putLE(header, 4 + (8 + fmtBytes) + factBytes + 8 + dataBytes, 4);
    header += "WAVEfmt ";
    putLE(header, fmtBytes, 4);
    putLE(header, floatSamples ? 3 : 1, 2);
    putLE(header, 2, 2);
    putLE(header, kSampleRate, 4);
    putLE(header, kSampleRate * blockAlign, 4);
    putLE(header, blockAlign, 2);
    putLE(header, 8 * bytesPerSample, 2);
    if (floatSamples) {
        putLE(header, 0, 2);
        header += "fact";
        putLE(header, 4, 4);
        putLE(header, static_cast<uint32_t>(frames), 4);
    }
    header += "data";
    putLE(header, dataBytes, 4);
    return header;
}

void appendSamples(std::string& bytes, const float* samples, int count, bool floatSamples) {
    for (int i = 0; i < count; ++i) {
        if (floatSamples) {
            uint32_t bits = 0;
            std::memcpy(&bits, &samples[i], 4);
            putLE(bytes, bits, 4);
        } else {
            const float clipped = std::clamp(samples[i], -1.0f, 1.0f);
            const auto value = static_cast<int16_t>(std::lround(clipped * 32767.0f));
            putLE(bytes, static_cast<uint16_t>(value), 2);
        }
    }
}

void listPitchTable(const ThrumvaleSounder& sounder, const std::wstring& folder) {
    const PitchTable& table = sounder.getPitchTable();
    std::string folderName;
    UTF8File::wstringToChar(folder, folderName);
    std::printf("Pitch table from %s: %d rows x %d columns, in Hz as the files give them\n",
                folderName.c_str(), PitchTable::kNumRows, table.getColumnCount());
    std::printf("(the direction voices sound them as written, the distance voices two octaves lower)\n");
    for (int column = 0; column < table.getColumnCount(); ++column) {
        std::string name;
        UTF8File::wstringToChar(table.getColumnName(column), name);
        std::printf("column %d: %s\n", column, name.c_str());
    }
    for (int row = 0; row < PitchTable::kNumRows; ++row) {
        std::printf("row %d:", row);
        for (int column = 0; column < table.getColumnCount(); ++column) {
            if (table.hasValue(row, column)) {
                std::printf(" %8.2f",
                            static_cast<double>(*table.lookup(row, column) / PitchTable::kStoredScale));
            } else {
                std::printf(" %8s", "-");  // plays the nearest lower row's value
            }
        }
        std::printf("\n");
    }
}

// A usage error: one line on standard error, exit status 2.
int usageError(const std::string& message) {
    std::fprintf(stderr, "lunnet-synth: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        return usageError(error);
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // What the sounder logs (skipped pitch lines and the like) goes to standard error.
    DebugLog::instance().setListener([](const std::wstring& message) {
        std::string text;
        UTF8File::wstringToChar(message, text);
        std::fprintf(stderr, "lunnet-synth: %s\n", text.c_str());
    });

    std::wstring folder = ThrumvaleSounder::getDefaultPitchDirectory();
    if (options.pitches) {
        UTF8File::charToWstring(*options.pitches, folder);
    }
    const auto sounder = std::make_unique<ThrumvaleSounder>(folder);
    if (options.list) {
        listPitchTable(*sounder, folder);
        return 0;
    }

    std::vector<Event> events = options.events;
    for (const Event& event : events) {
        if (event.column >= sounder->getPitchColumnCount()) {
            return usageError("event '" + event.text + "': column " + std::to_string(event.column) +
                              " does not exist (" + std::to_string(sounder->getPitchColumnCount()) +
                              " pitch columns)");
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });

    int64_t totalFrames = 0;
    if (options.seconds) {
        totalFrames = frameAt(*options.seconds);
    } else {
        const double last = events.empty() ? 0.0 : events.back().seconds;
        totalFrames = frameAt(last + kTailSeconds);
    }

    std::ofstream file(options.out, std::ios::binary | std::ios::trunc);
    if (!file) {
        return usageError("cannot write '" + options.out + "': " + std::strerror(errno));
    }
    file << wavHeader(totalFrames, options.floatSamples);

    std::vector<float> buffer(2 * static_cast<size_t>(options.block));
    std::string bytes;
    int64_t position = 0;
    const auto renderUntil = [&](int64_t end) {
        while (position < end) {
            const int frames = static_cast<int>(std::min<int64_t>(options.block, end - position));
            sounder->process(nullptr, buffer.data(), frames);
            bytes.clear();
            appendSamples(bytes, buffer.data(), 2 * frames, options.floatSamples);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            position += frames;
        }
    };

    int requestsSinceDrain = 0;
    for (const Event& event : events) {
        if (event.frame >= totalFrames) {
            std::fprintf(stderr, "lunnet-synth: event '%s' starts after the end of the file; not played\n",
                         event.text.c_str());
            continue;
        }
        renderUntil(event.frame);
        // The request is started by the next process call, which begins at this frame.
        if (event.kind == Event::Kind::Direction) {
            sounder->playDirectionNote(event.direction, event.column);
        } else {
            sounder->playDistanceNote(event.row, event.column, event.distance, event.pan);
        }
        if (++requestsSinceDrain == kRequestsPerDrain) {
            sounder->process(nullptr, buffer.data(), 0);
            requestsSinceDrain = 0;
        }
    }
    renderUntil(totalFrames);

    file.close();
    if (!file) {
        return usageError("writing '" + options.out + "' failed: " + std::strerror(errno));
    }
    return 0;
}
