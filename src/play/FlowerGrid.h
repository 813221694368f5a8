#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class Flower;

// A uniform grid over the flowers' positions, so that the play state's bullet–flower and
// ring–flower passes test only the flowers near a bullet or a ring instead of the whole
// field. It is a snapshot: rebuilt from the flower list before the passes, while nothing
// moves, grows or leaves the list. The entries are one compact array sorted by cell (rows
// along y, columns along x, row-major), so the cells of a row that a query needs are one
// contiguous run. Each entry carries the flower's index in the list, and the entries of a
// cell are in the order they were given (list order), so callers can reproduce the order of
// a scan of the whole list.
class FlowerGrid {
public:
    struct Entry {
        float x;
        float y;
        float radius;
        std::uint32_t listIndex;
    };

    // The extent of some entries: their positions' bounding box and their smallest and
    // largest radius. Empty until the first entry is taken in.
    struct Bounds {
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
        float minRadius = 0.0f;
        float maxRadius = 0.0f;
        bool empty = true;

        void include(const Entry& entry) {
            if (empty) {
                minX = maxX = entry.x;
                minY = maxY = entry.y;
                minRadius = maxRadius = entry.radius;
                empty = false;
                return;
            }
            minX = std::min(minX, entry.x);
            maxX = std::max(maxX, entry.x);
            minY = std::min(minY, entry.y);
            maxY = std::max(maxY, entry.y);
            minRadius = std::min(minRadius, entry.radius);
            maxRadius = std::max(maxRadius, entry.radius);
        }
    };

    // Smallest side of a cell in world units.
    static constexpr float kCellSize = 256.0f;
    // Grids wider or taller than this use larger cells (flowers spread by seeds far outside
    // the world).
    static constexpr int kMaxCellsPerSide = 256;

    // The grid of every flower in the list.
    void rebuild(const std::vector<std::shared_ptr<Flower>>& flowers);
    // The grid of the given entries (a snapshot of some or all flowers, in list order).
    void rebuildFrom(const std::vector<Entry>& flowers);
    // The same, with the entries' bounds taken while they were gathered (exactly those of
    // the entries: they set the cells and the radii the grid reports).
    void rebuildFrom(const std::vector<Entry>& flowers, const Bounds& bounds);
    // The same for the first `count` entries at `flowers`, with cells sized as for
    // `spreadCount` flowers spread over the bounds: for entries that cluster in a few places
    // of them (the flowers near the rings), picked from that many.
    void rebuildFrom(const Entry* flowers, size_t count, const Bounds& bounds, size_t spreadCount);

    // Every flower in the cells that overlap the box x0 … x1, y0 … y1 (and maybe some more
    // outside it), cell by cell.
    template <class Visit>
    void forEachInBox(float x0, float y0, float x1, float y1, Visit&& visit) const {
        forEachRunInBox(x0, y0, x1, y1, [&](const Entry* first, const Entry* last) {
            for (; first != last; ++first) {
                visit(*first);
            }
        });
    }

    // The same cells as forEachInBox, given as runs of entries [first, last): one run per row
    // of cells that holds any entry in the box's columns. Cells are found with the same
    // rounding that filed the entries, so every entry whose position lies in the box is in a
    // run, whatever the cell size.
    template <class VisitRun>
    void forEachRunInBox(float x0, float y0, float x1, float y1, VisitRun&& visitRun) const {
        if (entries.empty()) {
            return;
        }
        const int c0 = columnOf(x0);
        const int c1 = columnOf(x1);
        const int r0 = rowOf(y0);
        const int r1 = rowOf(y1);
        // Most boxes of the ring pass hold nothing: their rows are counted without a branch
        // per row first, and walked only when they hold entries.
        std::uint32_t held = 0;
        for (int row = r0; row <= r1; ++row) {
            const size_t base = static_cast<size_t>(row) * static_cast<size_t>(columns);
            held += cellStart[base + static_cast<size_t>(c1) + 1] - cellStart[base + static_cast<size_t>(c0)];
        }
        if (held == 0) {
            return;
        }
        for (int row = r0; row <= r1; ++row) {
            visitCells(row, c0, c1, visitRun);
        }
    }

    // Every flower in the cells that may hold a point at a distance between `inner` and
    // `outer` from (x, y) (and maybe some more); cells entirely inside the inner circle or
    // outside the outer one are skipped. Nothing for a centre that is not finite.
    template <class Visit>
    void forEachNearAnnulus(float x, float y, float inner, float outer, Visit&& visit) const {
        forEachRunNearAnnulus(x, y, inner, outer, [&](const Entry* first, const Entry* last) {
            for (; first != last; ++first) {
                visit(*first);
            }
        });
    }

    // The same cells as forEachNearAnnulus, given as runs of entries [first, last): at most
    // two runs per row of cells, each the cells of that row on one side of the inner circle.
    template <class VisitRun>
    void forEachRunNearAnnulus(float x, float y, float inner, float outer, VisitRun&& visitRun) const;

    [[nodiscard]] size_t size() const { return entries.size(); }
    // The smallest and largest flower radius in the snapshot (0 when it is empty).
    [[nodiscard]] float getMinRadius() const { return minRadius; }
    [[nodiscard]] float getMaxRadius() const { return maxRadius; }

private:
    // Widens each cell's bounds a little in the annulus query: a flower's cell comes from
    // single-precision arithmetic.
    static constexpr double kSlack = 1.0;

