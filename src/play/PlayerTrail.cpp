#include "src/play/PlayerTrail.h"

// The embedded assets/PlayerTrail.png (generated at build time).
extern const unsigned char PlayerTrail_png[];
extern const unsigned int PlayerTrail_png_size;

PlayerTrail::PlayerTrail() {
    imageData = PlayerTrail_png;
    imageDataSize = static_cast<int>(PlayerTrail_png_size);
}
