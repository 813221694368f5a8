#include "src/play/GamePlayState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/SDL2.0Backend/Application.h"
#include "engine/drawing/Drawer.h"
#include "engine/helper/DebugLog.h"
#include "src/AppSettings.h"
#include "src/music/ThrumvaleSounder.h"
#include "src/play/Flower.h"
#include "src/play/FlowerRing.h"
#include "src/play/GameMath.h"
#include "src/play/GameRandom.h"
#include "src/play/PlayerBullet.h"
#include "src/play/PostcardWriter.h"
#include "src/play/RingBand.h"
#include "src/play/Seed.h"

namespace {

// Every entity operation is given one step.
constexpr float kStep = 1.0f;
// A bullet hits a flower within the flower's radius plus this.
constexpr float kBulletReach = 16.0f;
// A ring's edge crosses a flower's edge within this band around their radii's sum.
constexpr float kRingBand = RingBand::kHalfWidth;
// The horizontal offset from the player that pans a note fully to one side.
constexpr float kPanWidth = 380.0f;
constexpr float kClusterStep = 128.0f;
constexpr int kMaxClusterSize = 8;

// Colour of the cells of one pitch column.
struct ColourEntry {
    std::array<float, 3> colour;
    int column;
};

int cellIndexAlong(float coordinate) {
    const float cell = GamePlayState::kCellsPerSide * coordinate / GamePlayState::kWorldSize;
    // Also catches a NaN, which would make the conversion undefined.
    if (!(cell >= 1.0f)) {
        return 0;
    }
    if (cell >= GamePlayState::kCellsPerSide - 1) {
        return GamePlayState::kCellsPerSide - 1;
    }
    return static_cast<int>(cell);
}

// The second --world asked for, else the current one; a random source seeded already (by a
// test) is left as it is.
std::int32_t chooseWorld(Application* application) {
    const auto* settings =
        application != nullptr ? dynamic_cast<AppSettings*>(&application->getSettings()) : nullptr;
    if (const auto asked = settings != nullptr ? settings->getWorld() : std::nullopt) {
        GameRandom::seed(*asked);
    } else if (!GameRandom::isSeeded()) {
        GameRandom::seedFromClock();
    }
    return GameRandom::getSeed();
}

}  // namespace

GamePlayState::GamePlayState(Application* owner, std::shared_ptr<Sounder> sounder)
    : GameState(owner, sounder), music(std::dynamic_pointer_cast<ThrumvaleSounder>(sounder)) {
    worldSecond = chooseWorld(owner);
    LOG(L"GamePlayState: World " << worldSecond);
    if (!music) {
        LOG(L"GamePlayState: The sounder is " << (sounder ? L"not the game's music" : L"missing")
                                              << L"; the game plays without notes.");
    }

    int columnCount = music ? music->getPitchColumnCount() : 0;
    if (columnCount < 1) {
        // The music stands in a built-in column as column 0 when no pitch file loads; without
        // music the cells need one colour all the same.
        LOG(L"GamePlayState: No pitch column; every cell uses pitch column 0.");
        columnCount = 1;
    }
    std::vector<ColourEntry> colourTable;
    colourTable.reserve(static_cast<size_t>(columnCount));
    // The colours walk once around the hue circle from a random start.
    float hue = GameRandom::next01();
    for (int k = 0; k < columnCount; ++k) {
        colourTable.push_back({hslToRgb(hue, 0.25f, 0.66f), k});
        hue += 1.0f / static_cast<float>(columnCount);
        if (hue > 1.0f) {
            hue -= 1.0f;
        }
    }
    for (int i = 0; i < kCellsPerSide; ++i) {
        for (int j = 0; j < kCellsPerSide; ++j) {
            const ColourEntry& entry = colourTable[static_cast<size_t>(GameRandom::nextIndex(columnCount))];
            GridCell& cell = cells[static_cast<size_t>(kCellsPerSide * i + j)];
            cell.red = entry.colour[0];
            cell.green = entry.colour[1];
            cell.blue = entry.colour[2];
            cell.column = entry.column;
        }
    }

    plantClusters(kInitialClusters);

    const float* size = drawingAreaSize();
    const float centre[2] = {size[0] / 2.0f, size[1] / 2.0f};
    if (application != nullptr) {
        warpMouse(centre);
    }
}

