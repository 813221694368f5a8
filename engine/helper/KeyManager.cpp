/*
 * Holds key bindings in a multimap, read from a text file at construction and written back by the
 * destructor when no file existed. The constructor loads first, bind then adds defaults, and
 * getActions reads the result. The flag configMissing, set in load, decides both whether bind
 * looks for an earlier binding of the action and whether the destructor saves.
 */
#include "engine/helper/KeyManager.h"

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/UTF8File.h"

// The path is built from the game's name at this moment, so GameInfo::setNames has to run first; a
// later change of name does not move the file.
KeyManager::KeyManager() : KeyManager(getDefaultKeyFilePath()) {}

KeyManager::KeyManager(std::wstring keyFilePath) : keyFilePath(std::move(keyFilePath)) {
    load();
}

KeyManager::~KeyManager() {
    if (configMissing) {
        save();
    }
}

std::wstring KeyManager::getDefaultKeyFilePath() {
    return FilePath::join(FilePath::join(FilePath::getAppDataDir(), GameInfo::getGameName()),
                          L"keyconfig.txt");
}

void KeyManager::load() {
    const FilePath path(keyFilePath);
    if (!path.exists()) {
        configMissing = true;
        return;
    }
    // configMissing stays false here, so the destructor does not try to write a file where a
    // folder stands.
    if (path.isDirectory()) {
        LOG(L"KeyManager: The key file is a folder, no bindings read: " << keyFilePath);
        return;
    }

    UTF8File file(keyFilePath);
    std::wstring line;
    bool reachedEnd = false;
    while (!reachedEnd) {
        // readLine leaves the string as it was when it reads nothing.
        line.clear();
        reachedEnd = file.readLine(line);
        // An empty line binds nothing (also the "line" after the last line end).
        if (line.empty()) {
            continue;
        }
        // The first space splits the line, so a key name may hold spaces: "Jump Left Shift" binds
        // the key "Left Shift" to the action "Jump". A line without a space serves as both.
        const size_t space = line.find(L' ');
        if (space == std::wstring::npos) {
            bindings.emplace(line, line);
        } else {
            bindings.emplace(line.substr(space + 1), line.substr(0, space));
        }
    }
}

void KeyManager::bind(const std::wstring& action, const std::wstring& keyName, bool isDefault) {
    if (isDefault && !configMissing) {
        for (const auto& binding : bindings) {
            if (binding.second == action) {
                return;
            }
        }
    }
    // A multimap inserts behind the entries with the same key, which keeps the binding order.
    bindings.emplace(keyName, action);
}

void KeyManager::getActions(const std::wstring& keyName, std::vector<std::wstring>& actions) const {
    actions.clear();
    const auto range = bindings.equal_range(keyName);
    for (auto binding = range.first; binding != range.second; ++binding) {
        actions.push_back(binding->second);
    }
}

void KeyManager::save() {
    if (bindings.empty()) {
        LOG(L"KeyManager: No key bindings, not writing " << keyFilePath);
        return;
    }
    std::wstring text;
    for (const auto& [keyName, action] : bindings) {
        // A line feed inside a name would split one binding into two lines on the next load.
        if (!UTF8File::readsBackAsOneLine(action + L' ' + keyName)) {
            LOG(L"KeyManager: Not writing the binding of " << DebugLog::shortened(action, 40) << L" to "
                                                           << DebugLog::shortened(keyName, 40)
                                                           << L": its line would not read back whole.");
            continue;
        }
        text += action;
        text += L' ';
        text += keyName;
        text += L'\n';
    }
    UTF8File file(keyFilePath);
    file.write(text, true);
}
