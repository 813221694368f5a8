#include "src/music/VoiceLanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Asked once at start-up, so the audio thread never initialises anything.
bool processorHasAvx2() {
#if defined(LUNNET_VOICE_LANES_AVX2) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
#else
    return false;
#endif
}
const bool kProcessorHasAvx2 = processorHasAvx2();

bool portableAskedFor() {
    const char* value = std::getenv("LUNNET_SYNTH_PORTABLE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}
std::atomic<bool> portableForced{portableAskedFor()};

}  // namespace

bool VoiceLanes::hasAvx2() {
    return kProcessorHasAvx2;
}

void VoiceLanes::setPortableForced(bool forced) {
    portableForced.store(forced, std::memory_order_relaxed);
}

bool VoiceLanes::isPortableForced() {
    return portableForced.load(std::memory_order_relaxed);
}

void VoiceLanes::render(Voice* voices, int count, float* const* outputs, int frames) {
    if (kProcessorHasAvx2 && !isPortableForced()) {
        renderAvx2(voices, count, outputs, frames);
    } else {
        renderPortable(voices, count, outputs, frames);
    }
}

void VoiceLanes::renderPortable(Voice* voices, int count, float* const* outputs, int frames) {
    renderLanes<lanes::Portable<4>>(voices, count, outputs, frames);
}

#ifndef LUNNET_VOICE_LANES_AVX2
// Builds without the AVX2 file never take that path.
void VoiceLanes::renderAvx2(Voice* voices, int count, float* const* outputs, int frames) {
    renderPortable(voices, count, outputs, frames);
}
#endif
