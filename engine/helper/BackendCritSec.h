#pragma once

#include <memory>

// A platform lock. It is a binary semaphore, not a mutex: not re-entrant (locking it twice
// from one thread blocks for ever), and any thread may unlock it.
class BackendCritSec {
public:
    class Creator {
    public:
        virtual ~Creator() = default;
        virtual std::shared_ptr<BackendCritSec> create() = 0;
    };

    virtual ~BackendCritSec() = default;
    // Blocks until the lock is held. False when the lock could not be taken (for example a
    // lock whose platform object could not be created): the caller then does not hold it.
    virtual bool lock() = 0;
    virtual void unlock() = 0;

    // Stores the process-wide creator (not owned), replacing any earlier one. Not locked:
    // call it before other threads exist.
    static void addCreator(Creator* creator);
    // The registered creator, or null when none has been registered.
    static Creator* getCreator();
};