GamePlayState::~GamePlayState() = default;

const float* GamePlayState::drawingAreaSize() {
    static constexpr float kNone[2] = {0.0f, 0.0f};
    return application != nullptr ? getDrawingAreaSize() : kNone;
}

void GamePlayState::plantClusters(int clusters) {
    for (int c = 0; c < clusters; ++c) {
        const int count = 1 + GameRandom::nextIndex(kMaxClusterSize);
        float position[2];
        position[0] = GameRandom::next01() * kWorldSize;
        position[1] = GameRandom::next01() * kWorldSize;
        for (int f = 0; f < count; ++f) {
            flowers.push_back(std::make_shared<Flower>(position, false));
            float direction[2];
            GameRandom::nextDirection(direction);
            position[0] += direction[0] * kClusterStep;
            position[1] += direction[1] * kClusterStep;
        }
    }
    flowerLimit = std::max(flowerLimit, flowers.size());
}

const GridCell& GamePlayState::cellAt(float x, float y) const {
    return cells[static_cast<size_t>(kCellsPerSide * cellIndexAlong(x) + cellIndexAlong(y))];
}

void GamePlayState::beginSnapshot(size_t flowerCount) {
    flowerQuiet.resize(flowerCount);
    respondingEntries.clear();
    respondingBounds = FlowerGrid::Bounds{};
    nearMarked = false;
    bulletEntries.clear();
    anyBullet = !bullets.empty();
    bulletBox[0] = bulletBox[1] = 0.0f;
    bulletBox[2] = bulletBox[3] = -1.0f;
    if (anyBullet) {
        const float* first = bullets.front()->getPosition();
        bulletBox[0] = bulletBox[2] = first[0];
        bulletBox[1] = bulletBox[3] = first[1];
        for (const std::shared_ptr<PlayerBullet>& bullet : bullets) {
            bulletBox[0] = std::min(bulletBox[0], bullet->getPosition()[0]);
            bulletBox[1] = std::min(bulletBox[1], bullet->getPosition()[1]);
            bulletBox[2] = std::max(bulletBox[2], bullet->getPosition()[0]);
            bulletBox[3] = std::max(bulletBox[3], bullet->getPosition()[1]);
        }
    }
}

// Inlined into the walk through the flowers, which calls it for every flower each step.
[[gnu::always_inline]] inline void GamePlayState::recordFlower(size_t index, const Flower& flower) {
    const FlowerGrid::Entry entry{flower.getPosition()[0], flower.getPosition()[1], flower.radius(),
                                  static_cast<std::uint32_t>(index)};
    // A flower that ignores hits now keeps ignoring them through both passes (only a hit
    // changes it, and a hit on it changes nothing), so the rings need only the others.
    const bool quiet = flower.ignoresHits();
    flowerQuiet[index] = quiet ? 1 : 0;
    if (!quiet) {
        respondingEntries.push_back(entry);
        respondingBounds.include(entry);
    }
    // The bullets need every flower that one of them may touch, including those that ignore
    // hits (they still swallow the bullet): those whose centre lies within their radius plus
    // the bullet's reach of the bullets' bounding box (plus a unit for the rounding of the
    // distance). Every other flower lies farther than that from each bullet along x or y.
    const float reach = entry.radius + kBulletReach + 1.0f;
    if (anyBullet && !(entry.x < bulletBox[0] - reach || entry.x > bulletBox[2] + reach ||
                       entry.y < bulletBox[1] - reach || entry.y > bulletBox[3] + reach)) {
        bulletEntries.push_back(entry);
    }
}

