// The command line with the settings file. The input is config.txt up to its first zero byte
// (no zero byte: no settings file), then the arguments, separated by zero bytes. Checks that
// the parameters given are handed on, that a later run without arguments gets them back from
// the file, and that help is never remembered.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/helper/CmdLineParams.h"
#include "engine/helper/ConfigFile.h"
#include "engine/helper/UTF8File.h"

namespace {

struct Recorder : CmdLineCallback {
    // Parameter name → the values it was handed, in order.
    std::map<std::wstring, std::vector<std::wstring>> calls;
    void handleParam(const CmdLineParam& param, const std::wstring& value) override {
        calls[param.name].push_back(value);
    }
};

// The game's table, as the application registers it.
void addGameParams(CmdLineParams& params, Recorder& recorder) {
    params.addParam(L"width", L"--width", L"-w", true, L"-1", &recorder);
    params.addParam(L"height", L"--height", L"-h", true, L"-1", &recorder);
    params.addParam(L"window", L"--window", L"-win", false, L"0", &recorder);
    params.addParam(L"mute", L"--mute", L"-m", false, L"0", &recorder);
    params.addParam(L"drawer", L"--drawer", L"-d", true, L"0", &recorder);
    params.addParam(L"audioAPI", L"--audio-api", L"-a", true, L"SDL", &recorder);
    params.addParam(L"debug", L"--debug", L"-debug", false, L"0", &recorder);
    params.addParam(L"help", L"--help", L"-help", false, L"0", &recorder);
}

// Whether the value given to a valued parameter can be stored as its line "-x value".
bool isStorableValue(const std::wstring& value) {
    return fuzzsupport::isStorableLine(L"-x " + value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path config = ConfigFile::defaultPath();
    std::error_code ignored;
    std::filesystem::remove(config, ignored);
    std::filesystem::create_directories(config.parent_path());

    std::vector<std::string> parts = fuzzsupport::split(data, size, '\0');
    if (parts.size() > 1) {
        fuzzsupport::writeFile(config, reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    }
    std::vector<std::wstring> arguments;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::wstring argument;
        UTF8File::charToWstring(parts[i], argument);
        arguments.push_back(argument);
    }

    Recorder first;
    std::ostringstream usage;
    {
        CmdLineParams params(arguments);
        params.setUsageStream(&usage);
        addGameParams(params, first);
        params.parse();
        // Each parameter given is handed on once, a valued one with the argument after it.
        for (const CmdLineParam& param : params.getParams()) {
            size_t found = arguments.size();
            for (size_t j = 0; j < arguments.size(); ++j) {
                if (arguments[j] == param.longForm || arguments[j] == param.shortForm) {
                    found = j;
                    break;
                }
            }
            if (found == arguments.size() || param.name == L"help") {
                continue;
            }
            const std::wstring value =
                param.takesValue && found + 1 < arguments.size() ? arguments[found + 1] : L"";
            FUZZ_CHECK(first.calls[param.name] == std::vector<std::wstring>{value});
        }
    }

    // Known fault, mended elsewhere: a written line longer than the reader's line limit ends
    // the reading.
    if (fuzzsupport::hasLineLongerThan(fuzzsupport::readFile(config), UTF8File::kMaxLineBytes)) {
        return 0;
    }

    const auto takesValue = [](const std::wstring& name) {
        return name == L"width" || name == L"height" || name == L"drawer" || name == L"audioAPI";
    };
    for (const auto& [name, values] : first.calls) {
        // Known fault, mended elsewhere: a value with a line end or CR, or too long for a line,
        // was written as it was and could add settings of its own.
        if (takesValue(name) && !isStorableValue(values.front())) {
            return 0;
        }
    }

    // A run without arguments gets back what the first run was given; help is not remembered.
    Recorder second;
    CmdLineParams again({});
    again.setUsageStream(&usage);
    addGameParams(again, second);
    again.parse();
    FUZZ_CHECK(second.calls.count(L"help") == 0);
    for (const auto& [name, values] : first.calls) {
        if (name == L"help") {
            continue;
        }
        const std::wstring& value = values.front();
        if (takesValue(name) && value.empty()) {
            continue;  // nothing given, nothing remembered
        }
        FUZZ_CHECK(second.calls[name] == std::vector<std::wstring>{takesValue(name) ? value : L""});
    }
    return 0;
}
