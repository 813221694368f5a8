/*
 * Turns lock and unlock into a wait and a post on one SDL semaphore that starts at 1; if its
 * creation fails, the object still exists, but lock returns false and unlock does nothing.
 */
#include "engine/SDL2.0Backend/SDL2_0CriticalSection.h"

#include <SDL.h>

#include "engine/helper/DebugLog.h"

std::shared_ptr<BackendCritSec> SDL2_0CriticalSection::SDL2_0Creator::create() {
    return std::make_shared<SDL2_0CriticalSection>();
}

SDL2_0CriticalSection::SDL2_0CriticalSection() : semaphore(SDL_CreateSemaphore(1)) {
    if (semaphore == nullptr) {
        LOG(L"SDL1.2CriticalSection: Could not create semaphore!");
    }
}

SDL2_0CriticalSection::~SDL2_0CriticalSection() {
    if (semaphore != nullptr) {
        SDL_DestroySemaphore(semaphore);
    }
}

bool SDL2_0CriticalSection::lock() {
    if (semaphore == nullptr) {
        return false;
    }
    // Blocks while the count is 0; false here means that SDL reported an error.
    return SDL_SemWait(semaphore) == 0;
}

void SDL2_0CriticalSection::unlock() {
    if (semaphore != nullptr) {
        SDL_SemPost(semaphore);
    }
}
