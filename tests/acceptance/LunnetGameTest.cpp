// The game started as a user starts it, on the test's virtual screen, and stopped with SIGTERM
// (which SDL turns into a quit event).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProcessRunner.h"
#include "TestSupport.h"

namespace {

class LunnetGame : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test.sh provides one)";
    }

    // Runs the game for `seconds` and returns its debug log.
    std::string play(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
                     int seconds) {
        std::vector<std::string> command = {LUNNET_EXE_PATH, "--window", "-w", "640", "-h", "360", "--debug"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        environment.emplace("HOME", home.get().string());
        environment.emplace("XDG_CONFIG_HOME", (home / ".config").string());
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        result = testsupport::runProcess(command, environment, seconds);
        for (const auto& entry : std::filesystem::directory_iterator(home.get())) {
            if (entry.path().filename().string().rfind("QuorlDebugFile-", 0) == 0) {
                return testsupport::readBytes(entry.path());
            }
        }
        return "";
    }

    testsupport::TempDir home;
    testsupport::ProcessResult result;
};

}  // namespace

TEST_F(LunnetGame, LoadsTheImagesAndStartsThePlayState) {
    const std::string log = play({}, {}, 6);
    EXPECT_NE(log.find("GLESDrawer: TextureAtlas image MainAtlas loaded."), std::string::npos) << log;
    EXPECT_NE(log.find("GLESDrawer: Single image PlayerTrail loaded."), std::string::npos);
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
    EXPECT_NE(log.find("SDL2.0Application: Event loop finished."), std::string::npos) << "SIGTERM ends the loop";
    EXPECT_NE(log.find("SDL2.0Main: Quitting."), std::string::npos);
}

TEST_F(LunnetGame, FallsBackToTheFixedFunctionRendererWithoutOpenGL2) {
    const std::string log = play({}, {{"MESA_GL_VERSION_OVERRIDE", "1.5"}}, 6);
    EXPECT_NE(log.find("GLESDrawer not supported. Falling back to GLImmediateDrawer"), std::string::npos) << log;
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
}

TEST_F(LunnetGame, FixedFunctionRendererByName) {
    const std::string log = play({"-d", "GLImmediateDrawer"}, {}, 6);
    EXPECT_EQ(log.find("GLESDrawer: "), std::string::npos) << "the shader renderer is never made";
    EXPECT_NE(log.find("GLImmediateDrawer: "), std::string::npos);
    EXPECT_NE(log.find("SDL2_0Application: New state created: GamePlayState"), std::string::npos);
}
