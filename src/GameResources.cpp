// The game's built-in images, registered with the engine's resource registry.
#include <memory>

#include "engine/SDL2.0Backend/ResourceRegistry.h"
#include "src/play/MainAtlas.h"
#include "src/play/PlayerTrail.h"

void registerGameResources(ResourceRegistry& registry) {
    registry.atlases.push_back(std::make_shared<MainAtlas>());
    registry.singleImages.push_back(std::make_shared<PlayerTrail>());
}
