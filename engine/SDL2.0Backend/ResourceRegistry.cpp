#include "engine/SDL2.0Backend/ResourceRegistry.h"

#include "engine/helper/FilePath.h"
#include "engine/sound/VorbisfileLoader.h"

ResourceRegistry::ResourceRegistry() {
    soundFileLoaders[L"ogg"] = &VorbisfileLoader::creator();
}

std::shared_ptr<SoundFileLoader> ResourceRegistry::loadSoundFile(const std::wstring& path) {
    const auto found = soundFileLoaders.find(FilePath(path).getExtension());
    if (found == soundFileLoaders.end() || found->second == nullptr) {
        return nullptr;
    }
    return found->second->create(path);
}
