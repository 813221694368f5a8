#include "tools/synth/SynthMain.h"

// The arguments arrive as the bytes the shell passed, UTF-8 in any UTF-8 locale.
int main(int argc, char** argv) {
    return runLunnetSynth(argc, argv);
}

// A terminal shows UTF-8 in a UTF-8 locale.
void writeText(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
}
