// The lane renderer on AVX2: this file alone is built with AVX2, FMA and contraction of
// multiply-adds (CMakeLists.txt), and VoiceLanes::render calls it only where the processor has
// both. Everything the vector code instantiates takes a lane layout private to this file.
#include "src/music/VoiceLanes.h"

#ifdef LUNNET_VOICE_LANES_X86

#include "src/music/LanesAvx2.h"

void VoiceLanes::renderAvx2(Voice* voices, int count, float* const* outputs, int frames) {
    renderLanes<Avx2Wide>(voices, count, outputs, frames);
}

#endif
