#pragma once

// The AVX-512 lane layout (see Lanes.h): eight voices, their single-precision values in 256-bit
// registers (as on AVX2) and their filters' double-precision state in 512-bit ones; AVX-512's
// thirty-two vector registers hold the eight filters without spilling. Include only in files
// built for AVX-512 (F, VL, DQ, BW) and FMA; the type is private to each such file, so nothing
// built for AVX-512 can stand in for a function the rest of the program shares.
#include "src/music/LanesAvx2.h"

namespace {

struct Avx512 : Avx2Floats8 {
    using Double = lanes::Vectors<8>::Double;
    using Long = lanes::Vectors<8>::Long;
};

}  // namespace
