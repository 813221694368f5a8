/*
 * Drives a loading screen frame by frame against a drawer that records what it is told to load and
 * draw. The fixture empties the application's resource lists and installs the screen as the
 * current state, so a test adds its own items before the first frame(). While items remain, a
 * frame loads one of them and advances the spiral of squares; the frame that loads the last one
 * also starts the fade. When the fade ends, the start state takes the screen's place, which the
 * helpers notice by the current state's type.
 */
#include "engine/SDL2.0Backend/LoadingScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RecordingDrawer.h"
#include "StandInGame.h"
#include "TestSupport.h"
#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "engine/SDL2.0Backend/SDL2_0Application.h"
#include "engine/helper/FilePath.h"
#include "engine/sound/Sounder.h"

namespace {

class StartState : public GameState {
public:
    StartState(Application* application, std::shared_ptr<Sounder> sounder)
        : GameState(application, std::move(sounder)) {}
    void draw(std::shared_ptr<Drawer>& /*drawer*/, float /*interpolation*/) override {}
    std::wstring getName() override { return L"StartState"; }
};

// Registered by address in SetUp, so it has to outlive the application of each test.
GameStateCreator<StartState> startCreator;

struct CollectingSounder : Sounder {
    void process(const float* /*input*/, float* /*output*/, int /*frames*/) override {}
    void addSoundFile(std::shared_ptr<SoundFileLoader> soundFile) override { files.push_back(soundFile); }
    std::vector<std::shared_ptr<SoundFileLoader>> files;
};

struct FakeSoundFile : SoundFileLoader {
    explicit FakeSoundFile(std::wstring path) : path(std::move(path)) {}
    int read(float* /*output*/, int64_t& /*position*/, int /*count*/, int firstFrame) override {
        return firstFrame;
    }
    int64_t getLength() override { return 0; }
    double getSampleRate() override { return 44100.0; }
    int getChannels() override { return 2; }
    std::wstring getFilePath() override { return path; }
    std::wstring path;
};

struct FakeSoundCreator : SoundFileLoader::Creator {
    std::shared_ptr<SoundFileLoader> create(const std::wstring& path) override {
        return std::make_shared<FakeSoundFile>(path);
    }
};

struct FakeAtlas : TextureAtlas {
    FakeAtlas() {
        entries[0] = {L"One", L"FakeAtlas", 0, 0, 0.5f, 1};
        entries[1] = {L"Two", L"FakeAtlas", 0.5f, 0, 0.5f, 1};
        numImages = 2;
        // Refers to this object's own array, so a copy would still point into the original.
        images = entries;
    }
    TextureAtlasEntry entries[2];
};

struct FakeImage : SingleImage {
    std::wstring name() override { return L"Single"; }
};

class LoadingScreenTest : public testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<SDL2_0Application>(testsupport::standInSettings());
        app->registerStateCreator(L"Start", &startCreator, true);
        ResourceRegistry& resources = app->getResources();
        // Clears whatever the settings registered, so that totals count just what a test adds;
        // soundFileLoaders stays as it is.
        resources.atlases.clear();
        resources.singleImages.clear();
        resources.imageDirectories.clear();
        resources.shaders.clear();
        resources.fonts.clear();
        resources.soundFiles.clear();
        sounder = std::make_shared<CollectingSounder>();
        std::shared_ptr<Sounder> base = sounder;
        app->getCurrentState() = std::make_shared<LoadingScreen>(app.get(), base);
        drawerPointer = drawer;
    }

    // Null once another state has taken over, so a test that may have run past the fade checks it
    // before reading from it.
    LoadingScreen* screen() { return dynamic_cast<LoadingScreen*>(app->getCurrentState().get()); }

    // Draws one frame as the event loop does; false once the loading screen is gone.
    bool frame() {
        drawer->beginFrame();
        app->getCurrentState()->draw(drawerPointer, 0.0f);
        drawer->endFrame();
        // Looks the state up again after the draw, because draw() itself may have replaced it.
        return screen() != nullptr;
    }

    // Counts the frame that makes the switch too, hence the + 1: frame() returns false for it
    // before the counter moves. The limit ends the loop if the switch does not come.
    int framesUntilSwitch() {
        int frames = 0;
        while (frame()) {
            if (++frames > 1000) {
                break;
            }
        }
        return frames + 1;
    }

    std::unique_ptr<SDL2_0Application> app;
    std::shared_ptr<CollectingSounder> sounder;
    std::shared_ptr<RecordingDrawer> drawer = std::make_shared<RecordingDrawer>();
    // draw() takes a reference to a std::shared_ptr<Drawer>, which cannot bind to a pointer to the
    // derived type. This one shares the same RecordingDrawer, so the results can be read through
    // drawer.
    std::shared_ptr<Drawer> drawerPointer;
};

}  // namespace

