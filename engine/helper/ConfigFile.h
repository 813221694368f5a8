#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/helper/CmdLineParams.h"

// The per-user settings file config.txt, open while the command line is parsed. Reads the
// file at construction and writes it anew at destruction: one "key value" line for every
// entry with a value, in key order, after a UTF-8 byte-order mark.
//
// Every line written can be read back whole: a value whose line would be longer than
// UTF8File::kMaxLineBytes in UTF-8, or that holds a line end, is not stored (logged). The
// entry keeps its previous value, or takes its parameter's default when it had none that
// fits; a key no parameter uses is then left out of the file.
class ConfigFile {
public:
    // Starts with one empty entry per parameter (its short form), then reads the file.
    explicit ConfigFile(const std::vector<CmdLineParam>& params, std::wstring path = defaultPath());
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // <application data>/Lunnet/config.txt
    static std::wstring defaultPath();
    // Changes one entry of the file while the game runs (a setting the player changed with a
    // key), as if it had been given on the command line: every other line stays as it was.
    static void remember(const std::wstring& key, const std::wstring& value, const std::wstring& path = defaultPath());

    // A key not yet present is added with an empty value.
    std::wstring& get(const std::wstring& key) { return entries[key]; }
    // Replaces the value, unless its line could not be read back (see above).
    void set(const std::wstring& key, const std::wstring& value);

    [[nodiscard]] bool existed() const { return fileExisted; }
    [[nodiscard]] const std::map<std::wstring, std::wstring>& getEntries() const { return entries; }
    [[nodiscard]] const std::wstring& getPath() const { return path; }

private:
    void read();
    void write();
    // Why "key value" cannot be one line of the file; empty when it can.
    static std::wstring whyNotStorable(const std::wstring& key, const std::wstring& value);
    // The default of the first parameter with this short form; empty for other keys.
    [[nodiscard]] std::wstring defaultFor(const std::wstring& key) const;

    std::wstring path;
    std::map<std::wstring, std::wstring> entries;
    std::map<std::wstring, std::wstring> defaults;
    bool fileExisted = false;
};
