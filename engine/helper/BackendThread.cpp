/*
 * Keeps the one creator pointer through which platform threads are made; once a non-null creator
 * is registered, later calls only log.
 */
#include "engine/helper/BackendThread.h"

#include "engine/helper/DebugLog.h"

namespace {
BackendThread::Creator* registeredCreator = nullptr;
}  // namespace

void BackendThread::addCreator(Creator* creator) {
    if (registeredCreator != nullptr) {
        LOG(L"Thread: Trying to add multiple BackendThread::Creators!");
        return;
    }
    registeredCreator = creator;
}

BackendThread::Creator* BackendThread::getCreator() {
    return registeredCreator;
}
