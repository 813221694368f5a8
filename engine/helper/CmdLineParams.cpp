/*
 * Holds a table of parameters and, in one pass over it, settles each from the arguments, the
 * settings file or its default, telling the parameter's callback about values that were given or
 * remembered. Parameters must be added before parse, which handles them in the order of
 * registration. The parse also keeps the settings file's earlier bytes, so that a failed start can
 * restore them afterwards. The object is its own callback for help, which prints a usage text
 * built from the same table.
 */
#include "engine/helper/CmdLineParams.h"

#include <climits>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/helper/ConfigFile.h"
#include "engine/helper/DebugLog.h"
#include "engine/helper/FilePath.h"
#include "engine/helper/GameInfo.h"
#include "engine/helper/NativeFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// The help flag is never remembered: a remembered "-help 1" would make every later plain start
// print the usage and quit.
bool isHelp(const CmdLineParam& param) {
    return param.name == L"help";
}

// Without a callback there is nobody to refuse, so every value passes.
bool accepts(const CmdLineParam& param, const std::wstring& value) {
    return param.callback == nullptr || param.callback->acceptsValue(param, value);
}

}  // namespace

// The help entry stores `this`, so a copied or moved object would still call back into the
// original one. Being registered here puts help first in the table.
CmdLineParams::CmdLineParams(std::vector<std::wstring> args) : arguments(std::move(args)) {
    addParam(L"help", L"--help", L"-help", false, L"", this);
}

void CmdLineParams::addParam(const std::wstring& name, const std::wstring& longForm,
                             const std::wstring& shortForm, bool takesValue, const std::wstring& defaultValue,
                             CmdLineCallback* callback, bool remembered, bool listed) {
    // An empty default becomes "0", the value that parse reads as "off" for a flag.
    params.push_back(CmdLineParam{name, longForm, shortForm, takesValue,
                                  defaultValue.empty() ? L"0" : defaultValue, callback, remembered, listed});
}

