/*
 * Derives coefficients at construction, so process can run before any other call.
 */
#include "src/music/LadderFilter.h"

LadderFilter::LadderFilter() {
    setCutoffAndResonance(440.0, 0.9);
}
