/*
 * Checks the life of a blob burst, from spawning through movement and shrinking to removal, and
 * how it is drawn. Random values are predicted by seeding GameRandom twice with one number: the
 * first pass works out what the field should draw, the second lets spawnAt draw it, so the tests
 * depend on the order of the draws. Later tests follow a burst step by step by list index or by
 * speed. The drawing tests read back what a RecordingDrawer was given instead of looking at
 * pixels.
 */
#include "src/play/BlobField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RecordingDrawer.h"
#include "src/play/GameRandom.h"

namespace {

TEST(BlobField, BurstOfEightDrawsAngleThenSpeed) {
    BlobField field;
    EXPECT_EQ(field.getMinimumSpeed(), 1.0f);
    EXPECT_EQ(field.getMaximumSpeed(), 8.0f);
    GameRandom::seed(555);
    float angles[8];
    float speeds[8];
    // The draws are interleaved, one angle and then one speed for each blob. Taking all eight
    // angles first would pair the same random numbers with the wrong quantities. The speed is 1 +
    // 7u, so u = 0.5 gives 4.5.
    for (int i = 0; i < 8; ++i) {
        angles[i] = GameRandom::next01() * 2.0f * std::numbers::pi_v<float>;
        speeds[i] = 1.0f + GameRandom::next01() * 7.0f;
    }
    GameRandom::seed(555);
    const float position[2] = {10.0f, -20.0f};
    field.spawnAt(position);
    ASSERT_EQ(field.getBlobs().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const BlobField::Blob& blob = field.getBlobs()[i];
        EXPECT_EQ(blob.position[0], 10.0f);
        EXPECT_EQ(blob.position[1], -20.0f);
        // Sine goes to x and cosine to y, so an angle of 0 points along +y.
        EXPECT_EQ(blob.direction[0], std::sin(angles[i])) << i;
        EXPECT_EQ(blob.direction[1], std::cos(angles[i])) << i;
        EXPECT_EQ(blob.speed, speeds[i]) << i;
        EXPECT_EQ(blob.size, 1.0f);
    }
}

TEST(BlobField, StepMovesBendsAndShrinks) {
    BlobField field;
    GameRandom::seed(8);
    const float position[2] = {0.0f, 0.0f};
    field.spawnAt(position);
    // A copy, not a reference: step changes the blobs in place, and the old values are needed to
    // work out the expected ones.
    const BlobField::Blob before = field.getBlobs()[3];
    field.step(1.0f);
    const BlobField::Blob& after = field.getBlobs()[3];
    // The move uses the direction from before the bend, so the position has to be updated first
    // and the direction afterwards.
    EXPECT_EQ(after.position[0], before.direction[0] * before.speed);
    EXPECT_EQ(after.position[1], before.direction[1] * before.speed);
    // The bend adds 0.25 to y and then brings the direction back to length 1. For example (1, 0)
    // becomes (1, 0.25), whose length is about 1.031, and ends as about (0.970, 0.243).
    const float bentY = before.direction[1] + 0.25f;
    const float length = std::sqrt(before.direction[0] * before.direction[0] + bentY * bentY);
    EXPECT_EQ(after.direction[0], before.direction[0] / length);
    EXPECT_EQ(after.direction[1], bentY / length);
    // Faster blobs shrink faster: at speed 4 one step takes 0.046875 off the size.
    EXPECT_FLOAT_EQ(after.size, 1.0f - before.speed * 0.01171875f);
    // The shrinking does not scale with the step length; the movement does.
    BlobField longStep;
    // The same seed gives the same burst, so blob 3 here starts out equal to the one above.
    GameRandom::seed(8);
    longStep.spawnAt(position);
    longStep.step(2.0f);
    EXPECT_EQ(longStep.getBlobs()[3].size, after.size);
    EXPECT_EQ(longStep.getBlobs()[3].position[0], before.direction[0] * before.speed * 2.0f);
}

TEST(BlobField, BlobsBendTowardsPlusY) {
    BlobField field;
    // A blob pointing exactly along the y axis would keep its direction, so the strict comparison
    // below relies on this seed giving none.
    GameRandom::seed(21);
    const float position[2] = {0.0f, 0.0f};
    field.spawnAt(position);
    std::vector<float> before;
    for (const BlobField::Blob& blob : field.getBlobs()) {
        before.push_back(blob.direction[1]);
    }
    for (int i = 0; i < 8; ++i) {
        field.step(1.0f);
    }
    // Even at speed 8, eight steps take only 0.75 off the size, so no blob has gone yet and the
    // indices still match those in before.
    ASSERT_EQ(field.getBlobs().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const BlobField::Blob& blob = field.getBlobs()[i];
        // Straight up stays straight up; every other direction turns towards +y.
        EXPECT_GT(blob.direction[1], before[i]) << i;
        EXPECT_NEAR(std::hypot(blob.direction[0], blob.direction[1]), 1.0f, 1e-6f);
    }
}

TEST(BlobField, EachBlobLivesByItsSpeedAndTheRestKeepTheirOrder) {
    BlobField field;
    GameRandom::seed(1234);
    const float position[2] = {0.0f, 0.0f};
    field.spawnAt(position);
    field.spawnAt(position);
    // Blobs are told apart by their speeds (random, all different here).
    std::vector<float> alive;
    for (const BlobField::Blob& blob : field.getBlobs()) {
        alive.push_back(blob.speed);
    }
    int step = 0;
    while (!field.getBlobs().empty()) {
        field.step(1.0f);
        ++step;
        // The slowest blob, at speed 1, lasts 1 / 0.01171875 = 85.33 steps, so it is gone at step
        // 86. The limit also ends the loop if a blob is never removed.
        ASSERT_LE(step, 86);
        std::vector<float> remaining;
        for (const BlobField::Blob& blob : field.getBlobs()) {
            remaining.push_back(blob.speed);
        }
        // The survivors keep their order; each removed blob has lived 1 / (speed × 0.01171875)
        // steps rounded up (86 at speed 1, 11 at speed 8).
        size_t next = 0;
        // Walks both lists together: a blob of alive that matches the next remaining one has
        // survived, and any other counts as removed in this step. If the order had changed, next
        // would stop short of the end of remaining.
        for (const float speed : alive) {
            if (next < remaining.size() && remaining[next] == speed) {
                ++next;
                // At speed 2 the lifetime is 42.67 steps, so the blob may still be there after
                // step 42 but not after step 43. The small margin absorbs rounding from the
                // repeated subtraction.
                EXPECT_LT(static_cast<float>(step), 1.0f / (speed * 0.01171875f) + 1e-3f);
            } else {
                EXPECT_NEAR(static_cast<float>(step), std::ceil(1.0f / (speed * 0.01171875f)), 1.0f)
                    << "speed " << speed;
                EXPECT_GE(static_cast<float>(step), 1.0f / (speed * 0.01171875f) - 1e-3f);
            }
        }
        ASSERT_EQ(next, remaining.size()) << "order changed at step " << step;
        alive = remaining;
    }
}

TEST(BlobField, DrawnShrinkingAboutTheTopLeftAndFading) {
    BlobField field;
    GameRandom::seed(2);
    const float position[2] = {700.0f, 400.0f};
    field.spawnAt(position);
    RecordingDrawer drawer(1280.0f, 720.0f);
    const float camera[2] = {100.0f, 100.0f};
    field.draw(drawer, camera);
    ASSERT_EQ(drawer.images.size(), 8u);
    for (const RecordingDrawer::ImageDraw& image : drawer.images) {
        EXPECT_EQ(image.name, L"Blob");
        // 700 - 100 for the camera, less a fixed offset of 8; likewise 400 - 100 - 8 = 292 for y.
        EXPECT_EQ(image.x, 592.0f);
        EXPECT_EQ(image.y, 292.0f);
        EXPECT_EQ(image.scaleX, 0.5f);
        EXPECT_EQ(image.alpha, 1.0f);
        EXPECT_EQ(image.r, 1.0f);
    }
    field.step(1.0f);
    drawer.clear();
    field.draw(drawer, camera);
    ASSERT_EQ(drawer.images.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const BlobField::Blob& blob = field.getBlobs()[i];
        EXPECT_EQ(drawer.images[i].scaleX, 0.5f * blob.size);
        EXPECT_EQ(drawer.images[i].alpha, blob.size);
        // The offset stays at 8 while the scale falls with the size, which is why the top left
        // corner holds still relative to the blob's position.
        EXPECT_EQ(drawer.images[i].x, blob.position[0] - 100.0f - 8.0f);
    }
}

TEST(BlobField, CulledMoreThanSixtyFourUnitsOffScreen) {
    struct Case {
        float x, y;
        bool drawn;
    };
    // The limits are 0 - 64 and 1280 + 64 = 1344 across, 0 - 64 and 720 + 64 = 784 down. A blob
    // exactly on a limit is not drawn; half a unit inside it is.
    const Case cases[] = {
        {-64.0f, 300.0f, false}, {-63.5f, 300.0f, true}, {1344.0f, 300.0f, false}, {1343.5f, 300.0f, true},
        {600.0f, -64.0f, false}, {600.0f, -63.5f, true}, {600.0f, 784.0f, false},  {600.0f, 783.5f, true},
    };
    const float camera[2] = {0.0f, 0.0f};
    for (const Case& c : cases) {
        BlobField field;
        const float position[2] = {c.x, c.y};
        // A fresh burst has all its blobs at the spawn position whatever the random draws, so
        // either all eight are drawn or none.
        field.spawnAt(position);
        RecordingDrawer drawer(1280.0f, 720.0f);
        field.draw(drawer, camera);
        EXPECT_EQ(drawer.images.size(), c.drawn ? 8u : 0u) << c.x << ", " << c.y;
    }
}

}  // namespace
