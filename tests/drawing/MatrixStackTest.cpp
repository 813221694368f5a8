#include "engine/drawing/MatrixStack.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vec4 = std::array<float, 4>;

// current x v, reading the matrix in OpenGL order (index = column x 4 + row): how the vertex
// shader applies the model-view matrix.
Vec4 applyColumnMajor(const MatrixStack& m, Vec4 v) {
    Vec4 out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out[row] += m.current[column * 4 + row] * v[column];
        }
    }
    return out;
}

// v x P with P uploaded untransposed: how the vertex shader applies the projection.
Vec4 applyAsRowVector(const MatrixStack& p, Vec4 v) {
    Vec4 out{};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            out[j] += v[i] * p.current[j * 4 + i];
        }
    }
    return out;
}

void expectPoint(const Vec4& actual, float x, float y, float z = 0.0f) {
    EXPECT_NEAR(actual[0], x, 1e-4f);
    EXPECT_NEAR(actual[1], y, 1e-4f);
    EXPECT_NEAR(actual[2], z, 1e-4f);
    EXPECT_NEAR(actual[3], 1.0f, 1e-6f);
}

void expectIdentity(const MatrixStack& m) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.current[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
}

}  // namespace

TEST(MatrixStack, StartsAsIdentity) {
    MatrixStack m;
    expectIdentity(m);
    EXPECT_EQ(m.depth(), 0u);
}

TEST(MatrixStack, TranslationLivesInTheLastColumn) {
    MatrixStack m;
    m.translate(10.0f, 20.0f, 30.0f);
    EXPECT_EQ(m.current[12], 10.0f);
    EXPECT_EQ(m.current[13], 20.0f);
    EXPECT_EQ(m.current[14], 30.0f);
    EXPECT_EQ(m.current[3], 0.0f);
}

TEST(MatrixStack, PostMultipliesSoTheLastTransformActsFirst) {
    MatrixStack m;
    m.translate(10.0f, 20.0f, 0.0f);
    m.scale(2.0f, 3.0f, 1.0f);
    // T x S: the point is scaled, then moved.
    expectPoint(applyColumnMajor(m, {1.0f, 1.0f, 0.0f, 1.0f}), 12.0f, 23.0f);

    MatrixStack reversed;
    reversed.scale(2.0f, 3.0f, 1.0f);
    reversed.translate(10.0f, 20.0f, 0.0f);
    expectPoint(applyColumnMajor(reversed, {1.0f, 1.0f, 0.0f, 1.0f}), 22.0f, 63.0f);
}

