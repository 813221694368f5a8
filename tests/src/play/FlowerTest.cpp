/*
 * Tests a flower from its random creation through growth, hits and seed release to death, and how
 * it is drawn. Step moves the growth and both countdowns on, while hit reads those countdowns and
 * is the only one of the two that is given the play state, so a seed can appear only on a hit.
 * Creation and arming are checked by seeding GameRandom twice and repeating the draws in the same
 * order.
 */
#include "src/play/Flower.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordingDrawer.h"
#include "src/GameTestSupport.h"
#include "src/play/GameMath.h"
#include "src/play/GamePlayState.h"
#include "src/play/Seed.h"

namespace {

using gametest::FakeApplication;

// Supplies an empty play state for hit to put seeds into. The seed set by a test is undone
// afterwards so that its sequence does not carry over into the next one.
class FlowerTest : public testing::Test {
protected:
    void SetUp() override { state = gametest::makeEmptyState(&application); }
    void TearDown() override { GameRandom::unseed(); }

    // Builds the flower as one from a seed, which draws no stage or growth, and then sets both.
    // Growth is 0.5, so tests that count steps from the start of a stage have to set it again.
    static Flower grownFlower(int stage) {
        const float position[2] = {100.0f, 100.0f};
        Flower flower(position, true);
        flower.setStage(stage, 0.5f);
        return flower;
    }

    // Declared before state because state is made from its address: members are destroyed in
    // reverse order, so the application outlives the state.
    FakeApplication application;
    std::unique_ptr<GamePlayState> state;
};

// The suite carries the class's name: here it names the fixture, and the class is ::Flower.
using Flower = FlowerTest;

TEST_F(Flower, FieldFlowerDrawsGrowthStageAndHue) {
    // The order is growth, stage, then hue, and one more number is drawn after them. That last
    // value matches at the end only if the constructor took exactly three draws.
    GameRandom::seed(99);
    const float growth = GameRandom::next01();
    const int stage = GameRandom::nextIndex(8);
    const std::array<float, 3> colour = hslToRgb(GameRandom::next01(), 0.5f, 0.85f);
    const float following = GameRandom::next01();

    GameRandom::seed(99);
    const float position[2] = {-12.5f, 30000.0f};
    const ::Flower flower(position, false);
    EXPECT_EQ(flower.getPosition()[0], -12.5f);
    EXPECT_EQ(flower.getPosition()[1], 30000.0f);
    EXPECT_EQ(flower.getGrowth(), growth);
    EXPECT_EQ(flower.getStage(), stage);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(flower.getColour()[k], colour[k]);
    }
    EXPECT_EQ(flower.getHitCooldown(), 0.0f);
    EXPECT_EQ(flower.getSeedCountdown(), -1000.0f);
    EXPECT_EQ(GameRandom::next01(), following);
}

TEST_F(Flower, FlowerFromASeedDrawsOnlyItsHue) {
    GameRandom::seed(7);
    const std::array<float, 3> colour = hslToRgb(GameRandom::next01(), 0.5f, 0.85f);
    const float following = GameRandom::next01();

    GameRandom::seed(7);
    const float position[2] = {1.0f, 2.0f};
    const ::Flower flower(position, true);
    // Growth and stage start at zero without a draw, so the hue is the first number taken and the
    // following one matches straight after it.
    EXPECT_EQ(flower.getGrowth(), 0.0f);
    EXPECT_EQ(flower.getStage(), 0);
    EXPECT_EQ(flower.getColour()[0], colour[0]);
    EXPECT_EQ(flower.getColour()[2], colour[2]);
    EXPECT_EQ(GameRandom::next01(), following);
}

TEST_F(Flower, RadiusGrowsWithTheStage) {
    // Each stage adds 6.4 to 12.8: stage 3 has scale 0.5 and so radius 32.
    const float expected[8] = {12.8f, 19.2f, 25.6f, 32.0f, 38.4f, 44.8f, 51.2f, 57.6f};
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_FLOAT_EQ(grownFlower(stage).radius(), expected[stage]) << "stage " << stage;
    }
}

TEST_F(Flower, RadiusIsTheStageScaleRoundedOnceTimesSixtyFour) {
    // Exactly, for the stages a flower lives through and for stages set out of range; the
    // scale is worked out here at run time.
    for (int stage = -2; stage <= 10; ++stage) {
        // Volatile keeps the compiler from working out the scale in advance. The sum is done in
        // double and rounded to float once; doing each step in float could differ in the last bit.
        volatile double stageValue = stage;
        const auto scale = static_cast<float>(stageValue * 0.125 * 0.8 + 0.2);
        // Stages out of range follow the same line without clamping: stage -2 gives radius 0 and
        // stage 10 gives 76.8.
        EXPECT_EQ(grownFlower(stage).radius(), scale * 64.0f) << "stage " << stage;
    }
}

