/*
 * Sorts flowers into a uniform grid stored as one flat array, with each cell's entries side by
 * side. The overloads lead into the last: one snapshots position, radius and list index, one
 * measures the bounds, and the last sizes the cells and runs a counting sort. Cell k then holds
 * entries cellStart[k] up to, but excluding, cellStart[k + 1].
 */
#include "src/play/FlowerGrid.h"

#include <algorithm>
#include <cmath>

#include "src/play/Flower.h"

void FlowerGrid::rebuild(const std::vector<std::shared_ptr<Flower>>& flowers) {
    std::vector<Entry> snapshot;
    snapshot.reserve(flowers.size());
    for (size_t i = 0; i < flowers.size(); ++i) {
        const Flower& flower = *flowers[i];
        snapshot.push_back({flower.getPosition()[0], flower.getPosition()[1], flower.radius(),
                            static_cast<std::uint32_t>(i)});
    }
    rebuildFrom(snapshot);
}

void FlowerGrid::rebuildFrom(const std::vector<Entry>& listed) {
    Bounds bounds;
    for (const Entry& entry : listed) {
        bounds.include(entry);
    }
    rebuildFrom(listed, bounds);
}

void FlowerGrid::rebuildFrom(const std::vector<Entry>& listed, const Bounds& bounds) {
    rebuildFrom(listed.data(), listed.size(), bounds, listed.size());
}

void FlowerGrid::rebuildFrom(const Entry* listed, size_t count, const Bounds& bounds, size_t spreadCount) {
    minRadius = 0.0f;
    maxRadius = 0.0f;
    if (count == 0) {
        entries.clear();
        return;
    }
    const float minX = bounds.minX;
    const float maxX = bounds.maxX;
    const float minY = bounds.minY;
    const float maxY = bounds.maxY;
    minRadius = bounds.minRadius;
    maxRadius = bounds.maxRadius;
    const float spread = std::max(maxX - minX, maxY - minY);
    // About one flower per cell where the flowers are few: the grid is rebuilt every step,
    // and each cell costs that time whether it holds flowers or not.
    const float perFlower = spread / std::sqrt(static_cast<float>(std::max(count, spreadCount)));
    cellSize = std::max({kCellSize, spread / static_cast<float>(kMaxCellsPerSide - 1), perFlower});
    if (!std::isfinite(cellSize)) {
        cellSize = kCellSize;
    }
    perCellSize = 1.0f / cellSize;
    originX = minX;
    originY = minY;
    columns = std::clamp(static_cast<int>((maxX - minX) / cellSize) + 1, 1, kMaxCellsPerSide);
    rows = std::clamp(static_cast<int>((maxY - minY) / cellSize) + 1, 1, kMaxCellsPerSide);

    // Counting sort by cell; walking the list in order keeps each cell's entries in list order.
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cellStart.assign(cellCount + 1, 0);
    cellOfFlower.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto cell = static_cast<std::uint32_t>(rowOf(listed[i].y) * columns + columnOf(listed[i].x));
        cellOfFlower[i] = cell;
        // Counting one slot ahead lets the running sum below turn counts into starts: cells
        // holding 2, 0 and 3 flowers give 0, 2, 0, 3, then 0, 2, 2, 5.
        ++cellStart[cell + 1];
    }
    for (size_t k = 0; k < cellCount; ++k) {
        cellStart[k + 1] += cellStart[k];
    }
    entries.resize(count);
    // A separate write cursor per cell, so that placing entries leaves cellStart intact.
    cellFill.assign(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        entries[cellFill[cellOfFlower[i]]++] = listed[i];
    }
}
