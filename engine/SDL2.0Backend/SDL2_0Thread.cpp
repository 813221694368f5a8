/*
 * Starts one function at a time on an SDL thread and joins it, with the `thread` pointer as the
 * whole state: a successful start sets it, waitToFinish clears it, and the destructor joins
 * whatever is still set.
 */
#include "engine/SDL2.0Backend/SDL2_0Thread.h"

#include <SDL.h>

#include "engine/helper/DebugLog.h"

std::shared_ptr<BackendThread> SDL2_0Thread::SDL2_0Creator::create() {
    return std::make_shared<SDL2_0Thread>();
}

void SDL2_0Thread::SDL2_0Creator::sleep(int milliseconds) {
    // A negative time would turn into a wait of weeks as SDL's unsigned milliseconds.
    SDL_Delay(milliseconds > 0 ? static_cast<Uint32>(milliseconds) : 0);
}

SDL2_0Thread::~SDL2_0Thread() {
    if (thread != nullptr) {
        waitToFinish();
    }
}

bool SDL2_0Thread::start(ThreadFunction function, const std::string& name, void* data) {
    if (thread == nullptr) {
        thread = SDL_CreateThread(function, name.c_str(), data);
        if (thread == nullptr) {
            LOG(L"SDL1.2Thread: Could not create thread.");
        }
    }
    // Also true when an earlier thread has not been joined yet; `function` is then not run.
    return thread != nullptr;
}

void SDL2_0Thread::waitToFinish() {
    if (thread == nullptr) {
        LOG(L"SDL1.2Thread: Calling waitToFinish() on a non-existent thread.");
        return;
    }
    SDL_WaitThread(thread, nullptr);
    thread = nullptr;
}
