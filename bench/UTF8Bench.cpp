// Every log line and every text file line passes through the UTF-8 conversions.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/helper/UTF8File.h"

// Times each conversion direction on one short line, mostly ASCII with four two-byte letters, into
// a string declared outside the loop so its storage can be reused.
static void BM_WstringToChar(benchmark::State& state) {
    const std::wstring text = L"SDL2.0Application: Audio device samplerate: 44100 \u00E4\u00F6\u00FC \u03A9";
    std::string out;
    for (auto _ : state) {
        UTF8File::wstringToChar(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WstringToChar);

static void BM_CharToWstring(benchmark::State& state) {
    // A hex escape takes in every hex digit that follows, so the spaces also end the escapes.
    const std::string text = "P1Right CursorRight \xC3\xA4\xC3\xB6\xC3\xBC \xCE\xA9 Joy0Hat0DownRight";
    std::wstring out;
    for (auto _ : state) {
        UTF8File::charToWstring(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Input size in UTF-8 bytes: 47 here for 43 characters.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CharToWstring);
