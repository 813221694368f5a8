#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/helper/CmdLineParams.h"

// The per-user settings file config.txt, open while the command line is parsed. Reads the
// file at construction and writes it anew at destruction: one "key value" line for every
// entry with a value, in key order, after a UTF-8 byte-order mark.
class ConfigFile {
public:
    // Starts with one empty entry per parameter (its short form), then reads the file.
    explicit ConfigFile(const std::vector<CmdLineParam>& params, std::wstring path = defaultPath());
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // <application data>/Lunnet/config.txt
    static std::wstring defaultPath();

    // A key not yet present is added with an empty value.
    std::wstring& get(const std::wstring& key) { return entries[key]; }
    void set(const std::wstring& key, const std::wstring& value) { entries[key] = value; }

    [[nodiscard]] bool existed() const { return fileExisted; }
    [[nodiscard]] const std::map<std::wstring, std::wstring>& getEntries() const { return entries; }
    [[nodiscard]] const std::wstring& getPath() const { return path; }

private:
    void read();
    void write();

    std::wstring path;
    std::map<std::wstring, std::wstring> entries;
    bool fileExisted = false;
};
