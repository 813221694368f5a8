#include "engine/helper/ConfigFile.h"

#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/UTF8File.h"

ConfigFile::ConfigFile(const std::vector<CmdLineParam>& params, std::wstring filePath)
    : path(std::move(filePath)) {
    for (const CmdLineParam& param : params) {
        entries[param.shortForm] = L"";
    }
    if (FilePath(path).exists()) {
        fileExisted = true;
        read();
    }
}

ConfigFile::~ConfigFile() {
    write();
}

std::wstring ConfigFile::defaultPath() {
    return FilePath::join(FilePath::join(FilePath::getAppDataDir(), kGameName), L"config.txt");
}

void ConfigFile::read() {
    UTF8File file(path);
    bool atEnd = false;
    while (!atEnd) {
        std::wstring line;
        atEnd = file.readLine(line);
        const size_t space = line.find(L' ');
        if (space == std::wstring::npos) {
            // A line without a space is both key and value.
            if (!line.empty()) {
                entries[line] = line;
            }
            continue;
        }
        std::wstring key = line.substr(0, space);
        std::wstring value = line.substr(space + 1);
        if (!key.empty() && !value.empty()) {
            entries[std::move(key)] = std::move(value);
        }
    }
}

void ConfigFile::write() {
    std::wstring text;
    for (const auto& [key, value] : entries) {
        if (!value.empty()) {
            text += key;
            text += L' ';
            text += value;
            text += L'\n';
        }
    }
    UTF8File file(path);
    // An empty text still creates the file with its byte-order mark.
    file.write(text, true);
}
