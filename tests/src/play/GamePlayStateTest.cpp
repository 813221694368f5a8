/*
 * Tests the play state from outside: most tests build an emptied world under a fixed seed, put
 * flowers, bullets, rings and seeds straight into its lists, run one pass or whole updates, and
 * read back lists, notes, draws and log lines. A fake application records pointer warps,
 * recordings and captures, and a few tests run the real SDL application instead. Random numbers
 * come from one shared source, so tests that compare worlds seed it before each construction. The
 * heaviest tests play one scripted world twice, through the play state's own update and through a
 * plain scan, and demand exactly equal results down to the next random number.
 */
#include "src/play/GamePlayState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PngFiles.h"
#include "RecordingDrawer.h"
#include "TestDraws.h"
#include "TestPlatform.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "src/GameTestSupport.h"
#include "src/play/BlobField.h"
#include "src/play/Flower.h"
#include "src/play/FlowerRing.h"
#include "src/play/GameMath.h"
#include "src/play/PlayerBullet.h"
#include "src/play/PostcardWriter.h"
#include "src/play/Seed.h"

namespace {

using gametest::FakeApplication;
using gametest::PlayedNote;

// A sounder of another class than the game's music.
struct OtherSounder : Sounder {
    // Both overrides do nothing: the object serves for its type alone, to show what the play state
    // does with a sounder that is present but cannot play its notes.
    void process(const float* /*input*/, float* /*output*/, int /*frames*/) override {}
    void addSoundFile(std::shared_ptr<SoundFileLoader> /*soundFile*/) override {}
};

// A play state over a fake application (1280 × 720) and the game's music with three pitch
// columns whose values tell their row and column.
class GamePlayStateTest : public testing::Test {
protected:
    // music and sounder hold the same object: the play state takes the base type, while the tests
    // read the played notes through the derived one. A test that replaces music must assign
    // sounder again as well, or it would read notes from an object that its state does not play
    // into.
    void SetUp() override {
        gametest::writePitchFolder(pitches, 3);
        music = std::make_shared<ThrumvaleSounder>(pitches.wide());
        sounder = music;
    }
    // The random source outlives a test, so a seed left behind would decide the world of a later
    // test that expects an unseeded source.
    void TearDown() override { GameRandom::unseed(); }

    // The default seed is what lets two states from separate calls start with the same random
    // numbers; the lockstep comparisons of the volume indicator and of the controller with the
    // mouse rest on it.
    std::unique_ptr<GamePlayState> emptyState(std::int32_t seed = 4242) {
        return gametest::makeEmptyState(&application, sounder, seed);
    }
    // Growth starts halfway through the stage, so a few steps neither change the stage nor end the
    // flower. The radius follows from the stage: 12.8 at stage 0, 32 at stage 3, 57.6 at stage 7.
    // The returned pointer shares the flower in the list, so a test can read its cooldown after a
    // pass without searching for it.
    static std::shared_ptr<Flower> addFlower(GamePlayState& state, float x, float y, int stage) {
        const float position[2] = {x, y};
        auto flower = std::make_shared<Flower>(position, true);
        flower->setStage(stage, 0.5f);
        state.getFlowers().push_back(flower);
        return flower;
    }
    // The bullet flies to the right at 12 units a step. A test that runs update rather than a
    // single pass must allow for that move, because bullets step before they are tested against
    // flowers.
    static void addBullet(GamePlayState& state, float x, float y) {
        const float position[2] = {x, y};
        const float direction[2] = {1.0f, 0.0f};
        state.getBullets().push_back(std::make_shared<PlayerBullet>(position, direction));
    }
    // The ring grows before it enters the list, by 4 units a step: 10 steps give radius 40, 22
    // give 88. The result of step is dropped here, so steps has to stay below 63, the step at
    // which a ring reports its end.
    static void addRing(GamePlayState& state, float x, float y, int steps) {
        const float position[2] = {x, y};
        const float colour[3] = {1.0f, 1.0f, 1.0f};
        auto ring = std::make_shared<FlowerRing>(position, colour);
        for (int i = 0; i < steps; ++i) {
            ring->step(1.0f);
        }
        state.getRings().push_back(ring);
    }
    // mouseMove takes a pointer position and reads its distance from the centre of the 1280 × 720
    // area as the movement. Adding the centre here lets callers state the movement itself: 300, 0
    // becomes the pointer position 940, 360 and moves the target 300 to the right.
    static void moveMouseBy(GamePlayState& state, float dx, float dy) {
        const float position[2] = {640.0f + dx, 360.0f + dy};
        state.mouseMove(position);
    }
    // The flag picks the kind of note: false for those of shots and seeds, which follow a
    // direction, true for those of hits, which follow the distance to the player. Both helpers
    // read whatever music points to at the time of the call.
    std::vector<PlayedNote> directionNotes() { return gametest::playedNotes(*music, false); }
    std::vector<PlayedNote> distanceNotes() { return gametest::playedNotes(*music, true); }

