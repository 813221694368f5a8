// Needs a display: run under xvfb-run (scripts/test.sh does).
//
// The play state's frame at 1280 x 720 (tests/drawing/PlayStateFrame.h, the frame that
// bench/PlayStateFrameBench.cpp times): the two renderers draw the same picture, and the shader
// renderer's own fast paths draw exactly what its built-in shader draws in general; the volume
// indicator touches only its corner of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "PlayStateFrame.h"
#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"

namespace playstateframe {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Each pixel's largest channel difference between two pictures of one size.
struct Difference {
    size_t over6 = 0;
    double mean = 0.0;
    int largest = 0;
};

Difference compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    Difference result;
    double total = 0.0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        int difference = 0;
        for (size_t c = 0; c < 3; ++c) {
            difference = std::max(difference, std::abs(a[i + c] - b[i + c]));
        }
        total += difference;
        result.largest = std::max(result.largest, difference);
        result.over6 += difference > 6 ? 1 : 0;
    }
    result.mean = total / static_cast<double>(a.size() / 3);
    return result;
}

// The suite is shared with the other renderer comparisons, so it shares their fixture.
using Drawer = GLDrawerFixture;

TEST_F(Drawer, BothRenderersDrawThePlayStateFrameAlike) {
    playframe::PlayStateFrame frame;
    ASSERT_FALSE(frame.getState().getBullets().empty());
    ASSERT_FALSE(frame.getState().getRings().empty());

    openWindow(kWidth, kHeight);
    ASSERT_EQ(window->getDrawableWidth(), kWidth);
    ASSERT_EQ(window->getDrawableHeight(), kHeight);
    ASSERT_TRUE(::GLESDrawer::isSupported());
    std::vector<unsigned char> shaderPicture;
    {
        std::shared_ptr<::Drawer> shader = std::make_shared<::GLESDrawer>();
        shader->initialise(kWidth, kHeight, settings);
        playframe::PlayStateFrame::loadImages(*shader);
        frame.draw(shader);
        shader->readPixels(shaderPicture);
    }

    // The fixed-function renderer on a window and context of its own.
    openWindow(kWidth, kHeight);
    std::vector<unsigned char> fixedPicture;
    {
        std::shared_ptr<::Drawer> fixed = std::make_shared<::GLImmediateDrawer>();
        fixed->initialise(kWidth, kHeight, settings);
        playframe::PlayStateFrame::loadImages(*fixed);
        frame.draw(fixed);
        fixed->readPixels(fixedPicture);
    }

    ASSERT_EQ(shaderPicture.size(), static_cast<size_t>(kWidth * kHeight * 3));
    ASSERT_EQ(shaderPicture.size(), fixedPicture.size());
    // The strips of the trail differ by design (points 0 .. N - 3 against 1 .. N - 2), and the
    // edges of turned and scaled sprites by a level or two of filtering.
    const Difference difference = compare(shaderPicture, fixedPicture);
    const double share = static_cast<double>(difference.over6) / static_cast<double>(kWidth * kHeight);
    RecordProperty("differingPixels", static_cast<int>(difference.over6));
    EXPECT_LT(share, 0.001) << difference.over6 << " pixels differ by more than 6";
    EXPECT_LT(difference.mean, 0.5) << "largest difference " << difference.largest;
}

// The volume indicator through both renderers: a volume key changes the pixels of the
// bottom-left corner, where the ten dots show, and no other pixel of the frame.
TEST_F(Drawer, VolumeIndicatorChangesOnlyTheBottomLeftCorner) {
    const float cornerRight = ::GamePlayState::kVolumeMargin +
                              (::GamePlayState::kVolumeDots - 1) * ::GamePlayState::kVolumeDotSpacing +
                              ::GamePlayState::kVolumeDotSize;
    const float cornerTop = ::GamePlayState::kVolumeMargin + ::GamePlayState::kVolumeDotSize;
    for (const bool shaders : {true, false}) {
        SCOPED_TRACE(shaders ? "GLESDrawer" : "GLImmediateDrawer");
        playframe::PlayStateFrame frame;
        openWindow(kWidth, kHeight);
        std::shared_ptr<::Drawer> drawer;
        if (shaders) {
            drawer = std::make_shared<::GLESDrawer>();
        } else {
            drawer = std::make_shared<::GLImmediateDrawer>();
        }
        drawer->initialise(kWidth, kHeight, settings);
        playframe::PlayStateFrame::loadImages(*drawer);
        frame.draw(drawer);
        std::vector<unsigned char> before;
        drawer->readPixels(before);
        frame.getState().keyDown(L"VolumeDown", L"-", 0);
        frame.draw(drawer);
        std::vector<unsigned char> after;
        drawer->readPixels(after);
        ASSERT_EQ(before.size(), static_cast<size_t>(kWidth * kHeight * 3));
        ASSERT_EQ(after.size(), before.size());

        // Rows bottom first; one pixel of slack around the corner for filtering.
        size_t changedInside = 0;
        size_t changedOutside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t at = 3 * (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x));
                if (std::equal(before.begin() + static_cast<long>(at),
                               before.begin() + static_cast<long>(at) + 3,
                               after.begin() + static_cast<long>(at))) {
                    continue;
                }
                const bool inside =
                    static_cast<float>(x) <= cornerRight + 1.0f && static_cast<float>(y) <= cornerTop + 1.0f;
                ++(inside ? changedInside : changedOutside);
            }
        }
        EXPECT_EQ(changedOutside, 0u);
        EXPECT_GT(changedInside, 10u * 100u) << "ten dots of about 14 pixels across";
    }
}

using GLESDrawer = GLDrawerFixture;

// The built-in shader under a name of its own: a drawer using it takes no path reserved for the
// built-in one, so it draws what that shader draws in general.
void useCopyOfDefaultShader(::GLESDrawer& drawer) {
    ASSERT_TRUE(drawer.loadShader(::GLESDrawer::kDefaultVertexShaderSource,
                                  ::GLESDrawer::kDefaultFragmentShaderSource, L"default-copy"));
    drawer.useShader(L"default-copy");
    drawer.resetViewport();
}

TEST_F(GLESDrawer, PlayStateFrameIsTheSameThroughACopyOfTheBuiltInShader) {
    playframe::PlayStateFrame frame;
    openWindow(kWidth, kHeight);
    initialiseForWindow(kWidth, kHeight);
    std::shared_ptr<::Drawer> shared(drawer.get(), [](::Drawer*) {});
    playframe::PlayStateFrame::loadImages(*drawer);

    frame.draw(shared);
    std::vector<unsigned char> builtIn;
    drawer->readPixels(builtIn);

    useCopyOfDefaultShader(*drawer);
    frame.draw(shared);
    std::vector<unsigned char> copy;
    drawer->readPixels(copy);

    ASSERT_EQ(builtIn.size(), static_cast<size_t>(kWidth * kHeight * 3));
    const Difference difference = compare(builtIn, copy);
    EXPECT_EQ(difference.largest, 0) << difference.over6 << " pixels differ by more than 6";
}

}  // namespace playstateframe
