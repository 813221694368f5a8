/*
 * Sets the filter up from its own cutoff and resonance on construction.
 */
#include "src/LadderFilter.h"

LadderFilter::LadderFilter() {
    setCutoffAndResonance(cutoff, resonance);
}