    testsupport::TempDir pitches;
    FakeApplication application;
    std::shared_ptr<ThrumvaleSounder> music;
    std::shared_ptr<Sounder> sounder;
};

// One step written out as a plain scan of the whole lists, taking elements out at once: the
// play state's own update (which looks flowers up in a grid) must match it draw for draw.
void referenceUpdate(::GamePlayState& state) {
    // These are references into the state, not copies: the player's step and a flower's hit
    // receive the state and may add bullets or seeds to the very lists walked below.
    auto& bullets = state.getBullets();
    auto& flowers = state.getFlowers();
    auto& rings = state.getRings();
    auto& seeds = state.getSeeds();
    BlobField& blobs = state.getBlobs();
    // Single precision and a plain square root on purpose: the outcome is compared exactly, and a
    // distance rounded differently could put a flower on the other side of a limit and change
    // everything after it.
    const auto distance = [](const float* a, const float* b) {
        const float dx = a[0] - b[0];
        const float dy = a[1] - b[1];
        return std::sqrt(dx * dx + dy * dy);
    };
    // Call this only after hit has returned true: a flower still in its cooldown gives no ring.
    // The new ring starts with radius 0 at the flower's centre, in its colour.
    const auto ringAt = [&](const ::Flower& flower) {
        rings.push_back(std::make_shared<FlowerRing>(flower.getPosition(), flower.getColour()));
    };

    // The player goes first because its step may fire, and a bullet fired now must still move in
    // the loop below. Swapping the two would leave each new bullet one step behind the play
    // state's.
    state.getPlayer().step(1.0f, state);
    // Walking from the end keeps the indices still to be visited valid after an erase, and the
    // order of the rest unchanged. The decrement inside the condition ends the loop at 0 without
    // an unsigned index wrapping, and an empty list skips the body.
    for (size_t i = bullets.size(); i-- > 0;) {
        if (bullets[i]->step(1.0f)) {
            bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The dead burst from the last to the first, and that order shows in the blob list. The burst
    // comes before the erase because the position belongs to the flower, which the erase may
    // destroy.
    for (size_t i = flowers.size(); i-- > 0;) {
        if (flowers[i]->step(1.0f)) {
            blobs.spawnAt(flowers[i]->getPosition());
            flowers.erase(flowers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = rings.size(); i-- > 0;) {
        if (rings[i]->step(1.0f)) {
            rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Seeds are handled after the flowers, so a flower planted here takes its first growth step in
    // the next update. It joins the end of the list and can already be hit in the passes below. At
    // the limit the seed plants nothing but bursts and disappears all the same.
    for (size_t i = seeds.size(); i-- > 0;) {
        if (seeds[i]->step(1.0f)) {
            if (flowers.size() < state.getFlowerLimit()) {
                flowers.push_back(std::make_shared<::Flower>(seeds[i]->getPosition(), true));
            }
            blobs.spawnAt(seeds[i]->getPosition());
            seeds.erase(seeds.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The blobs move after the bursts of dead flowers and landed seeds, which therefore travel
    // once in this same step. Bursts from bullets come later and stay at their starting point
    // until the next update.
    blobs.step(1.0f);
    // Bullets are taken from the last, flowers from the first, and each bullet ends at the first
    // flower in reach. The break is needed twice over: a bullet counts for one flower, and after
    // the erase the index b no longer names it. The bullet is used up even when the flower's
    // cooldown makes hit return false.
    for (size_t b = bullets.size(); b-- > 0;) {
        for (const auto& flower : flowers) {
            if (flower->radius() + 16.0f > distance(flower->getPosition(), bullets[b]->getPosition())) {
                if (flower->hit(state)) {
                    ringAt(*flower);
                }
                blobs.spawnAt(bullets[b]->getPosition());
                bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(b));
                break;
            }
        }
    }
    // The size is read again on each round because ringAt appends to this list: a ring born here
    // is tested in the same pass, which is how a chain runs through touching flowers. It ends
    // because a flower that was hit is in cooldown and gives no second ring.
    for (size_t r = 0; r < rings.size(); ++r) {
        const float centre[2] = {rings[r]->getPosition()[0], rings[r]->getPosition()[1]};
        const float radius = rings[r]->getRadius();
        for (const auto& flower : flowers) {
            // The sum is formed in double and rounded once to float, and the upper limit is then
            // added in float. Another grouping could round the band differently and break the
            // exact match. With flower radius 12.8 and ring radius 40 the band runs from 50.3 to
            // 55.3.
            const auto lo = static_cast<float>(static_cast<double>(flower->radius()) + radius - 2.5);
            const float hi = lo + 5.0f;
            const float d = distance(flower->getPosition(), centre);
            // hit stands last in the condition so that it is called just for flowers inside the
            // band: it changes the flower and may release a seed. A call outside the band would
            // alter the world even if no ring followed.
            if (lo < d && d < hi && flower->hit(state)) {
                ringAt(*flower);
            }
        }
    }
}

// The suite carries the class's name: here it names the fixture, and the class is ::GamePlayState.
using GamePlayState = GamePlayStateTest;

// The creator is one object, the same at each call, and it hands out the state by its base type.
// The cast back shows that the real class was made, and the music that the given sounder was
// recognised.
TEST_F(GamePlayState, CreatorMakesThePlayState) {
    GameStateCreatorBase& creator = gamePlayStateCreator();
    EXPECT_EQ(&creator, &gamePlayStateCreator());
    std::shared_ptr<GameState> state = creator.create(&application, sounder);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->getName(), L"GamePlayState");
    auto* play = dynamic_cast<::GamePlayState*>(state.get());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getMusic(), music);
}

// Uses the real application because its quit flag is the thing observed. Escape has to come last:
// once the flag is set, the checks in the loop could no longer tell whether another action had set
// it. The movement actions and the empty action must leave the target alone too.
TEST_F(GamePlayState, EscapeQuitsTheRealApplicationAndOtherActionsDoNothing) {
    SDL2_0Application app(std::make_unique<AppSettings>());
    app.registerStateCreator(L"GamePlayState", &gamePlayStateCreator(), true);
    app.setState(L"-start state-");
    ASSERT_TRUE(app.getCurrentState());
    GameState& state = *app.getCurrentState();
    auto& play = dynamic_cast<::GamePlayState&>(state);
    const float targetX = play.getPlayer().getTarget()[0];
    for (const wchar_t* action : {L"P1Up", L"P1Down", L"P1Left", L"P1Right", L"Action", L""}) {
        state.keyDown(action, L"Space", 0);
        state.keyUp(action, L"Space", 0);
        EXPECT_FALSE(app.isQuitRequested()) << action;
    }
    EXPECT_EQ(play.getPlayer().getTarget()[0], targetX);
    state.keyDown(L"Escape", L"Escape", 0);
    EXPECT_TRUE(app.isQuitRequested());
}

// Mouse movement is measured from the centre, so the pointer must already be there when the first
// movement arrives; otherwise its starting place would count as a jump of the target. Exactly one
// warp is expected from the construction.
TEST_F(GamePlayState, ConstructionWarpsThePointerToTheCentre) {
    auto state = emptyState();
    ASSERT_EQ(application.warps.size(), 1u);
    EXPECT_EQ(application.warps[0].x, 640.0f);
    EXPECT_EQ(application.warps[0].y, 360.0f);
    state->keyDown(L"Escape", L"Escape", 0);
    EXPECT_EQ(application.quitCalls, 1);
}

// The action is a toggle on the key press: press starts, release is ignored, the next press stops.
// If the release counted as well, a single tap would start and end the recording at once.
TEST_F(GamePlayState, RecordStartsAndStopsARecording) {
    auto state = emptyState();
    state->keyDown(L"Record", L"F9", 0);
    EXPECT_TRUE(application.recording);
    state->keyUp(L"Record", L"F9", 0);
    EXPECT_TRUE(application.recording) << "releasing the key changes nothing";
    state->keyDown(L"Record", L"F9", 0);
    EXPECT_FALSE(application.recording);
    EXPECT_EQ(application.recordingStarts, 1);
    EXPECT_EQ(application.recordingStops, 1);
    EXPECT_EQ(application.quitCalls, 0);
}

// While recording, a small red dot near the top-right corner is drawn over the picture; the
// picture itself is exactly what it is without.
TEST_F(GamePlayState, WhileRecordingARedDotIsDrawnInTheCornerAndNothingElseChanges) {
    auto state = emptyState();
    moveMouseBy(*state, 300.0f, 0.0f);
    // Fifteen steps of movement are enough for the disc to fire its first bullet, so the compared
    // pictures hold a bullet and a trail besides the flower.
    for (int i = 0; i < 15; ++i) {
        state->update();
    }
    addFlower(*state, state->getPlayer().getPosition()[0] + 100.0f, state->getPlayer().getPosition()[1], 3);
    // The flag is set directly on the fake application and the state is not updated between the
    // two draws, so any difference between the pictures comes from the flag alone.
    auto drawWhile = [&](bool recording) {
        application.recording = recording;
        auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
        std::shared_ptr<Drawer> drawer = recorder;
        state->draw(drawer, 0.0f);
        return recorder;
    };
    const auto plain = drawWhile(false);
    const auto recording = drawWhile(true);

    ASSERT_EQ(recording->rects.size(), plain->rects.size());
    EXPECT_EQ(recording->lines.size(), plain->lines.size());
    ASSERT_EQ(recording->images.size(), plain->images.size() + 1);
    // Comparing by index also fixes the order: the shared images must come first and in the same
    // sequence, which leaves the dot as the last image, on top of everything else.
    for (size_t i = 0; i < plain->images.size(); ++i) {
        const auto& a = plain->images[i];
        const auto& b = recording->images[i];
        EXPECT_TRUE(a.name == b.name && a.x == b.x && a.y == b.y && a.scaleX == b.scaleX &&
                    a.scaleY == b.scaleY && a.r == b.r && a.g == b.g && a.b == b.b && a.alpha == b.alpha)
            << i;
    }
    const RecordingDrawer::ImageDraw& dot = recording->images.back();
    EXPECT_EQ(dot.name, L"Player");
    EXPECT_EQ(dot.r, 1.0f);
    EXPECT_LT(dot.g, 0.3f);
    EXPECT_LT(dot.b, 0.3f);
    // An image is placed by its left upper corner and is 55 units wide before scaling, so corner
    // plus diameter gives the far edge. The limit of 30 allows a scale of about 0.54 at most, and
    // the dot has to lie within 80 units of the top and right edges.
    const float diameter = 55.0f * dot.scaleX;
    EXPECT_LE(diameter, 30.0f) << "small";
    EXPECT_GE(dot.x, 1280.0f - 80.0f);
    EXPECT_LE(dot.x + diameter, 1280.0f);
    EXPECT_GE(dot.y, 0.0f);
    EXPECT_LE(dot.y + diameter, 80.0f);
}

// After a volume or mute key the volume indicator shows in the bottom-left corner for a second
// of update steps and then fades; the picture is otherwise exactly the one drawn without it,
// which a second state built the same way and never told of the key draws in lockstep.
TEST_F(GamePlayState, VolumeKeysShowAnIndicatorThatFadesAndNothingElseChanges) {
    using Drawn = std::shared_ptr<RecordingDrawer>;
    // A world with something in it, `steps` updates after `action` (none: "") reached the state.
    auto drawAfter = [&](const std::wstring& action, int steps) {
        // Each call builds a fresh state from the default seed, so two calls with the same number
        // of steps differ just in the action. The opacity is returned with the drawing because the
        // state is gone once the lambda ends.
        auto state = emptyState();
        addFlower(*state, state->getPlayer().getPosition()[0] + 100.0f, state->getPlayer().getPosition()[1],
                  3);
        state->keyDown(action, L"", 0);
        for (int i = 0; i < steps; ++i) {
            state->update();
        }
        auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
        std::shared_ptr<Drawer> drawer = recorder;
        state->draw(drawer, 0.0f);
        return std::make_pair(recorder, state->getVolumeIndicatorOpacity());
    };
    // The indicator's alphas, after checking that everything before it is the plain picture.
    auto indicatorOf = [](const Drawn& plain, const Drawn& shown) {
        EXPECT_EQ(shown->rects.size(), plain->rects.size());
        EXPECT_EQ(shown->lines.size(), plain->lines.size());
        std::vector<float> alphas;
        // A plain return after a recorded failure: the ASSERT macros return nothing and so do not
        // compile in a lambda that returns a vector. Without this exit the loop below would read
        // past the shorter list.
        if (shown->images.size() < plain->images.size()) {
            ADD_FAILURE() << "images missing";
            return alphas;
        }
        for (size_t i = 0; i < plain->images.size(); ++i) {
            const auto& a = plain->images[i];
            const auto& b = shown->images[i];
            EXPECT_TRUE(a.name == b.name && a.x == b.x && a.y == b.y && a.scaleX == b.scaleX &&
                        a.scaleY == b.scaleY && a.r == b.r && a.g == b.g && a.b == b.b && a.alpha == b.alpha)
                << i;
        }
        for (size_t i = plain->images.size(); i < shown->images.size(); ++i) {
            const RecordingDrawer::ImageDraw& dot = shown->images[i];
            EXPECT_EQ(dot.name, L"Player");
            const float diameter = 55.0f * dot.scaleX;
            EXPECT_LE(diameter, 20.0f) << "small";
            EXPECT_TRUE(dot.x >= 0.0f && dot.x + diameter <= 300.0f && dot.y >= 720.0f - 80.0f &&
                        dot.y + diameter <= 720.0f)
                << "in the bottom-left corner: " << dot.x << ", " << dot.y;
            // With no channel above 1, a sum of 3 can come from white alone; the dots differ in
            // their alpha, not in their colour.
            EXPECT_EQ(dot.r + dot.g + dot.b, 3.0f);
            alphas.push_back(dot.alpha);
        }
        return alphas;
    };
    const float lit = ::GamePlayState::kVolumeLitAlpha;
    const float muted = ::GamePlayState::kVolumeMutedAlpha;
    const float unlit = ::GamePlayState::kVolumeUnlitAlpha;
    const float half = 0.5f * (lit + unlit);
    const int shown = ::GamePlayState::kVolumeShowSteps;
    const int fade = ::GamePlayState::kVolumeFadeSteps;
    // Ten dots stand for 10 % each. 60 % lights six; 45 % lights four and gives the fifth the mean
    // of lit and unlit. When muted, the dots that would be lit take the muted alpha, and at 0 %
    // none is lit. After exactly the showing time the alphas are still full, halfway through the
    // fade they are halved, and at its end no dot is drawn.
    const struct {
        const wchar_t* action;
        int volume;
        bool muted;
        int steps;
        std::vector<float> alphas;  // empty: no indicator
    } cases[] = {
        {L"VolumeDown", 60, false, 0, {lit, lit, lit, lit, lit, lit, unlit, unlit, unlit, unlit}},
        {L"VolumeUp", 100, false, shown, std::vector<float>(10, lit)},
        {L"VolumeUp", 45, false, 1, {lit, lit, lit, lit, half, unlit, unlit, unlit, unlit, unlit}},
        {L"Mute", 30, true, 0, {muted, muted, muted, unlit, unlit, unlit, unlit, unlit, unlit, unlit}},
        {L"Mute", 0, false, 0, std::vector<float>(10, unlit)},
        {L"VolumeDown",
         20,
         false,
         shown + fade / 2,
         {lit / 2, lit / 2, unlit / 2, unlit / 2, unlit / 2, unlit / 2, unlit / 2, unlit / 2, unlit / 2,
          unlit / 2}},
        {L"VolumeDown", 20, false, shown + fade, {}},
        {L"Mute", 70, true, shown + fade + 100, {}},
        {L"Action", 50, false, 0, {}},
        {L"", 50, false, 0, {}},
    };
    for (const auto& c : cases) {
        // Copying the wide characters one by one into a narrow string works because the action
        // names are plain ASCII.
        SCOPED_TRACE(std::string(c.action, c.action + std::wcslen(c.action)) + " at " +
                     std::to_string(c.volume) + "%, " + std::to_string(c.steps) + " steps later");
        // The volume is set before both drawings, so the plain picture is made under the same
        // setting and shows that the volume alone brings up no indicator.
        application.volume = c.volume;
        application.muted = c.muted;
        const auto plain = drawAfter(L"", c.steps);
        const auto [drawn, opacity] = drawAfter(c.action, c.steps);
        const std::vector<float> alphas = indicatorOf(plain.first, drawn);
        ASSERT_EQ(alphas.size(), c.alphas.size());
        for (size_t i = 0; i < alphas.size(); ++i) {
            EXPECT_NEAR(alphas[i], c.alphas[i], 1e-6f) << "dot " << i;
        }
        // The opacity and the picture must agree: dots are drawn exactly when the opacity is above
        // 0.
        EXPECT_EQ(opacity > 0.0f, !c.alphas.empty());
    }
}

// A key during the fade shows the indicator fully again, for the whole time.
TEST_F(GamePlayState, VolumeKeyDuringTheFadeShowsTheIndicatorAgain) {
    auto state = emptyState();
    state->keyDown(L"Mute", L"m", 0);
    // Ten steps past the showing time puts the state inside the fade, where the opacity is already
    // below 1 but a new key can still be told from the old one.
    for (int i = 0; i < ::GamePlayState::kVolumeShowSteps + 10; ++i) {
        state->update();
    }
    EXPECT_LT(state->getVolumeIndicatorOpacity(), 1.0f);
    state->keyUp(L"Mute", L"m", 0);
    EXPECT_LT(state->getVolumeIndicatorOpacity(), 1.0f) << "releasing a key changes nothing";
    state->keyDown(L"VolumeUp", L"=", 0);
    // The opacity is read before each update, so it must be 1 after 0 up to kVolumeShowSteps − 1
    // updates counted from the second key. Had the key merely raised the opacity without
    // restarting the count, the check would fail on an early round.
    for (int i = 0; i < ::GamePlayState::kVolumeShowSteps; ++i) {
        EXPECT_EQ(state->getVolumeIndicatorOpacity(), 1.0f) << i;
        state->update();
    }
    for (int i = 0; i < ::GamePlayState::kVolumeFadeSteps; ++i) {
        state->update();
    }
    EXPECT_EQ(state->getVolumeIndicatorOpacity(), 0.0f);
}

// The states are built directly rather than through emptyState, because the planted field is what
// is compared. Each construction draws from the shared source, so it is seeded again before each
// one; without that the second world would go on where the first stopped.
TEST_F(GamePlayState, SameStartingValueBuildsTheSameWorld) {
    GameRandom::seed(1700000000);
    ::GamePlayState first(&application, sounder);
    GameRandom::seed(1700000000);
    ::GamePlayState second(&application, sounder);
    GameRandom::seed(1700000001);
    ::GamePlayState other(&application, sounder);

    for (size_t k = 0; k < first.getCells().size(); ++k) {
        EXPECT_EQ(first.getCells()[k].red, second.getCells()[k].red);
        EXPECT_EQ(first.getCells()[k].green, second.getCells()[k].green);
        EXPECT_EQ(first.getCells()[k].blue, second.getCells()[k].blue);
        EXPECT_EQ(first.getCells()[k].column, second.getCells()[k].column);
    }
    ASSERT_EQ(first.getFlowers().size(), second.getFlowers().size());
    for (size_t k = 0; k < first.getFlowers().size(); ++k) {
        const Flower& a = *first.getFlowers()[k];
        const Flower& b = *second.getFlowers()[k];
        ASSERT_EQ(a.getPosition()[0], b.getPosition()[0]) << k;
        ASSERT_EQ(a.getPosition()[1], b.getPosition()[1]) << k;
        ASSERT_EQ(a.getStage(), b.getStage()) << k;
        ASSERT_EQ(a.getGrowth(), b.getGrowth()) << k;
        ASSERT_EQ(a.getColour()[0], b.getColour()[0]) << k;
    }
    // 1024 clusters of 1 to 8: about 4600 flowers, a different field from another second.
    EXPECT_GT(first.getFlowers().size(), 4000u);
    // With sizes from 1 to 8 equally likely the mean is 4.5, and 1024 × 4.5 is 4608; the limits
    // leave several hundred flowers on either side for chance.
    EXPECT_LT(first.getFlowers().size(), 5200u);
    EXPECT_TRUE(first.getFlowers().size() != other.getFlowers().size() ||
                first.getFlowers()[0]->getPosition()[0] != other.getFlowers()[0]->getPosition()[0]);
}

// Nothing in the list marks where a cluster begins, so the test finds it from the distances: three
// flowers each 128 from the one before, then a jump, count as one cluster of three and the start
// of the next. The running size is kept to find the largest cluster.
TEST_F(GamePlayState, InitialFieldIsClustersOfRandomWalks) {
    GameRandom::seed(77);
    ::GamePlayState state(&application, sounder);
    const auto& flowers = state.getFlowers();
    // Consecutive flowers of one cluster lie 128 apart; anything else starts a new cluster.
    int clusters = 1;
    int largest = 1;
    int size = 1;
    for (size_t k = 1; k < flowers.size(); ++k) {
        const float dx = flowers[k]->getPosition()[0] - flowers[k - 1]->getPosition()[0];
        const float dy = flowers[k]->getPosition()[1] - flowers[k - 1]->getPosition()[1];
        if (std::abs(std::hypot(dx, dy) - 128.0f) < 0.01f) {
            ++size;
        } else {
            ++clusters;
            size = 1;
        }
        largest = std::max(largest, size);
    }
    EXPECT_NEAR(clusters, 1024, 3);  // a cluster may by chance start 128 from the last flower
    EXPECT_EQ(largest, 8);
    // A cluster of eight takes seven steps of 128, so a walk that starts on the edge of the world
    // can end up to 896 outside it; 897 leaves room for rounding. The countdown of −1000 is shared
    // by the whole planted field, whereas tests that want a ripe seed set a value from 0 down to
    // −1.
    for (const auto& flower : flowers) {
        EXPECT_GT(flower->getPosition()[0], -897.0f);
        EXPECT_LT(flower->getPosition()[0], 25600.0f + 897.0f);
        EXPECT_GE(flower->getStage(), 0);
        EXPECT_LE(flower->getStage(), 7);
        EXPECT_EQ(flower->getSeedCountdown(), -1000.0f);
    }
}

// Replays the construction's draws by hand: first one number for the hue, then one column for each
// of the 25 cells. Adding, dropping or reordering a draw ahead of these in the constructor would
// fail here, and would also change the world that a given second stands for.
TEST_F(GamePlayState, CellColoursWalkTheHueCircleFromARandomStart) {
    GameRandom::seed(2024);
    const float hue = GameRandom::next01();
    std::array<float, 3> table[3];
    float h = hue;
    // The colours lie a third of the circle apart, with one wrap back below 1. A start of 0.8
    // gives 0.8, then 1.133 wrapped to 0.133, then 0.467.
    for (auto& colour : table) {
        colour = hslToRgb(h, 0.25f, 0.66f);
        h += 1.0f / 3.0f;
        if (h > 1.0f) {
            h -= 1.0f;
        }
    }
    int columns[25];
    for (int& column : columns) {
        column = GameRandom::nextIndex(3);
    }

    GameRandom::seed(2024);
    ::GamePlayState state(&application, sounder);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const int index = 5 * i + j;
            const GridCell& cell = state.getCells()[static_cast<size_t>(index)];
            const int column = columns[index];
            EXPECT_EQ(cell.column, column) << index;
            EXPECT_EQ(cell.red, table[column][0]) << index;
            EXPECT_EQ(cell.green, table[column][1]) << index;
            EXPECT_EQ(cell.blue, table[column][2]) << index;
            // Saturation 0.25 at lightness 0.66 spreads the channels by (1 − 0.66) × 0.25 = 0.085
            // to either side, which gives 0.575 and 0.745.
            EXPECT_GE(std::min({cell.red, cell.green, cell.blue}), 0.575f - 1e-6f);
            EXPECT_LE(std::max({cell.red, cell.green, cell.blue}), 0.745f + 1e-6f);
        }
    }
}

// The number of colours follows the number of pitch columns, so with one column there is a single
// hue and no cell can differ. The folder must exist before the sounder is made from it.
TEST_F(GamePlayState, OnePitchColumnGivesEveryCellOneColourAndColumnZero) {
    testsupport::TempDir single;
    gametest::writePitchFolder(single, 1);
    std::shared_ptr<Sounder> oneColumn = std::make_shared<ThrumvaleSounder>(single.wide());
    GameRandom::seed(9);
    ::GamePlayState state(&application, oneColumn);
    for (const GridCell& cell : state.getCells()) {
        EXPECT_EQ(cell.column, 0);
        EXPECT_EQ(cell.red, state.getCells()[0].red);
        EXPECT_EQ(cell.green, state.getCells()[0].green);
        EXPECT_EQ(cell.blue, state.getCells()[0].blue);
    }
}

// Covers both ways of having no music, a null pointer and a sounder of another type. Each has its
// own log line, and both then share the line about the missing pitch columns, since the columns
// come from the music.
TEST_F(GamePlayState, WithoutTheGamesMusicItPlaysSilently) {
    struct Case {
        std::shared_ptr<Sounder> sounder;
        const wchar_t* logLine;
    };
    const Case cases[] = {
        {nullptr, L"GamePlayState: The sounder is missing; the game plays without notes."},
        {std::make_shared<OtherSounder>(),
         L"GamePlayState: The sounder is not the game's music; the game plays without notes."},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        auto state = gametest::makeEmptyState(&application, c.sounder);
        EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_TRUE(log.contains(L"GamePlayState: No pitch column; every cell uses pitch column 0."));
        EXPECT_FALSE(state->getMusic());
        for (const GridCell& cell : state->getCells()) {
            EXPECT_EQ(cell.column, 0);
            EXPECT_EQ(cell.red, state->getCells()[0].red);
        }
        // Shots, hits and seeds all work; only the notes are missing.
        const float up[2] = {0.0f, -1.0f};
        state->fire(state->getPlayer(), up);
        // The bullet starts on the flower, moves 12 in the update and is still well inside the
        // reach of 38.4 + 16 for stage 4. The flower lies 300 above the player and so on screen,
        // which is why its seed asks for a note. The bullet fired upwards is far from the flower
        // and is the one left over.
        addFlower(*state, 12800.0f, 12500.0f, 4)->setSeedCountdown(0.0f);
        addBullet(*state, 12800.0f, 12500.0f);
        state->update();
        EXPECT_EQ(state->getBullets().size(), 1u);
        EXPECT_EQ(state->getRings().size(), 1u);
        EXPECT_EQ(state->getSeeds().size(), 1u);
        // The counters count the requests for notes, not the notes that sound, so they go up even
        // though there is no music.
        EXPECT_EQ(state->getDirectionNoteCount(), 2);  // the shot and the seed
        EXPECT_EQ(state->getDistanceNoteCount(), 1);
        std::shared_ptr<Drawer> drawer = std::make_shared<RecordingDrawer>();
        state->draw(drawer, 0.0f);
    }
}

// A cell is 5120 units wide, and its index is 5 times the column in x plus the row in y: 12800 /
// 5120 is 2.5, so the centre falls in cell 5 × 2 + 2 = 12. A border belongs to the next cell.
// Points outside take the nearest edge cell, huge values too, and an x that is not a number counts
// as column 0.
TEST_F(GamePlayState, CellAtClampsToTheGrid) {
    auto state = emptyState();
    struct Case {
        float x, y;
        int index;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},
        {5119.9f, 5119.9f, 0},
        {5120.0f, 0.0f, 5},
        {0.0f, 5120.0f, 1},
        {12800.0f, 12800.0f, 12},
        {25599.0f, 25599.0f, 24},
        {25600.0f, 25600.0f, 24},
        {25600.0f, 0.0f, 20},
        {26400.0f, 26400.0f, 24},
        {-5.0f, -5.0f, 0},
        {-900.0f, 20000.0f, 3},
        {1e30f, -1e30f, 20},
        {std::nanf(""), 12800.0f, 2},
    };
    for (const Case& c : cases) {
        // Addresses are compared, not contents: several cells share a colour and column, so a
        // wrong cell could look right.
        EXPECT_EQ(&state->cellAt(c.x, c.y), &state->getCells()[static_cast<size_t>(c.index)])
            << c.x << ", " << c.y;
    }
}

TEST_F(GamePlayState, MouseMovesTheTargetByItsOffsetFromTheCentre) {
    auto state = emptyState();
    struct Case {
        float x, y;
        float targetX, targetY;
    };
    // Each movement adds to the target of the movement before.
    const Case cases[] = {
        {650.0f, 355.0f, 12810.0f, 12795.0f},
        {640.25f, 360.0f, 12810.25f, 12795.0f},
        {0.0f, 720.0f, 12170.25f, 13155.0f},
        {640.0f, 360.0f, 12170.25f, 13155.0f},
    };
    // 650, 355 lies 10 right of and 5 above the centre, which takes the target from 12800, 12800
    // to 12810, 12795. Each call warps the pointer back, even the last one with no offset, so that
    // the next position is measured from the centre again. The list is cleared first to count one
    // call's warps.
    for (const Case& c : cases) {
        application.warps.clear();
        const float position[2] = {c.x, c.y};
        state->mouseMove(position);
        EXPECT_EQ(state->getPlayer().getTarget()[0], c.targetX);
        EXPECT_EQ(state->getPlayer().getTarget()[1], c.targetY);
        ASSERT_EQ(application.warps.size(), 1u);
        EXPECT_EQ(application.warps[0].x, 640.0f);
        EXPECT_EQ(application.warps[0].y, 360.0f);
    }
}

// A controller's deflection moves the target by kControllerSpeed per step at full deflection;
// from there the disc glides and fires exactly as after the same movement of the mouse.
TEST_F(GamePlayState, ControllerMovesTheTargetAsTheMouseDoes) {
    // Both states share the seed and get equal movements, one as a deflection and one as pointer
    // offsets of deflection × speed. They are updated in turn, so positions are compared exactly
    // after each step. The four deflections add up to 25 right and 25 up per round, which keeps
    // the disc moving and firing.
    auto pad = emptyState();
    auto mouse = emptyState();
    const struct {
        float x, y;
        float dx, dy;  // the target's movement
    } cases[] = {
        {1.0f, 0.0f, 20.0f, 0.0f},
        {-0.5f, 0.25f, -10.0f, 5.0f},
        {0.0f, -1.0f, 0.0f, -20.0f},
        {0.75f, -0.5f, 15.0f, -10.0f},
    };
    for (int step = 0; step < 40; ++step) {
        const auto& c = cases[step % 4];
        const float before[2] = {pad->getPlayer().getTarget()[0], pad->getPlayer().getTarget()[1]};
        const float deflection[2] = {c.x, c.y};
        pad->controllerMove(deflection);
        EXPECT_NEAR(pad->getPlayer().getTarget()[0] - before[0], c.dx, 1e-3f);
        EXPECT_NEAR(pad->getPlayer().getTarget()[1] - before[1], c.dy, 1e-3f);
        moveMouseBy(*mouse, c.x * ::GamePlayState::kControllerSpeed, c.y * ::GamePlayState::kControllerSpeed);
        pad->update();
        mouse->update();
        ASSERT_EQ(pad->getPlayer().getPosition()[0], mouse->getPlayer().getPosition()[0]) << step;
        ASSERT_EQ(pad->getPlayer().getPosition()[1], mouse->getPlayer().getPosition()[1]) << step;
        ASSERT_EQ(pad->getBullets().size(), mouse->getBullets().size()) << step;
    }
    EXPECT_FALSE(pad->getBullets().empty()) << "a moving disc fires";
    // The controller never warps the pointer (the mouse's moves did, once each).
    EXPECT_EQ(application.warps.size(), 2u + 40u);
}

TEST_F(GamePlayState, DrawsInLayersWithTheCameraOnThePlayer) {
    auto state = emptyState();
    moveMouseBy(*state, 300.0f, 0.0f);
    for (int i = 0; i < 15; ++i) {
        state->update();  // the 15th fires a bullet
    }
    ASSERT_EQ(state->getBullets().size(), 1u);
    const float px = state->getPlayer().getPosition()[0];
    const float py = state->getPlayer().getPosition()[1];
    // One thing of each kind is placed close to the player, so that each layer has something on
    // screen. The bullet is the one the player fired itself.
    const float blobAt[2] = {px - 100.0f, py};
    state->getBlobs().spawnAt(blobAt);
    auto flower = addFlower(*state, px + 100.0f, py + 50.0f, 2);
    addRing(*state, px, py - 200.0f, 10);
    state->getSeeds().push_back(std::make_shared<Seed>(*flower));

    auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
    std::shared_ptr<Drawer> drawer = recorder;
    state->draw(drawer, 0.5f);

    ASSERT_EQ(recorder->rects.size(), 1u);
    const RecordingDrawer::Rect& background = recorder->rects[0];
    const GridCell& cell = state->cellAt(px, py);
    EXPECT_EQ(background.x, 0.0f);
    EXPECT_EQ(background.y, 0.0f);
    EXPECT_EQ(background.w, 1280.0f);
    EXPECT_EQ(background.h, 720.0f);
    EXPECT_EQ(background.r, cell.red);
    EXPECT_EQ(background.g, cell.green);
    EXPECT_EQ(background.b, cell.blue);
    EXPECT_EQ(background.alpha, 1.0f);

    std::vector<std::wstring> names;
    for (const auto& image : recorder->images) {
        names.push_back(image.name);
    }
    // The names in order are the layers from back to front: the bullet, the eight blobs of one
    // burst, the flower, the ring, the seed, which uses the bullet's image, and the disc on top.
    // The flower is therefore image 9, after 1 bullet and 8 blobs.
    std::vector<std::wstring> expected = {L"PlayerBullet"};
    expected.insert(expected.end(), 8, L"Blob");
    expected.insert(expected.end(), {L"Flower", L"FlowerRing", L"PlayerBullet", L"Player"});
    EXPECT_EQ(names, expected);
    ASSERT_EQ(recorder->lines.size(), 1u);
    EXPECT_EQ(recorder->lines[0].imagesBefore, expected.size() - 1);  // the trail just before the disc

    const RecordingDrawer::ImageDraw& flowerImage = recorder->images[9];
    // The flower's image is centred on its position and scaled by radius / 64. At stage 2 the
    // radius is 25.6 and the scale 0.4, so its left edge lies at 740 − 25.6 = 714.4. The camera's
    // corner is the player's position less half the screen.
    const float s = flower->radius() / 64.0f;
    const float cameraX = px - 640.0f;
    const float cameraY = py - 360.0f;
    EXPECT_EQ(flowerImage.x, flower->getPosition()[0] - cameraX - s * 64.0f);
    EXPECT_EQ(flowerImage.y, flower->getPosition()[1] - cameraY - s * 64.0f);
    EXPECT_NEAR(flowerImage.x, 740.0f - s * 64.0f, 0.01f);
    EXPECT_NEAR(recorder->images[0].x, state->getBullets()[0]->getPosition()[0] - cameraX - 16.0f, 1e-3f);
}

TEST_F(GamePlayState, FlowersBeyondTheMarginAroundTheScreenAreNotDrawn) {
    auto state = emptyState();
    // Player at the centre of the world: the screen spans 12160 … 13440 by 12440 … 13160.
    addFlower(*state, 12096.0f, 12800.0f, 0);
    addFlower(*state, 12097.0f, 12800.0f, 0);
    addFlower(*state, 13504.0f, 12800.0f, 0);
    addFlower(*state, 13503.0f, 12800.0f, 0);
    addFlower(*state, 12800.0f, 12376.0f, 0);
    addFlower(*state, 12800.0f, 13223.0f, 0);
    auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
    std::shared_ptr<Drawer> drawer = recorder;
    state->draw(drawer, 0.0f);
    int flowers = 0;
    for (const auto& image : recorder->images) {
        flowers += image.name == L"Flower" ? 1 : 0;
    }
    EXPECT_EQ(flowers, 3);
}

TEST_F(GamePlayState, BackgroundChangesAtOnceAtACellBorder) {
    // A world whose cells (2, 2) and (3, 2) differ in colour.
    std::unique_ptr<::GamePlayState> state;
    // Cells draw their column at random, so neighbours often share a colour, and then the change
    // could not be seen. The search takes the first seed with different colours, and the check
    // after it guards against having found none.
    for (std::int32_t seed = 1; seed < 100; ++seed) {
        state = emptyState(seed);
        if (state->getCells()[12].red != state->getCells()[17].red) {
            break;
        }
    }
    ASSERT_NE(state->getCells()[12].red, state->getCells()[17].red);
    moveMouseBy(*state, 2700.0f, 0.0f);  // the border lies at x = 15360
    auto recorder = std::make_shared<RecordingDrawer>(1280.0f, 720.0f);
    std::shared_ptr<Drawer> drawer = recorder;
    bool crossed = false;
    for (int i = 0; i < 200 && !crossed; ++i) {
        state->update();
        state->draw(drawer, 0.0f);
        // The position is read after the draw but belongs to the same step, so the first picture
        // with the disc on or past the border must already show the new colour, without a blend.
        // The target lies 140 beyond the border, so the disc is sure to cross it.
        crossed = state->getPlayer().getPosition()[0] >= 15360.0f;
        const GridCell& expected = state->getCells()[crossed ? 17 : 12];
        ASSERT_EQ(recorder->rects.back().r, expected.red) << "step " << i;
        ASSERT_EQ(recorder->rects.back().g, expected.green) << "step " << i;
    }
    EXPECT_TRUE(crossed);
}

// The first shot falls in the 15th update of movement. A life of 119 out of 120 and a place
// exactly 12 below the disc show the order within one update: the disc moves, fires from its new
// place, and the bullet then takes its first step.
TEST_F(GamePlayState, ShotIsFiredBeforeTheBulletsStep) {
    auto state = emptyState();
    moveMouseBy(*state, 0.0f, 800.0f);
    for (int i = 0; i < 14; ++i) {
        state->update();
    }
    EXPECT_TRUE(state->getBullets().empty());
    state->update();
    ASSERT_EQ(state->getBullets().size(), 1u);
    // Fired from the player's new position and moved once in the same update.
    const PlayerBullet& bullet = *state->getBullets()[0];
    EXPECT_EQ(bullet.getLife(), 119.0f);
    EXPECT_EQ(bullet.getPosition()[0], state->getPlayer().getPosition()[0]);
    EXPECT_EQ(bullet.getPosition()[1], state->getPlayer().getPosition()[1] + 12.0f);
}

// A bullet lasts 120 steps. The first has had 50 + 70 and is gone, while the others have had 70
// and moved 840. Filling the gap with the last bullet would also leave two, but in the other
// order, and the passes depend on the order of the list.
TEST_F(GamePlayState, ExpiredBulletsLeaveTheRestInOrder) {
    auto state = emptyState();
    addBullet(*state, 100.0f, 100.0f);
    for (int i = 0; i < 50; ++i) {
        state->update();
    }
    addBullet(*state, 200.0f, 100.0f);
    addBullet(*state, 300.0f, 100.0f);
    for (int i = 0; i < 70; ++i) {
        state->update();
    }
    ASSERT_EQ(state->getBullets().size(), 2u);
    EXPECT_EQ(state->getBullets()[0]->getLife(), 50.0f);
    EXPECT_EQ(state->getBullets()[0]->getPosition()[0], 200.0f + 70.0f * 12.0f);
    EXPECT_EQ(state->getBullets()[1]->getPosition()[0], 300.0f + 70.0f * 12.0f);
}

TEST_F(GamePlayState, BulletHitsOnlyTheEarlierOfTwoOverlappingFlowers) {
    auto state = emptyState();
    auto earlier = addFlower(*state, 1000.0f, 1000.0f, 1);
    auto later = addFlower(*state, 1010.0f, 1000.0f, 1);
    // The bullet is 5 units from both centres, well inside the reach of 19.2 + 16, so nearness
    // cannot decide and the place in the list does. Calling the pass alone leaves everything
    // unmoved: the ring still has radius 0, and the blobs sit where the bullet was.
    addBullet(*state, 1005.0f, 1000.0f);
    state->bulletFlowerPass();
    EXPECT_TRUE(state->getBullets().empty());
    EXPECT_EQ(earlier->getHitCooldown(), 90.0f);
    EXPECT_EQ(later->getHitCooldown(), 0.0f);
    ASSERT_EQ(state->getRings().size(), 1u);
    EXPECT_EQ(state->getRings()[0]->getPosition()[0], 1000.0f);
    EXPECT_EQ(state->getRings()[0]->getRadius(), 0.0f);
    EXPECT_EQ(state->getRings()[0]->getColour()[1], earlier->getColour()[1]);
    ASSERT_EQ(state->getBlobs().getBlobs().size(), 8u);
    EXPECT_EQ(state->getBlobs().getBlobs()[0].position[0], 1005.0f);
    EXPECT_EQ(state->getDistanceNoteCount(), 1);
}

TEST_F(GamePlayState, BulletReachesTheFlowersRadiusPlusSixteen) {
    struct Case {
        float offset;
        int stage;
        bool hit;
    };
    // At stage 0 the reach is 12.8 + 16 = 28.8, so 28 hits and 29.5 does not; at stage 7 it is
    // 57.6 + 16 = 73.6, so 73 hits and 74 does not.
    const Case cases[] = {{28.0f, 0, true}, {29.5f, 0, false}, {73.0f, 7, true}, {74.0f, 7, false}};
    for (const Case& c : cases) {
        auto state = emptyState();
        addFlower(*state, 2000.0f, 2000.0f, c.stage);
        addBullet(*state, 2000.0f, 2000.0f + c.offset);
        state->bulletFlowerPass();
        EXPECT_EQ(state->getBullets().empty(), c.hit) << c.offset;
        EXPECT_EQ(state->getRings().size(), c.hit ? 1u : 0u) << c.offset;
    }
}

TEST_F(GamePlayState, FlowerInCooldownSwallowsTheBulletSilently) {
    auto state = emptyState();
    auto flower = addFlower(*state, 1000.0f, 1000.0f, 1);
    // Any cooldown above 0 will do. The bullet is still used up and still bursts, but there is no
    // ring and the note is not even asked for, as the counter shows.
    flower->setHitCooldown(40.0f);
    addBullet(*state, 1000.0f, 1010.0f);
    state->bulletFlowerPass();
    EXPECT_TRUE(state->getBullets().empty());
    EXPECT_TRUE(state->getRings().empty());
    EXPECT_EQ(state->getBlobs().getBlobs().size(), 8u);
    EXPECT_EQ(state->getDistanceNoteCount(), 0);
    EXPECT_TRUE(distanceNotes().empty());
}

// Both bullets are in reach of the one flower. The order shows in the blobs, where the first eight
// come from the bullet added last. The earlier bullet is swallowed as well, although the flower
// can give no second ring.
TEST_F(GamePlayState, BulletsAreTestedFromTheLast) {
    auto state = emptyState();
    addFlower(*state, 1000.0f, 1000.0f, 1);
    addBullet(*state, 1000.0f, 990.0f);
    addBullet(*state, 1000.0f, 1010.0f);
    state->bulletFlowerPass();
    EXPECT_TRUE(state->getBullets().empty());
    EXPECT_EQ(state->getRings().size(), 1u);  // the second bullet found the flower in cooldown
    ASSERT_EQ(state->getBlobs().getBlobs().size(), 16u);
    EXPECT_EQ(state->getBlobs().getBlobs()[0].position[1], 1010.0f);
    EXPECT_EQ(state->getBlobs().getBlobs()[8].position[1], 990.0f);
}

// The given ring meets flower a at distance 100, inside its band of 98.3 to 103.3, but not b at
// 113. The ring born at a has radius 0 and a band of 10.3 to 15.3, which holds b at 13. So b can
// be reached only if new rings are tested in the same pass.
TEST_F(GamePlayState, RingsAddedDuringThePassAreTestedInTheSamePass) {
    auto state = emptyState();
    auto a = addFlower(*state, 1000.0f, 1000.0f, 0);  // radius 12.8
    auto b = addFlower(*state, 987.0f, 1000.0f, 0);   // 13 from a, 113 from the ring
    addRing(*state, 1100.0f, 1000.0f, 22);            // radius 88: its edge crosses a's
    state->ringFlowerPass();
    ASSERT_EQ(state->getRings().size(), 3u);
    EXPECT_EQ(state->getRings()[1]->getPosition()[0], 1000.0f);
    EXPECT_EQ(state->getRings()[2]->getPosition()[0], 987.0f);
    EXPECT_EQ(a->getHitCooldown(), 90.0f);
    EXPECT_EQ(b->getHitCooldown(), 90.0f);
    EXPECT_EQ(state->getDistanceNoteCount(), 2);
    // The pass consumes nothing and bursts no blobs.
    EXPECT_TRUE(state->getBlobs().getBlobs().empty());
}

TEST_F(GamePlayState, RingsScatteredOverManyCellsHitInListOrder) {
    // Rings of every radius strewn in list order over a field of many grid cells (so their
    // cells come in no order), some centred on cell edges and some outside the flowers'
    // extent, many sharing flowers, some of those ripe: one pass must ring the same flowers
    // in the same order as a scan of the whole lists, and draw the same random numbers.
    struct Field {
        int flowers;
        float side;
        int rings;
        float ripe;
    };
    const Field fields[] = {
        {800, 6000.0f, 300, 0.3f},
        {800, 6000.0f, 100, 0.3f},
        {300, 2000.0f, 400, 0.5f},
        {60, 600.0f, 40, 0.2f},
    };
    struct Run {
        std::vector<float> ringState;
        std::vector<float> flowerState;
        std::vector<float> seedState;
        int notes = 0;
        float nextDraw = 0.0f;
    };
    for (const Field& field : fields) {
        // Both runs build their field through this one lambda, from a generator of their own for
        // the layout and the game's source under a fixed seed. Nothing but the pass differs
        // between them.
        const auto play = [&](bool reference) {
            auto state = emptyState(1618);
            TestDraws draws(4711u);
            constexpr float kCorner = 9000.0f;
            // The first flower fixes the grid's corner, so cell edges lie at kCorner + 256 k.
            addFlower(*state, kCorner, kCorner, 3);
            for (int i = 1; i < field.flowers; ++i) {
                auto flower =
                    addFlower(*state, kCorner + field.side * draws.unit(),
                              kCorner + field.side * draws.unit(), static_cast<int>(draws.unit() * 8.0f));
                if (draws.unit() < field.ripe) {
                    flower->setSeedCountdown(-draws.unit());
                }
            }
            for (int i = 0; i < field.rings; ++i) {
                const float pick = draws.unit();
                float x = kCorner - 300.0f + (field.side + 600.0f) * draws.unit();
                float y = kCorner - 300.0f + (field.side + 600.0f) * draws.unit();
                // A quarter of the rings are moved onto a cell edge: x = 9700 is 700 past the
                // corner, 700 / 256 is 2, so x becomes 9512. A further 15 % are set 40 to the
                // right of some flower, and the rest stay where they fell.
                if (pick < 0.25f) {
                    x = kCorner + 256.0f * static_cast<float>(static_cast<int>(x - kCorner) / 256);
                } else if (pick < 0.4f) {
                    const auto& flower = state->getFlowers()[static_cast<size_t>(draws.unit() * 1e4f) %
                                                             state->getFlowers().size()];
                    x = flower->getPosition()[0] + 40.0f;
                    y = flower->getPosition()[1];
                }
                // From 0 to 62 steps, so radii run from 0 to 248, the range a living ring can
                // have.
                addRing(*state, x, y, static_cast<int>(draws.unit() * 63.0f));
            }
            if (reference) {
                auto& rings = state->getRings();
                // The list grows while it is walked, so the size is read each time. The pointer to
                // the centre stays valid through that: growing the list moves the shared pointers,
                // not the rings they point to.
                for (size_t r = 0; r < rings.size(); ++r) {
                    const float* centre = rings[r]->getPosition();
                    const float radius = rings[r]->getRadius();
                    for (const auto& flower : state->getFlowers()) {
                        const float dx = flower->getPosition()[0] - centre[0];
                        const float dy = flower->getPosition()[1] - centre[1];
                        const float d = std::sqrt(dx * dx + dy * dy);
                        const auto lo =
                            static_cast<float>(static_cast<double>(flower->radius()) + radius - 2.5);
                        if (lo < d && d < lo + 5.0f && flower->hit(*state)) {
                            rings.push_back(
                                std::make_shared<FlowerRing>(flower->getPosition(), flower->getColour()));
                        }
                    }
                }
            } else {
                state->ringFlowerPass();
            }
            Run run;
            for (const auto& ring : state->getRings()) {
                run.ringState.insert(run.ringState.end(),
                                     {ring->getPosition()[0], ring->getPosition()[1], ring->getRadius()});
            }
            for (const auto& flower : state->getFlowers()) {
                run.flowerState.insert(run.flowerState.end(),
                                       {flower->getHitCooldown(), flower->getSeedCountdown()});
            }
            for (const auto& seed : state->getSeeds()) {
                run.seedState.insert(run.seedState.end(), {seed->getPosition()[0], seed->getPosition()[1],
                                                           seed->getDirection()[0]});
            }
            // Each hit that succeeds in the pass adds one ring and none is removed, so the growth
            // of the list is the number of hits.
            run.notes = static_cast<int>(state->getRings().size()) - field.rings;
            // One more draw after the pass tells whether both runs used up the same amount of
            // random numbers, even where the lists happen to agree.
            run.nextDraw = GameRandom::next01();
            return run;
        };
        const Run grid = play(false);
        const Run scan = play(true);
        // These two checks keep the comparison from passing emptily: the scan must have rung many
        // flowers and released at least one seed.
        EXPECT_GT(scan.notes, field.rings / 10) << field.flowers;
        EXPECT_FALSE(scan.seedState.empty()) << field.flowers;
        EXPECT_EQ(grid.ringState, scan.ringState) << field.flowers;
        EXPECT_EQ(grid.flowerState, scan.flowerState) << field.flowers;
        EXPECT_EQ(grid.seedState, scan.seedState) << field.flowers;
        EXPECT_EQ(grid.nextDraw, scan.nextDraw) << field.flowers;
    }
}

// At distance 0 the flower lies wholly inside the ring and is not hit, so only the ring's edge
// counts and not its area. The cooldown serves as the sign of a hit, since it starts at 0.
TEST_F(GamePlayState, RingHitsOnlyWhereTheEdgesCross) {
    struct Case {
        float distance;
        bool hit;
    };
    // Flower radius 12.8, ring radius 40: the band is 50.3 … 55.3 (strict).
    const Case cases[] = {{50.0f, false}, {50.5f, true},  {52.8f, true},
                          {55.0f, true},  {55.5f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        auto state = emptyState();
        auto flower = addFlower(*state, 3000.0f + c.distance, 3000.0f, 0);
        addRing(*state, 3000.0f, 3000.0f, 10);
        state->ringFlowerPass();
        EXPECT_EQ(flower->getHitCooldown() > 0.0f, c.hit) << c.distance;
    }
}

TEST_F(GamePlayState, RingIsRemovedOnItsSixtyThirdUpdate) {
    auto state = emptyState();
    addRing(*state, 500.0f, 500.0f, 0);
    // 62 steps of 4 make 248, the largest radius a ring in the list can show; the next update
    // takes it out.
    for (int i = 0; i < 62; ++i) {
        state->update();
    }
    ASSERT_EQ(state->getRings().size(), 1u);
    EXPECT_EQ(state->getRings()[0]->getRadius(), 248.0f);
    state->update();
    EXPECT_TRUE(state->getRings().empty());
}

TEST_F(GamePlayState, DyingFlowersBurstIntoBlobsFromTheLast) {
    auto state = emptyState();
    // A growth of 0.9995 in the last stage is finished by one step, so both flowers die in the
    // same update. The living one between them checks that closing the list up keeps it.
    addFlower(*state, 5000.0f, 5000.0f, 7)->setStage(7, 0.9995f);
    addFlower(*state, 6000.0f, 6000.0f, 3);
    addFlower(*state, 7000.0f, 7000.0f, 7)->setStage(7, 0.9995f);
    state->update();
    ASSERT_EQ(state->getFlowers().size(), 1u);
    EXPECT_EQ(state->getFlowers()[0]->getPosition()[0], 6000.0f);
    const auto& blobs = state->getBlobs().getBlobs();
    ASSERT_EQ(blobs.size(), 16u);
    // Each burst has moved once: at most 8 units from where it started.
    for (size_t i = 0; i < 16; ++i) {
        const float origin = i < 8 ? 7000.0f : 5000.0f;
        EXPECT_LE(std::hypot(blobs[i].position[0] - origin, blobs[i].position[1] - origin), 8.001f) << i;
    }
}

TEST_F(GamePlayState, LandingSeedPlantsAStageZeroFlower) {
    auto state = emptyState();
    const float origin[2] = {9000.0f, 9000.0f};
    const Flower parent(origin, true);
    state->getSeeds().push_back(std::make_shared<Seed>(parent));
    // A copy by value, because the seed in the list moves on and is gone after landing, while its
    // starting life and direction are still needed.
    const Seed seed = *state->getSeeds()[0];
    // A life of 80.3 rounds up to 81: after 80 updates a little life is left and the seed still
    // flies, and the 81st lands it. The landing step moves it 12 units as well, which is why one
    // more move is added to the last position seen in flight.
    const int flight = static_cast<int>(std::ceil(seed.getLife()));
    for (int i = 1; i < flight; ++i) {
        state->update();
    }
    ASSERT_EQ(state->getSeeds().size(), 1u);
    EXPECT_TRUE(state->getFlowers().empty());
    const float landingX = state->getSeeds()[0]->getPosition()[0] + seed.getDirection()[0] * 12.0f;
    const float landingY = state->getSeeds()[0]->getPosition()[1] + seed.getDirection()[1] * 12.0f;
    state->update();
    EXPECT_TRUE(state->getSeeds().empty());
    ASSERT_EQ(state->getFlowers().size(), 1u);
    const Flower& planted = *state->getFlowers()[0];
    EXPECT_EQ(planted.getStage(), 0);
    EXPECT_EQ(planted.getGrowth(), 0.0f);
    EXPECT_EQ(planted.getPosition()[0], landingX);
    EXPECT_EQ(planted.getPosition()[1], landingY);
    const float flown = std::hypot(landingX - 9000.0f, landingY - 9000.0f);
    // The limits are 60 and 120 steps of 12 units, 720 and 1440, with one unit of room for the
    // rounding of many additions.
    EXPECT_GE(flown, 719.0f);
    EXPECT_LE(flown, 1441.0f);
    EXPECT_EQ(state->getBlobs().getBlobs().size(), 8u);
}

TEST_F(GamePlayState, LandingSeedPlantsNothingOnceTheWorldHoldsAsManyFlowersAsItsField) {
    // The limit is the count the planted field left: the constructor's, plus any clusters
    // planted afterwards. A seed landing at that count (or above it) still bursts into blobs.
    struct Case {
        int extraClusters;
        int offset;  // flowers in the world when the seed lands, relative to the limit
        bool planted;
    };
    const Case cases[] = {{0, -1, true}, {0, 0, false}, {0, 3, false}, {10, -1, true}, {10, 0, false}};
    for (const Case& c : cases) {
        GameRandom::seed(4242);
        ::GamePlayState state(&application, sounder);
        // Planting more clusters must raise the limit along with the list. With no extra clusters
        // the limit is the one the constructor left.
        state.plantClusters(c.extraClusters);
        const size_t limit = state.getFlowers().size();
        EXPECT_EQ(state.getFlowerLimit(), limit);
        // Young flowers far from the seed, none of which dies in the next step.
        const auto present = static_cast<size_t>(static_cast<std::ptrdiff_t>(limit) + c.offset);
        // Emptying the list does not lower the limit, and this is what lets the test choose how
        // many flowers exist when the seed lands.
        state.getFlowers().clear();
        const float elsewhere[2] = {500.0f, 500.0f};
        for (size_t i = 0; i < present; ++i) {
            state.getFlowers().push_back(std::make_shared<Flower>(elsewhere, true));
        }
        const float origin[2] = {9000.0f, 9000.0f};
        const Flower parent(origin, true);
        auto seed = std::make_shared<Seed>(parent);
        // The seed is flown by hand, outside the world, until at most one step of life is left, so
        // the single update below is sure to land it. Its landing place is worked out beforehand,
        // as the seed is gone afterwards.
        while (seed->getLife() > 1.0f) {
            seed->step(1.0f);
        }
        const float landing[2] = {seed->getPosition()[0] + seed->getDirection()[0] * 12.0f,
                                  seed->getPosition()[1] + seed->getDirection()[1] * 12.0f};
        state.getSeeds().push_back(seed);

        state.update();
        SCOPED_TRACE(testing::Message() << "extra clusters " << c.extraClusters << ", offset " << c.offset);
        EXPECT_TRUE(state.getSeeds().empty());
        // The count tells whether a flower was planted; the burst checked below is expected in
        // either case, at the landing place and moved by one step.
        ASSERT_EQ(state.getFlowers().size(), present + (c.planted ? 1u : 0u));
        if (c.planted) {
            const Flower& planted = *state.getFlowers().back();
            EXPECT_EQ(planted.getStage(), 0);
            EXPECT_EQ(planted.getPosition()[0], landing[0]);
            EXPECT_EQ(planted.getPosition()[1], landing[1]);
        }
        const auto& blobs = state.getBlobs().getBlobs();
        ASSERT_EQ(blobs.size(), 8u);
        for (const BlobField::Blob& blob : blobs) {
            EXPECT_LE(std::hypot(blob.position[0] - landing[0], blob.position[1] - landing[1]), 8.001f);
        }
    }
}

TEST_F(GamePlayState, ShotNotesFollowTheDirectionInThePlayersCell) {
    struct Case {
        float dx, dy;
        int row;
    };
    // Up gives direction value 1 (row 7), down 0.5 (row 3), right 0.75 (row 5), left 0.25 (row 1).
    const Case cases[] = {{0.0f, -900.0f, 7}, {0.0f, 900.0f, 3}, {900.0f, 0.0f, 5}, {-900.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        // A new sounder for each case keeps the notes of the cases apart, and sounder is assigned
        // too so that the state plays into it.
        music = std::make_shared<ThrumvaleSounder>(pitches.wide());
        sounder = music;
        auto state = emptyState();
        moveMouseBy(*state, c.dx, c.dy);
        for (int i = 0; i < 15; ++i) {
            state->update();
        }
        const std::vector<PlayedNote> notes = directionNotes();
        ASSERT_EQ(notes.size(), 1u) << c.dx << ", " << c.dy;
        const float* position = state->getPlayer().getPosition();
        // The row is the direction value times 7.99, cut to a whole number: 0.5 gives 3.995 and so
        // row 3, and 1 gives row 7, not 8. The column is that of the cell the disc stands in,
        // which is where it fired in this same update.
        EXPECT_EQ(notes[0].row, c.row);
        EXPECT_EQ(notes[0].column, state->cellAt(position[0], position[1]).column);
        EXPECT_EQ(notes[0].velocity, 1.0f);
        EXPECT_EQ(notes[0].pan, 0.5f);
    }
}

TEST_F(GamePlayState, HitNotesCarryStageCellDistanceAndPan) {
    struct Case {
        float dx, dy;
        int stage;
        float pan;
    };
    // The pan is 0.5 plus the sideways distance over 760, held within 0 and 1: 190 gives 0.75, −95
    // gives 0.375, while −500 and 600 reach the ends. Height does not count, so 700 straight below
    // stays in the middle.
    const Case cases[] = {
        {190.0f, 0.0f, 4, 0.75f}, {-500.0f, 300.0f, 0, 0.0f}, {600.0f, -200.0f, 7, 1.0f},
        {0.0f, 700.0f, 2, 0.5f},  {-95.0f, 0.0f, 6, 0.375f},
    };
    for (const Case& c : cases) {
        music = std::make_shared<ThrumvaleSounder>(pitches.wide());
        sounder = music;
        auto state = emptyState();
        const float x = 12800.0f + c.dx;
        const float y = 12800.0f + c.dy;
        addFlower(*state, x, y, c.stage);
        addBullet(*state, x, y);
        state->bulletFlowerPass();
        const std::vector<PlayedNote> notes = distanceNotes();
        ASSERT_EQ(notes.size(), 1u) << c.dx << ", " << c.dy;
        const float distance = std::hypot(c.dx, c.dy);
        const float closeness = 1.0f - distance / 1024.0f;
        // The loudness falls to 0 at a distance of 1024 along the same curve as fadeCurve. At 190
        // the closeness is about 0.814, and the velocity 0.814 / (0.814 + 0.186 / 3), about 0.929.
        const float velocity = closeness / (closeness + (closeness - 1.0f) * -0.33333337f);
        EXPECT_EQ(notes[0].row, c.stage);
        EXPECT_EQ(notes[0].column, state->cellAt(x, y).column);
        EXPECT_FLOAT_EQ(notes[0].velocity, velocity) << c.dx << ", " << c.dy;
        EXPECT_EQ(notes[0].pan, c.pan) << c.dx << ", " << c.dy;
    }
}

// 1100 lies beyond the 1024 units at which a hit's note fades to nothing. The game rule and the
// sound are separate: the flower is rung as usual and the request is made, yet no note is played.
TEST_F(GamePlayState, FarHitStillRingsWithoutANote) {
    auto state = emptyState();
    addFlower(*state, 12800.0f + 1100.0f, 12800.0f, 3);
    addBullet(*state, 12800.0f + 1100.0f, 12800.0f);
    state->bulletFlowerPass();
    EXPECT_EQ(state->getRings().size(), 1u);
    EXPECT_EQ(state->getDistanceNoteCount(), 1);  // asked of the music, which stays silent
    EXPECT_TRUE(distanceNotes().empty());
}

TEST_F(GamePlayState, SeedSoundsOnlyWhenReleasedOnScreen) {
    struct Case {
        float dx, dy;
        bool sounds;
    };
    // The screen is 1280 × 720 around the player, without margin.
    const Case cases[] = {{100.0f, 100.0f, true}, {639.0f, 0.0f, true}, {640.0f, 0.0f, false},
                          {0.0f, -360.0f, false}, {0.0f, 359.0f, true}, {-2000.0f, 0.0f, false}};
    for (const Case& c : cases) {
        music = std::make_shared<ThrumvaleSounder>(pitches.wide());
        sounder = music;
        auto state = emptyState();
        auto flower = addFlower(*state, 12800.0f + c.dx, 12800.0f + c.dy, 5);
        flower->setSeedCountdown(-0.5f);
        // hit is called directly, without bullet or ring: a countdown below 0 means the seed is
        // ripe, and the hit releases it whether or not it sounds.
        flower->hit(*state);
        ASSERT_EQ(state->getSeeds().size(), 1u);
        const std::vector<PlayedNote> notes = directionNotes();
        ASSERT_EQ(notes.size(), c.sounds ? 1u : 0u) << c.dx << ", " << c.dy;
        if (c.sounds) {
            const float* direction = state->getSeeds()[0]->getDirection();
            const int row = static_cast<int>(directionFraction(direction[0], direction[1]) * 7.99f);
            EXPECT_EQ(notes[0].row, row);
            EXPECT_EQ(notes[0].column,
                      state->cellAt(flower->getPosition()[0], flower->getPosition()[1]).column);
        }
    }
}

TEST_F(GamePlayState, UpdateMatchesAScanOfTheWholeLists) {
    // A patch of 400 flowers around the player, dense enough for long ring chains, some of
    // them carrying ripe seeds; every 8 steps a bullet lands on one of them.
    struct Run {
        std::vector<size_t> ringCounts;
        std::vector<size_t> seedCounts;
        std::vector<float> flowerState;
        std::vector<float> ringState;
        std::vector<float> seedState;
        std::vector<float> blobState;
        float nextDraw;
    };
    const auto play = [&](bool reference) {
        auto state = emptyState(31337);
        TestDraws draws(12345u);
        for (int i = 0; i < 400; ++i) {
            auto flower = addFlower(*state, 11300.0f + 3000.0f * draws.unit(),
                                    11300.0f + 3000.0f * draws.unit(), static_cast<int>(draws.unit() * 8.0f));
            flower->setStage(flower->getStage(), draws.unit());
            if (draws.unit() < 0.2f) {
                flower->setSeedCountdown(-draws.unit());
            }
        }
        Run run;
        for (int step = 0; step < 500; ++step) {
            // The target is picked from the current list, so the remainder keeps the index in
            // range as flowers die. The bullet is placed 20 to the left and moves 12 in the
            // update, which brings it 8 from the centre and inside the reach of any stage.
            if (step % 8 == 0 && !state->getFlowers().empty()) {
                const auto& target = state->getFlowers()[static_cast<size_t>(draws.unit() * 399.0f) %
                                                         state->getFlowers().size()];
                addBullet(*state, target->getPosition()[0] - 20.0f, target->getPosition()[1]);
            }
            if (reference) {
                referenceUpdate(*state);
            } else {
                state->update();
            }
            // Counts are kept for each step, the full state just at the end: a first difference in
            // a count points to the step where the two runs parted.
            run.ringCounts.push_back(state->getRings().size());
            run.seedCounts.push_back(state->getSeeds().size());
        }
        for (const auto& flower : state->getFlowers()) {
            run.flowerState.insert(run.flowerState.end(),
                                   {flower->getPosition()[0], flower->getPosition()[1], flower->getGrowth(),
                                    static_cast<float>(flower->getStage()), flower->getHitCooldown(),
                                    flower->getSeedCountdown()});
        }
        for (const auto& ring : state->getRings()) {
            run.ringState.insert(run.ringState.end(),
                                 {ring->getPosition()[0], ring->getPosition()[1], ring->getRadius()});
        }
        for (const auto& seed : state->getSeeds()) {
            run.seedState.insert(run.seedState.end(), {seed->getPosition()[0], seed->getPosition()[1],
                                                       seed->getDirection()[0], seed->getLife()});
        }
        for (const BlobField::Blob& blob : state->getBlobs().getBlobs()) {
            run.blobState.insert(run.blobState.end(), {blob.position[0], blob.position[1], blob.size});
        }
        run.nextDraw = GameRandom::next01();
        return run;
    };
    const Run grid = play(false);
    const Run scan = play(true);
    EXPECT_EQ(grid.ringCounts, scan.ringCounts);
    // Shows that long chains really occurred, since a quiet run could match without testing much.
    // The same holds for the seeds below.
    EXPECT_GT(*std::max_element(scan.ringCounts.begin(), scan.ringCounts.end()), 100u);
    EXPECT_EQ(grid.flowerState, scan.flowerState);
    EXPECT_EQ(grid.ringState, scan.ringState);
    EXPECT_EQ(grid.seedCounts, scan.seedCounts);
    EXPECT_GT(*std::max_element(scan.seedCounts.begin(), scan.seedCounts.end()), 10u);
    EXPECT_EQ(grid.seedState, scan.seedState);
    EXPECT_EQ(grid.blobState, scan.blobState);
    EXPECT_EQ(grid.nextDraw, scan.nextDraw);
}

TEST_F(GamePlayState, CrowdedFieldsMatchAScanOfTheWholeLists) {
    // Fields far denser than the initial one, where chains run through hundreds of rings at
    // once: every step, the same flowers are rung in the same order (the rings born in a step
    // are those of radius 0, in list order; each came with one note), and the world ends the
    // same.
    struct Field {
        int flowers;
        float side;
        int steps;
        int bulletEvery;
        // Share of flowers whose seed is ripe, and of those still in their cooldown.
        float ripe;
        float cooling;
    };
    const Field fields[] = {
        {1500, 1500.0f, 240, 5, 0.2f, 0.3f},
        {2000, 3000.0f, 150, 3, 0.05f, 0.0f},
        {600, 300.0f, 150, 7, 0.5f, 0.6f},
    };
    struct Run {
        std::vector<float> bornRings;
        std::vector<int> notesPerStep;
        std::vector<float> flowerState;
        std::vector<float> seedState;
        float nextDraw = 0.0f;
    };
    for (const Field& field : fields) {
        const auto play = [&](bool reference) {
            auto state = emptyState(2718);
            TestDraws draws(777u);
            const float corner = 12800.0f - field.side / 2.0f;
            for (int i = 0; i < field.flowers; ++i) {
                auto flower =
                    addFlower(*state, corner + field.side * draws.unit(), corner + field.side * draws.unit(),
                              static_cast<int>(draws.unit() * 8.0f));
                // Some flowers change stage (and radius) during the run.
                flower->setStage(flower->getStage(), 0.9f + 0.1f * draws.unit());
                if (draws.unit() < field.ripe) {
                    flower->setSeedCountdown(-draws.unit());
                }
                if (draws.unit() < field.cooling) {
                    flower->setHitCooldown(90.0f * draws.unit());
                }
            }
            Run run;
            for (int step = 0; step < field.steps; ++step) {
                if (step % field.bulletEvery == 0 && !state->getFlowers().empty()) {
                    const auto& target = state->getFlowers()[static_cast<size_t>(draws.unit() * 10000.0f) %
                                                             state->getFlowers().size()];
                    addBullet(*state, target->getPosition()[0] - 20.0f, target->getPosition()[1]);
                }
                // The counter runs on over the whole game, so the notes of one step are the
                // difference between its values before and after.
                const int notesBefore = state->getDistanceNoteCount();
                if (reference) {
                    referenceUpdate(*state);
                } else {
                    state->update();
                }
                int born = 0;
                // Rings grow before the passes that create new ones, so at the end of a step
                // radius 0 marks exactly those born in it; older rings have at least 4. Their
                // order in the list is the order in which the flowers were hit.
                for (const auto& ring : state->getRings()) {
                    if (ring->getRadius() == 0.0f) {
                        run.bornRings.insert(run.bornRings.end(),
                                             {ring->getPosition()[0], ring->getPosition()[1]});
                        ++born;
                    }
                }
                // The reference makes no notes: it counts the rings it makes instead.
                run.notesPerStep.push_back(reference ? born : state->getDistanceNoteCount() - notesBefore);
            }
            for (const auto& flower : state->getFlowers()) {
                run.flowerState.insert(run.flowerState.end(),
                                       {flower->getPosition()[0], flower->getPosition()[1],
                                        flower->getGrowth(), static_cast<float>(flower->getStage()),
                                        flower->getHitCooldown(), flower->getSeedCountdown()});
            }
            for (const auto& seed : state->getSeeds()) {
                run.seedState.insert(run.seedState.end(),
                                     {seed->getPosition()[0], seed->getPosition()[1], seed->getLife()});
            }
            run.nextDraw = GameRandom::next01();
            return run;
        };
        const Run grid = play(false);
        const Run scan = play(true);
        EXPECT_EQ(grid.bornRings, scan.bornRings) << field.flowers;
        EXPECT_EQ(grid.notesPerStep, scan.notesPerStep) << field.flowers;
        EXPECT_GT(*std::max_element(scan.notesPerStep.begin(), scan.notesPerStep.end()), 30) << field.flowers;
        EXPECT_EQ(grid.flowerState, scan.flowerState) << field.flowers;
        EXPECT_EQ(grid.seedState, scan.seedState) << field.flowers;
        EXPECT_EQ(grid.nextDraw, scan.nextDraw) << field.flowers;
    }
}

TEST_F(GamePlayState, ChainsRunningFarFromEveryRingMatchAScanOfTheWholeLists) {
    // The rings look only at the flowers near where rings were when the flowers were
    // recorded. Rings born since can reach farther: a bullet rings a flower far from every
    // ring, and lines of touching flowers carry a chain of new rings (each born at radius 0
    // and crossing its neighbour's edge at once) far away within one pass, one from that
    // distant flower and one from the edge of a ring of the patch. Every step must ring the
    // same flowers in the same order as a scan of the whole lists.
    struct Line {
        int stage;
        // Flowers one radius apart: each new ring crosses the edge of the next.
        float spacing;
        int count;
    };
    // The last: flowers of a stage no flower reaches (set by hand), far larger than any ring.
    const Line lines[] = {{0, 12.8f, 140}, {7, 57.6f, 40}, {3, 32.0f, 60}, {130, 844.8f, 8}};
    struct Run {
        std::vector<float> bornRings;
        std::vector<float> flowerState;
        float nextDraw = 0.0f;
    };
    for (const Line& line : lines) {
        const auto play = [&](bool reference) {
            auto state = emptyState(4711);
            TestDraws draws(99u);
            // A patch with rings in the middle of the world, whose flowers keep in cooldown.
            for (int i = 0; i < 200; ++i) {
                auto flower =
                    addFlower(*state, 12000.0f + 600.0f * draws.unit(), 12000.0f + 600.0f * draws.unit(), 2);
                // Cooldowns of 60 to 80 outlast the 4 steps of the run, so the patch's flowers
                // give no rings and the chains come from the two lines alone.
                flower->setHitCooldown(60.0f + 20.0f * draws.unit());
            }
            for (int i = 0; i < 40; ++i) {
                addRing(*state, 12000.0f + 600.0f * draws.unit(), 12000.0f + 600.0f * draws.unit(),
                        static_cast<int>(draws.unit() * 50.0f));
            }
            // A ring at the patch's edge (radius 100 in the pass) and a line from where its
            // edge crosses, running 1500 units and more away from the patch.
            addRing(*state, 12600.0f, 12300.0f, 24);
            const float radius = line.spacing;
            for (int i = 0; i < line.count; ++i) {
                // The ring's radius grows from 96 to 100 in the update, so the first flower, one
                // flower radius beyond that, lies in the middle of the band. Each further flower
                // is one radius from the last, where a ring born at radius 0 crosses its edge.
                addFlower(*state, 12600.0f + 100.0f + radius + line.spacing * static_cast<float>(i), 12300.0f,
                          line.stage);
            }
            // A line far from every ring, and a bullet that lands on its first flower.
            for (int i = 0; i < line.count; ++i) {
                addFlower(*state, 3000.0f, 20000.0f + line.spacing * static_cast<float>(i), line.stage);
            }
            // The bullet's own step carries it the 12 units onto the first flower.
            addBullet(*state, 3000.0f - 12.0f, 20000.0f);
            Run run;
            for (int step = 0; step < 4; ++step) {
                if (reference) {
                    referenceUpdate(*state);
                } else {
                    state->update();
                }
                // Each ring adds two numbers, x and y, which is why the lower limit on the size
                // below has a factor of 2 for the coordinates and another for the two lines.
                for (const auto& ring : state->getRings()) {
                    if (ring->getRadius() == 0.0f) {
                        run.bornRings.insert(run.bornRings.end(),
                                             {ring->getPosition()[0], ring->getPosition()[1]});
                    }
                }
            }
            for (const auto& flower : state->getFlowers()) {
                run.flowerState.insert(
                    run.flowerState.end(),
                    {flower->getPosition()[0], flower->getHitCooldown(), flower->getSeedCountdown()});
            }
            run.nextDraw = GameRandom::next01();
            return run;
        };
        const Run grid = play(false);
        const Run scan = play(true);
        // Both lines rang through to their ends.
        EXPECT_GE(scan.bornRings.size(), 2u * 2u * static_cast<size_t>(line.count)) << line.stage;
        EXPECT_EQ(grid.bornRings, scan.bornRings) << line.stage;
        EXPECT_EQ(grid.flowerState, scan.flowerState) << line.stage;
        EXPECT_EQ(grid.nextDraw, scan.nextDraw) << line.stage;
    }
}

TEST_F(GamePlayState, DeathsPlantingsAndEditsBetweenStepsMatchAScanOfTheWholeLists) {
    // A patch where flowers die in almost every step (a third start late in their last
    // stage), ripe seeds released by the rings land as new flowers, and every 20 steps the
    // list is changed from outside: a flower taken out, one put in front, one set to its
    // last moments and one out of its cooldown. The play state closes the list up and
    // bursts the dead from the last, and its snapshot must follow every change.
    struct Run {
        std::vector<size_t> flowerCounts;
        std::vector<float> flowerState;
        std::vector<float> ringState;
        std::vector<float> seedState;
        std::vector<float> blobState;
        size_t planted = 0;
        size_t survivors = 0;
        float nextDraw = 0.0f;
    };
    const auto play = [&](bool reference) {
        auto state = emptyState(8080);
        TestDraws draws(4321u);
        auto& flowers = state->getFlowers();
        for (int i = 0; i < 900; ++i) {
            // Every third flower starts in the last stage with at least 0.7 of it grown, so their
            // deaths are spread over the run. The others start at stages 1 to 7; stage 0 is left
            // free so that planted flowers can be told apart at the end.
            const bool late = i % 3 == 0;
            auto flower =
                addFlower(*state, 11800.0f + 2000.0f * draws.unit(), 11800.0f + 2000.0f * draws.unit(),
                          late ? 7 : 1 + static_cast<int>(draws.unit() * 7.0f));
            flower->setStage(flower->getStage(), late ? 0.7f + 0.3f * draws.unit() : draws.unit());
            if (draws.unit() < 0.3f) {
                flower->setSeedCountdown(-draws.unit());
            }
        }
        Run run;
        for (int step = 0; step < 300; ++step) {
            if (step % 6 == 0 && !flowers.empty()) {
                const auto& target = flowers[static_cast<size_t>(draws.unit() * 10000.0f) % flowers.size()];
                addBullet(*state, target->getPosition()[0] - 20.0f, target->getPosition()[1]);
            }
            // Taking one flower out and putting one in front leaves the count unchanged while
            // places in the list shift. A snapshot that is renewed only when the size changes
            // would miss this. The factor 0.9 keeps the indices below the size.
            if (step % 20 == 10 && flowers.size() > 3) {
                flowers.erase(flowers.begin() +
                              static_cast<std::ptrdiff_t>(draws.unit() * 0.9f * flowers.size()));
                const float position[2] = {11800.0f + 2000.0f * draws.unit(),
                                           11800.0f + 2000.0f * draws.unit()};
                flowers.insert(flowers.begin(), std::make_shared<::Flower>(position, true));
                flowers[static_cast<size_t>(draws.unit() * 0.9f * flowers.size())]->setStage(7, 0.9995f);
                flowers[static_cast<size_t>(draws.unit() * 0.9f * flowers.size())]->setHitCooldown(0.0f);
            }
            if (reference) {
                referenceUpdate(*state);
            } else {
                state->update();
            }
            run.flowerCounts.push_back(flowers.size());
        }
        for (const auto& flower : flowers) {
            run.flowerState.insert(run.flowerState.end(),
                                   {flower->getPosition()[0], flower->getPosition()[1], flower->getGrowth(),
                                    static_cast<float>(flower->getStage()), flower->getHitCooldown(),
                                    flower->getSeedCountdown()});
            // Only flowers planted by seeds (and those put in front) are at stage 0 by now.
            run.planted += flower->getStage() == 0 ? 1u : 0u;
            run.survivors += flower->getStage() == 0 ? 0u : 1u;
        }
        for (const auto& ring : state->getRings()) {
            run.ringState.insert(run.ringState.end(),
                                 {ring->getPosition()[0], ring->getPosition()[1], ring->getRadius()});
        }
        for (const auto& seed : state->getSeeds()) {
            run.seedState.insert(run.seedState.end(),
                                 {seed->getPosition()[0], seed->getPosition()[1], seed->getLife()});
        }
        for (const BlobField::Blob& blob : state->getBlobs().getBlobs()) {
            run.blobState.insert(run.blobState.end(), {blob.position[0], blob.position[1], blob.size});
        }
        run.nextDraw = GameRandom::next01();
        return run;
    };
    const Run grid = play(false);
    const Run scan = play(true);
    EXPECT_EQ(grid.flowerCounts, scan.flowerCounts);
    // Fewer than 650 flowers past stage 0 may be left of the 900 at the start, so a good many
    // deaths are certain; the next line asks the same of plantings.
    EXPECT_LT(scan.survivors + 250u, 900u);
    EXPECT_GT(scan.planted, 30u);
    EXPECT_EQ(grid.flowerState, scan.flowerState);
    EXPECT_EQ(grid.ringState, scan.ringState);
    EXPECT_EQ(grid.seedState, scan.seedState);
    EXPECT_EQ(grid.blobState, scan.blobState);
    EXPECT_EQ(grid.nextDraw, scan.nextDraw);
}

}  // namespace

namespace {

// Passes the value the way the command line would, through the settings' own handler, and must run
// before the state is built. The cast is unchecked: it relies on the fake application holding an
// AppSettings.
void askForWorld(FakeApplication& application, const std::wstring& value) {
    auto& settings = static_cast<AppSettings&>(application.getSettings());
    const CmdLineParam world{L"world", L"--world", L"-world", true, L"0", &settings, false, false};
    settings.handleParam(world, value);
}

// The world asked for with --world is built whatever the random source did before, and the log
// names it; without one (or with a bad one) the world of the current second is built.
TEST_F(GamePlayState, BuildsTheWorldOfTheSecondAskedFor) {
    // The first application has no world asked for, so this state is built from the seed set here.
    // It is the measure for the world that the second application asks for by number.
    GameRandom::seed(1700000000);
    ::GamePlayState reference(&application, sounder);

    FakeApplication asking;
    askForWorld(asking, L"1700000000");
    (void)GameRandom::next01();  // wherever the source stands, the world starts afresh
    testsupport::LogCapture log;
    ::GamePlayState visited(&asking, sounder);
    EXPECT_EQ(visited.getWorldSecond(), 1700000000);
    EXPECT_TRUE(log.contains(L"GamePlayState: World 1700000000"));
    // The sizes are checked first because the last flowers are compared next. The last flower and
    // the last cell are chosen since a stray draw earlier in the construction would shift them.
    ASSERT_EQ(visited.getFlowers().size(), reference.getFlowers().size());
    EXPECT_EQ(visited.getFlowers().back()->getPosition()[0], reference.getFlowers().back()->getPosition()[0]);
    EXPECT_EQ(visited.getCells()[24].column, reference.getCells()[24].column);
    EXPECT_EQ(visited.getCells()[24].red, reference.getCells()[24].red);

    for (const wchar_t* value : {L"", L"1.5e9"}) {
        FakeApplication plain;
        askForWorld(plain, value);
        // With the source unseeded and no usable value asked for, the constructor falls back on
        // the clock. The second is read before and after, as it may change during the
        // construction.
        GameRandom::unseed();
        const std::time_t before = std::time(nullptr);
        ::GamePlayState now(&plain, sounder);
        EXPECT_GE(now.getWorldSecond(), static_cast<std::int32_t>(before));
        EXPECT_LE(now.getWorldSecond(), static_cast<std::int32_t>(std::time(nullptr)));
        // Building again from the reported second must give the same last flower: this shows that
        // getWorldSecond names the seed really used and not merely a time close to it.
        GameRandom::seed(now.getWorldSecond());
        ::GamePlayState again(&application, sounder);
        EXPECT_EQ(again.getFlowers().back()->getPosition()[1], now.getFlowers().back()->getPosition()[1]);
    }
}

// "Postcard" asks the application for the next frame drawn and saves it under the user's
// pictures folder, named after the world, which its text chunk carries too.
TEST_F(GamePlayState, PostcardSavesTheNextFrameWithItsWorld) {
    // The world asked for wins over the seed that emptyState sets, and it is this number that the
    // file name and the text chunk must carry.
    askForWorld(application, L"1767225600");
    auto state = emptyState();
    state->keyDown(L"Postcard", L"F12", 0);
    ASSERT_EQ(application.captures.size(), 1u);

    std::vector<unsigned char> frame;
    for (int i = 0; i < 4 * 2 * 3; ++i)
        frame.push_back(static_cast<unsigned char>(10 * i));
    // The frame arrives with its bottom row first and a PNG starts with the top one, so the rows
    // are expected flipped. The expected picture is made before the frame is moved away. The 24
    // bytes run from 0 to 230 and differ from each other, so a swapped row or channel would show.
    const std::vector<unsigned char> shown = testsupport::flipRows(frame, 4, 2);
    application.captures[0](std::move(frame), 4, 2);
    ASSERT_TRUE(state->getPostcards());
    // The folder may be read only after this wait, because the callback does not promise a
    // finished file.
    state->getPostcards()->waitUntilWritten();

    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "Pictures" / "Lunnet";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // Searching backwards from position 0 finds the text at the very start or not at all, so this
    // checks the prefix.
    EXPECT_EQ(files[0].filename().string().rfind("lunnet-1767225600-", 0), 0u) << files[0];
    const testsupport::DecodedPng png = testsupport::decodePng(files[0]);
    EXPECT_EQ(png.rgb, shown);
    EXPECT_EQ(png.texts.at("Lunnet world"), "1767225600");

    // The state may go before the capture it asked for arrives.
    state->keyDown(L"Postcard", L"F12", 0);
    state.reset();
    // The callback is run after its state is gone. The test passes if this does no harm, so the
    // callback must not depend on the state being alive.
    application.captures[1](std::vector<unsigned char>(4 * 2 * 3, 7), 4, 2);
}

// Two starts with the same --world draw the same first frame after the loading screen (before
// any step); another second draws another one.
TEST_F(GamePlayState, SameWorldDrawsTheSameFirstFrame) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
    }
    testsupport::setEnv("SDL_AUDIODRIVER", "dummy");
    // Each call runs an application of its own from start to end, so nothing but the world number
    // is carried from one picture to the next. The lambda returns a value and so uses EXPECT;
    // after a failed start it returns an empty picture, which the size check below reports.
    auto firstFrame = [](const wchar_t* world) {
        SDL2_0Application app(std::make_unique<AppSettings>());
        CmdLineParams params({L"--window", L"-w", L"320", L"-h", L"180", L"--world", world});
        app.init(params);
        std::vector<unsigned char> rgb;
        EXPECT_FALSE(app.startupFailed());
        if (app.startupFailed()) {
            return rgb;
        }
        // The loading screen lasts several frames, and the limit of 200 keeps a load that does not
        // finish from hanging the test.
        for (int i = 0; i < 200 && app.getCurrentState()->getName() != L"GamePlayState"; ++i)
            app.runFrame();
        EXPECT_EQ(app.getCurrentState()->getName(), L"GamePlayState");
        std::shared_ptr<Drawer>& drawer = app.getDrawer();
        // The picture is drawn by hand between beginFrame and endFrame rather than by runFrame,
        // which could also run a step and move the world on by an amount that depends on the
        // clock.
        drawer->beginFrame();
        app.getCurrentState()->draw(drawer, 0.0f);
        drawer->endFrame();
        drawer->readPixels(rgb);
        return rgb;
    };
    const std::vector<unsigned char> first = firstFrame(L"1767225600");
    ASSERT_EQ(first.size(), 320u * 180u * 3u);
    EXPECT_EQ(firstFrame(L"1767225600"), first);
    EXPECT_NE(firstFrame(L"1767225601"), first);
}

// "Fullscreen" switches the real application while the play state runs: the same state goes
// on with the same world, and the picture, drawn for each window size, keeps the disc (the
// camera's centre) at the centre of the window at the size the scale gives it.
TEST_F(GamePlayState, FullscreenAndBackKeepTheWorldWithTheDiscCentred) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test.sh runs the suite under Xvfb)";
    }
    testsupport::setEnv("SDL_AUDIODRIVER", "dummy");
    // Other tests on the same screen may take the focus: the fullscreen window stays up.
    testsupport::setEnv("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
    SDL2_0Application app(std::make_unique<AppSettings>());
    CmdLineParams params({L"--window", L"-w", L"640", L"-h", L"480", L"--world", L"1767225600"});
    app.init(params);
    ASSERT_FALSE(app.startupFailed());
    for (int i = 0; i < 200 && app.getCurrentState()->getName() != L"GamePlayState"; ++i)
        app.runFrame();
    ASSERT_EQ(app.getCurrentState()->getName(), L"GamePlayState");
    // A plain pointer kept just to compare identity later: a state rebuilt during the switch could
    // show the same world and still be another object.
    GameState* const state = app.getCurrentState().get();
    auto& play = dynamic_cast<::GamePlayState&>(*state);
    // Where the pointer goes during the switch is SDL2_0ApplicationFullscreen's to check: here
    // other tests on the same screen may move the one pointer over this window.
    double coreUnits = 0.0;

    // The bounding box of the disc's pure white core, looked for around the window's centre:
    // its centre and width in window pixels.
    auto discInFrame = [&](int& width, int& height) {
        std::vector<unsigned char> rgb;
        // The callback fills this lambda's own variables, so it has to run before the lambda
        // returns. Asking for the frame does not deliver it; the runFrame after it does.
        app.captureFrame([&](std::vector<unsigned char>&& frame, int w, int h) {
            rgb = std::move(frame);
            width = w;
            height = h;
        });
        app.runFrame();
        // The box starts inside out, so the first white pixel sets all four sides; with no such
        // pixel the width comes out negative and the size check fails.
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = height / 2 - 40; y < height / 2 + 40; ++y) {
            for (int x = width / 2 - 40; x < width / 2 + 40; ++x) {
                // The frame's bottom row comes first, so row y counted from the top is row height
                // − 1 − y in memory, with three bytes to a pixel. In a window 480 high the top row
                // is row 479.
                const unsigned char* pixel = &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
                if (pixel[0] >= 250 && pixel[1] >= 250 && pixel[2] >= 250) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        // The middle is taken between pixel indices, so a disc centred in a window 640 wide gives
        // 319.5, which is (640 − 1) / 2 and not 320. The 1 added to the width counts both end
        // pixels.
        return std::array<double, 3>{(left + right) / 2.0, (top + bottom) / 2.0,
                                     static_cast<double>(right - left + 1)};
    };
    struct Step {
        bool press;
        int width, height;
    };
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // The size expected in fullscreen is the desktop's own, read from SDL, so the test fits any
    // screen. The second press must bring back the size of the start.
    const Step steps[] = {{false, 640, 480}, {true, desktop.w, desktop.h}, {true, 640, 480}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "a window of " << step.width << "x" << step.height);
        if (step.press) {
            // The key goes through SDL's event queue like a real one, and the next runFrame
            // handles it. The picture is therefore taken from the frame after that.
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_F11;
            SDL_PushEvent(&key);
            app.runFrame();
        }
        int width = 0;
        int height = 0;
        const std::array<double, 3> disc = discInFrame(width, height);
        ASSERT_EQ(width, step.width);
        ASSERT_EQ(height, step.height);
        // The core keeps its size in drawing-area units, 1280 of them to the window's width.
        if (!step.press) {
            // The first round measures the core in the unswitched window, and the later rounds are
            // held to it: 20 pixels at 640 wide are 40 units, which must become 60 pixels at 1920
            // wide.
            coreUnits = disc[2] * 1280.0 / width;
        }
        EXPECT_NEAR(disc[2], coreUnits * width / 1280.0, 2.0);
        EXPECT_NEAR(disc[0], (width - 1) / 2.0, 1.0);
        EXPECT_NEAR(disc[1], (height - 1) / 2.0, 1.0);
        // The drawing area is 1280 units wide in any window and its height follows the window's
        // shape: 640 × 480 gives 960 units.
        EXPECT_FLOAT_EQ(app.getDrawingAreaSize()[1], 1280.0f * static_cast<float>(height) / width);
        EXPECT_EQ(app.getCurrentState().get(), state) << "the same play state goes on";
        EXPECT_EQ(play.getWorldSecond(), 1767225600);
    }
}

}  // namespace
