/*
 * Tests the grid's box, run and annulus queries by comparing them with a plain scan over the same
 * flowers. A grid is built either from a flower list or from entries, with or without ready-made
 * bounds, and reports entries whose listIndex leads back to the source list. Queries may report
 * flowers outside the region asked for, so most tests look for misses and leave extra visits
 * alone. Layouts and query places come from TestDraws with fixed seeds, while GameRandom supplies
 * the colours drawn when a flower is made.
 */
#include "src/play/FlowerGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "TestDraws.h"
#include "src/play/Flower.h"
#include "src/play/GameRandom.h"

namespace {

using FlowerList = std::vector<std::shared_ptr<Flower>>;

// Flowers at random places in a square of `extent`, with a few far outliers, and random stages.
FlowerList randomFlowers(int count, float extent, unsigned int seed) {
    // Places and stages come from this generator alone. The GameRandom seed set by the callers
    // affects just the hue that each flower draws when it is constructed.
    TestDraws draws(seed);
    FlowerList flowers;
    for (int i = 0; i < count; ++i) {
        // Values in a braced list are evaluated from left to right, so x is drawn before y and a
        // seed gives the same layout everywhere.
        float position[2] = {extent * draws.unit(), extent * draws.unit()};
        // Index 0 counts too, so even a list of one flower consists of an outlier. A list of 3000
        // has 31 of them, at 0, 97 and so on up to 2910.
        if (i % 97 == 0) {
            position[0] = -3000.0f - 5000.0f * draws.unit();  // carried off by seeds
        }
        auto flower = std::make_shared<Flower>(position, true);
        // Varied stages give varied radii, which the tests compare with the radius kept in each
        // entry.
        flower->setStage(static_cast<int>(draws.unit() * 8.0f), 0.0f);
        flowers.push_back(flower);
    }
    return flowers;
}

// What one box query reported. The indices are a set, so a flower visited twice looks the same as
// one visited once; the test of the runs is the one that counts visits.
struct Visits {
    std::set<std::uint32_t> indices;
    bool consistent = true;
};

TEST(FlowerGrid, BoxQueryFindsEveryFlowerInTheBox) {
    GameRandom::seed(1);
    const FlowerList flowers = randomFlowers(3000, 26000.0f, 7);
    FlowerGrid grid;
    grid.rebuild(flowers);
    EXPECT_EQ(grid.size(), flowers.size());
    TestDraws draws(99);
    for (int query = 0; query < 300; ++query) {
        // The centres range over -6000 to 27999 in x and -2000 to 27999 in y, wider than the
        // field, so some boxes hang over its edge or miss it altogether.
        const float x = static_cast<float>(draws.next() % 34000u) - 6000.0f;
        const float y = static_cast<float>(draws.next() % 30000u) - 2000.0f;
        // Half widths cycle through 74, 174, 274, 374 and 474.
        const float half = 74.0f + static_cast<float>(query % 5) * 100.0f;
        Visits visits;
        grid.forEachInBox(x - half, y - half, x + half, y + half, [&](const FlowerGrid::Entry& entry) {
            const Flower& flower = *flowers[entry.listIndex];
            // The entry holds its own position and radius, which must equal the flower's exactly.
            // The result is gathered in a flag because an ASSERT inside the lambda would leave
            // only the lambda, not the test.
            visits.consistent = visits.consistent && entry.x == flower.getPosition()[0] &&
                                entry.y == flower.getPosition()[1] && entry.radius == flower.radius();
            visits.indices.insert(entry.listIndex);
        });
        ASSERT_TRUE(visits.consistent);
        for (size_t i = 0; i < flowers.size(); ++i) {
            const float* p = flowers[i]->getPosition();
            // The edges belong to the box. Only flowers inside it are checked, so entries reported
            // from outside it do no harm here.
            if (p[0] >= x - half && p[0] <= x + half && p[1] >= y - half && p[1] <= y + half) {
                ASSERT_EQ(visits.indices.count(static_cast<std::uint32_t>(i)), 1u) << "query " << query;
            }
        }
    }
}

// The runs of a box: each non-empty, none overlapping another, and together every flower
// whose position lies in the box (edges included), for flowers scattered at random and for
// flowers on the cells' edges with boxes whose edges pass through them.
TEST(FlowerGrid, BoxRunsHoldEveryFlowerInTheBoxOnce) {
    GameRandom::seed(1);
    // 41 by 41 flowers, half a cell apart: every second row and column falls on a multiple of the
    // cell size, where rounding a position to a cell is most delicate.
    FlowerList lattice;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const float position[2] = {static_cast<float>(i) * FlowerGrid::kCellSize * 0.5f,
                                       static_cast<float>(j) * FlowerGrid::kCellSize * 0.5f};
            lattice.push_back(std::make_shared<Flower>(position, true));
        }
    }
    // Copying lattice into the braced list copies the shared pointers, so the flowers themselves
    // are shared and not made again.
    for (const FlowerList& flowers : {randomFlowers(3000, 26000.0f, 11), lattice}) {
        FlowerGrid grid;
        grid.rebuild(flowers);
        TestDraws draws(5);
        for (int query = 0; query < 300; ++query) {
            // Box edges on flowers of the list, or at random places.
            const float* corner = flowers[draws.next() % flowers.size()]->getPosition();
            const float* other = flowers[draws.next() % flowers.size()]->getPosition();
            // The two flowers come in any order, so the corners are sorted to keep the box the
            // right way round.
            const float x0 = std::min(corner[0], other[0]);
            const float x1 = std::max(corner[0], other[0]);
            const float y0 = std::min(corner[1], other[1]);
            // Even queries span the two flowers; odd ones take a strip 300 high from the lower
            // one. With y0 = 1200 the strip ends at 1500, an edge that need not pass through a
            // flower.
            const float y1 = query % 2 == 0 ? std::max(corner[1], other[1]) : y0 + 300.0f;
            // A multiset keeps repeated visits, so a flower found in two runs has a count of 2 and
            // fails below.
            std::multiset<std::uint32_t> visited;
            std::set<const FlowerGrid::Entry*> starts;
            bool runsValid = true;
            grid.forEachRunInBox(x0, y0, x1, y1,
                                 [&](const FlowerGrid::Entry* first, const FlowerGrid::Entry* last) {
                                     // A run is the half-open range from first to last, so first <
                                     // last means that it holds something. The insertion fails
                                     // when an earlier run began at the same entry.
                                     runsValid = runsValid && first < last && starts.insert(first).second;
                                     for (; first != last; ++first) {
                                         visited.insert(first->listIndex);
                                     }
                                 });
            ASSERT_TRUE(runsValid) << "query " << query;
            for (size_t i = 0; i < flowers.size(); ++i) {
                const float* p = flowers[i]->getPosition();
                const auto index = static_cast<std::uint32_t>(i);
                // No flower may be visited twice, not even one outside the box; those inside it
                // must be visited exactly once.
                ASSERT_LE(visited.count(index), 1u) << "query " << query;
                if (p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1) {
                    ASSERT_EQ(visited.count(index), 1u) << "query " << query << ", flower " << i;
                }
            }
        }
    }
}

