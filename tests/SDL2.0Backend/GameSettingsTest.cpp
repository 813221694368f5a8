#include "engine/SDL2.0Backend/GameSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "StandInGame.h"
#include "drawing/GLTestWindow.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"

TEST(GameSettings, CreateDrawerPicksTheRendererByExactName) {
    GLTestWindow window(64, 64);
    if (!window.isOpen()) {
        GTEST_SKIP() << "needs a display";
    }
    testsupport::StandInSettings settings;
    EXPECT_NE(std::dynamic_pointer_cast<GLImmediateDrawer>(settings.createDrawer(L"GLImmediateDrawer")),
              nullptr);
    // A different case is enough to miss the match, and an unmatched name falls back to GLESDrawer
    // instead of failing.
    for (const wchar_t* name : {L"", L"0", L"GLESDrawer", L"glimmediatedrawer", L"anything"}) {
        EXPECT_NE(std::dynamic_pointer_cast<GLESDrawer>(settings.createDrawer(name)), nullptr) << name;
    }
}
