/*
 * Checks the seeded generator by replaying known seeds and comparing each draw with fixed values,
 * then checks the index and direction calls against the plain draws they are built from. The
 * generator's counter is static and outlives each test, so a test that needs known draws seeds
 * first. Reseeding with the same value restarts the same sequence, which lets a test learn the
 * coming draws and then see how many a call used up.
 */
#include "src/play/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "TestSupport.h"

namespace {

struct SequenceCase {
    std::int32_t seed;
    // Its length also sets how many draws are taken after the seed.
    std::vector<float> expected;
};

TEST(GameRandom, SequenceForFixedSeeds) {
    // Worked out independently from the hash's definition.
    const SequenceCase cases[] = {
        {0,
         {0.3868134617805481f, 0.6468164324760437f, 0.3714073896408081f, 0.7928803563117981f,
          0.14352932572364807f, 0.6556482911109924f}},
        {1700000000,
         {0.7554393410682678f, 0.3613787293434143f, 0.029483944177627563f, 0.15237301588058472f,
          0.12266412377357483f, 0.3329753279685974f}},
        // The counter wraps from −1 to 0, and from the largest value to the smallest.
        {-1, {0.3591045141220093f, 0.3868134617805481f, 0.6468164324760437f}},
        {2147483647, {0.3591045141220093f, 0.3868134617805481f, 0.6468164324760437f}},
    };
    for (const SequenceCase& c : cases) {
        GameRandom::seed(c.seed);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Exact equality on purpose: the same seed must give the same bits, so a tolerance
            // would hide a change in the sequence.
            EXPECT_EQ(GameRandom::next01(), c.expected[i]) << "seed " << c.seed << ", draw " << i;
        }
    }
}

// Shows that a draw steps the counter before hashing it and then maps −1 … 1 to 0 … 1: seed 0
// first hashes 1, and (−0.226373 + 1) / 2 = 0.386813, the first value listed for seed 0. Seed −1
// first hashes 0, giving 0.359105.
TEST(GameRandom, HashOfOneCounterValue) {
    EXPECT_EQ(GameRandom::hashToSigned(0), -0.28179097175598145f);
    EXPECT_EQ(GameRandom::hashToSigned(1), -0.22637304663658142f);
}

struct IndexCase {
    int n;
    std::vector<int> expected;
};

// Scaling rounds down: the first draw for this seed is 0.75544, so n = 8 gives 6.04 and index 6,
// while n = 5 gives 3.78 and index 3, not 4.
TEST(GameRandom, NextIndexTruncatesTheScaledDraw) {
    const IndexCase cases[] = {
        {8, {6, 2, 0, 1, 0, 2, 1, 0, 2, 3, 5, 4}},
        {5, {3, 1, 0, 0, 0, 1, 0, 0, 1, 2, 3, 3}},
        {3, {2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const IndexCase& c : cases) {
        GameRandom::seed(1700000000);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(GameRandom::nextIndex(c.n), c.expected[i]) << "n " << c.n << ", draw " << i;
        }
    }
}

TEST(GameRandom, DrawsStayInRange) {
    GameRandom::seed(-123456789);
    for (int i = 0; i < 20000; ++i) {
        const float unit = GameRandom::next01();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        // Runs through the counts 1 to 9. A draw may be exactly 1, which would scale to n itself,
        // so the upper bound on the index is a check of its own.
        const int n = 1 + i % 9;
        const int index = GameRandom::nextIndex(n);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, n);
    }
}