void GamePlayState::update() {
    if (volumeIndicatorSteps > 0) {
        --volumeIndicatorSteps;
    }
    player.step(kStep, *this);

    // Walked from the back; an element that goes is emptied during the walk and the list is
    // closed up after it, which leaves the same order as taking each out at once.
    for (size_t i = bullets.size(); i-- > 0;) {
        if (bullets[i]->step(kStep)) {
            bullets[i].reset();
        }
    }
    std::erase(bullets, nullptr);
    // The flowers are walked from the front, each stepped and, if it lives, moved down over
    // the gaps the dead left and recorded for the passes (nothing but seeds changes the
    // flower list before them). A flower's step touches only that flower, so only the order
    // of the bursts shows the walk's direction: they come afterwards, from the last death to
    // the first, as a walk from the back makes them.
    beginSnapshot(flowers.size());
    deathPositions.clear();
    // The flowers lie wherever the heap put them: reaching for them a few ahead keeps the
    // walk from waiting on each in turn.
    constexpr size_t kPrefetchAhead = 8;
    const size_t flowerCount = flowers.size();
    size_t kept = 0;
    for (size_t i = 0; i < flowerCount; ++i) {
        if (i + kPrefetchAhead < flowerCount) {
            __builtin_prefetch(flowers[i + kPrefetchAhead].get());
        }
        Flower& flower = *flowers[i];
        if (flower.step(kStep)) {
            deathPositions.push_back({flower.getPosition()[0], flower.getPosition()[1]});
            flowers[i].reset();
            continue;
        }
        if (kept != i) {
            flowers[kept] = std::move(flowers[i]);
        }
        recordFlower(kept, flower);
        ++kept;
    }
    flowers.resize(kept);
    flowerQuiet.resize(kept);
    for (size_t d = deathPositions.size(); d-- > 0;) {
        blobs.spawnAt(deathPositions[d].data());
    }
    // The rings' steps touch nothing else: walked from the front and closed up on the way,
    // copied for the ring–flower pass, and the coarse cells of their centres marked for it.
    std::array<std::uint64_t, kNearCells> ringCentres{};
    markedRingRadius = 0.0f;
    const size_t ringCount = rings.size();
    ringScratch.resize(ringCount);
    size_t ringsKept = 0;
    for (size_t i = 0; i < ringCount; ++i) {
        if (i + kPrefetchAhead < ringCount) {
            __builtin_prefetch(rings[i + kPrefetchAhead].get());
        }
        if (rings[i]->step(kStep)) {
            rings[i].reset();
            continue;
        }
        if (ringsKept != i) {
            rings[ringsKept] = std::move(rings[i]);
        }
        const RingScratch ring = scratchOf(*rings[ringsKept]);
        ringScratch[ringsKept] = ring;
        ringCentres[static_cast<size_t>(nearCellAlong(ring.y))] |= std::uint64_t{1} << nearCellAlong(ring.x);
        markedRingRadius = std::max(markedRingRadius, ring.radius);
        ++ringsKept;
    }
    rings.resize(ringsKept);
    ringScratch.resize(ringsKept);
    markRingsNear(ringCentres);
    for (size_t i = seeds.size(); i-- > 0;) {
        if (seeds[i]->step(kStep)) {
            const float* landing = seeds[i]->getPosition();
            // A world that holds as many flowers as its field had takes no more: a patch whose
            // rings keep each other going would otherwise double its flowers every minute or
            // so. The skipped flower draws nothing, so the blobs take the next draws.
            if (flowers.size() < flowerLimit) {
                flowers.push_back(std::make_shared<Flower>(landing, true));
                flowerQuiet.resize(flowers.size());
                recordFlower(flowers.size() - 1, *flowers.back());
            }
            blobs.spawnAt(landing);
            seeds[i].reset();
        }
    }
    std::erase(seeds, nullptr);
    nearMarked = true;
    blobs.step(kStep);

    passBullets();
    passRings();
}

void GamePlayState::bulletFlowerPass() {
    snapshotFlowers();
    passBullets();
}