TEST_F(Flower, StageLasts1001StepsFromGrowthZero) {
    ::Flower flower = grownFlower(0);
    // Starts the stage from zero growth in place of the helper's 0.5, which would shorten the
    // count.
    flower.setStage(0, 0.0f);
    int steps = 0;
    while (flower.getStage() == 0) {
        ASSERT_FALSE(flower.step(1.0f));
        ++steps;
    }
    EXPECT_EQ(steps, 1001);
    EXPECT_EQ(flower.getStage(), 1);
    EXPECT_EQ(flower.getGrowth(), 0.0f);
}

TEST_F(Flower, DiesWhenItWouldPassTheLastStage) {
    ::Flower flower = grownFlower(7);
    flower.setStage(7, 0.0f);
    // The flower survives 1000 steps at the last stage and step returns true on the next, at the
    // point where an earlier stage would move on.
    for (int i = 1; i < 1001; ++i) {
        ASSERT_FALSE(flower.step(1.0f)) << i;
    }
    EXPECT_TRUE(flower.step(1.0f));
}

// Uses stage 1, where a hit arms no seed, so only the cooldown is at work. It runs from 90 down to
// 1 in 89 steps, and one more step brings it to 0 and lets a hit through.
TEST_F(Flower, AcceptsOneHitPerNinetySteps) {
    ::Flower flower = grownFlower(1);
    EXPECT_TRUE(flower.hit(*state));
    EXPECT_EQ(flower.getHitCooldown(), 90.0f);
    for (int i = 0; i < 89; ++i) {
        flower.step(1.0f);
    }
    EXPECT_FALSE(flower.hit(*state));
    EXPECT_EQ(flower.getHitCooldown(), 1.0f);  // a refused hit does not restart the cooldown
    flower.step(1.0f);
    EXPECT_TRUE(flower.hit(*state));
    EXPECT_EQ(flower.getHitCooldown(), 90.0f);
}

TEST_F(Flower, HitArmsTheSeedCountdownOnlyAtStagesThreeToFive) {
    for (int stage = 0; stage < 8; ++stage) {
        ::Flower flower = grownFlower(stage);
        GameRandom::seed(31);
        // The countdown is 8u + 4, between 4 and 12: u = 0.5 gives 8. The generator is seeded
        // again below so that the hit draws this same number.
        const float expected = GameRandom::next01() * 8.0f + 4.0f;
        GameRandom::seed(31);
        flower.hit(*state);
        if (stage >= 3 && stage <= 5) {
            EXPECT_EQ(flower.getSeedCountdown(), expected) << "stage " << stage;
            EXPECT_GE(flower.getSeedCountdown(), 4.0f);
            EXPECT_LE(flower.getSeedCountdown(), 12.0f);
        } else {
            // -1000 marks a flower with no seed on the way.
            EXPECT_EQ(flower.getSeedCountdown(), -1000.0f) << "stage " << stage;
        }
        // A hit in cooldown arms it all the same.
        ::Flower cooling = grownFlower(stage);
        cooling.setHitCooldown(50.0f);
        // The return value tells only whether the cooldown let the hit through; arming happens
        // regardless of it.
        EXPECT_FALSE(cooling.hit(*state));
        EXPECT_EQ(cooling.getSeedCountdown() != -1000.0f, stage >= 3 && stage <= 5) << "stage " << stage;
    }
    // Arming alone releases nothing, whatever the stage.
    EXPECT_TRUE(state->getSeeds().empty());
}

TEST_F(Flower, RunningCountdownIgnoresHitsAndRunsDown) {
    ::Flower flower = grownFlower(4);
    flower.setSeedCountdown(5.0f);
    // At stage 4 this hit would arm an idle flower, but a countdown above zero is left as it is.
    flower.hit(*state);
    EXPECT_EQ(flower.getSeedCountdown(), 5.0f);
    flower.step(1.0f);
    EXPECT_EQ(flower.getSeedCountdown(), 5.0f - 0.005f);
    EXPECT_TRUE(state->getSeeds().empty());
}

