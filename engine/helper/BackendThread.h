#pragma once

#include <memory>
#include <string>

// A platform thread. The program registers one creator for its platform at start-up (main
// thread, before any other thread exists); code that needs a thread asks that creator for one.
class BackendThread {
public:
    // The thread's body: receives the data pointer given to `start`, returns an exit code
    // (the shape of SDL's thread function).
    using ThreadFunction = int (*)(void* data);

    class Creator {
    public:
        virtual ~Creator() = default;
        // A new thread object that runs nothing yet.
        virtual std::shared_ptr<BackendThread> create() = 0;
        virtual void sleep(int milliseconds) = 0;
    };

    virtual ~BackendThread() = default;
    // Starts function(data) on a new thread named `name` (UTF-8). True when the object has a
    // thread afterwards, also when one was already there (then nothing new is started).
    virtual bool start(ThreadFunction function, const std::string& name, void* data) = 0;
    // Joins the thread and makes the object idle again.
    virtual void waitToFinish() = 0;

    // Stores the process-wide creator (not owned). The first one registered stays; a second
    // registration is logged and ignored. Not locked: call it before other threads exist.
    static void addCreator(Creator* creator);
    // The registered creator, or null when none has been registered.
    static Creator* getCreator();
};