TEST(FlowerGrid, AnnulusQueryFindsEveryFlowerInTheBandAndSkipsMost) {
    GameRandom::seed(2);
    const FlowerList flowers = randomFlowers(5000, 26000.0f, 11);
    FlowerGrid grid;
    grid.rebuild(flowers);
    size_t visited = 0;
    // Every fiftieth flower serves as a centre, which makes 100 queries over the 5000 flowers.
    for (size_t q = 0; q < flowers.size(); q += 50) {
        const float x = flowers[q]->getPosition()[0];
        const float y = flowers[q]->getPosition()[1];
        // As q is a multiple of 50, the inner radius cycles through 5, 55, 105, 155 and 205, with
        // the band always 63 wide.
        const float inner = 5.0f + static_cast<float>(q % 250);
        const float outer = inner + 63.0f;
        std::set<std::uint32_t> found;
        grid.forEachNearAnnulus(x, y, inner, outer, [&](const FlowerGrid::Entry& entry) {
            found.insert(entry.listIndex);
            // Counts every visit, also those outside the band, since the total measures how much
            // work the grid saves.
            ++visited;
        });
        for (size_t i = 0; i < flowers.size(); ++i) {
            const float dx = flowers[i]->getPosition()[0] - x;
            const float dy = flowers[i]->getPosition()[1] - y;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Both radii belong to the band, so a flower exactly on either circle must be found.
            if (d >= inner && d <= outer) {
                ASSERT_EQ(found.count(static_cast<std::uint32_t>(i)), 1u) << "query at flower " << q;
            }
        }
    }
    // A hundred queries over 5000 flowers look at far fewer than all of them.
    EXPECT_LT(visited, 100u * flowers.size() / 50u);
}