void CmdLineParams::parse() {
    configPath = ConfigFile::defaultPath();
    configBefore.reset();
    // The snapshot is taken before ConfigFile is built and given new values, so it holds what the
    // previous run left.
    if (FilePath(configPath).exists()) {
        std::ifstream in(NativeFile::toPath(configPath), std::ios::binary);
        configBefore.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ConfigFile config(params, configPath);
    const bool fileExisted = config.existed();

    // Index-based: a callback may not add parameters, but the records must not be copied
    // while their callbacks run.
    for (size_t i = 0; i < params.size(); ++i) {
        // A reference into the vector: adding a parameter from a callback could reallocate the
        // table and leave it dangling.
        const CmdLineParam& param = params[i];

        // An index equal to arguments.size() means "not given" from here on.
        size_t found = arguments.size();
        // The first occurrence counts: "-w 800 -w 1024" gives 800.
        for (size_t j = 0; j < arguments.size(); ++j) {
            if (arguments[j] == param.longForm || arguments[j] == param.shortForm) {
                found = j;
                break;
            }
        }

        std::wstring value;
        // A valued parameter that is the last argument keeps an empty value, which acceptsValue
        // then judges like any other.
        if (found < arguments.size() && param.takesValue && found + 1 < arguments.size()) {
            value = arguments[found + 1];
        }
        if (found < arguments.size() && param.takesValue && !accepts(param, value)) {
            // Looked up for the log line only; the value itself is applied by the branches below.
            const std::wstring stored = fileExisted && param.remembered ? config.get(param.shortForm) : L"";
            LOG(L"CmdLineParams: Ignoring " << arguments[found] << L" \"" << value << L"\"; keeping "
                                            << (stored.empty() ? L"the default" : L"the remembered value")
                                            << L".");
            // From here the refused argument counts as absent, so the branches below use the file
            // or the default and the file never receives it.
            found = arguments.size();
        }

        if (found < arguments.size()) {
            if (param.callback != nullptr) {
                param.callback->handleParam(param, value);
            }
            if (param.remembered) {
                // A flag has no value of its own, so "1" records that it was given.
                config.set(param.shortForm, param.takesValue ? value : L"1");
            }
        } else if (!param.remembered) {
            // Neither taken from the file nor stored: a line for it there stays as it is.
        } else if (fileExisted && param.takesValue) {
            const std::wstring stored = config.get(param.shortForm);
            if (stored.empty() || param.callback == nullptr) {
                // Nothing to hand over.
            } else if (accepts(param, stored)) {
                param.callback->handleParam(param, stored);
            } else {
                LOG(L"CmdLineParams: Ignoring " << param.shortForm << L" \"" << stored << L"\" in "
                                                << config.getPath() << L"; using the default \""
                                                << param.defaultValue << L"\".");
                // Replaces the refused entry in the file; the callback is not told, so its owner
                // keeps whatever it started with.
                config.set(param.shortForm, param.defaultValue);
            }
        } else if (fileExisted) {
            // With "-m 1" remembered, a plain start applies the flag again, while a start with
            // just "-w 800" does not. The stored "1" stays either way.
            if (arguments.empty() && !isHelp(param)) {
                const std::wstring stored = config.get(param.shortForm);
                if (!stored.empty() && stored != L"0" && param.callback != nullptr) {
                    param.callback->handleParam(param, L"");
                }
            }
        } else {
            // First run: the default is only written to the file, and the callback is not called.
            config.set(param.shortForm, param.defaultValue);
        }

        // Comes last so that it overwrites the "1" stored above when help was given.
        if (isHelp(param)) {
            config.set(param.shortForm, L"0");
        }
    }
}

void CmdLineParams::revertConfigFile() {
    // No parse has run, so there is nothing to put back.
    if (configPath.empty()) {
        return;
    }
    if (!configBefore) {
        NativeFile::remove(configPath);
        LOG(L"CmdLineParams: Start-up failed; removed the new settings file " << configPath);
        return;
    }
    // Binary mode, as when the snapshot was read, keeps line endings byte for byte.
    std::ofstream out(NativeFile::toPath(configPath), std::ios::binary | std::ios::trunc);
    out.write(configBefore->data(), static_cast<std::streamsize>(configBefore->size()));
    // Closing first flushes the buffer, so a write error that shows up only then is still seen by
    // fail().
    out.close();
    if (out.fail()) {
        LOG(L"CmdLineParams: Start-up failed, and the settings file could not be put back: " << configPath);
    } else {
        LOG(L"CmdLineParams: Start-up failed; the settings file is as it was before: " << configPath);
    }
}

// The usage line follows the table, but the flag descriptions below are fixed text: a new listed
// parameter needs its own line there.
std::wstring CmdLineParams::usageText() const {
    std::wstring text;
    text += L"\n";
    text += GameInfo::getGameName();
    text += L"\n\nUsage:\n";
    text += GameInfo::getExecutableName();
    for (const CmdLineParam& param : params) {
        if (!param.listed) {
            continue;
        }
        text += L" " + param.shortForm;
        if (param.takesValue) {
            text += L" [val]";
        }
    }
    text += L"\n\nFlags:\n";
    text += L"--width [val] | -w [val]:\tSet the width of the window.\n";
    text += L"--height [val] | -h [val]:\tSet the height of the window.\n";
    text += L"--window | -win:\t\tSets whether to start the game in a window rather than fullscreen.\n";
    text += L"--mute | -m:\t\tSwitches off the sound output.\n";
    text +=
        L"--drawer [name] | -d [name]:\t\tSets the renderer to use. Can be GLESDrawer (newer, more "
        L"efficient) or "
        L"GLImmediateDrawer (older, more compatible).\n";
    text +=
        L"--audio-api [name] | -a [name]:\t\tSets the audio API to use.  Can be SDL, DirectSound, ASIO, MME, "
        L"ALSA, "
        L"JACK, OSS, CoreAudio.\n";
    text +=
        L"--debug | -debug:\t\t\t\tOutput debug info to <home dir>/QuorlDebugFile<some long number>.txt.\n";
    text += L"--help | -help:\t\t\t\tDisplay this help.\n";
    return text;
}

void CmdLineParams::handleParam(const CmdLineParam& param, const std::wstring& /*value*/) {
    if (param.name != L"help") {
        return;
    }
    // Written as UTF-8 bytes rather than through the wide stream, so that standard output
    // keeps one orientation whatever else the program prints.
    std::string bytes;
    UTF8File::wstringToChar(usageText(), bytes);
    std::ostream& out = usageStream != nullptr ? *usageStream : std::cout;
    out << bytes;
    out.flush();
}

// For example, "  -12px" gives -12, while "px" and "-" have no digits and fail.
bool CmdLineParams::readInteger(const std::wstring& text, int& value) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long magnitude = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Checked at each digit, so the sum cannot overflow however long the text is. The limit is
        // one above INT_MAX because INT_MIN has the magnitude 2147483648.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    const long long result = negative ? -magnitude : magnitude;
    // Turns down 2147483648 without a minus sign, which the loop lets through.
    if (result < INT_MIN || result > INT_MAX) {
        return false;
    }
    value = static_cast<int>(result);
    return true;
}
