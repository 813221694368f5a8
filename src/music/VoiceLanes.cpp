/*
 * Chooses which build of the lane renderer runs and hands each render call to it. Static
 * initialisation fills two values: the processor's fastest path, fixed from then on, and a limit
 * that can be changed later. Each render call takes the lower of the two and forwards its
 * arguments unchanged.
 */
#include "src/music/VoiceLanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Asked once at start-up, so the audio thread never initialises anything.
VoiceLanes::Path processorPath() {
#if defined(LUNNET_VOICE_LANES_X86) && (defined(__x86_64__) || defined(__i386__))
    // __builtin_cpu_supports reads data this call fills in, which may not have happened yet during
    // static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
        __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
        __builtin_cpu_supports("fma") != 0) {
        return VoiceLanes::Path::Avx512;
    }
    // Also catches processors with only some of the AVX-512 sets above, such as F without BW.
    if (__builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0) {
        return VoiceLanes::Path::Avx2;
    }
#endif
    return VoiceLanes::Path::Portable;
}
const VoiceLanes::Path kProcessorPath = processorPath();

VoiceLanes::Path limitAskedFor() {
    // Only the exact text "1" limits the path; unset, "0" or "true" all give Avx512, which limits
    // nothing.
    const char* value = std::getenv("LUNNET_SYNTH_PORTABLE");
    return value != nullptr && std::strcmp(value, "1") == 0 ? VoiceLanes::Path::Portable
                                                            : VoiceLanes::Path::Avx512;
}
std::atomic<VoiceLanes::Path> pathLimit{limitAskedFor()};

}  // namespace

VoiceLanes::Path VoiceLanes::fastestPath() {
    return kProcessorPath;
}

VoiceLanes::Path VoiceLanes::activePath() {
    const Path limit = getPathLimit();
    // Relies on the enumerators running from slowest to fastest: an Avx2 processor with limit
    // Avx512 stays on Avx2, with limit Portable it drops to Portable.
    return kProcessorPath < limit ? kProcessorPath : limit;
}

void VoiceLanes::limitPath(Path limit) {
    // Relaxed order is enough, as no other data is published through this value.
    pathLimit.store(limit, std::memory_order_relaxed);
}

VoiceLanes::Path VoiceLanes::getPathLimit() {
    return pathLimit.load(std::memory_order_relaxed);
}

const char* VoiceLanes::pathName(Path path) {
    switch (path) {
        case Path::Avx2:
            return "AVX2";
        case Path::Avx512:
            return "AVX-512";
        case Path::Portable:
            break;
    }
    return "portable";
}

void VoiceLanes::render(Voice* voices, int count, float* const* outputs, int frames) {
    switch (activePath()) {
        case Path::Avx512:
            renderAvx512(voices, count, outputs, frames);
            break;
        case Path::Avx2:
            renderAvx2(voices, count, outputs, frames);
            break;
        case Path::Portable:
            renderPortable(voices, count, outputs, frames);
            break;
    }
}

void VoiceLanes::renderPortable(Voice* voices, int count, float* const* outputs, int frames) {
    // With four lanes, up to three voices go through renderFew; ten voices of one precision fill
    // three passes, the last holding two.
    renderLanes<lanes::Portable<4>>(voices, count, outputs, frames);
}

#ifndef LUNNET_VOICE_LANES_X86
// Builds without the x86 files never take those paths.
void VoiceLanes::renderAvx2(Voice* voices, int count, float* const* outputs, int frames) {
    renderPortable(voices, count, outputs, frames);
}
void VoiceLanes::renderAvx512(Voice* voices, int count, float* const* outputs, int frames) {
    renderPortable(voices, count, outputs, frames);
}
#endif
