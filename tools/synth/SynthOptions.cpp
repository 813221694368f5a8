/*
 * Turns the command line into a SynthOptions: output settings plus a list of note events with
 * their start frames. parse walks the arguments once and hands whatever is no option to
 * parseEvent, which splits it into fields, checks them and appends its events in the order given,
 * unsorted. The first problem stops the walk with a one-line message in `error` and a false
 * result, and the options may then be partly filled.
 */
#include "tools/synth/SynthOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kMaxSeconds = SynthOptions::kMaxSeconds;
constexpr double kScaleStepSeconds = SynthOptions::kScaleStepSeconds;

// Keeps empty parts, so the number of parts is the number of separators plus one: "0::1" gives
// "0", "" and "1". An omitted value thus passes the field count and is then rejected by the number
// parsers, which take no empty text.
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
    // strtod would skip leading white space and accept the rest, so it is refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, which rejects "1.5x". strtod also reads "nan" and "inf",
    // hence the check for a finite value.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Follows the same rules as parseNumber. "1.5" is rejected because strtol stops at the point, and
// base 10 makes "010" ten, not eight.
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

// Parses one event argument into one event (eight for a scale). On a malformed event,
// returns false with `error` set.
bool parseEvent(const std::string& text, std::vector<SynthEvent>& events, std::string& error) {
    // Always returns false, so a caller can set the message and leave in one statement.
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
    // Holds the first field problem found; later ones do not replace it. Whenever a field fails to
    // parse this is non-empty, so it must be tested before any of the optionals is dereferenced.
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
        // The upper limit keeps the value well within int for the cast below.
        if ((!value || *value < 0 || *value > 1000000) && why.empty()) {
            why = std::string(what) + " '" + fields[index] + "' is not a whole number ≥ 0";
            return std::nullopt;
        }
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };

    SynthEvent event;
    event.text = text;
    // T is parsed here for all kinds, but its range is checked only after the branches, each of
    // which has returned by then if T was no number.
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
        event.kind = SynthEvent::Kind::Direction;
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
        // The table has eight rows, 0 to 7. The column has no upper limit here, since the number
        // of columns is known only once the pitch files are loaded.
        if (*row > 7) {
            return malformed("ROW must lie in 0 … 7");
        }
        if (*distance < 0.0) {
            return malformed("DISTANCE must not be negative");
        }
        if (*pan < 0.0 || *pan > 1.0) {
            return malformed("PAN must lie in 0 … 1");
        }
        event.kind = SynthEvent::Kind::Distance;
        event.row = *row;
        event.column = *column;
        event.distance = static_cast<float>(*distance);
        event.pan = static_cast<float>(*pan);
    } else {
        const std::optional<int> column = whole(1, "COLUMN");
        if (!why.empty()) {
            return malformed(why);
        }
        // A scale is made of direction notes; their directions are filled in row by row below.
        event.kind = SynthEvent::Kind::Direction;
        event.column = *column;
    }
    if (*seconds < 0.0 || *seconds > kMaxSeconds) {
        return malformed("T must lie in 0 … 3600 seconds");
    }
    event.seconds = *seconds;
    event.frame = SynthOptions::frameAt(*seconds);

    if (kind == "scale") {
        for (int row = 0; row < 8; ++row) {
            // Each note copies the event, so a message about it names the scale argument as typed.
            // For scale@1:0, row 7 starts at 1 + 7 × 0.25 = 2.75 s. Its direction is 7.5 / 8 =
            // 0.9375, and int(0.9375 × 7.99) = int(7.49) picks row 7 again. Mid-share values keep
            // clear of the row borders, where rounding could pick the neighbour.
            SynthEvent note = event;
            note.seconds = *seconds + row * kScaleStepSeconds;
            note.frame = SynthOptions::frameAt(note.seconds);
            // The middle of the row's share of 0 … 1.
            note.direction = (static_cast<float>(row) + 0.5f) / 8.0f;
            events.push_back(note);
        }
    } else {
        events.push_back(event);
    }
    return true;
}

}  // namespace

// Rounds to the nearest frame, so a product a hair under 13230 still gives 13230. Event starts and
// the file's length both go through here, which keeps them comparable.
int64_t SynthOptions::frameAt(double seconds) {
    return std::llround(seconds * kSampleRate);
}

bool SynthOptions::parse(int argc, const char* const* argv, SynthOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue =
            arg == "--out" || arg == "--pitches" || arg == "--seconds" || arg == "--block";
        // Checked once for all options with a value, so that each argv[++i] below stays in range.
        // The value is taken as it stands, even if it begins with a dash.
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
            // The test for an empty result must come first, as the others dereference it. Zero is
            // refused, since the file would have no frames.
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
            // Only noted here: the remaining arguments are still parsed, and a bad one is reported
            // instead of the help.
            options.help = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Only the first character decides, so dir@-1:0.5:0 still reaches parseEvent, which
            // complains about its time. An empty argument goes there too and is reported as
            // malformed.
            error = "unknown option '" + arg + "'";
            return false;
        } else if (!parseEvent(arg, options.events, error)) {
            return false;
        }
    }
    // Tested after the loop because the options may come in any order. Help and the pitch list
    // write no file and so need no name. Having no events at all is accepted.
    if (!options.help && !options.list && options.out.empty()) {
        error = "--out FILE.wav is required";
        return false;
    }
    return true;
}