TEST_F(Flower, RipeCountdownReleasesASeedEvenPastStageFive) {
    struct Case {
        int stage;
        float countdown;
    };
    // Anything from 0 down to just above -1000 counts as ripe, so -999.5 still releases a seed.
    // The stage no longer matters by then.
    const Case cases[] = {{4, 0.0f}, {6, -0.004f}, {7, -999.5f}, {2, -3.0f}};
    for (const Case& c : cases) {
        // The state is shared by all the cases, so the seeds of the previous one are removed
        // before counting.
        state->getSeeds().clear();
        ::Flower flower = grownFlower(c.stage);
        flower.setSeedCountdown(c.countdown);
        flower.hit(*state);
        EXPECT_EQ(state->getSeeds().size(), 1u) << "stage " << c.stage;
        EXPECT_EQ(flower.getSeedCountdown(), -1000.0f);
        // The next hit at stage 3 … 5 arms it again; at other stages it stays idle.
        flower.hit(*state);
        EXPECT_EQ(state->getSeeds().size(), 1u);
    }
}

TEST_F(Flower, ArmedFlowerReleasesItsSeedAfterTheCountdown) {
    ::Flower flower = grownFlower(5);
    // Starting late in stage 5 makes sure that the flower leaves it before the countdown ends.
    // From zero growth it would need 1001 steps, while the shortest countdown takes about 4 /
    // 0.005 = 800.
    flower.setStage(5, 0.9f);
    flower.hit(*state);
    const float countdown = flower.getSeedCountdown();
    ASSERT_GT(countdown, 0.0f);
    int steps = 0;
    while (flower.getSeedCountdown() > 0.0f) {
        flower.step(1.0f);
        ++steps;
    }
    // The countdown falls by 0.005 a step, and the two steps of tolerance cover the rounding that
    // builds up over hundreds of subtractions.
    EXPECT_NEAR(steps, countdown / 0.005f, 2.0f);
    EXPECT_GE(flower.getStage(), 6);  // grown past stage 5 meanwhile
    flower.hit(*state);
    EXPECT_EQ(state->getSeeds().size(), 1u);
    EXPECT_EQ(flower.getSeedCountdown(), -1000.0f);
}

TEST_F(Flower, DrawnAtItsStageScaleAndColour) {
    const float position[2] = {1500.0f, 2400.0f};
    ::Flower flower(position, true);
    flower.setStage(5, 0.0f);
    RecordingDrawer drawer(1280.0f, 720.0f);
    const float camera[2] = {1000.0f, 2000.0f};
    flower.draw(drawer, camera);
    ASSERT_EQ(drawer.images.size(), 1u);
    const RecordingDrawer::ImageDraw& image = drawer.images[0];
    // Dividing by 64 only changes the exponent, so this gives back the exact scale, about 0.7 at
    // stage 5.
    const float s = flower.radius() / 64.0f;
    EXPECT_EQ(image.name, L"Flower");
    EXPECT_EQ(image.x, 500.0f - s * 64.0f);
    EXPECT_EQ(image.y, 400.0f - s * 64.0f);
    EXPECT_EQ(image.scaleX, s);
    EXPECT_EQ(image.scaleY, s);
    EXPECT_EQ(image.r, flower.getColour()[0]);
    EXPECT_EQ(image.g, flower.getColour()[1]);
    EXPECT_EQ(image.b, flower.getColour()[2]);
    EXPECT_EQ(image.alpha, 1.0f);
}

TEST_F(Flower, CulledMoreThanSixtyFourUnitsOffScreen) {
    struct Case {
        float x, y;
        bool drawn;
    };
    // Camera at (1000, 2000), screen 1280 × 720: margins are strict.
    const Case cases[] = {
        {1640.0f, 2360.0f, true},  {936.0f, 2360.0f, false},  {936.5f, 2360.0f, true},
        {2344.0f, 2360.0f, false}, {2343.5f, 2360.0f, true},  {1640.0f, 1936.0f, false},
        {1640.0f, 1936.5f, true},  {1640.0f, 2784.0f, false}, {1640.0f, 2783.5f, true},
        {900.0f, 1900.0f, false},
    };
    const float camera[2] = {1000.0f, 2000.0f};
    for (const Case& c : cases) {
        const float position[2] = {c.x, c.y};
        const ::Flower flower(position, true);
        RecordingDrawer drawer(1280.0f, 720.0f);
        flower.draw(drawer, camera);
        EXPECT_EQ(drawer.images.size(), c.drawn ? 1u : 0u) << c.x << ", " << c.y;
    }
}

}  // namespace
