/*
 * Lets a state reach the application without including its header: each call goes straight through
 * the pointer given at construction, with no null check, so the application must outlive its
 * states.
 */
#include "engine/SDL2.0Backend/GameState.h"

#include "engine/SDL2.0Backend/Application.h"

GameState::GameState(Application* owner, std::shared_ptr<Sounder> /*sounder*/) : application(owner) {}

void GameState::changeState(const std::wstring& name) {
    application->setState(name);
}

void GameState::quit() {
    application->quit();
}

void GameState::warpMouse(const float position[2]) {
    application->warpMouse(position);
}

ResourceRegistry& GameState::getResources() {
    return application->getResources();
}

const float* GameState::getDrawingAreaSize() {
    return application->getDrawingAreaSize();
}
