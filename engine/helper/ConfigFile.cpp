/*
 * Holds the settings in a map sorted by key, filled once at construction and turned back into text
 * once at destruction. The constructor seeds an entry for each parameter before the file's lines
 * are laid over them; changes through get() and set() touch only the map until then. Values that
 * arrive through read() or the reference from get() are not checked on the way in, so write()
 * applies the same whyNotStorable() test as set() and falls back on the same defaults.
 */
#include "engine/helper/ConfigFile.h"

#include <sstream>

#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/UTF8File.h"

namespace {

// Keys read from the file can be long; the log names them by their start.
std::wstring forLog(const std::wstring& key) {
    return DebugLog::shortened(key, 40);
}

}  // namespace

ConfigFile::ConfigFile(const std::vector<CmdLineParam>& params, std::wstring filePath)
    : path(std::move(filePath)) {
    for (const CmdLineParam& param : params) {
        entries[param.shortForm] = L"";
        // emplace does not replace, so when two parameters share a short form the first one's
        // default stays.
        defaults.emplace(param.shortForm, param.defaultValue);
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
    return FilePath::join(FilePath::join(FilePath::getAppDataDir(), GameInfo::getGameName()), L"config.txt");
}

void ConfigFile::remember(const std::wstring& key, const std::wstring& value, const std::wstring& path) {
    // With no parameters there are no defaults, and the entries are just the file's own lines. The
    // file is rewritten when this object goes out of scope at the return. Another ConfigFile still
    // alive on the same path would later write its own entries over the change.
    ConfigFile config({}, path);
    config.set(key, value);
}

std::wstring ConfigFile::whyNotStorable(const std::wstring& key, const std::wstring& value) {
    const std::wstring line = key + L' ' + value;
    if (UTF8File::readsBackAsOneLine(line)) {
        return L"";
    }
    const size_t bytes = UTF8File::utf8Size(line);
    if (bytes <= UTF8File::kMaxLineBytes) {
        return L"it holds a line end or a zero character";
    }
    std::wostringstream why;
    why << L"its line would be " << bytes << L" bytes, longer than " << UTF8File::kMaxLineBytes;
    return why.str();
}

std::wstring ConfigFile::defaultFor(const std::wstring& key) const {
    const auto found = defaults.find(key);
    return found == defaults.end() ? L"" : found->second;
}

void ConfigFile::set(const std::wstring& key, const std::wstring& value) {
    const std::wstring why = whyNotStorable(key, value);
    if (why.empty()) {
        entries[key] = value;
        return;
    }
    // For a new key this creates an empty entry, which then takes the default, so a refused value
    // still leaves the key present.
    std::wstring& stored = entries[key];
    if (stored.empty() || !whyNotStorable(key, stored).empty()) {
        stored = defaultFor(key);
        LOG(L"ConfigFile: Not remembering the value given for " << forLog(key) << L" (" << why
                                                                << L"); keeping its default.");
    } else {
        LOG(L"ConfigFile: Not remembering the value given for " << forLog(key) << L" (" << why
                                                                << L"); keeping its previous value.");
    }
}

void ConfigFile::read() {
    UTF8File file(path);
    bool atEnd = false;
    while (!atEnd) {
        std::wstring line;
        // The line is handled even when readLine() reports the end, so a last line without a line
        // end counts too.
        atEnd = file.readLine(line);
        // Only the first space separates: "a b c" gives key "a" and value "b c".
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
        // A line with an empty half changes nothing, and of two lines with the same key the later
        // one wins.
        if (!key.empty() && !value.empty()) {
            entries[std::move(key)] = std::move(value);
        }
    }
}

void ConfigFile::write() {
    std::wstring text;
    for (const auto& [key, value] : entries) {
        if (value.empty()) {
            continue;
        }
        std::wstring written = value;
        // A value read from the file can have grown on the way in (each invalid byte becomes
        // U+FFFD, three bytes) past what a line can hold.
        const std::wstring why = whyNotStorable(key, value);
        if (!why.empty()) {
            written = defaultFor(key);
            // The default needs its own check, because a long key alone can make the line too
            // long.
            if (written.empty() || !whyNotStorable(key, written).empty()) {
                LOG(L"ConfigFile: Leaving " << forLog(key) << L" out of the file (" << why << L").");
                continue;
            }
            LOG(L"ConfigFile: Writing the default for " << forLog(key) << L" (" << why << L").");
        }
        text += key;
        text += L' ';
        text += written;
        text += L'\n';
    }
    UTF8File file(path);
    // An empty text still creates the file with its byte-order mark.
    file.write(text, true);
}
