#pragma once

#include <map>
#include <string>
#include <vector>

// Maps key names ("CursorUp", "z", "Joy0Button3", ...) to the game's action names ("P1Up",
// "Action", ...). The bindings come from the user's key file when it exists; `bind` with the
// default flag fills in the actions the file leaves unbound. When the file was missing, the
// bindings in force are written to it on destruction, so the user can edit them.
//
// Key file: UTF-8 with a byte-order mark, one binding per line, the action, one space, the
// key name (everything after the first space). Main thread only.
class KeyManager {
public:
    // Uses the key file in the user's settings folder (getDefaultKeyFilePath).
    KeyManager();
    // Uses the given key file, for tests and other programs built on the engine.
    explicit KeyManager(std::wstring keyFilePath);
    // Saves the bindings when the key file was missing at construction.
    virtual ~KeyManager();

    // Each manager owns its key file: a copy would write it twice.
    KeyManager(const KeyManager&) = delete;
    KeyManager& operator=(const KeyManager&) = delete;

    // <application data>/Lunnet/keyconfig.txt
    static std::wstring getDefaultKeyFilePath();

    // Adds key name → action. A default binding (isDefault) is skipped when the key file
    // existed and already binds the action to some key; otherwise every binding is added,
    // duplicates included.
    void bind(const std::wstring& action, const std::wstring& keyName, bool isDefault);
    // Replaces `actions` with the actions bound to exactly this key name, in binding order.
    void getActions(const std::wstring& keyName, std::vector<std::wstring>& actions) const;
    // Writes every binding to the key file, ordered by key name, then binding order.
    void save();

    [[nodiscard]] bool isConfigMissing() const { return configMissing; }
    [[nodiscard]] const std::wstring& getKeyFilePath() const { return keyFilePath; }

protected:
    // Key name → action; entries with the same key name keep their insertion order.
    std::multimap<std::wstring, std::wstring> bindings;
    // True when the key file did not exist at construction.
    bool configMissing = false;

private:
    void load();

    std::wstring keyFilePath;
};
