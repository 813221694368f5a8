#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/SingleImage.h"
#include "engine/drawing/TextureAtlas.h"
#include "engine/sound/SoundFileLoader.h"

struct ShaderEntry {
    std::wstring name;
    std::wstring vertexSource;
    std::wstring fragmentSource;
};

struct FontEntry {
    std::wstring fontFile;  // a font name or file; its name without folder and extension is loaded
    float size = 0.0f;      // pixels
    std::wstring name;      // the name the font is drawn under
};

// What the loading screen hands to the renderer and the sounder, in list order.
class ResourceRegistry {
public:
    // Registers the Ogg Vorbis loader for "ogg"; the game adds its own resources
    // (GameSettings::registerResources).
    ResourceRegistry();

    // The loader for the file's extension (compared exactly), or null when there is none.
    std::shared_ptr<SoundFileLoader> loadSoundFile(const std::wstring& path);

    std::vector<std::shared_ptr<TextureAtlas>> atlases;
    std::vector<std::shared_ptr<SingleImage>> singleImages;
    std::vector<std::wstring> imageDirectories;
    std::vector<std::shared_ptr<ShaderEntry>> shaders;
    std::vector<std::shared_ptr<FontEntry>> fonts;
    std::vector<std::wstring> soundFiles;
    // Extension → creator (not owned; the creators are static objects).
    std::map<std::wstring, SoundFileLoader::Creator*> soundFileLoaders;
};