// Two draws, x then y, scaled to −1 … 1 and made unit length; the draw after them is the third.
TEST(GameRandom, NextDirectionIsTwoDrawsMadeUnitLength) {
    for (const std::int32_t seed : {1, 4242, -7, 1767225600}) {
        SCOPED_TRACE(seed);
        GameRandom::seed(seed);
        // Separate statements fix the order of the draws; within one expression the compiler could
        // take y first.
        const float x = 2.0f * GameRandom::next01() - 1.0f;
        const float y = 2.0f * GameRandom::next01() - 1.0f;
        const float third = GameRandom::next01();
        const float length = std::sqrt(x * x + y * y);

        GameRandom::seed(seed);
        float direction[2];
        GameRandom::nextDirection(direction);
        EXPECT_EQ(direction[0], x / length);
        EXPECT_EQ(direction[1], y / length);
        // Fails if the direction used more or fewer than two draws.
        EXPECT_EQ(GameRandom::next01(), third);
    }
}

TEST(GameRandom, CountBelowOneGivesZeroAndIsLogged) {
    testsupport::LogCapture log;
    GameRandom::seed(5);
    EXPECT_EQ(GameRandom::nextIndex(0), 0);
    EXPECT_EQ(GameRandom::nextIndex(-3), 0);
    EXPECT_TRUE(log.containsPrefix(L"GameRandom: nextIndex() with a count of 0"));
    // The draws were taken all the same.
    GameRandom::seed(7);
    // Seed 7 first hashes 8. Seed 5 hashes 6 and 7 for the two refused counts, then 8, so both
    // give the same value only if each refused call still moved the counter.
    const float third = GameRandom::next01();
    GameRandom::seed(5);
    (void)GameRandom::nextIndex(0);
    (void)GameRandom::nextIndex(0);
    EXPECT_EQ(GameRandom::next01(), third);
}

TEST(GameRandom, FirstDrawSeedsFromTheCalendarSecond) {
    GameRandom::unseed();
    ASSERT_FALSE(GameRandom::isSeeded());
    const std::time_t before = std::time(nullptr);
    const float drawn = GameRandom::next01();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(GameRandom::isSeeded());
    bool matched = false;
    // The clock may tick between the two readings, so each second in the span is tried as the
    // seed.
    for (std::time_t second = before; second <= after; ++second) {
        GameRandom::seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(second)));
        matched = matched || GameRandom::next01() == drawn;
    }
    EXPECT_TRUE(matched);
}

// What --world takes: a whole number of seconds within the counter's signed 32-bit range.
TEST(GameRandom, ParseSeed) {
    const struct {
        const wchar_t* text;
        // Empty for refused text, which keeps a refusal apart from the valid seed 0. 4294967296 is
        // listed because cutting it to 32 bits would also give 0.
        std::optional<std::int32_t> seed;
    } cases[] = {
        {L"1767225600", 1767225600},
        {L"0", 0},
        {L"+7", 7},
        {L"-86400", -86400},
        {L"2147483647", 2147483647},
        {L"-2147483648", INT32_MIN},
        {L"2147483648", std::nullopt},
        {L"-2147483649", std::nullopt},
        {L"4294967296", std::nullopt},
        {L"99999999999999999999", std::nullopt},
        {L"", std::nullopt},
        {L"-", std::nullopt},
        {L"abc", std::nullopt},
        {L"12abc", std::nullopt},
        {L"1.5", std::nullopt},
        {L"1e9", std::nullopt},
        {L" 12", std::nullopt},
        {L"12 ", std::nullopt},
        {L"--window", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameRandom::parseSeed(c.text), c.seed) << std::wstring(c.text).size() << " chars";
    }
}

TEST(GameRandom, RemembersItsSeed) {
    GameRandom::seed(-5);
    (void)GameRandom::next01();
    // The seed is kept apart from the counter, which has already moved on to −4 after one draw.
    EXPECT_EQ(GameRandom::getSeed(), -5);
    const std::time_t before = std::time(nullptr);
    GameRandom::seedFromClock();
    EXPECT_GE(GameRandom::getSeed(), static_cast<std::int32_t>(before));
    EXPECT_LE(GameRandom::getSeed(), static_cast<std::int32_t>(std::time(nullptr)));
    // Drops the clock seed, so a later draw without a seed picks its own again.
    GameRandom::unseed();
}

}  // namespace
