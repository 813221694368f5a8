#include "src/play/BlobField.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/drawing/Drawer.h"
#include "src/play/GameRandom.h"

namespace {

constexpr float kBendPerStep = 0.25f;
// Half a new blob's drawn size (the 32 × 32 "Blob" image at scale 0.5).
constexpr float kHalfDrawnSize = 8.0f;

const std::wstring kImageName = L"Blob";

}  // namespace

void BlobField::spawnAt(const float position[2]) {
    for (int i = 0; i < kBlobsPerBurst; ++i) {
        Blob blob{};
        blob.position[0] = position[0];
        blob.position[1] = position[1];
        const float angle = GameRandom::next01() * 2.0f * std::numbers::pi_v<float>;
        blob.direction[0] = std::sin(angle);
        blob.direction[1] = std::cos(angle);
        blob.speed = minimumSpeed + GameRandom::next01() * (maximumSpeed - minimumSpeed);
        blob.size = 1.0f;
        blobs.push_back(blob);
    }
}

void BlobField::step(float length) {
    // Every blob steps on its own, so one forward pass that keeps the survivors in order gives
    // the same list as the walk from the back that removes as it goes.
    size_t kept = 0;
    for (size_t i = 0; i < blobs.size(); ++i) {
        Blob& blob = blobs[i];
        blob.position[0] += blob.direction[0] * blob.speed * length;
        blob.position[1] += blob.direction[1] * blob.speed * length;
        blob.direction[1] += kBendPerStep;
        const float norm =
            std::sqrt(blob.direction[0] * blob.direction[0] + blob.direction[1] * blob.direction[1]);
        if (norm > 0.0f) {
            blob.direction[0] /= norm;
            blob.direction[1] /= norm;
        } else {
            blob.direction[0] = 0.0f;
            blob.direction[1] = 0.0f;
        }
        // 0.01171875 × speed per step with the default speeds.
        blob.size -= blob.speed / (maximumSpeed * maximumSpeed) * 0.75f;
        if (blob.size > 0.0f) {
            blobs[kept++] = blob;
        }
    }
    blobs.resize(kept);
}

void BlobField::draw(Drawer& drawer, const float camera[2]) const {
    const float* size = drawer.getDrawingAreaSize();
    static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    for (const Blob& blob : blobs) {
        if (!(camera[0] - kDrawMargin < blob.position[0] &&
              blob.position[0] < camera[0] + size[0] + kDrawMargin &&
              camera[1] - kDrawMargin < blob.position[1] &&
              blob.position[1] < camera[1] + size[1] + kDrawMargin)) {
            continue;
        }
        const float pos[2] = {blob.position[0] - camera[0] - kHalfDrawnSize,
                              blob.position[1] - camera[1] - kHalfDrawnSize};
        const float scale[2] = {0.5f * blob.size, 0.5f * blob.size};
        drawer.drawImage(kImageName, pos, scale, kWhite, blob.size);
    }
}
