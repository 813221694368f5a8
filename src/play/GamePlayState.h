#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SDL2.0Backend/GameState.h"
#include "src/play/BlobField.h"
#include "src/play/FlowerGrid.h"
#include "src/play/Player.h"

class Flower;
class FlowerRing;
class PlayerBullet;
class PostcardWriter;
class Seed;
class ThrumvaleSounder;

// One cell of the 5 × 5 world grid: the background colour shown while the player is in it
// and the pitch column of the notes that sound there.
struct GridCell {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    int column = 0;
};

// The game proper: a square world 25600 units on a side, strewn with flowers, and the player's
// disc. The player fires while it moves; bullets and rings make flowers send out rings and
// play notes, flowers grow, seed and die. Seeds plant flowers only while the world holds
// fewer than its planted field had. There is no goal: the state runs until "Escape".
//
// The world is that of one calendar second: the random source starts from the second asked for
// with --world (AppSettings), else from the current one, unless something seeded it already
// (tests do). "Postcard" saves the frame on screen as a PNG named after that second.
//
// Time is counted in update steps (60 per second); every entity advances one step per
// `update`. Removal keeps every list's order, and whatever the removals set off (bursts,
// plantings) happens as a walk from the back makes it happen; the flowers and rings are
// stepped from the front, which no one can tell apart, since a step touches nothing else.
// Every random draw comes from GameRandom in a fixed order, so the world depends only on the
// random source's starting value.
//
// The music is the ThrumvaleSounder given as the sounder; with any other sounder (or none)
// the game plays silently. Main thread only.
class GamePlayState : public GameState {
public:
    static constexpr float kWorldSize = 25600.0f;
    static constexpr int kCellsPerSide = 5;
    static constexpr int kInitialClusters = 1024;
    // The recording dot: the player's disc image (55 units across) at 0.4, its edge this far
    // from the top and right edges of the drawing area.
    static constexpr float kRecordingDotScale = 0.4f;
    static constexpr float kRecordingDotSize = 55.0f * kRecordingDotScale;
    static constexpr float kRecordingDotMargin = 18.0f;
    // The volume indicator: a row of ten small discs (the player's disc image at 0.25) in the
    // bottom-left corner, as many lit as the volume has steps of 10 %, the last one partly for
    // a volume between steps; muted, the lit ones are dimmed to just above the unlit. It shows
    // for kVolumeShowSteps after a "VolumeDown", "VolumeUp" or "Mute" action, then fades out
    // over kVolumeFadeSteps.
    static constexpr int kVolumeDots = 10;
    static constexpr float kVolumeDotScale = 0.25f;
    static constexpr float kVolumeDotSize = 55.0f * kVolumeDotScale;
    static constexpr float kVolumeDotSpacing = 20.0f;
    static constexpr float kVolumeMargin = 18.0f;
    static constexpr int kVolumeShowSteps = 60;
    static constexpr int kVolumeFadeSteps = 30;
    static constexpr float kVolumeLitAlpha = 0.9f;
    static constexpr float kVolumeMutedAlpha = 0.4f;
    static constexpr float kVolumeUnlitAlpha = 0.2f;
    // Drawing-area units per step at a controller's full deflection: 1200 a second, about a
    // brisk movement of the mouse.
    static constexpr float kControllerSpeed = 20.0f;

    // Builds the colour table and the cells, plants the initial field and warps the pointer
    // to the centre of the drawing area.
    GamePlayState(Application* application, std::shared_ptr<Sounder> sounder);
    ~GamePlayState() override;

    // One step: player, bullets, flowers, rings, seeds, blobs, then the bullet–flower and
    // ring–flower passes.
    void update() override;
    // The background of the player's cell, then bullets, blobs, flowers, rings, seeds and the
    // player, with the camera centred on the player; while the application records, a small
    // red dot in the top-right corner; after a volume or mute key, the volume indicator in the
    // bottom-left corner. The interpolation is not used.
    void draw(std::shared_ptr<Drawer>& drawer, float interpolation) override;
    // "Escape" quits; "Record" starts a recording, or stops the one running; "Postcard" saves
    // the next frame drawn (PostcardWriter); "VolumeDown", "VolumeUp" and "Mute" (which the
    // application has handled already) show the volume indicator; every other action is
    // ignored.
    void keyDown(const std::wstring& action, const std::wstring& keyName, int modifier) override;
    // The pointer as a relative device: the offset from the centre of the drawing area moves
    // the player's target, and the pointer goes back to the centre.
    void mouseMove(const float position[2]) override;
    // A game controller's stick or D-pad moves the target like the mouse: a full deflection
    // by kControllerSpeed per step.
    void controllerMove(const float deflection[2]) override;
    [[nodiscard]] std::wstring getName() override { return L"GamePlayState"; }