// Bounds gathered entry by entry (as the play state's walk gathers them) build the grid that
// the list alone builds: the same radii, and every box finds the same flowers.
TEST(FlowerGrid, BoundsGatheredWithTheEntriesBuildTheSameGrid) {
    GameRandom::seed(5);
    struct Field {
        int count;
        float extent;
    };
    // A single flower, a small dense field and a large sparse one, so that the two ways of
    // building are compared at very different sizes.
    const Field fields[] = {{1, 100.0f}, {40, 300.0f}, {3000, 26000.0f}};
    for (const Field& field : fields) {
        // The count goes into the seed as well (12, 51 and 3011), which gives each field a layout
        // of its own.
        const FlowerList flowers =
            randomFlowers(field.count, field.extent, 11u + static_cast<unsigned int>(field.count));
        std::vector<FlowerGrid::Entry> entries;
        FlowerGrid::Bounds bounds;
        for (size_t i = 0; i < flowers.size(); ++i) {
            const Flower& flower = *flowers[i];
            entries.push_back({flower.getPosition()[0], flower.getPosition()[1], flower.radius(),
                               static_cast<std::uint32_t>(i)});
            // Bounds must take in every entry handed to rebuildFrom, so each one is included as
            // soon as it is added.
            bounds.include(entries.back());
        }
        FlowerGrid plain;
        plain.rebuildFrom(entries);
        FlowerGrid gathered;
        gathered.rebuildFrom(entries, bounds);
        EXPECT_EQ(gathered.size(), plain.size()) << field.count;
        EXPECT_EQ(gathered.getMinRadius(), plain.getMinRadius()) << field.count;
        EXPECT_EQ(gathered.getMaxRadius(), plain.getMaxRadius()) << field.count;
        TestDraws draws(3);
        for (int query = 0; query < 100; ++query) {
            const float x = static_cast<float>(draws.next() % 34000u) - 6000.0f;
            const float y = static_cast<float>(draws.next() % 30000u) - 2000.0f;
            const float half = 50.0f + static_cast<float>(query % 7) * 400.0f;
            std::set<std::uint32_t> fromPlain;
            std::set<std::uint32_t> fromGathered;
            plain.forEachInBox(x - half, y - half, x + half, y + half,
                               [&](const FlowerGrid::Entry& entry) { fromPlain.insert(entry.listIndex); });
            gathered.forEachInBox(
                x - half, y - half, x + half, y + half,
                [&](const FlowerGrid::Entry& entry) { fromGathered.insert(entry.listIndex); });
            // The sets must be equal including any flowers outside the box, which is stricter than
            // both grids merely finding what lies inside.
            ASSERT_EQ(fromGathered, fromPlain) << field.count << ", query " << query;
        }
    }
}

// The first entries of a longer array, clustered in a few places of a wide field, with cells
// sized for the whole field's flowers (as the rings' grid takes the flowers near the rings):
// the grid holds those entries alone, and every box finds each of them that lies in it.
TEST(FlowerGrid, EntriesPickedFromMoreFlowersAreFoundInEveryBox) {
    GameRandom::seed(6);
    const FlowerList flowers = randomFlowers(3000, 26000.0f, 23u);
    std::vector<FlowerGrid::Entry> picked;
    std::vector<FlowerGrid::Entry> others;
    FlowerGrid::Bounds bounds;
    for (size_t i = 0; i < flowers.size(); ++i) {
        const Flower& flower = *flowers[i];
        const FlowerGrid::Entry entry{flower.getPosition()[0], flower.getPosition()[1], flower.radius(),
                                      static_cast<std::uint32_t>(i)};
        // Two patches and the outliers far left.
        const bool near = (entry.x < 3000.0f && entry.y > 20000.0f) ||
                          (entry.x > 15000.0f && entry.x < 17000.0f && entry.y < 2000.0f) || entry.x < 0.0f;
        if (near) {
            // Only picked entries go into the bounds, so the bounds describe the part of the array
            // that the grid will be given.
            picked.push_back(entry);
            bounds.include(entry);
        } else {
            others.push_back(entry);
        }
    }
    // Guards against a layout that leaves the patches almost empty, in which case the checks below
    // would prove little.
    ASSERT_GT(picked.size(), 50u);
    // Taken before the other entries are appended, because afterwards size() covers the whole
    // array.
    const size_t count = picked.size();
    // What lies behind the picked entries is not theirs.
    picked.insert(picked.end(), others.begin(), others.end());
    FlowerGrid grid;
    // The grid gets the first count entries, but 3000 as the number of flowers to size its cells
    // for. The vector no longer grows after this, so the pointer stays valid.
    grid.rebuildFrom(picked.data(), count, bounds, flowers.size());
    EXPECT_EQ(grid.size(), count);
    EXPECT_EQ(grid.getMinRadius(), bounds.minRadius);
    EXPECT_EQ(grid.getMaxRadius(), bounds.maxRadius);
    TestDraws draws(17);
    for (int query = 0; query < 200; ++query) {
        const float x = static_cast<float>(draws.next() % 34000u) - 6000.0f;
        const float y = static_cast<float>(draws.next() % 30000u) - 2000.0f;
        const float half = 50.0f + static_cast<float>(query % 7) * 300.0f;
        std::set<std::uint32_t> found;
        bool onlyPicked = true;
        grid.forEachInBox(x - half, y - half, x + half, y + half, [&](const FlowerGrid::Entry& entry) {
            found.insert(entry.listIndex);
            // Compares by listIndex against the first count entries only. A flower from the tail
            // of the array would not be found there and would clear the flag.
            onlyPicked =
                onlyPicked &&
                std::any_of(picked.begin(), picked.begin() + static_cast<std::ptrdiff_t>(count),
                            [&](const FlowerGrid::Entry& p) { return p.listIndex == entry.listIndex; });
        });
        EXPECT_TRUE(onlyPicked) << query;
        for (size_t i = 0; i < count; ++i) {
            const FlowerGrid::Entry& entry = picked[i];
            if (entry.x >= x - half && entry.x <= x + half && entry.y >= y - half && entry.y <= y + half) {
                EXPECT_EQ(found.count(entry.listIndex), 1u) << query << ", flower " << entry.listIndex;
            }
        }
    }
}

