#pragma once

#include <memory>

#include "engine/helper/BackendCritSec.h"

struct SDL_semaphore;

// A critical section as an SDL semaphore with the count 1 (see BackendCritSec: not
// re-entrant, any thread may unlock it).
class SDL2_0CriticalSection : public BackendCritSec {
public:
    class SDL2_0Creator : public BackendCritSec::Creator {
    public:
        ~SDL2_0Creator() override = default;
        std::shared_ptr<BackendCritSec> create() override;
    };

    SDL2_0CriticalSection();
    ~SDL2_0CriticalSection() override;
    SDL2_0CriticalSection(const SDL2_0CriticalSection&) = delete;
    SDL2_0CriticalSection& operator=(const SDL2_0CriticalSection&) = delete;

    bool lock() override;
    void unlock() override;

private:
    SDL_semaphore* semaphore = nullptr;
};
