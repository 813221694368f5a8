#pragma once

#include <string>

#include "engine/drawing/SingleImage.h"

// The texture of the player's trail ribbon: a 64 × 8 white strip, its alpha ramping up across
// the width, opaque in the middle and ramping down again. Built into the program as a PNG.
class PlayerTrail : public SingleImage {
public:
    PlayerTrail();
    ~PlayerTrail() override = default;
    [[nodiscard]] std::wstring name() override { return L"PlayerTrail"; }
};
