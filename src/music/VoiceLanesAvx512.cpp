// The lane renderer on AVX-512: this file alone is built with AVX-512 (F, VL, DQ, BW), FMA and
// contraction of multiply-adds (CMakeLists.txt), and VoiceLanes::render calls it only where the
// processor has them all. Everything the vector code instantiates takes a lane layout private
// to this file.
#include "src/music/VoiceLanes.h"

#ifdef LUNNET_VOICE_LANES_X86

#include "src/music/LanesAvx512.h"

void VoiceLanes::renderAvx512(Voice* voices, int count, float* const* outputs, int frames) {
    renderLanes<Avx512>(voices, count, outputs, frames);
}

#endif
