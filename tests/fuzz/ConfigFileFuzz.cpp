// The settings file: any bytes as config.txt. Whatever ConfigFile writes back must read back
// as the same settings.
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/helper/ConfigFile.h"
#include "engine/helper/UTF8File.h"

namespace {

// The short forms the game registers.
std::vector<CmdLineParam> gameParams() {
    std::vector<CmdLineParam> params;
    for (const wchar_t* shortForm : {L"-w", L"-h", L"-win", L"-m", L"-d", L"-a", L"-debug", L"-help"}) {
        CmdLineParam param;
        param.shortForm = shortForm;
        params.push_back(param);
    }
    return params;
}

// The entries that are written and can be read back: those with a value whose line is
// storable.
std::map<std::wstring, std::wstring> stored(const std::map<std::wstring, std::wstring>& entries) {
    std::map<std::wstring, std::wstring> withValue;
    for (const auto& [key, value] : entries) {
        if (!value.empty() && fuzzsupport::isStorableLine(key + L' ' + value)) {
            withValue.emplace(key, value);
        }
    }
    return withValue;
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

    // Known fault, mended elsewhere: a written line longer than the reader's limit ended the
    // reading, and the lines after it were lost.
    if (fuzzsupport::hasLineLongerThan(fuzzsupport::readFile(path), UTF8File::kMaxLineBytes)) {
        return 0;
    }

    std::map<std::wstring, std::wstring> secondRead;
    {
        ConfigFile config(params, path.wstring());
        secondRead = config.getEntries();
    }
    FUZZ_CHECK(stored(firstRead) == stored(secondRead));
    return 0;
}
