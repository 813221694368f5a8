#pragma once

#include <memory>
#include <string>

#include "engine/helper/BackendThread.h"

struct SDL_Thread;

// A thread through SDL. Idle until `start`; it stays running, also after its function has
// returned, until `waitToFinish` or destruction joins it.
class SDL2_0Thread : public BackendThread {
public:
    class SDL2_0Creator : public BackendThread::Creator {
    public:
        ~SDL2_0Creator() override = default;
        std::shared_ptr<BackendThread> create() override;
        // SDL_Delay; a negative time does not wait.
        void sleep(int milliseconds) override;
    };

    SDL2_0Thread() = default;
    // Joins a thread that is still there.
    ~SDL2_0Thread() override;
    SDL2_0Thread(const SDL2_0Thread&) = delete;
    SDL2_0Thread& operator=(const SDL2_0Thread&) = delete;

    bool start(ThreadFunction function, const std::string& name, void* data) override;
    void waitToFinish() override;

private:
    SDL_Thread* thread = nullptr;
};