    // The cell under a world position; positions outside the world use the nearest cell.
    [[nodiscard]] const GridCell& cellAt(float x, float y) const;
    // A shot of the player: a new bullet and a direction note in the player's cell.
    void fire(Player& player, const float direction[2]);
    // A flower releases a seed; it sounds only when the flower is on screen.
    void spawnSeed(Flower& flower);
    // Each bullet (from the last) against the flowers in list order: the first flower it
    // touches takes the hit and the bullet bursts into blobs. Neither pass changes the flower
    // list; `update` runs both.
    void bulletFlowerPass();
    // Each ring (from the first, including rings added during the pass) against every flower
    // whose edge its edge is crossing.
    void ringFlowerPass();
    // Plants `clusters` random walks of 1 to 8 flowers each (the constructor plants 1024) and
    // raises the flower limit to the count it leaves.
    void plantClusters(int clusters);

    // The world, for tests, benchmarks and tools.
    [[nodiscard]] Player& getPlayer() { return player; }
    [[nodiscard]] std::vector<std::shared_ptr<PlayerBullet>>& getBullets() { return bullets; }
    [[nodiscard]] std::vector<std::shared_ptr<Flower>>& getFlowers() { return flowers; }
    [[nodiscard]] std::vector<std::shared_ptr<FlowerRing>>& getRings() { return rings; }
    [[nodiscard]] std::vector<std::shared_ptr<Seed>>& getSeeds() { return seeds; }
    [[nodiscard]] BlobField& getBlobs() { return blobs; }
    // A seed that lands while the world holds this many flowers plants none (its blobs still
    // burst): the size of the planted field.
    [[nodiscard]] size_t getFlowerLimit() const { return flowerLimit; }
    [[nodiscard]] const std::array<GridCell, kCellsPerSide * kCellsPerSide>& getCells() const {
        return cells;
    }
    [[nodiscard]] const std::shared_ptr<ThrumvaleSounder>& getMusic() const { return music; }
    // Notes asked of the music so far (counted also when there is no music).
    [[nodiscard]] int getDirectionNoteCount() const { return directionNoteCount; }
    [[nodiscard]] int getDistanceNoteCount() const { return distanceNoteCount; }
    // The calendar second whose world this is (the random source's starting value).
    [[nodiscard]] std::int32_t getWorldSecond() const { return worldSecond; }
    // Where postcards go; made with the first one.
    [[nodiscard]] std::shared_ptr<PostcardWriter>& getPostcards() { return postcards; }
    // How strongly the volume indicator shows, from 1 (just shown) to 0 (hidden).
    [[nodiscard]] float getVolumeIndicatorOpacity() const;

private:
    // The coarse cells that tell the flowers near the rings (see ringNear).
    static constexpr int kNearCells = 64;
    static constexpr float kNearCellSize = 512.0f;
    static constexpr float kNearOrigin = -3584.0f;