void GamePlayState::ringFlowerPass() {
    snapshotFlowers();
    ringScratch.clear();
    for (const std::shared_ptr<FlowerRing>& ring : rings) {
        ringScratch.push_back(scratchOf(*ring));
    }
    passRings();
}

void GamePlayState::snapshotFlowers() {
    beginSnapshot(flowers.size());
    for (size_t i = 0; i < flowers.size(); ++i) {
        recordFlower(i, *flowers[i]);
    }
}

void GamePlayState::passBullets() {
    flowerGrid.rebuildFrom(bulletEntries);
    // Widened by a unit: the box bounds a single-precision distance.
    const float reach = flowerGrid.getMaxRadius() + kBulletReach + 1.0f;
    constexpr std::uint32_t kNone = UINT32_MAX;
    for (size_t b = bullets.size(); b-- > 0;) {
        const float* bulletPosition = bullets[b]->getPosition();
        // The earliest flower in the list that the bullet touches. The distance is at least
        // either offset, so no flower outside the box can be touched.
        std::uint32_t first = kNone;
        flowerGrid.forEachInBox(
            bulletPosition[0] - reach, bulletPosition[1] - reach, bulletPosition[0] + reach,
            bulletPosition[1] + reach, [&](const FlowerGrid::Entry& entry) {
                const float flowerPosition[2] = {entry.x, entry.y};
                if (entry.listIndex < first &&
                    entry.radius + kBulletReach > distanceBetween(flowerPosition, bulletPosition)) {
                    first = entry.listIndex;
                }
            });
        if (first == kNone) {
            continue;
        }
        hitFlower(first);
        blobs.spawnAt(bulletPosition);
        bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(b));
    }
}

