// The game's built-in images, registered with the engine's resource registry.
#include <memory>

#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "src/AppSettings.h"
#include "src/play/MainAtlas.h"
#include "src/play/PlayerTrail.h"

void AppSettings::registerResources(ResourceRegistry& registry) {
    registry.atlases.push_back(std::make_shared<MainAtlas>());
    registry.singleImages.push_back(std::make_shared<PlayerTrail>());
}
