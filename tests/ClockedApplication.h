#pragma once

#include <cstdint>

#include "engine/SDL2.0Backend/SDL2_0Application.h"

namespace testsupport {

// The application with the loop's clock in whole milliseconds, moved by the test, so the count
// of steps a pass runs does not depend on the machine's load.
class ClockedApplication : public SDL2_0Application {
public:
    using SDL2_0Application::SDL2_0Application;
    uint32_t getTicks() override { return ticks; }
    uint32_t ticks = 0;
};

}  // namespace testsupport
