/*
 * Keeps the one creator pointer through which platform locks are made; the latest registration
 * wins.
 */
#include "engine/helper/BackendCritSec.h"

namespace {
BackendCritSec::Creator* registeredCreator = nullptr;
}  // namespace

void BackendCritSec::addCreator(Creator* creator) {
    registeredCreator = creator;
}

BackendCritSec::Creator* BackendCritSec::getCreator() {
    return registeredCreator;
}
