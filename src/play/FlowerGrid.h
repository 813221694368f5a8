#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Flower;

// A uniform grid over the flowers' positions, so that the play state's bullet–flower and
// ring–flower passes test only the flowers near a bullet or a ring instead of the whole
// field. It is a snapshot: rebuilt from the flower list before the passes, while nothing
// moves, grows or leaves the list. Each entry carries the flower's index in the list, and the
// entries of a cell are in list order, so callers can reproduce the order of a scan of the
// whole list.
class FlowerGrid {
public:
    struct Entry {
        float x;
        float y;
        float radius;
        std::uint32_t listIndex;
    };

    // Side of a cell in world units.
    static constexpr float kCellSize = 256.0f;
    // Grids wider or taller than this use larger cells (flowers spread by seeds far outside
    // the world).
    static constexpr int kMaxCellsPerSide = 256;

    void rebuild(const std::vector<std::shared_ptr<Flower>>& flowers);

    // Every flower in the cells that overlap the box x0 … x1, y0 … y1 (and maybe some more
    // outside it), cell by cell.
    template <class Visit>
    void forEachInBox(float x0, float y0, float x1, float y1, Visit&& visit) const {
        if (entries.empty()) {
            return;
        }
        const int c0 = columnOf(x0);
        const int c1 = columnOf(x1);
        const int r0 = rowOf(y0);
        const int r1 = rowOf(y1);
        for (int row = r0; row <= r1; ++row) {
            for (int column = c0; column <= c1; ++column) {
                visitCell(row * columns + column, visit);
            }
        }
    }

    // Every flower in the cells that may hold a point at a distance between `inner` and
    // `outer` from (x, y); cells entirely inside the inner circle or outside the outer one
    // are skipped.
    template <class Visit>
    void forEachNearAnnulus(float x, float y, float inner, float outer, Visit&& visit) const {
        if (entries.empty()) {
            return;
        }
        const int c0 = columnOf(x - outer);
        const int c1 = columnOf(x + outer);
        const int r0 = rowOf(y - outer);
        const int r1 = rowOf(y + outer);
        const double innerSquared = static_cast<double>(inner) * inner;
        const double outerSquared = static_cast<double>(outer) * outer;
        for (int row = r0; row <= r1; ++row) {
            for (int column = c0; column <= c1; ++column) {
                if (!cellMeetsAnnulus(row, column, x, y, innerSquared, outerSquared)) {
                    continue;
                }
                visitCell(row * columns + column, visit);
            }
        }
    }

    [[nodiscard]] size_t size() const { return entries.size(); }

private:
    template <class Visit>
    void visitCell(int cell, Visit& visit) const {
        const std::uint32_t end = cellStart[static_cast<size_t>(cell) + 1];
        for (std::uint32_t i = cellStart[static_cast<size_t>(cell)]; i < end; ++i) {
            visit(entries[i]);
        }
    }
    [[nodiscard]] int columnOf(float x) const;
    [[nodiscard]] int rowOf(float y) const;
    [[nodiscard]] bool cellMeetsAnnulus(int row, int column, float x, float y, double innerSquared,
                                        double outerSquared) const;

    float originX = 0.0f;
    float originY = 0.0f;
    float cellSize = kCellSize;
    int columns = 1;
    int rows = 1;
    // Entries of cell k are entries[cellStart[k]] … entries[cellStart[k + 1] − 1].
    std::vector<std::uint32_t> cellStart;
    std::vector<Entry> entries;
    // Scratch space of `rebuild`, kept to avoid allocating every step.
    std::vector<std::uint32_t> cellOfFlower;
    std::vector<std::uint32_t> cellFill;
};
