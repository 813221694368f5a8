/*
 * Checks how a player's bullet flies, ages and is drawn. Each test builds a bullet from a start
 * point and a unit direction, advances it with step where age matters, then reads its state or
 * draws it into a RecordingDrawer, which keeps the draws for inspection. One life counter links
 * the parts: step runs it down, its end makes step return true, and draw takes the opacity from
 * it.
 */
#include "src/play/PlayerBullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RecordingDrawer.h"
#include "src/play/GameMath.h"

namespace {

TEST(PlayerBullet, FliesTwelveUnitsPerStep) {
    const float start[2] = {100.0f, 200.0f};
    const float direction[2] = {0.6f, 0.8f};
    PlayerBullet bullet(start, direction);
    // Life falls by the step length: 120 at the start, 117 after the three steps below.
    EXPECT_EQ(bullet.getLife(), 120.0f);
    // Worked out in single precision, each product rounded.
    const float expected[3][2] = {{107.19999694824219f, 209.60000610351562f},
                                  {114.39999389648438f, 219.20001220703125f},
                                  {121.59999084472656f, 228.80001831054688f}};
    // One step adds 12 × 0.6 = 7.2 to x and 12 × 0.8 = 9.6 to y. The comparison is exact, so a
    // change in the order of the multiplications or in the type used can fail it.
    for (const auto& position : expected) {
        EXPECT_FALSE(bullet.step(1.0f));
        EXPECT_EQ(bullet.getPosition()[0], position[0]);
        EXPECT_EQ(bullet.getPosition()[1], position[1]);
    }
    EXPECT_EQ(bullet.getLife(), 117.0f);
}

TEST(PlayerBullet, ExpiresOnItsHundredAndTwentiethStepAfter1440Units) {
    const float start[2] = {0.0f, 0.0f};
    const float direction[2] = {1.0f, 0.0f};
    PlayerBullet bullet(start, direction);
    // Stops after 119 steps, so the step that ends the life is checked by itself below. Here 120 ×
    // 12 = 1440 is exact, since all values are whole numbers.
    for (int i = 1; i < 120; ++i) {
        ASSERT_FALSE(bullet.step(1.0f)) << "step " << i;
    }
    EXPECT_TRUE(bullet.step(1.0f));
    EXPECT_EQ(bullet.getPosition()[0], 1440.0f);
    EXPECT_EQ(bullet.getPosition()[1], 0.0f);
    EXPECT_EQ(bullet.getLife(), 0.0f);
}

TEST(PlayerBullet, DrawnTurnedAlongItsFlightAndFading) {
    struct Case {
        float dx, dy;
        float angle;
    };
    constexpr float kPi = std::numbers::pi_v<float>;
    // The angle is −atan2(dx, dy). An unturned image therefore points down the screen, and flight
    // to the right turns it by −π/2.
    const Case cases[] = {
        {0.0f, 1.0f, -0.0f},
        {1.0f, 0.0f, -kPi / 2.0f},
        {0.0f, -1.0f, -kPi},
        {0.6f, 0.8f, -0.6435011029243469f},
    };
    for (const Case& c : cases) {
        const float start[2] = {5000.0f, 7000.0f};
        const float direction[2] = {c.dx, c.dy};
        PlayerBullet bullet(start, direction);
        RecordingDrawer drawer;
        const float camera[2] = {4000.0f, 6500.0f};
        bullet.draw(drawer, camera);
        ASSERT_EQ(drawer.images.size(), 1u);
        const RecordingDrawer::ImageDraw& image = drawer.images[0];
        EXPECT_EQ(image.name, L"PlayerBullet");
        EXPECT_EQ(image.angle, c.angle) << c.dx << ", " << c.dy;
        // The bullet is at 5000 − 4000 = 1000 on screen. The recorded position is the image's top
        // left corner, 16 units before the bullet on both axes.
        EXPECT_EQ(image.x, 1000.0f - 16.0f);
        EXPECT_EQ(image.y, 500.0f - 16.0f);
        EXPECT_EQ(image.scaleX, 1.0f);
        EXPECT_EQ(image.r, 1.0f);
        EXPECT_EQ(image.alpha, 1.0f);
    }
}

// Where image pixel (px, py) lands on screen for a recorded rotated draw: turned about the
// recorded centre, positive angles clockwise on a screen whose y axis points down.
Point2f screenPointOf(const RecordingDrawer::ImageDraw& image, float px, float py) {
    const double c = std::cos(static_cast<double>(image.angle));
    const double s = std::sin(static_cast<double>(image.angle));
    // For example, a pixel 20 below the centre, turned by −π/2, ends up 20 to the right of it.
    const double dx = px - image.centreX;
    const double dy = py - image.centreY;
    return {static_cast<float>(image.x + image.centreX + (dx * c - dy * s)),
            static_cast<float>(image.y + image.centreY + (dx * s + dy * c))};
}

// The droplet must be drawn where the bullet is (that is where it hits flowers and where its
// burst of blobs starts), whichever way it flies, with its round end leading.
TEST(PlayerBullet, DropletStaysOnTheBulletInEveryDirection) {
    for (int i = 0; i < 16; ++i) {
        // The extra 0.1 radians keeps all sixteen directions off the axes, so both components
        // count in each one.
        const double a = i * std::numbers::pi / 8.0 + 0.1;
        const float start[2] = {3000.0f, 2000.0f};
        const float direction[2] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        PlayerBullet bullet(start, direction);
        RecordingDrawer drawer;
        const float camera[2] = {2500.0f, 1700.0f};
        bullet.draw(drawer, camera);
        ASSERT_EQ(drawer.images.size(), 1u);
        // Pixel (16, 16) must stay at 3000 − 2500 = 500 and 2000 − 1700 = 300 whatever the angle,
        // which holds only if the image turns about that pixel.
        const Point2f anchor = screenPointOf(drawer.images[0], 16.0f, 16.0f);
        EXPECT_NEAR(anchor.x, 500.0f, 1e-3) << "direction " << i;
        EXPECT_NEAR(anchor.y, 300.0f, 1e-3) << "direction " << i;
        // The round end (row 36) lies 20 units ahead along the flight.
        const Point2f roundEnd = screenPointOf(drawer.images[0], 16.0f, 36.0f);
        EXPECT_NEAR(roundEnd.x, 500.0f + 20.0f * direction[0], 1e-3) << "direction " << i;
        EXPECT_NEAR(roundEnd.y, 300.0f + 20.0f * direction[1], 1e-3) << "direction " << i;
    }
}

TEST(PlayerBullet, AlphaFollowsTheFadeCurveOfItsLife) {
    const float start[2] = {0.0f, 0.0f};
    const float direction[2] = {0.0f, 1.0f};
    PlayerBullet bullet(start, direction);
    const float camera[2] = {0.0f, 0.0f};
    // Sixty steps leave half of the 120 units of life, where the opacity is still 0.75: the fade
    // is not linear.
    for (int i = 0; i < 60; ++i) {
        bullet.step(1.0f);
    }
    RecordingDrawer drawer;
    bullet.draw(drawer, camera);
    EXPECT_EQ(drawer.images.at(0).alpha, 0.75f);
    for (int i = 0; i < 30; ++i) {
        bullet.step(1.0f);
    }
    // The same drawer gets a second record, hence index 1. By now 30 of 120 units are left, a
    // share of 0.25.
    bullet.draw(drawer, camera);
    EXPECT_EQ(drawer.images.at(1).alpha, fadeCurve(0.25f));
}

TEST(PlayerBullet, DrawnEvenFarOffScreen) {
    const float start[2] = {-90000.0f, 90000.0f};
    const float direction[2] = {0.0f, 1.0f};
    PlayerBullet bullet(start, direction);
    RecordingDrawer drawer;
    const float camera[2] = {0.0f, 0.0f};
    // The bullet is 90000 units outside the view on both axes, yet draw must still hand over its
    // image: it does no culling.
    bullet.draw(drawer, camera);
    EXPECT_EQ(drawer.images.size(), 1u);
}

}  // namespace