TEST(MatrixStack, RotatesCounterClockwiseAboutTheAxis) {
    struct Case {
        float angle;
        float axisX, axisY, axisZ;
        Vec4 point;
        Vec4 expected;
    };
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    const float third = 2.0f * std::numbers::pi_v<float> / 3.0f;
    const Case cases[] = {
        // About +z, x turns towards y.
        {quarter, 0.0f, 0.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
        {-quarter, 0.0f, 0.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 1.0f}},
        // The axis is normalised.
        {quarter, 0.0f, 0.0f, 5.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
        // An axis of length 0 means +z.
        {quarter, 0.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
        // About +x, y turns towards z; about +y, z turns towards x.
        {quarter, 1.0f, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
        {quarter, 0.0f, 1.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
        // A third of a turn about (1, 1, 1) moves x to y, y to z and z to x.
        {third, 1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
        {third, 2.0f, 2.0f, 2.0f, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
        {third, 1.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "angle " << c.angle << " axis " << c.axisX << "," << c.axisY << "," << c.axisZ);
        MatrixStack m;
        m.rotate(c.angle, c.axisX, c.axisY, c.axisZ);
        expectPoint(applyColumnMajor(m, c.point), c.expected[0], c.expected[1], c.expected[2]);
    }
}

TEST(MatrixStack, RotationAboutACentreKeepsTheCentre) {
    // The chain the renderer uses to turn about a point: T(c) x R x T(-c).
    MatrixStack m;
    m.translate(132.0f, 132.0f, 0.0f);
    m.rotate(std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f, 1.0f);
    m.translate(-132.0f, -132.0f, 0.0f);
    expectPoint(applyColumnMajor(m, {132.0f, 132.0f, 0.0f, 1.0f}), 132.0f, 132.0f);
    // In y-down screen coordinates the top-left corner swings to the top-right: clockwise.
    expectPoint(applyColumnMajor(m, {100.0f, 100.0f, 0.0f, 1.0f}), 164.0f, 100.0f);
}

TEST(MatrixStack, OrthoIsStoredRowByRow) {
    MatrixStack m;
    m.translate(5.0f, 5.0f, 5.0f);
    m.setOrtho(0.0f, 1280.0f, 720.0f, 0.0f);
    const float expected[16] = {2.0f / 1280.0f, 0.0f, 0.0f, -1.0f, 0.0f, -2.0f / 720.0f, 0.0f, 1.0f,
                                0.0f,           0.0f, 1.0f, 0.0f,  0.0f, 0.0f,           0.0f, 1.0f};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m.current[i], expected[i]) << "element " << i;
    }
}

TEST(MatrixStack, OrthoMapsTheDrawingAreaWithYDown) {
    struct Case {
        float left, right, bottom, top;
        float x, y;
        float clipX, clipY;
    };
    const Case cases[] = {
        {0.0f, 1280.0f, 720.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f},       // top-left corner
        {0.0f, 1280.0f, 720.0f, 0.0f, 1280.0f, 720.0f, 1.0f, -1.0f},  // bottom-right corner
        {0.0f, 1280.0f, 720.0f, 0.0f, 640.0f, 360.0f, 0.0f, 0.0f},    // centre
        {0.0f, 640.0f, 360.0f, 0.0f, 160.0f, 90.0f, -0.5f, 0.5f},     // a sub-viewport's projection
        {-10.0f, 10.0f, -5.0f, 5.0f, 10.0f, 5.0f, 1.0f, 1.0f},        // y-up when bottom < top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ortho " << c.left << "," << c.right << "," << c.bottom << ","
                                        << c.top << " point " << c.x << "," << c.y);
        MatrixStack p;
        p.setOrtho(c.left, c.right, c.bottom, c.top);
        expectPoint(applyAsRowVector(p, {c.x, c.y, 0.0f, 1.0f}), c.clipX, c.clipY);
    }
}

TEST(MatrixStack, PushPopAndClear) {
    MatrixStack m;
    m.translate(1.0f, 2.0f, 0.0f);
    m.push();
    m.scale(3.0f, 3.0f, 1.0f);
    EXPECT_EQ(m.depth(), 1u);
    m.pop();
    EXPECT_EQ(m.depth(), 0u);
    EXPECT_EQ(m.current[0], 1.0f);
    EXPECT_EQ(m.current[12], 1.0f);
    EXPECT_EQ(m.current[13], 2.0f);

    // Popping an empty stack gives identity.
    m.pop();
    expectIdentity(m);

    // Clear forgets the saved matrices but keeps the current one.
    m.translate(4.0f, 0.0f, 0.0f);
    m.push();
    m.push();
    m.scale(2.0f, 2.0f, 1.0f);
    m.clear();
    EXPECT_EQ(m.depth(), 0u);
    EXPECT_EQ(m.current[0], 2.0f);
    EXPECT_EQ(m.current[12], 4.0f);
    m.pop();
    expectIdentity(m);
}

TEST(MatrixStack, IdentityResetsOnlyTheCurrentMatrix) {
    MatrixStack m;
    m.translate(7.0f, 0.0f, 0.0f);
    m.push();
    m.identity();
    expectIdentity(m);
    m.pop();
    EXPECT_EQ(m.current[12], 7.0f);
}
