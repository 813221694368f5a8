#pragma once

#include <cstdio>
#include <string>

// lunnet-synth below its entry point: the arguments as UTF-8 (argv[argc] is null), the exit
// status returned.
int runLunnetSynth(int argc, char** argv);

// Writes UTF-8 text to standard output or error. Redirected to a file or pipe, the stream gets
// the bytes; a Windows console gets the text as UTF-16, whatever its code page.
void writeText(std::FILE* stream, const std::string& text);

// SynthMainPosix.cpp and SynthMainWindows.cpp hold the entry point and writeText; the build
// picks one.