TEST_F(LoadingScreenTest, NothingToLoadFadesFromTheFirstFrame) {
    ASSERT_TRUE(frame());
    // An empty registry reports 1 of 1 rather than 0 of 0, so progress is complete at once and the
    // first frame takes the first fade step.
    EXPECT_EQ(screen()->getTotal(), 1);
    EXPECT_EQ(screen()->getDone(), 1);
    EXPECT_FLOAT_EQ(screen()->getFade(), 0.04f);
    // Background, 144 squares, the fade.
    ASSERT_EQ(drawer->rects.size(), 146u);
    // Half of the fade's 0.04. At 0.04 a frame, fifty frames make 2.0, half of which is a full
    // alpha of 1.
    EXPECT_FLOAT_EQ(drawer->rects.back().alpha, 0.02f);
    EXPECT_NEAR(framesUntilSwitch() + 1, 50, 1) << "about fifty frames of fade";
    EXPECT_EQ(app->getCurrentState()->getName(), L"StartState");
}

TEST_F(LoadingScreenTest, TwoItemsLoadOnePerFrameWithTheSpiral) {
    FakeAtlas atlas;
    // The deleter does nothing because the atlas lives on the stack and must not be deleted.
    app->getResources().atlases.push_back(std::shared_ptr<TextureAtlas>(&atlas, [](TextureAtlas*) {}));
    app->getResources().singleImages.push_back(std::make_shared<FakeImage>());

    ASSERT_TRUE(frame());
    EXPECT_EQ(screen()->getTotal(), 2);
    // The atlas is one item although it holds two images, so 1 of 2 is done and half is shown.
    EXPECT_EQ(screen()->getDone(), 1);
    EXPECT_EQ(screen()->getPhase(), 1);
    EXPECT_FLOAT_EQ(screen()->getShown(), 0.5f);
    EXPECT_EQ(screen()->getFade(), 0.0f);
    EXPECT_EQ(drawer->loadedImages, (std::vector<std::wstring>{L"One", L"Two"}));
    EXPECT_EQ(drawer->rects.size(), 145u) << "no fade yet";

    ASSERT_TRUE(frame());
    EXPECT_EQ(screen()->getDone(), 2);
    EXPECT_FLOAT_EQ(screen()->getShown(), 1.0f);
    EXPECT_FLOAT_EQ(screen()->getFade(), 0.04f);
    // loadedImages grows from frame to frame, while rects holds one frame's drawing.
    EXPECT_EQ(drawer->loadedImages, (std::vector<std::wstring>{L"One", L"Two", L"Single"}));
    EXPECT_EQ(drawer->rects.size(), 146u);
}

TEST_F(LoadingScreenTest, SpiralStartsAtTheCentreAndCellsDim) {
    app->getResources().singleImages.push_back(std::make_shared<FakeImage>());
    app->getResources().singleImages.push_back(std::make_shared<FakeImage>());
    app->getResources().singleImages.push_back(std::make_shared<FakeImage>());
    app->getResources().singleImages.push_back(std::make_shared<FakeImage>());
    ASSERT_TRUE(frame());  // a quarter: the spiral's first arc
    // The first point: shown 0.02, a = 0.02 · 8π, column trunc(sin(a) · 0.0882 + 8), row trunc(cos(a) ·
    // 0.0882 + 4.5).
    const float a = 0.02f * 6.2831855f * 4.0f;
    // With a about 0.503, the column is 8.04 and the row 4.58 before the casts cut them to 8 and
    // 4.
    const int column = static_cast<int>(std::sin(a) * 0.02f * 4.41f + 8.0f);
    const int row = static_cast<int>(std::cos(a) * 0.02f * 4.41f + 4.5f);
    EXPECT_EQ(column, 8);
    EXPECT_EQ(row, 4);
    EXPECT_GT(screen()->getCell(row, column), 0.5f);

    // Squares are centred in their cells; an unlit cell's square has side and alpha 0.
    const float cellWidth = 1280.0f / 16.0f;
    const float cellHeight = 720.0f / 9.0f;
    // Index 0 is the background, so this is the square of row 0, column 0. Cells are 80 by 80,
    // which puts its centre at (40, 40).
    const RecordingDrawer::Rect& corner = drawer->rects[1];
    EXPECT_FLOAT_EQ(corner.x, 0.5f * cellWidth);
    EXPECT_FLOAT_EQ(corner.y, 0.5f * cellHeight);
    EXPECT_EQ(corner.w, 0.0f);
    EXPECT_EQ(corner.alpha, 0.0f);
    EXPECT_EQ(corner.b, 1.0f) << "unlit colour";

    // With no further item after the fade starts, every cell is dark within 50 frames.
    for (int i = 0; i < 3; ++i) {
        // Loads the other three items; the last of these frames also starts the fade.
        ASSERT_TRUE(frame());
    }
    for (int i = 0; i < 50 && screen() != nullptr; ++i) {
        bool anyLit = false;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 16; ++c) {
                anyLit = anyLit || screen()->getCell(r, c) > 0.0f;
            }
        if (!anyLit) {
            break;
        }
        frame();
    }
    if (screen() != nullptr) {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 16; ++c) {
                EXPECT_EQ(screen()->getCell(r, c), 0.0f);
            }
    }
}

