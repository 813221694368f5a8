#pragma once

#include <vector>

class Drawer;

// The small particles thrown out when a bullet hits a flower, a flower dies or a seed lands:
// bursts of eight blobs that fly off, bend towards +y, shrink and fade.
class BlobField {
public:
    static constexpr int kBlobsPerBurst = 8;
    // How far outside the screen a blob may lie and still be drawn.
    static constexpr float kDrawMargin = 64.0f;

    struct Blob {
        float position[2];
        // Unit vector (or zero).
        float direction[2];
        float speed;
        // 1 at birth; the blob is removed once it reaches 0.
        float size;
    };

    BlobField() = default;

    // Appends a burst of eight blobs at `position`; each draws its angle, then its speed.
    void spawnAt(const float position[2]);
    // Advances every blob by `length` steps (the shrinking does not scale with it).
    void step(float length);
    void draw(Drawer& drawer, const float camera[2]) const;

    [[nodiscard]] const std::vector<Blob>& getBlobs() const { return blobs; }
    [[nodiscard]] float getMinimumSpeed() const { return minimumSpeed; }
    [[nodiscard]] float getMaximumSpeed() const { return maximumSpeed; }

private:
    std::vector<Blob> blobs;
    float minimumSpeed = 1.0f;
    float maximumSpeed = 8.0f;
};
