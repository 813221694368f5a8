/*
 * Looks for a sound file's loader by trying its extension against each registered creator in the
 * map's order, skipping null creators; the first match makes the loader.
 */
#include "engine/SDL2.0Backend/ResourceRegistry.h"

#include "engine/helper/FilePath.h"
#include "engine/sound/VorbisfileLoader.h"

ResourceRegistry::ResourceRegistry() {
    soundFileLoaders[L"ogg"] = &VorbisfileLoader::creator();
}

std::shared_ptr<SoundFileLoader> ResourceRegistry::loadSoundFile(const std::wstring& path) {
    const FilePath file(path);
    for (const auto& [extension, creator] : soundFileLoaders) {
        if (creator != nullptr && file.hasExtension(extension)) {
            return creator->create(path);
        }
    }
    return nullptr;
}