void GamePlayState::passRings() {
    // The rings are read from their compact copy; rings appended since (by the bullet pass
    // or this one) are tested in the same pass (the count is read again for every ring) and
    // copied as they come.
    //
    // The rings' grid is built only when there are rings (the initial field often has none).
    const bool markedNear = nearMarked;
    nearMarked = false;
    if (rings.empty()) {
        return;
    }
    // Where a pass looks: within the largest flower radius in the grid plus the band, widened
    // by a unit, of the ring's edge. A flower that the edge crosses lies closer than that to
    // the centre along x and along y, so in the box around the outer circle. Most rings find
    // no flower there, and cost only the box.
    //
    // In `update`, only the flowers in the coarse cells near the rings' centres go into the
    // grid (most responding flowers lie far from every ring). Every ring there was then
    // reaches no farther than a cell from its centre (the largest ring and flower radii
    // allow no more), so it finds every flower it may cross. A ring born since (from a
    // bullet or in this pass) is checked: when its box reaches a cell not marked, the grid
    // is built again from every responding flower for it and the rings after it.
    const float anyFlowerReach = respondingBounds.maxRadius + kRingBand + 1.0f;
    bool nearOnly = markedNear && markedRingRadius + anyFlowerReach + 1.0f < kNearCellSize;
    if (nearOnly) {
        // Every entry is written to the next free place, which only one near a ring keeps
        // (whether it is near changes from cluster to cluster, past a branch's guessing).
        if (nearEntries.size() < respondingEntries.size()) {
            nearEntries.resize(respondingEntries.size());
        }
        size_t nearCount = 0;
        for (const FlowerGrid::Entry& entry : respondingEntries) {
            nearEntries[nearCount] = entry;
            nearCount += nearRing(entry.x, entry.y) ? 1 : 0;
        }
        FlowerGrid::Bounds nearBounds;
        for (size_t i = 0; i < nearCount; ++i) {
            nearBounds.include(nearEntries[i]);
        }
        ringGrid.rebuildFrom(nearEntries.data(), nearCount, nearBounds, respondingEntries.size());
    } else {
        ringGrid.rebuildFrom(respondingEntries, respondingBounds);
    }
    float minFlowerRadius = ringGrid.getMinRadius();
    float maxFlowerRadius = ringGrid.getMaxRadius();
    float reachPastRing = maxFlowerRadius + kRingBand + 1.0f;
    // The band that holds the band of every flower radius, worked out at a ring's first run
    // for its radius and kept for the rings after it with the same radius (those born in one
    // step follow each other in the list).
    std::optional<RingBand> anyFlower;
    float anyFlowerRingRadius = 0.0f;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (r >= ringScratch.size()) {
            ringScratch.push_back(scratchOf(*rings[r]));
        }
        const RingScratch ring = ringScratch[r];
        if (nearOnly && r >= ringsMarked && !nearRingsCover(ring.x, ring.y, ring.radius + anyFlowerReach)) {
            ringGrid.rebuildFrom(respondingEntries, respondingBounds);
            nearOnly = false;
            minFlowerRadius = ringGrid.getMinRadius();
            maxFlowerRadius = ringGrid.getMaxRadius();
            reachPastRing = maxFlowerRadius + kRingBand + 1.0f;
            // Worked out again for the new radii (NaN equals no radius).
            anyFlowerRingRadius = std::numeric_limits<float>::quiet_NaN();
        }
        const float centre[2] = {ring.x, ring.y};
        const float outer = ring.radius + reachPastRing;
        // Which flowers the ring's edge crosses does not depend on the hits, so they are found
        // first and then hit in list order. A flower that a hit would leave as it is does not
        // need one: a hit changes only the flower hit, so it stays that way for this ring.
        ringHits.clear();
        const auto testRun = [&](const FlowerGrid::Entry* entry, const FlowerGrid::Entry* last) {
            if (!anyFlower || anyFlowerRingRadius != ring.radius) {
                anyFlower = RingBand::covering(minFlowerRadius, maxFlowerRadius, ring.radius);
                anyFlowerRingRadius = ring.radius;
            }
            for (; entry != last; ++entry) {
                const float flowerPosition[2] = {entry->x, entry->y};
                const float s = squaredDistance(flowerPosition, centre);
                if (anyFlower->excludes(s)) {
                    continue;
                }
                if (RingBand(entry->radius, ring.radius).contains(s) && flowerQuiet[entry->listIndex] == 0) {
                    ringHits.push_back(entry->listIndex);
                }
            }
        };
        ringGrid.forEachRunInBox(centre[0] - outer, centre[1] - outer, centre[0] + outer, centre[1] + outer,
                                 testRun);
        if (ringHits.size() > 1) {
            std::sort(ringHits.begin(), ringHits.end());
        }
        for (const std::uint32_t index : ringHits) {
            hitFlower(index);
        }
    }
}

int GamePlayState::nearCellAlong(float coordinate) {
    // The cell size is a power of two: the product is exact, so a cell is off by at most the
    // rounding of the difference. Clamped without a branch (the ring pass asks it of every
    // responding flower); std::max with 0 first turns a NaN into 0.
    const float cell = (coordinate - kNearOrigin) * (1.0f / kNearCellSize);
    return static_cast<int>(std::min(static_cast<float>(kNearCells - 1), std::max(0.0f, cell)));
}

void GamePlayState::markRingsNear(const std::array<std::uint64_t, kNearCells>& centres) {
    std::array<std::uint64_t, kNearCells> alongX{};
    for (size_t y = 0; y < alongX.size(); ++y) {
        const std::uint64_t row = centres[y];
        alongX[y] = row | row << 1 | row << 2 | row >> 1 | row >> 2;
    }
    for (size_t y = 0; y < ringNear.size(); ++y) {
        std::uint64_t near = alongX[y];
        near |= y >= 1 ? alongX[y - 1] : 0;
        near |= y >= 2 ? alongX[y - 2] : 0;
        near |= y + 1 < alongX.size() ? alongX[y + 1] : 0;
        near |= y + 2 < alongX.size() ? alongX[y + 2] : 0;
        ringNear[y] = near;
    }
    ringsMarked = rings.size();
}