TEST_F(LoadingScreenTest, CustomColours) {
    // RGB triples: the first colours the background, the last the fade. With nothing to load, the
    // first frame already draws both.
    const float colours[12] = {0.1f, 0.2f, 0.3f, 1, 1, 1, 0, 0, 0, 0.5f, 0.5f, 0.5f};
    screen()->setColours(colours);
    ASSERT_TRUE(frame());
    EXPECT_FLOAT_EQ(drawer->rects[0].r, 0.1f);
    EXPECT_FLOAT_EQ(drawer->rects[0].b, 0.3f);
    EXPECT_FLOAT_EQ(drawer->rects.back().r, 0.5f) << "fade colour";
}

TEST_F(LoadingScreenTest, DirectoriesShadersFontsAndSoundFiles) {
    testsupport::TempDir empty;
    testsupport::TempDir images;
    testsupport::writeBytes(images / "b.png", "not really a png");
    // Written after b.png yet expected first: the folder's images load in name order, recorded
    // without their extension.
    testsupport::writeBytes(images / "a.png", "not really a png");
    FakeSoundCreator soundCreator;
    ResourceRegistry& resources = app->getResources();
    resources.imageDirectories = {empty.wide(), images.wide(), empty.wide()};
    resources.shaders.push_back(std::make_shared<ShaderEntry>(ShaderEntry{L"Glow", L"v", L"f"}));
    const std::wstring root(1, FilePath::separator);
    resources.fonts.push_back(std::make_shared<FontEntry>(
        FontEntry{FilePath::join(root + L"fonts", L"DejaVuSans.ttf"), 24.0f, L"Body"}));
    // The map holds a bare pointer to this local, which has to live as long as frames are drawn.
    resources.soundFileLoaders[L"wav"] = &soundCreator;
    const std::wstring sounds = root + L"sounds";
    resources.soundFiles = {FilePath::join(sounds, L"x.wav"), FilePath::join(sounds, L"y.WAV")};

    ASSERT_TRUE(frame());
    // Two images, a shader, a font and two sound files; y.WAV counts even where no loader takes
    // it.
    EXPECT_EQ(screen()->getTotal(), 6) << "empty folders add nothing";
    // The empty atlas and single-image lists cost no frame of their own.
    EXPECT_EQ(screen()->getPhase(), 2);
    int frames = 1;
    // The fade leaves 0 in the frame that loads the last item, so frames ends as the number of
    // loading frames.
    while (screen() != nullptr && screen()->getFade() == 0.0f && frames < 10) {
        ASSERT_TRUE(frame());
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(drawer->loadedImages, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(drawer->loadedShaders, (std::vector<std::wstring>{L"Glow"}));
    EXPECT_EQ(drawer->loadedFonts, (std::vector<std::wstring>{L"DejaVuSans|Body"}));
    // Extensions compare as the file system compares names: WAV is a .wav file only where case
    // is ignored (Windows).
    ASSERT_EQ(sounder->files.size(), FilePath::namesIgnoreCase ? 2u : 1u);
    EXPECT_EQ(sounder->files[0]->getFilePath(), FilePath::join(sounds, L"x.wav"));
}
