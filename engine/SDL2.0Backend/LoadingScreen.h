#pragma once

#include <memory>
#include <string>

#include "engine/SDL2.0Backend/GameState.h"

class Drawer;
class Sounder;

// The first state: hands the renderer and the sounder everything the resource registry lists,
// one item per drawn frame, while a spiral lights up in a 16 × 9 grid of squares; then fades
// to the fade colour and switches to the start state. All its work happens in `draw`.
class LoadingScreen : public GameState {
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 9;

    LoadingScreen(Application* application, std::shared_ptr<Sounder> sounder);

    // Background, lit, unlit and fade colour, three floats each.
    void setColours(const float colours[12]);

    void draw(std::shared_ptr<Drawer>& drawer, float interpolation) override;
    std::wstring getName() override { return L"LoadingScreen"; }

    [[nodiscard]] int getTotal() const { return total; }
    [[nodiscard]] int getDone() const { return done; }
    [[nodiscard]] int getPhase() const { return phase; }
    [[nodiscard]] float getFade() const { return fade; }
    [[nodiscard]] float getShown() const { return shown; }
    [[nodiscard]] float getCell(int row, int column) const { return grid[kColumns * row + column]; }

private:
    void count();
    void loadOneItem(Drawer& drawer);
    void lightSpiral();
    void skipEmptyDirectories();
    void dimGrid();
    // The first phase from `from` on whose list has something to load; `phase` stays when none.
    void advancePhase(int from);

    int total = 0;
    int done = 0;
    int phase = 6;
    int index = 0;
    int subIndex = 0;
    std::shared_ptr<Sounder> sounder;
    float background[3] = {0.0f, 0.0f, 0.0f};
    float lit[3] = {1.0f, 0.5f, 0.5f};
    float unlit[3] = {0.0f, 0.0f, 1.0f};
    float fadeColour[3] = {0.0f, 0.0f, 0.0f};
    float grid[kColumns * kRows] = {};
    float shown = 0.0f;
    float fade = 0.0f;
};