bool GamePlayState::nearRing(float x, float y) const {
    return (ringNear[static_cast<size_t>(nearCellAlong(y))] >> nearCellAlong(x) & 1u) != 0;
}

bool GamePlayState::nearRingsCover(float x, float y, float reach) const {
    const int x0 = nearCellAlong(x - reach);
    const int x1 = nearCellAlong(x + reach);
    const std::uint64_t columns = (~std::uint64_t{0} >> (kNearCells - 1 - x1)) & (~std::uint64_t{0} << x0);
    for (int row = nearCellAlong(y - reach); row <= nearCellAlong(y + reach); ++row) {
        if ((ringNear[static_cast<size_t>(row)] & columns) != columns) {
            return false;
        }
    }
    return true;
}

GamePlayState::RingScratch GamePlayState::scratchOf(const FlowerRing& ring) {
    return {ring.getPosition()[0], ring.getPosition()[1], ring.getRadius()};
}

void GamePlayState::hitFlower(std::uint32_t index) {
    if (flowerQuiet[index] != 0) {
        return;
    }
    Flower& flower = *flowers[index];
    const bool accepted = flower.hit(*this);
    flowerQuiet[index] = flower.ignoresHits() ? 1 : 0;
    if (accepted) {
        answerHit(flower);
    }
}

void GamePlayState::answerHit(const Flower& flower) {
    rings.push_back(std::make_shared<FlowerRing>(flower.getPosition(), flower.getColour()));
    const float* flowerPosition = flower.getPosition();
    const float* playerPosition = player.getPosition();
    const float pan = std::clamp((flowerPosition[0] - playerPosition[0]) / kPanWidth, -1.0f, 1.0f);
    ++distanceNoteCount;
    if (music) {
        music->playDistanceNote(flower.getStage(), cellAt(flowerPosition[0], flowerPosition[1]).column,
                                distanceBetween(flowerPosition, playerPosition), (pan + 1.0f) / 2.0f);
    }
}

void GamePlayState::playDirectionNote(const float direction[2], const float where[2]) {
    ++directionNoteCount;
    if (music) {
        music->playDirectionNote(directionFraction(direction[0], direction[1]),
                                 cellAt(where[0], where[1]).column);
    }
}

void GamePlayState::fire(Player& shooter, const float direction[2]) {
    bullets.push_back(std::make_shared<PlayerBullet>(shooter.getPosition(), direction));
    playDirectionNote(direction, shooter.getPosition());
}

void GamePlayState::spawnSeed(Flower& flower) {
    const float* size = drawingAreaSize();
    const float* playerPosition = player.getPosition();
    const float camera[2] = {playerPosition[0] - size[0] / 2.0f, playerPosition[1] - size[1] / 2.0f};
    seeds.push_back(std::make_shared<Seed>(flower));
    const float* flowerPosition = flower.getPosition();
    // Only a seed released on screen (without margin) sounds.
    if (camera[0] < flowerPosition[0] && flowerPosition[0] < camera[0] + size[0] &&
        camera[1] < flowerPosition[1] && flowerPosition[1] < camera[1] + size[1]) {
        playDirectionNote(seeds.back()->getDirection(), flowerPosition);
    }
}

