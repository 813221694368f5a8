#include "src/music/LadderFilter.h"

LadderFilter::LadderFilter() {
    setCutoffAndResonance(cutoff, resonance);
}
