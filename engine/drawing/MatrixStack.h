#pragma once

#include <array>
#include <cstddef>
#include <vector>

// A 4 x 4 float matrix `current` and a stack of saved matrices, for the shader renderer's
// projection and model-view transforms.
//
// Element order is index = column x 4 + row (OpenGL's order) for every operation except
// setOrtho, which stores its matrix row by row: the default vertex shader applies the
// projection from the right of the row vector (model-view x vertex x projection), which makes
// that the proper orthographic transform. Upload with glUniformMatrix4fv, count 1, no
// transposition.
class MatrixStack {
public:
    using Matrix = std::array<float, 16>;

    MatrixStack() { identity(); }

    void identity();
    // current := current x T (post-multiplication, as the fixed-function pipeline does).
    void translate(float x, float y, float z);
    // current := current x S.
    void scale(float x, float y, float z);
    // current := current x the rotation by `angle` radians about the normalised axis,
    // counter-clockwise about the axis in a right-handed, y-up frame (glRotate's sense). An
    // axis of length 0 is taken as (0, 0, 1).
    void rotate(float angle, float axisX, float axisY, float axisZ);
    // current := the orthographic projection, stored row by row (see above).
    void setOrtho(float left, float right, float bottom, float top);

    // Saves a copy of current.
    void push();
    // current := the last saved matrix, which is removed; identity when none is saved.
    void pop();
    // Forgets the saved matrices; current is unchanged.
    void clear() { stack.clear(); }

    [[nodiscard]] const float* data() const { return current.data(); }
    [[nodiscard]] std::size_t depth() const { return stack.size(); }

    Matrix current{};

private:
    void multiply(const Matrix& right);

    std::vector<Matrix> stack;
};
