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
#include "engine/helper/FilePath.h"
#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"
#include "src/music/ThrumvaleSounder.h"
#include "tools/synth/SynthMain.h"
#include "tools/synth/SynthOptions.h"

namespace {

constexpr int kSampleRate = SynthOptions::kSampleRate;
// Without --seconds the file runs on this long after the last event.
constexpr double kTailSeconds = 2.0;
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
    "  --pitches DIR    the folder of pitch files (default: pitches beside this program, else the\n"
    "                   game's installed pitch folder)\n"
    "  --seconds S      length of the file (default: the last event plus 2 s)\n"
    "  --block FRAMES   largest buffer asked of the sounder (default 4096)\n"
    "  --list           print the loaded pitch table and exit\n"
    "\n"
    "DIRECTION 0 … 1 picks the row (int(DIRECTION × 7.99)); ROW 0 … 7; DISTANCE ≥ 0 (silent beyond 1024);\n"
    "PAN 0 (left) … 1 (right). Each event starts at frame round(T × 44100).\n";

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
    writeText(stdout, "Pitch table from " + folderName + ": " + std::to_string(PitchTable::kNumRows) +
                          " rows x " + std::to_string(table.getColumnCount()) +
                          " columns, in Hz as the files give them\n");
    std::printf("(the direction voices sound them as written, the distance voices two octaves lower)\n");
    for (int column = 0; column < table.getColumnCount(); ++column) {
        std::string name;
        UTF8File::wstringToChar(table.getColumnName(column), name);
        writeText(stdout, "column " + std::to_string(column) + ": " + name + "\n");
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

// The game's pitch folder: beside this program in a build tree, where the game finds it too.
// Installed, this program sits in <prefix>/bin and the game's pitches in
// <prefix>/LUNNET_INSTALLED_PITCH_DIR, which the build passes relative to the prefix so that
// an installed tree may be moved.
std::wstring defaultPitchDirectory() {
    const std::wstring beside = ThrumvaleSounder::getDefaultPitchDirectory();
#ifdef LUNNET_INSTALLED_PITCH_DIR
    if (!FilePath(beside).exists()) {
        const std::wstring prefix = FilePath(FilePath::getExeDir()).getParent();
        std::wstring installed;
        UTF8File::charToWstring(LUNNET_INSTALLED_PITCH_DIR, installed);
        return FilePath::join(prefix, installed);
    }
#endif
    return beside;
}

// A usage error: one line on standard error, exit status 2.
int usageError(const std::string& message) {
    writeText(stderr, "lunnet-synth: " + message + "\n");
    return 2;
}

}  // namespace

int runLunnetSynth(int argc, char** argv) {
    if (argc < 2) {
        writeText(stderr, kUsage);
        return 2;
    }
    SynthOptions options;
    std::string error;
    if (!SynthOptions::parse(argc, argv, options, error)) {
        return usageError(error);
    }
    if (options.help) {
        writeText(stdout, kUsage);
        return 0;
    }

    // What the sounder logs (skipped pitch lines and the like) goes to standard error.
    DebugLog::instance().setListener([](const std::wstring& message) {
        std::string text;
        UTF8File::wstringToChar(message, text);
        writeText(stderr, "lunnet-synth: " + text + "\n");
    });

    std::wstring folder = defaultPitchDirectory();
    if (options.pitches) {
        UTF8File::charToWstring(*options.pitches, folder);
    }
    const auto sounder = std::make_unique<ThrumvaleSounder>(folder);
    if (options.list) {
        listPitchTable(*sounder, folder);
        return 0;
    }

    std::vector<SynthEvent> events = options.events;
    for (const SynthEvent& event : events) {
        if (event.column >= sounder->getPitchColumnCount()) {
            return usageError("event '" + event.text + "': column " + std::to_string(event.column) +
                              " does not exist (" + std::to_string(sounder->getPitchColumnCount()) +
                              " pitch columns)");
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SynthEvent& a, const SynthEvent& b) { return a.frame < b.frame; });

    int64_t totalFrames = 0;
    if (options.seconds) {
        totalFrames = SynthOptions::frameAt(*options.seconds);
    } else {
        const double last = events.empty() ? 0.0 : events.back().seconds;
        totalFrames = SynthOptions::frameAt(last + kTailSeconds);
    }

    // Opened by its wide name: on Windows a narrow one is read in the ANSI code page.
    std::wstring outName;
    UTF8File::charToWstring(options.out, outName);
    std::ofstream file(NativeFile::toPath(outName), std::ios::binary | std::ios::trunc);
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
    for (const SynthEvent& event : events) {
        if (event.frame >= totalFrames) {
            writeText(stderr, "lunnet-synth: event '" + event.text +
                                  "' starts after the end of the file; not played\n");
            continue;
        }
        renderUntil(event.frame);
        // The request is started by the next process call, which begins at this frame.
        if (event.kind == SynthEvent::Kind::Direction) {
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