    // Calls visitRun on the entries of cells c0 … c1 of `row`, all within the grid.
    template <class VisitRun>
    void visitCells(int row, int c0, int c1, VisitRun& visitRun) const {
        const size_t base = static_cast<size_t>(row) * static_cast<size_t>(columns);
        const std::uint32_t first = cellStart[base + static_cast<size_t>(c0)];
        const std::uint32_t last = cellStart[base + static_cast<size_t>(c1) + 1];
        if (first < last) {
            visitRun(entries.data() + first, entries.data() + last);
        }
    }
    // The cell column or row of a coordinate, clamped into the grid (NaN gives 0). Every
    // entry is filed by these, and the queries' rows and boxes use them too.
    [[nodiscard]] int columnOf(float x) const {
        const float cell = (x - originX) * perCellSize;
        if (!(cell >= 0.0f)) {
            return 0;
        }
        return cell >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(cell);
    }
    [[nodiscard]] int rowOf(float y) const {
        const float cell = (y - originY) * perCellSize;
        if (!(cell >= 0.0f)) {
            return 0;
        }
        return cell >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(cell);
    }
    // A column coordinate in cell units rounded down or up and clamped into the grid (NaN
    // gives column 0).
    [[nodiscard]] int floorColumn(double column) const {
        if (!(column >= 0.0)) {
            return 0;
        }
        return column >= static_cast<double>(columns - 1) ? columns - 1 : static_cast<int>(column);
    }
    [[nodiscard]] int ceilColumn(double column) const {
        if (!(column >= 0.0)) {
            return 0;
        }
        if (column >= static_cast<double>(columns - 1)) {
            return columns - 1;
        }
        const int below = static_cast<int>(column);
        return static_cast<double>(below) < column ? below + 1 : below;
    }

    float originX = 0.0f;
    float originY = 0.0f;
    float cellSize = kCellSize;
    float perCellSize = 1.0f / kCellSize;
    int columns = 1;
    int rows = 1;
    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    // Entries of cell k are entries[cellStart[k]] … entries[cellStart[k + 1] − 1].
    std::vector<std::uint32_t> cellStart;
    std::vector<Entry> entries;
    // Scratch space of `rebuild`, kept to avoid allocating every step.
    std::vector<std::uint32_t> cellOfFlower;
    std::vector<std::uint32_t> cellFill;
};

template <class VisitRun>
void FlowerGrid::forEachRunNearAnnulus(float x, float y, float inner, float outer,
                                       VisitRun&& visitRun) const {
    if (entries.empty() || !std::isfinite(x) || !std::isfinite(y) || !(outer >= 0.0f)) {
        return;
    }
    // Row by row: the cells of a row that meet the outer circle form one span of columns
    // (those within the circle's half chord over the row), and the cells lying entirely
    // inside the inner circle form one span in its middle (those within the inner circle's
    // half chord at the row's farther edge). Both chords are rounded outwards by kEdge.
    constexpr double kEdge = 1e-3;
    const double cx = x;
    const double cy = y;
    const double outerSquared = static_cast<double>(outer) * outer;
    const double innerSquared = inner > 0.0f ? static_cast<double>(inner) * inner : 0.0;
    const double size = cellSize;
    const double perCell = 1.0 / size;
    // Column c spans originX + c·size − kSlack … originX + (c + 1)·size + kSlack; in cell
    // units from the grid's left edge, the centre lies at cxCells and kSlack is slackCells.
    const double cxCells = (cx - originX) * perCell;
    const double slackCells = kSlack * perCell;
    const int r0 = rowOf(y - outer);
    const int r1 = rowOf(y + outer);
    // The columns of the box around the outer circle: a row with no entry there is done
    // without the circles' arithmetic (most rows are, around most rings).
    const int b0 = columnOf(x - outer);
    const int b1 = columnOf(x + outer);
    for (int row = r0; row <= r1; ++row) {
        const size_t base = static_cast<size_t>(row) * static_cast<size_t>(columns);
        if (cellStart[base + static_cast<size_t>(b0)] == cellStart[base + static_cast<size_t>(b1) + 1]) {
            continue;
        }
        const double top = originY + static_cast<double>(row) * size - kSlack;
        const double bottom = top + size + 2.0 * kSlack;
        const double nearY = std::max({top - cy, 0.0, cy - bottom});
        const double reachSquared = outerSquared - nearY * nearY;
        if (reachSquared < 0.0) {
            continue;
        }
        const double reach = (std::sqrt(reachSquared) + kEdge) * perCell + slackCells;
        const int c0 = ceilColumn(cxCells - reach - 1.0);
        const int c1 = floorColumn(cxCells + reach);
        const double farY = std::max(std::abs(cy - top), std::abs(cy - bottom));
        const double holeSquared = innerSquared - farY * farY;
        if (holeSquared > 0.0) {
            const double hole = (std::sqrt(holeSquared) - kEdge) * perCell - slackCells;
            // Columns lying strictly within the hole: from the first whose left edge is right
            // of its left end to the last whose right edge is left of its right end. Clamping
            // into the grid only narrows the hole.
            const int hole0 = floorColumn(cxCells - hole) + 1;
            const int hole1 = ceilColumn(cxCells + hole) - 2;
            if (hole0 <= hole1 && hole0 <= c1 && hole1 >= c0) {
                if (c0 < hole0) {
                    visitCells(row, c0, hole0 - 1, visitRun);
                }
                if (hole1 < c1) {
                    visitCells(row, hole1 + 1, c1, visitRun);
                }
                continue;
            }
        }
        visitCells(row, c0, c1, visitRun);
    }
}
