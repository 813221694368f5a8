/*
 * Follows a ring as it widens by a fixed amount per step until step reports that it is finished,
 * then checks what it draws at chosen radii. The radius governs everything drawn: the image's
 * scale, its offset from the centre, its fading and the margin within which it still counts as on
 * screen.
 */
#include "src/play/FlowerRing.h"

#include <gtest/gtest.h>

#include "RecordingDrawer.h"
#include "src/play/GameMath.h"

namespace {

const float kPosition[2] = {3000.0f, 4000.0f};
const float kColour[3] = {0.8f, 0.85f, 0.9f};

TEST(FlowerRing, GrowsFourUnitsPerStepAndIsGoneOnItsSixtyThirdStep) {
    FlowerRing ring(kPosition, kColour);
    EXPECT_EQ(ring.getRadius(), 0.0f);
    // Step 62 leaves the radius at 248. Step 63 takes it to 252, the first value past the 251 that
    // the drawing test divides by, and returns true.
    for (int i = 1; i <= 62; ++i) {
        ASSERT_FALSE(ring.step(1.0f)) << "step " << i;
        ASSERT_EQ(ring.getRadius(), 4.0f * static_cast<float>(i));
    }
    EXPECT_TRUE(ring.step(1.0f));
    EXPECT_EQ(ring.getRadius(), 252.0f);
}

TEST(FlowerRing, DrawnScaledToItsRadiusAndFading) {
    FlowerRing ring(kPosition, kColour);
    // Twenty steps of 4 give the radius of 80 used below.
    for (int i = 0; i < 20; ++i) {
        ring.step(1.0f);
    }
    RecordingDrawer drawer(1280.0f, 720.0f);
    const float camera[2] = {2500.0f, 3800.0f};
    ring.draw(drawer, camera);
    ASSERT_EQ(drawer.images.size(), 1u);
    const RecordingDrawer::ImageDraw& image = drawer.images[0];
    // The scale is the radius over 251, here about 0.319.
    const float k = 80.0f / 251.0f;
    EXPECT_EQ(image.name, L"FlowerRing");
    // The centre is at 3000 - 2500 = 500 on screen. Taking off the radius gives the image's left
    // edge, 420, so the ring grows about its centre.
    EXPECT_EQ(image.x, 500.0f - 80.0f);
    EXPECT_EQ(image.y, 200.0f - 80.0f);
    EXPECT_EQ(image.scaleX, k);
    EXPECT_EQ(image.scaleY, k);
    EXPECT_EQ(image.r, 0.8f);
    EXPECT_EQ(image.g, 0.85f);
    EXPECT_EQ(image.b, 0.9f);
    EXPECT_EQ(image.alpha, fadeCurve(1.0f - k));
}

TEST(FlowerRing, CulledMoreThanItsRadiusOffScreen) {
    struct Case {
        float x, y;
        bool drawn;
    };
    // Radius 100; camera at (0, 0), screen 1280 × 720.
    const Case cases[] = {
        {-100.0f, 300.0f, false}, {-99.5f, 300.0f, true}, {1380.0f, 300.0f, false}, {1379.5f, 300.0f, true},
        {600.0f, -100.0f, false}, {600.0f, -99.5f, true}, {600.0f, 820.0f, false},  {600.0f, 819.5f, true},
    };
    const float camera[2] = {0.0f, 0.0f};
    for (const Case& c : cases) {
        const float position[2] = {c.x, c.y};
        FlowerRing ring(position, kColour);
        for (int i = 0; i < 25; ++i) {
            ring.step(1.0f);
        }
        RecordingDrawer drawer(1280.0f, 720.0f);
        ring.draw(drawer, camera);
        EXPECT_EQ(drawer.images.size(), c.drawn ? 1u : 0u) << c.x << ", " << c.y;
    }
}

TEST(FlowerRing, NewRingAtTheScreenEdgeIsNotDrawn) {
    // Radius 0: the margin is empty, so only a ring strictly inside the screen shows.
    const float camera[2] = {0.0f, 0.0f};
    const float edge[2] = {0.0f, 100.0f};
    const float inside[2] = {0.5f, 100.0f};
    RecordingDrawer drawer(1280.0f, 720.0f);
    FlowerRing(edge, kColour).draw(drawer, camera);
    EXPECT_TRUE(drawer.images.empty());
    FlowerRing(inside, kColour).draw(drawer, camera);
    // A ring of radius 0 is still handed to the drawer, at scale 0 and full opacity; only its
    // position decides whether it is skipped.
    ASSERT_EQ(drawer.images.size(), 1u);
    EXPECT_EQ(drawer.images[0].alpha, 1.0f);
    EXPECT_EQ(drawer.images[0].scaleX, 0.0f);
}

}  // namespace
