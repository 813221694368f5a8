/*
 * Checks a newly made registry: its resource lists start empty, and its one sound loader is chosen
 * by the path's extension, without regard to the file's contents or existence.
 */
#include "engine/SDL2.0Backend/ResourceRegistry.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/helper/FilePath.h"

// The game's own resources are its to add (AppSettings' tests).
TEST(ResourceRegistry, StartsWithTheOggLoaderAlone) {
    ResourceRegistry registry;
    EXPECT_TRUE(registry.atlases.empty());
    EXPECT_TRUE(registry.singleImages.empty());
    EXPECT_TRUE(registry.imageDirectories.empty());
    EXPECT_TRUE(registry.shaders.empty());
    EXPECT_TRUE(registry.fonts.empty());
    EXPECT_TRUE(registry.soundFiles.empty());
    ASSERT_EQ(registry.soundFileLoaders.size(), 1u);
    ASSERT_EQ(registry.soundFileLoaders.count(L"ogg"), 1u);
}

// "tone.OGG" is an Ogg file where the file system ignores case (Windows), and only there.
TEST(ResourceRegistry, SoundFilesFindTheirLoaderByExtensionAsTheFileSystemComparesNames) {
    ResourceRegistry registry;
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "tone.OGG", "not looked at");
    // One comparison covers both kinds of system: a loader is expected exactly where names ignore
    // case.
    EXPECT_EQ(registry.loadSoundFile((dir / "tone.OGG").wstring()) != nullptr, FilePath::namesIgnoreCase);
    // No loader is registered for wav, so the result is null whether or not the file exists.
    EXPECT_EQ(registry.loadSoundFile((dir / "tone.wav").wstring()), nullptr);

    // Has to exist before the loader is made, or the message about the missing file could go
    // uncaught.
    testsupport::LogCapture log;
    const auto loader = registry.loadSoundFile((dir / "missing.ogg").wstring());
    ASSERT_NE(loader, nullptr) << "a loader is made even when its file is missing";
    EXPECT_EQ(loader->getLength(), 0);
    EXPECT_TRUE(log.containsPrefix(L"VorbisfileLoader: There was no file at: "));
}
