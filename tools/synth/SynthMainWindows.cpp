#include <windows.h>

#include <string>
#include <vector>

#include "engine/helper/UTF8File.h"
#include "tools/synth/SynthMain.h"

// A console program linked with -municode: the arguments arrive as UTF-16, whatever the ANSI
// code page, and go on as UTF-8.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments(static_cast<size_t>(argc));
    std::vector<char*> pointers;
    for (int i = 0; i < argc; ++i) {
        UTF8File::wstringToChar(argv[i], arguments[static_cast<size_t>(i)]);
        pointers.push_back(arguments[static_cast<size_t>(i)].data());
    }
    pointers.push_back(nullptr);
    return runLunnetSynth(argc, pointers.data());
}

// The C library would hand a console the UTF-8 bytes to read in its code page (rarely UTF-8),
// so a console gets the text through WriteConsoleW, after what the stream holds.
void writeText(std::FILE* stream, const std::string& text) {
    HANDLE console = nullptr;
    if (stream == stdout) {
        console = GetStdHandle(STD_OUTPUT_HANDLE);
    } else if (stream == stderr) {
        console = GetStdHandle(STD_ERROR_HANDLE);
    }
    DWORD mode = 0;
    if (console == nullptr || console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        std::fputs(text.c_str(), stream);
        return;
    }
    std::fflush(stream);
    std::wstring wide;
    UTF8File::charToWstring(text, wide);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}