void GamePlayState::draw(std::shared_ptr<Drawer>& drawerPointer, float /*interpolation*/) {
    if (!drawerPointer) {
        return;
    }
    Drawer& drawer = *drawerPointer;
    const float* size = drawer.getDrawingAreaSize();
    const float* playerPosition = player.getPosition();
    const float camera[2] = {playerPosition[0] - size[0] / 2.0f, playerPosition[1] - size[1] / 2.0f};

    const GridCell& cell = cellAt(playerPosition[0], playerPosition[1]);
    static constexpr float kOrigin[2] = {0.0f, 0.0f};
    const float background[3] = {cell.red, cell.green, cell.blue};
    const float area[2] = {size[0], size[1]};
    drawer.fillRect(kOrigin, area, background, 1.0f);

    for (const std::shared_ptr<PlayerBullet>& bullet : bullets) {
        bullet->draw(drawer, camera);
    }
    blobs.draw(drawer, camera);
    for (const std::shared_ptr<Flower>& flower : flowers) {
        flower->draw(drawer, camera);
    }
    for (const std::shared_ptr<FlowerRing>& ring : rings) {
        ring->draw(drawer, camera);
    }
    for (const std::shared_ptr<Seed>& seed : seeds) {
        seed->draw(drawer, camera);
    }
    player.draw(drawer);

    // While recording: a small red dot near the top-right corner, over everything else.
    if (application != nullptr && application->isRecording()) {
        static constexpr float kDotScale[2] = {kRecordingDotScale, kRecordingDotScale};
        static constexpr float kRed[3] = {1.0f, 0.15f, 0.15f};
        const float dotPosition[2] = {size[0] - kRecordingDotMargin - kRecordingDotSize, kRecordingDotMargin};
        drawer.drawImage(L"Player", dotPosition, kDotScale, kRed, 0.9f);
    }
    if (application != nullptr && volumeIndicatorSteps > 0) {
        drawVolumeIndicator(drawer, size);
    }
}

float GamePlayState::getVolumeIndicatorOpacity() const {
    return std::min(1.0f, static_cast<float>(volumeIndicatorSteps) / kVolumeFadeSteps);
}

void GamePlayState::drawVolumeIndicator(Drawer& drawer, const float* size) const {
    static constexpr float kDotScale[2] = {kVolumeDotScale, kVolumeDotScale};
    static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    const float opacity = getVolumeIndicatorOpacity();
    const float lit = application->isMuted() ? kVolumeMutedAlpha : kVolumeLitAlpha;
    const float steps = static_cast<float>(application->getVolume()) * kVolumeDots / 100.0f;
    for (int i = 0; i < kVolumeDots; ++i) {
        const float share = std::clamp(steps - static_cast<float>(i), 0.0f, 1.0f);
        const float position[2] = {kVolumeMargin + static_cast<float>(i) * kVolumeDotSpacing,
                                   size[1] - kVolumeMargin - kVolumeDotSize};
        drawer.drawImage(L"Player", position, kDotScale, kWhite,
                         (kVolumeUnlitAlpha + (lit - kVolumeUnlitAlpha) * share) * opacity);
    }
}

void GamePlayState::keyDown(const std::wstring& action, const std::wstring& /*keyName*/, int /*modifier*/) {
    if (action == L"Escape" && application != nullptr) {
        quit();
    } else if (action == L"Postcard" && application != nullptr) {
        if (!postcards) {
            postcards = std::make_shared<PostcardWriter>();
        }
        application->captureFrame([writer = postcards, world = worldSecond](std::vector<unsigned char>&& rgb,
                                                                            int width, int height) {
            writer->save(std::move(rgb), width, height, world);
        });
    } else if (action == L"VolumeDown" || action == L"VolumeUp" || action == L"Mute") {
        volumeIndicatorSteps = kVolumeShowSteps + kVolumeFadeSteps;
    } else if (action == L"Record" && application != nullptr) {
        if (application->isRecording()) {
            application->stopRecording();
        } else {
            application->startRecording();
        }
    }
}

void GamePlayState::mouseMove(const float position[2]) {
    const float* size = drawingAreaSize();
    const float centre[2] = {size[0] / 2.0f, size[1] / 2.0f};
    const float delta[2] = {position[0] - centre[0], position[1] - centre[1]};
    player.moveTarget(delta);
    if (application != nullptr) {
        warpMouse(centre);
    }
}

void GamePlayState::controllerMove(const float deflection[2]) {
    const float delta[2] = {deflection[0] * kControllerSpeed, deflection[1] * kControllerSpeed};
    player.moveTarget(delta);
}

GameStateCreatorBase& gamePlayStateCreator() {
    static GameStateCreator<GamePlayState> creator;
    return creator;
}
