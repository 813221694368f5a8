#include "engine/SDL2.0Backend/ResourceRegistry.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(ResourceRegistry, HoldsTheGamesBuiltInImagesAndTheOggLoader) {
    ResourceRegistry registry;
    ASSERT_EQ(registry.atlases.size(), 1u);
    ASSERT_GE(registry.atlases[0]->numImages, 1);
    EXPECT_EQ(registry.atlases[0]->images[0].atlasName, L"MainAtlas");
    ASSERT_EQ(registry.singleImages.size(), 1u);
    EXPECT_EQ(registry.singleImages[0]->name(), L"PlayerTrail");
    EXPECT_TRUE(registry.imageDirectories.empty());
    EXPECT_TRUE(registry.shaders.empty());
    EXPECT_TRUE(registry.fonts.empty());
    EXPECT_TRUE(registry.soundFiles.empty());
    ASSERT_EQ(registry.soundFileLoaders.count(L"ogg"), 1u);
}

TEST(ResourceRegistry, SoundFilesFindTheirLoaderByExactExtension) {
    ResourceRegistry registry;
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "tone.OGG", "not looked at");
    EXPECT_EQ(registry.loadSoundFile((dir / "tone.OGG").wstring()), nullptr);
    EXPECT_EQ(registry.loadSoundFile((dir / "tone.wav").wstring()), nullptr);

    testsupport::LogCapture log;
    const auto loader = registry.loadSoundFile((dir / "missing.ogg").wstring());
    ASSERT_NE(loader, nullptr) << "a loader is made even when its file is missing";
    EXPECT_EQ(loader->getLength(), 0);
    EXPECT_TRUE(log.containsPrefix(L"VorbisfileLoader: There was no file at: "));
}
