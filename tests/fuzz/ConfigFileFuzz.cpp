// The settings file: any bytes as config.txt. Whatever ConfigFile writes back must read back
// as the same settings.
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/helper/ConfigFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// The parameters the game registers: short form and default.
std::vector<CmdLineParam> gameParams() {
    const std::pair<const wchar_t*, const wchar_t*> forms[] = {
        {L"-w", L"-1"}, {L"-h", L"-1"},  {L"-win", L"0"},   {L"-m", L"0"},
        {L"-d", L"0"},  {L"-a", L"SDL"}, {L"-debug", L"0"}, {L"-help", L"0"}};
    std::vector<CmdLineParam> params;
    for (const auto& [shortForm, defaultValue] : forms) {
        CmdLineParam param;
        param.shortForm = shortForm;
        param.defaultValue = defaultValue;
        params.push_back(param);
    }
    return params;
}

// What the file written from these entries must read back as: every entry with a value whose
// line is storable; one whose line is not falls back to its parameter's default, or is left
// out when it has none.
std::map<std::wstring, std::wstring> expectedOnDisk(const std::map<std::wstring, std::wstring>& entries,
                                                    const std::vector<CmdLineParam>& params) {
    std::map<std::wstring, std::wstring> written;
    for (const auto& [key, value] : entries) {
        if (value.empty()) {
            continue;
        }
        if (fuzzsupport::isStorableLine(key + L' ' + value)) {
            written.emplace(key, value);
            continue;
        }
        for (const CmdLineParam& param : params) {
            if (param.shortForm == key) {
                written.emplace(key, param.defaultValue);
                break;
            }
        }
    }
    return written;
}

// The entries read back, without the parameters' empty placeholders.
std::map<std::wstring, std::wstring> withValue(const std::map<std::wstring, std::wstring>& entries) {
    std::map<std::wstring, std::wstring> kept;
    for (const auto& [key, value] : entries) {
        if (!value.empty()) {
            kept.emplace(key, value);
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<CmdLineParam> params = gameParams();
    const std::filesystem::path path = fuzzsupport::writeScratchFile("config.txt", data, size);

    std::map<std::wstring, std::wstring> firstRead;
    {
        ConfigFile config(params, path.wstring());
        FUZZ_CHECK(config.existed());
        firstRead = config.getEntries();
        for (const CmdLineParam& param : params) {
            FUZZ_CHECK(firstRead.count(param.shortForm) == 1);
        }
    }  // written here

    // Every line written is one the reader takes whole.
    FUZZ_CHECK(!fuzzsupport::hasLineLongerThan(fuzzsupport::readWrittenText(path), UTF8File::kMaxLineBytes));

    std::map<std::wstring, std::wstring> secondRead;
    {
        ConfigFile config(params, path.wstring());
        secondRead = config.getEntries();
    }
    FUZZ_CHECK(withValue(secondRead) == expectedOnDisk(firstRead, params));
    return 0;
}
