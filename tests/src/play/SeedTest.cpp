/*
 * Checks a released seed's random draws, flight and drawing. Each test releases a seed from a
 * flower after seeding the shared GameRandom state, so the draws can be repeated. The seeding must
 * come directly before the Seed is built, since any draw in between would shift the results.
 */
#include "src/play/Seed.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RecordingDrawer.h"
#include "src/play/Flower.h"
#include "src/play/GameRandom.h"

namespace {

TEST(Seed, DrawsDirectionThenLife) {
    for (const int seed : {1, 2, 3, 1000, -77}) {
        const float position[2] = {640.0f, -20.0f};
        const Flower flower(position, true);
        GameRandom::seed(seed);
        float x = 2.0f * GameRandom::next01() - 1.0f;
        float y = 2.0f * GameRandom::next01() - 1.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        const float life = GameRandom::next01() * 60.0f + 60.0f;

        // Seeding again rewinds the generator, so the constructor has to draw x, y and life in the
        // order used above for the exact comparisons to hold.
        GameRandom::seed(seed);
        const Seed released(flower);
        EXPECT_EQ(released.getPosition()[0], 640.0f);
        EXPECT_EQ(released.getPosition()[1], -20.0f);
        EXPECT_EQ(released.getDirection()[0], x) << "seed " << seed;
        EXPECT_EQ(released.getDirection()[1], y) << "seed " << seed;
        EXPECT_EQ(released.getLife(), life) << "seed " << seed;
        EXPECT_GE(released.getLife(), 60.0f);
        EXPECT_LE(released.getLife(), 120.0f);
    }
}

TEST(Seed, FliesLikeABulletUntilItsLifeRunsOut) {
    const float position[2] = {0.0f, 0.0f};
    const Flower flower(position, true);
    GameRandom::seed(12);
    Seed seed(flower);
    const float life = seed.getLife();
    int steps = 0;
    while (!seed.step(1.0f)) {
        ++steps;
        ASSERT_LT(steps, 200);
    }
    // The step that returned true ended the loop uncounted, yet it also moved the seed. A life of
    // 60.5 takes 61 steps.
    ++steps;
    EXPECT_EQ(steps, static_cast<int>(std::ceil(life)));
    const float flown = std::hypot(seed.getPosition()[0], seed.getPosition()[1]);
    EXPECT_NEAR(flown, 12.0f * static_cast<float>(steps), 0.01f);
    // 60 steps of 12 give 720 and 120 steps give 1440, with 1 to spare for rounding.
    EXPECT_GE(flown, 719.0f);
    EXPECT_LE(flown, 1441.0f);
}

TEST(Seed, DrawnAsABulletWithItsLifesAlpha) {
    const float position[2] = {100.0f, 100.0f};
    const Flower flower(position, true);
    GameRandom::seed(3);
    const Seed seed(flower);
    RecordingDrawer drawer;
    const float camera[2] = {0.0f, 0.0f};
    seed.draw(drawer, camera);
    ASSERT_EQ(drawer.images.size(), 1u);
    EXPECT_EQ(drawer.images[0].name, L"PlayerBullet");
    // The image's corner lies 16 left of and above the seed: 100 - 16 = 84.
    EXPECT_EQ(drawer.images[0].x, 84.0f);
    EXPECT_EQ(drawer.images[0].y, 84.0f);
    EXPECT_EQ(drawer.images[0].centreX, 16.0f);  // turned about the point on the seed
    EXPECT_EQ(drawer.images[0].centreY, 16.0f);
    EXPECT_GE(drawer.images[0].alpha, 0.75f);
    EXPECT_LE(drawer.images[0].alpha, 1.0f);
}

}  // namespace
