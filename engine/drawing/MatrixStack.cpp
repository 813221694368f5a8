/*
 * Keeps one working matrix and a stack of saved copies. Translate, scale and rotate each fill in
 * an identity matrix and pass it to multiply, which puts it on the right of `current`, so the
 * transform added last acts first on a vertex. Identity and setOrtho instead overwrite `current`
 * and discard what was there.
 */
#include "engine/drawing/MatrixStack.h"

#include <cmath>

namespace {

constexpr MatrixStack::Matrix kIdentity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void MatrixStack::identity() {
    current = kIdentity;
}

void MatrixStack::multiply(const Matrix& right) {
    // Collected separately because each sum still needs the old elements of `current`. After a
    // scale by 2, translating x by 10 gives element 12 the value 2 x 10 = 20.
    Matrix result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += current[k * 4 + row] * right[column * 4 + k];
            }
            result[column * 4 + row] = sum;
        }
    }
    current = result;
}

void MatrixStack::translate(float x, float y, float z) {
    Matrix t = kIdentity;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    multiply(t);
}

void MatrixStack::scale(float x, float y, float z) {
    Matrix s = kIdentity;
    s[0] = x;
    s[5] = y;
    s[10] = z;
    multiply(s);
}

void MatrixStack::rotate(float angle, float axisX, float axisY, float axisZ) {
    float length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    // Written as a negation so that a NaN length also falls back to the z axis.
    if (!(length > 0.0f)) {
        axisX = 0.0f;
        axisY = 0.0f;
        axisZ = 1.0f;
        length = 1.0f;
    }
    const float x = axisX / length;
    const float y = axisY / length;
    const float z = axisZ / length;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;

    // glRotate's matrix, column by column.
    Matrix r = kIdentity;
    r[0] = x * x * t + c;
    r[1] = y * x * t + z * s;
    r[2] = x * z * t - y * s;
    r[4] = x * y * t - z * s;
    r[5] = y * y * t + c;
    r[6] = y * z * t + x * s;
    r[8] = x * z * t + y * s;
    r[9] = y * z * t - x * s;
    r[10] = z * z * t + c;
    multiply(r);
}

void MatrixStack::setOrtho(float left, float right, float bottom, float top) {
    // Left and right, and bottom and top, must differ, since their differences are divisors. With
    // left 0 and right 800, x is scaled by 0.0025 and shifted by -1, so 0 maps to -1 and 800 to 1;
    // z passes unchanged.
    current = {2.0f / (right - left),
               0.0f,
               0.0f,
               -(right + left) / (right - left),
               0.0f,
               2.0f / (top - bottom),
               0.0f,
               -(top + bottom) / (top - bottom),
               0.0f,
               0.0f,
               1.0f,
               0.0f,
               0.0f,
               0.0f,
               0.0f,
               1.0f};
}

void MatrixStack::push() {
    stack.push_back(current);
}

void MatrixStack::pop() {
    if (stack.empty()) {
        identity();
        return;
    }
    current = stack.back();
    stack.pop_back();
}