    // Takes the flowers' positions, radii and whether they ignore hits (Flower::ignoresHits)
    // for the grids of the passes; nothing in the flower list may change until the passes
    // have run.
    void snapshotFlowers();
    // Starts a snapshot of `flowerCount` flowers: the bullets' box, empty entry lists.
    void beginSnapshot(size_t flowerCount);
    // The snapshot entry of `flower`, at `index` in the list: whether it ignores hits, and
    // its entry in the lists the grids are built from.
    void recordFlower(size_t index, const Flower& flower);
    // The passes over the grids of the last snapshot.
    void passBullets();
    void passRings();
    // Marks the coarse cells up to two away from those marked in `centres` (ringNear), so
    // that only the flowers near a ring go into the rings' grid in `update`.
    void markRingsNear(const std::array<std::uint64_t, kNearCells>& centres);
    [[nodiscard]] bool nearRing(float x, float y) const;
    // The coarse cell of a coordinate along either axis, clamped to the edge cells (NaN: 0).
    [[nodiscard]] static int nearCellAlong(float coordinate);
    // True when every coarse cell that the box around (x, y) reaching `reach` touches is
    // marked near a ring.
    [[nodiscard]] bool nearRingsCover(float x, float y, float reach) const;
    // The application's drawing-area size; zero without an application.
    [[nodiscard]] const float* drawingAreaSize();
    // A bullet or ring reaches the flower at `index` in the list: its hit, and when that is
    // accepted, its ring and note. Skips a flower known to ignore hits (nothing would change).
    void hitFlower(std::uint32_t index);
    // A flower accepted a hit: its ring and its distance note.
    void answerHit(const Flower& flower);
    void playDirectionNote(const float direction[2], const float where[2]);
    void drawVolumeIndicator(Drawer& drawer, const float* size) const;

    Player player;
    std::vector<std::shared_ptr<PlayerBullet>> bullets;
    std::vector<std::shared_ptr<Flower>> flowers;
    std::vector<std::shared_ptr<FlowerRing>> rings;
    std::vector<std::shared_ptr<Seed>> seeds;
    BlobField blobs;
    // The cell in column i (along x) and row j (along y) is element 5 i + j.
    std::array<GridCell, kCellsPerSide * kCellsPerSide> cells{};
    std::shared_ptr<ThrumvaleSounder> music;
    // The most flowers seeds may bring the world to: as many as the planted field had.
    size_t flowerLimit = 0;
    // Where the flowers are, for the passes; the order of their hits is still list order. The
    // bullets look in a grid of the flowers near them, the rings in one of the flowers that a
    // hit would change.
    FlowerGrid flowerGrid;
    FlowerGrid ringGrid;
    // Per flower in list order, 1 when a hit would change nothing (kept up to date by the
    // passes' hits); the entries of the two grids, in list order, and the bounds of the
    // rings' entries. The bullets' grid holds the flowers whose centre lies within their
    // radius plus the bullets' reach of the bullets' bounding box (bulletBox: left, top,
    // right, bottom; empty without bullets).
    std::vector<std::uint8_t> flowerQuiet;
    std::vector<FlowerGrid::Entry> respondingEntries;
    FlowerGrid::Bounds respondingBounds;
    std::vector<FlowerGrid::Entry> bulletEntries;
    // The flowers near the rings: in `update`, the rings' grid is built from the responding
    // flowers that lie in a coarse cell marked in ringNear (copied to the front of
    // nearEntries). The cells are kNearCellSize units on a side from kNearOrigin, those
    // beyond the edge counted in the edge cells; a bit per cell, row y in ringNear[y],
    // column x in bit x. A cell is marked when a ring that `update` stepped (the first
    // ringsMarked of the list, of radius up to markedRingRadius) has its centre in it or in a
    // cell up to two away along each axis.
    std::array<std::uint64_t, kNearCells> ringNear{};
    std::vector<FlowerGrid::Entry> nearEntries;
    size_t ringsMarked = 0;
    float markedRingRadius = 0.0f;
    // Whether `update` has marked ringNear for the ring pass to come.
    bool nearMarked = false;
    float bulletBox[4] = {0.0f, 0.0f, -1.0f, -1.0f};
    bool anyBullet = false;
    // Where the flowers that died in this step stood, in list order.
    std::vector<std::array<float, 2>> deathPositions;
    // Scratch lists of the ring pass, kept to avoid allocating every step: the rings' centres
    // and radii in list order (taken when the rings step), and the flowers one ring hits.
    struct RingScratch {
        float x;
        float y;
        float radius;
    };
    static RingScratch scratchOf(const FlowerRing& ring);
    std::vector<RingScratch> ringScratch;
    std::vector<std::uint32_t> ringHits;
    int directionNoteCount = 0;
    int distanceNoteCount = 0;
    std::int32_t worldSecond = 0;
    // Shared with the frame captures under way, so it outlives a capture that ends after us.
    std::shared_ptr<PostcardWriter> postcards;
    // Update steps left until the volume indicator is gone.
    int volumeIndicatorSteps = 0;
};

// The program's one creator of play states, for the application's registry.
GameStateCreatorBase& gamePlayStateCreator();
