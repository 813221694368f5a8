#include "src/play/FlowerGrid.h"

#include <algorithm>
#include <cmath>

#include "src/play/Flower.h"

void FlowerGrid::rebuild(const std::vector<std::shared_ptr<Flower>>& flowers) {
    entries.clear();
    if (flowers.empty()) {
        return;
    }
    float minX = flowers.front()->getPosition()[0];
    float maxX = minX;
    float minY = flowers.front()->getPosition()[1];
    float maxY = minY;
    for (const std::shared_ptr<Flower>& flower : flowers) {
        const float* position = flower->getPosition();
        minX = std::min(minX, position[0]);
        maxX = std::max(maxX, position[0]);
        minY = std::min(minY, position[1]);
        maxY = std::max(maxY, position[1]);
    }
    const float spread = std::max(maxX - minX, maxY - minY);
    cellSize = std::max(kCellSize, spread / static_cast<float>(kMaxCellsPerSide - 1));
    if (!std::isfinite(cellSize)) {
        cellSize = kCellSize;
    }
    originX = minX;
    originY = minY;
    columns = std::clamp(static_cast<int>((maxX - minX) / cellSize) + 1, 1, kMaxCellsPerSide);
    rows = std::clamp(static_cast<int>((maxY - minY) / cellSize) + 1, 1, kMaxCellsPerSide);

    // Counting sort by cell; walking the list in order keeps each cell's entries in list order.
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cellStart.assign(cellCount + 1, 0);
    cellOfFlower.resize(flowers.size());
    for (size_t i = 0; i < flowers.size(); ++i) {
        const float* position = flowers[i]->getPosition();
        const auto cell = static_cast<std::uint32_t>(rowOf(position[1]) * columns + columnOf(position[0]));
        cellOfFlower[i] = cell;
        ++cellStart[cell + 1];
    }
    for (size_t k = 0; k < cellCount; ++k) {
        cellStart[k + 1] += cellStart[k];
    }
    entries.resize(flowers.size());
    cellFill.assign(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < flowers.size(); ++i) {
        const Flower& flower = *flowers[i];
        const std::uint32_t slot = cellFill[cellOfFlower[i]]++;
        entries[slot] = {flower.getPosition()[0], flower.getPosition()[1], flower.radius(),
                         static_cast<std::uint32_t>(i)};
    }
}

int FlowerGrid::columnOf(float x) const {
    const float cell = (x - originX) / cellSize;
    if (!(cell >= 0.0f)) {
        return 0;
    }
    return cell >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(cell);
}

int FlowerGrid::rowOf(float y) const {
    const float cell = (y - originY) / cellSize;
    if (!(cell >= 0.0f)) {
        return 0;
    }
    return cell >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(cell);
}

bool FlowerGrid::cellMeetsAnnulus(int row, int column, float x, float y, double innerSquared,
                                  double outerSquared) const {
    // Widened a little: a flower's cell comes from single-precision arithmetic.
    constexpr double kSlack = 1.0;
    const double left = originX + static_cast<double>(column) * cellSize - kSlack;
    const double top = originY + static_cast<double>(row) * cellSize - kSlack;
    const double right = left + cellSize + 2.0 * kSlack;
    const double bottom = top + cellSize + 2.0 * kSlack;
    const double nearX = std::max({left - x, 0.0, x - right});
    const double nearY = std::max({top - y, 0.0, y - bottom});
    if (nearX * nearX + nearY * nearY > outerSquared) {
        return false;
    }
    const double farX = std::max(std::abs(x - left), std::abs(x - right));
    const double farY = std::max(std::abs(y - top), std::abs(y - bottom));
    return farX * farX + farY * farY >= innerSquared;
}
