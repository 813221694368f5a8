/*
 * Checks the player's disc: how it glides after its target, fires while moving, drags a trail and
 * draws itself. moveTarget only shifts the target, and step does the rest: it moves the disc,
 * turns its direction, counts down to the next shot, adds bullets to the play state it is given
 * and advances the trail. The tests step the player by hand and never step the state, so the
 * state's bullet list is a plain count of the shots. Many expected values are exact floats, so the
 * order and precision of the arithmetic matter.
 */
#include "src/play/Player.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/GameTestSupport.h"
#include "RecordingDrawer.h"
#include "src/play/GameMath.h"
#include "src/play/GamePlayState.h"
#include "src/play/PlayerBullet.h"

namespace {

using gametest::FakeApplication;

// A player inside a play state with an empty field; the state collects the shots.
class PlayerTest : public testing::Test {
protected:
    void SetUp() override { state = gametest::makeEmptyState(&application); }
    void TearDown() override { GameRandom::unseed(); }

    // Shifts the target relative to where it is now, so pushes add up. The disc itself stays put
    // until the next step.
    void push(float dx, float dy) {
        const float delta[2] = {dx, dy};
        player.moveTarget(delta);
    }
    size_t shots() { return state->getBullets().size(); }

    // Members are destroyed in reverse order, so the state goes before the application whose
    // address it was given.
    FakeApplication application;
    std::unique_ptr<GamePlayState> state;
    Player player;
};

// The suite carries the class's name: here it names the fixture, and the class is ::Player.
using Player = PlayerTest;

TEST_F(Player, StartsAtTheCentreFacingUp) {
    EXPECT_EQ(player.getPosition()[0], 12800.0f);
    EXPECT_EQ(player.getPosition()[1], 12800.0f);
    EXPECT_EQ(player.getTarget()[0], 12800.0f);
    EXPECT_EQ(player.getTarget()[1], 12800.0f);
    EXPECT_EQ(player.getDirection()[0], 0.0f);
    EXPECT_EQ(player.getDirection()[1], -1.0f);
    EXPECT_EQ(player.getFireTimer(), 15.0f);
    ASSERT_EQ(player.getTrailPoints().size(), 24u);
    for (int i = 0; i < 24; ++i) {
        const size_t k = static_cast<size_t>(i);
        EXPECT_EQ(player.getTrailPoints()[k].x, 12800.0f);
        EXPECT_EQ(player.getTrailPoints()[k].y, 12800.0f);
        // Dividing by 23, the last index, makes t run from exactly 1 at the disc to exactly 0 at
        // the tail.
        const float t = 1.0f - static_cast<float>(i) / 23.0f;
        EXPECT_EQ(player.getTrailAlphas()[k], t) << i;
        EXPECT_EQ(player.getTrailHalfWidths()[k], 28.0f * fadeCurve(t)) << i;
    }
    // A ribbon 56 wide and opaque at the disc, nothing at the tail.
    EXPECT_EQ(player.getTrailHalfWidths()[0], 28.0f);
    EXPECT_EQ(player.getTrailHalfWidths()[23], 0.0f);
    EXPECT_EQ(player.getTrailAlphas()[23], 0.0f);
}

TEST_F(Player, GlidesFivePercentOfTheWayPerStep) {
    // The share of the way is length × 0.05, taken at once and not compounded: length 3 covers 15
    // % of −12345.5, about −1851.8. With the cap at 20 the share is at most 1, so a long step
    // reaches the target and cannot pass it.
    struct Case {
        float dx, dy, length;
        float x, y;
    };
    // Worked out in single precision; step lengths above 20 count as 20.
    const Case cases[] = {
        {100.0f, 0.0f, 1.0f, 12805.0f, 12800.0f},
        {-333.0f, 77.0f, 1.0f, 12783.349609375f, 12803.849609375f},
        {10.0f, 10.0f, 1.0f, 12800.5f, 12800.5f},
        {-12345.5f, 999.25f, 3.0f, 10948.1748046875f, 12949.8876953125f},
        {1000.0f, 0.0f, 50.0f, 13800.0f, 12800.0f},
        // Closer than 1.5 after the step: lands on the target.
        {1.0f, 0.5f, 1.0f, 12801.0f, 12800.5f},
    };
    // Each case needs a player of its own, because position, target and timer carry over from step
    // to step.
    for (const Case& c : cases) {
        ::Player fresh;
        const float delta[2] = {c.dx, c.dy};
        fresh.moveTarget(delta);
        fresh.step(c.length, *state);
        EXPECT_EQ(fresh.getPosition()[0], c.x) << c.dx << ", " << c.dy;
        EXPECT_EQ(fresh.getPosition()[1], c.y) << c.dx << ", " << c.dy;
    }
}

// The 5 % is exactly 0.05, not its nearest float: near the world's edge, where positions are
// small, the two give different products.
TEST_F(Player, GlideShareIsExactlyFivePercent) {
    push(-12800.0f, 0.0f);
    for (int i = 0; i < 120; ++i) {
        player.step(1.0f, *state);
    }
    // A precondition for the check below: the two products differ only from this start, which is
    // about 12800 × 0.95^120.
    ASSERT_EQ(player.getPosition()[0], 27.16704559326172f);
    // The target had been pushed to 0, so it is now 111, and the step adds 5 % of the remaining
    // 83.83.
    push(111.0f, 0.0f);
    player.step(1.0f, *state);
    // 0.05f would give 31.358694076538086.
    EXPECT_EQ(player.getPosition()[0], 31.358692169189453f);
    EXPECT_EQ(player.getPosition()[1], 12800.0f);
}

TEST_F(Player, DirectionPointsAtTheTarget) {
    // The offset is 50 long, so the unit direction is (−30 / 50, 40 / 50).
    push(-30.0f, 40.0f);
    player.step(1.0f, *state);
    EXPECT_FLOAT_EQ(player.getDirection()[0], -0.6f);
    EXPECT_FLOAT_EQ(player.getDirection()[1], 0.8f);
}

TEST_F(Player, AtRestNeitherMovesNorFires) {
    // With the target on the disc there is no direction to work out, so the old one must remain.
    // The timer must not run either, or a resting disc would fire after 15 steps.
    for (int i = 0; i < 100; ++i) {
        player.step(1.0f, *state);
    }
    EXPECT_EQ(player.getPosition()[0], 12800.0f);
    EXPECT_EQ(player.getPosition()[1], 12800.0f);
    EXPECT_EQ(player.getFireTimer(), 15.0f);
    EXPECT_EQ(shots(), 0u);
    EXPECT_EQ(player.getDirection()[1], -1.0f);
}

TEST_F(Player, FirstShotOnTheFifteenthStepOfMovementThenEveryFifteen) {
    push(20000.0f, 0.0f);  // clamped to 25600: far enough to move for the whole test
    for (int stepNumber = 1; stepNumber <= 60; ++stepNumber) {
        player.step(1.0f, *state);
        // Integer division gives the count: 0 up to step 14, 1 from step 15, 4 at step 60.
        EXPECT_EQ(shots(), static_cast<size_t>(stepNumber / 15)) << "step " << stepNumber;
    }
    // Every shot goes in the direction of motion, from where the disc stood.
    const PlayerBullet& bullet = *state->getBullets().front();
    EXPECT_EQ(bullet.getDirection()[0], 1.0f);
    EXPECT_EQ(bullet.getDirection()[1], 0.0f);
    // The state counts one note per shot.
    EXPECT_EQ(state->getDirectionNoteCount(), 4);
}

TEST_F(Player, LandsExactlyAndStopsFiringWithTheRemainingCountKept) {
    push(30.0f, 0.0f);
    int steps = 0;
    // Comparing floats for equality works because the last step puts the disc on the target
    // itself. The limit of 1000 ends the loop if that never happens.
    while (player.getPosition()[0] != player.getTarget()[0] && steps < 1000) {
        player.step(1.0f, *state);
        ++steps;
    }
    ASSERT_LT(steps, 1000);
    // 30 × 0.95^n < 1.5 first for n = 59.
    EXPECT_EQ(steps, 59);
    EXPECT_EQ(player.getPosition()[0], 12830.0f);
    EXPECT_EQ(player.getPosition()[1], 12800.0f);
    EXPECT_EQ(shots(), 3u);  // steps 15, 30 and 45
    const float remaining = player.getFireTimer();
    EXPECT_EQ(remaining, 1.0f);  // 59 − 45 = 14 steps since the last shot

    // The pause keeps the count: the next shot comes once the remaining step runs out.
    for (int i = 0; i < 50; ++i) {
        player.step(1.0f, *state);
    }
    EXPECT_EQ(player.getFireTimer(), remaining);
    EXPECT_EQ(shots(), 3u);
    // One unit was left on the timer, so the first moving step uses it up, fires and sets the
    // timer back to 15.
    push(500.0f, 0.0f);
    player.step(1.0f, *state);
    EXPECT_EQ(shots(), 4u);
    EXPECT_EQ(player.getFireTimer(), 15.0f);
}

TEST_F(Player, LongStepIsCappedAndFiresOnce) {
    push(1000.0f, 0.0f);
    // The 20 units counted exceed the 15 on the timer by 5, but the excess is dropped: one shot,
    // and a full 15 again.
    player.step(50.0f, *state);  // advances as 20 steps
    EXPECT_EQ(player.getPosition()[0], 13800.0f);
    EXPECT_EQ(shots(), 1u);
    EXPECT_EQ(player.getFireTimer(), 15.0f);
}

TEST_F(Player, TrailHoldsTheLastTwentyFourPositions) {
    push(5000.0f, -3000.0f);
    std::vector<Point2f> positions;
    for (int i = 0; i < 23; ++i) {
        player.step(1.0f, *state);
        positions.push_back({player.getPosition()[0], player.getPosition()[1]});
    }
    // After 23 steps every point but the oldest (still the start) is a position the disc held.
    const std::vector<Point2f>& trail = player.getTrailPoints();
    // The trail runs from newest to oldest and positions from oldest to newest, so trail point 0
    // matches entry 22 and point 22 matches entry 0.
    for (int k = 0; k < 23; ++k) {
        const Point2f& expected = positions[static_cast<size_t>(22 - k)];
        EXPECT_EQ(trail[static_cast<size_t>(k)].x, expected.x) << k;
        EXPECT_EQ(trail[static_cast<size_t>(k)].y, expected.y) << k;
    }
    EXPECT_EQ(trail[23].x, 12800.0f);
    // One more step pushes the start out of the 24 points, and the first recorded position becomes
    // the oldest.
    player.step(1.0f, *state);
    EXPECT_EQ(player.getTrailPoints()[23].x, positions[0].x);
}

TEST_F(Player, TrailGathersOnADiscAtRest) {
    push(3.0f, 0.0f);
    while (player.getPosition()[0] != player.getTarget()[0]) {
        player.step(1.0f, *state);
    }
    // The trail keeps advancing while the disc rests. The landing point is at index 0 when the
    // loop above ends and at index 22 after these steps, so index 23 still holds a place from
    // before the landing.
    for (int i = 0; i < 22; ++i) {
        player.step(1.0f, *state);
    }
    EXPECT_NE(player.getTrailPoints()[23].x, 12803.0f);
    player.step(1.0f, *state);  // 23 steps after stopping
    for (const Point2f& point : player.getTrailPoints()) {
        EXPECT_EQ(point.x, 12803.0f);
        EXPECT_EQ(point.y, 12800.0f);
    }
}

TEST_F(Player, TargetIsClampedToTheWorld) {
    struct Case {
        float dx, dy;
        float x, y;
    };
    // Each axis is clamped to 0..25600 by itself: in the third case x stays at 25599.5 while y is
    // cut from −1 to 0. The edge values themselves are allowed.
    const Case cases[] = {
        {-12800.0f, -12800.0f, 0.0f, 0.0f},    {-20000.0f, 100.0f, 0.0f, 12900.0f},
        {12799.5f, -12801.0f, 25599.5f, 0.0f}, {12800.0f, 0.0f, 25600.0f, 12800.0f},
        {0.0f, 99999.0f, 12800.0f, 25600.0f},
    };
    for (const Case& c : cases) {
        ::Player fresh;
        const float delta[2] = {c.dx, c.dy};
        fresh.moveTarget(delta);
        EXPECT_EQ(fresh.getTarget()[0], c.x) << c.dx << ", " << c.dy;
        EXPECT_EQ(fresh.getTarget()[1], c.y) << c.dx << ", " << c.dy;
    }
}

TEST_F(Player, FollowsAClampedTargetToTheEdge) {
    push(-50000.0f, 0.0f);
    // Pushing on against the edge must leave the target at 0 and not build up an overshoot.
    push(-1.0f, 0.0f);
    // The disc comes within 1.5 of the edge after about 177 steps, so 400 are plenty for it to
    // land.
    for (int i = 0; i < 400; ++i) {
        player.step(1.0f, *state);
    }
    EXPECT_EQ(player.getPosition()[0], 0.0f);
    EXPECT_EQ(player.getPosition()[1], 12800.0f);
}

TEST_F(Player, DrawsTheTrailThenTheDiscAtTheScreenCentre) {
    push(-400.0f, 250.0f);
    for (int i = 0; i < 5; ++i) {
        player.step(1.0f, *state);
    }
    RecordingDrawer drawer(1280.0f, 720.0f);
    player.draw(drawer);
    ASSERT_EQ(drawer.lines.size(), 1u);
    const RecordingDrawer::ConnectedLine& line = drawer.lines[0];
    EXPECT_EQ(line.name, L"PlayerTrail");
    // No image was recorded before the trail, so the disc is drawn later and covers it.
    EXPECT_EQ(line.imagesBefore, 0u);
    ASSERT_EQ(line.points.size(), 24u);
    // The view is the disc's position less half the 1280 × 720 screen. The newest trail point is
    // that same position, so it lands at (640, 360).
    const float cameraX = player.getPosition()[0] - 640.0f;
    const float cameraY = player.getPosition()[1] - 360.0f;
    for (size_t k = 0; k < 24; ++k) {
        EXPECT_EQ(line.points[k].x, player.getTrailPoints()[k].x - cameraX) << k;
        EXPECT_EQ(line.points[k].y, player.getTrailPoints()[k].y - cameraY) << k;
        EXPECT_EQ(line.halfWidths[k], player.getTrailHalfWidths()[k]);
        EXPECT_EQ(line.alphas[k], player.getTrailAlphas()[k]);
        EXPECT_EQ(line.colours[k].r, 1.0f);
    }
    EXPECT_FLOAT_EQ(line.points[0].x, 640.0f);
    EXPECT_FLOAT_EQ(line.points[0].y, 360.0f);

    ASSERT_EQ(drawer.images.size(), 1u);
    const RecordingDrawer::ImageDraw& disc = drawer.images[0];
    EXPECT_EQ(disc.name, L"Player");
    // The disc is placed by its top left corner, 27.5 units left of and above the screen centre.
    EXPECT_FLOAT_EQ(disc.x, 640.0f - 27.5f);
    EXPECT_FLOAT_EQ(disc.y, 360.0f - 27.5f);
    EXPECT_EQ(disc.scaleX, 1.0f);
    EXPECT_EQ(disc.scaleY, 1.0f);
    EXPECT_EQ(disc.r, 1.0f);
    EXPECT_EQ(disc.alpha, 1.0f);
}

}  // namespace