TEST(FlowerGrid, EntriesOfACellAreInListOrder) {
    GameRandom::seed(3);
    FlowerList flowers;
    for (int i = 0; i < 50; ++i) {
        // A block of five columns and ten rows, one unit apart, filled row by row: i = 7 lands at
        // (102, 101).
        const float position[2] = {100.0f + static_cast<float>(i % 5), 100.0f + static_cast<float>(i / 5)};
        flowers.push_back(std::make_shared<Flower>(position, true));
    }
    FlowerGrid grid;
    grid.rebuild(flowers);
    std::vector<std::uint32_t> order;
    grid.forEachInBox(0.0f, 0.0f, 200.0f, 200.0f,
                      [&](const FlowerGrid::Entry& entry) { order.push_back(entry.listIndex); });
    // The size comes first, so that a repeated or missing visit is reported as such and the loop
    // compares like with like.
    ASSERT_EQ(order.size(), 50u);
    for (size_t i = 0; i < order.size(); ++i) {
        // Sorting entries into cells must be stable: flowers that share a cell keep the order they
        // had in the list.
        EXPECT_EQ(order[i], i);
    }
}

TEST(FlowerGrid, EmptyAndFarSpreadFields) {
    FlowerGrid grid;
    grid.rebuild({});
    int visits = 0;
    // With no flowers there are no bounds to place cells by, so even queries that cover everything
    // have to end without a visit.
    grid.forEachInBox(-1e9f, -1e9f, 1e9f, 1e9f, [&](const FlowerGrid::Entry&) { ++visits; });
    grid.forEachNearAnnulus(0.0f, 0.0f, 0.0f, 1e9f, [&](const FlowerGrid::Entry&) { ++visits; });
    EXPECT_EQ(visits, 0);

    // Flowers a million units apart: the grid stays small and still finds each of them.
    GameRandom::seed(4);
    FlowerList flowers;
    const float corners[4][2] = {{-1e6f, -1e6f}, {1e6f, -1e6f}, {-1e6f, 1e6f}, {1e6f, 1e6f}};
    for (const auto& corner : corners) {
        flowers.push_back(std::make_shared<Flower>(corner, true));
    }
    // Rebuilds the grid that was empty a moment ago; nothing of the earlier state may affect the
    // new queries.
    grid.rebuild(flowers);
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::set<std::uint32_t> found;
        const float* p = corners[i];
        // The centre lies 100 to the right of the flower, inside the band from 90 to 110. Floats
        // near a million are 1/16 apart, so adding 100 is still exact.
        grid.forEachNearAnnulus(p[0] + 100.0f, p[1], 90.0f, 110.0f,
                                [&](const FlowerGrid::Entry& entry) { found.insert(entry.listIndex); });
        EXPECT_EQ(found.count(i), 1u) << i;
    }
}

}  // namespace
