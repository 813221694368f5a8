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

// What the settings file given held, as ConfigFile reads it (read from a copy, which it
// then rewrites).
std::map<std::wstring, std::wstring> settingsBefore(const std::string& text, bool exists) {
    if (!exists) {
        return {};
    }
    const std::filesystem::path copy = fuzzsupport::scratchDir() / "config-before.txt";
    fuzzsupport::writeFile(copy, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CmdLineParams params({});
    Recorder ignored;
    addGameParams(params, ignored);
    ConfigFile config(params.getParams(), copy.wstring());
    return config.getEntries();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Points HOME into the scratch folder before anything asks for the settings file's path.
    fuzzsupport::scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path config = ConfigFile::defaultPath();
    // The settings file must be the scratch folder's, never the user's.
    FUZZ_CHECK(config.string().rfind(fuzzsupport::scratchDir().string(), 0) == 0);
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

    // Every line written is one the reader takes whole.
    FUZZ_CHECK(
        !fuzzsupport::hasLineLongerThan(fuzzsupport::readWrittenText(config), UTF8File::kMaxLineBytes));

    const auto takesValue = [](const std::wstring& name) {
        return name == L"width" || name == L"height" || name == L"drawer" || name == L"audioAPI";
    };
    // A value given whose line "-x value" could not be read back is not remembered: the
    // parameter keeps the value the file had for it, when that one can be, else its default.
    const std::map<std::wstring, std::wstring> before = settingsBefore(parts[0], parts.size() > 1);
    std::map<std::wstring, std::wstring> remembered;
    {
        CmdLineParams params({});
        Recorder ignored;
        addGameParams(params, ignored);
        for (const CmdLineParam& param : params.getParams()) {
            const auto given = first.calls.find(param.name);
            if (given == first.calls.end() || !takesValue(param.name)) {
                continue;
            }
            const std::wstring& value = given->second.front();
            if (fuzzsupport::isStorableLine(param.shortForm + L' ' + value)) {
                remembered[param.name] = value;
                continue;
            }
            const auto found = before.find(param.shortForm);
            const bool keepsOld = found != before.end() && !found->second.empty() &&
                                  fuzzsupport::isStorableLine(param.shortForm + L' ' + found->second);
            remembered[param.name] = keepsOld ? found->second : param.defaultValue;
        }
    }

    // A run without arguments gets back what the first run was given; help is not remembered.
    Recorder second;
    CmdLineParams again({});
    again.setUsageStream(&usage);
    addGameParams(again, second);
    again.parse();
    FUZZ_CHECK(second.calls.count(L"help") == 0);
    for (const auto& call : first.calls) {
        const std::wstring& name = call.first;
        if (name == L"help") {
            continue;
        }
        const std::wstring& value = takesValue(name) ? remembered[name] : L"";
        if (takesValue(name) && value.empty()) {
            continue;  // nothing given, nothing remembered
        }
        FUZZ_CHECK(second.calls[name] == std::vector<std::wstring>{value});
    }
    return 0;
}
