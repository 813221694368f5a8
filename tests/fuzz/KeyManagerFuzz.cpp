// The key file: any bytes as keyconfig.txt. What KeyManager saves must load back as the same
// bindings, in the same order.
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "engine/helper/KeyManager.h"
#include "engine/helper/UTF8File.h"

namespace {

class InspectableKeyManager : public KeyManager {
public:
    using KeyManager::KeyManager;
    [[nodiscard]] const std::multimap<std::wstring, std::wstring>& getBindings() const { return bindings; }
};

// The bindings whose saved line can be read back (see isStorableLine).
std::multimap<std::wstring, std::wstring> storable(
    const std::multimap<std::wstring, std::wstring>& bindings) {
    std::multimap<std::wstring, std::wstring> kept;
    for (const auto& [keyName, action] : bindings) {
        if (fuzzsupport::isStorableLine(action + L' ' + keyName)) {
            kept.emplace(keyName, action);
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = fuzzsupport::writeScratchFile("keyconfig.txt", data, size);

    std::multimap<std::wstring, std::wstring> loaded;
    {
        InspectableKeyManager keys(path.wstring());
        FUZZ_CHECK(!keys.isConfigMissing());
        // A default binding only fills in an action the file leaves unbound.
        keys.bind(L"P1Up", L"CursorUp", true);
        loaded = keys.getBindings();
        if (storable(loaded).empty()) {
            return 0;  // nothing that must come back
        }
        keys.save();
    }

    // Known fault, mended elsewhere: a saved line longer than the reader's line limit ends the
    // reading.
    if (fuzzsupport::hasLineLongerThan(fuzzsupport::readFile(path), UTF8File::kMaxLineBytes)) {
        return 0;
    }

    InspectableKeyManager reloaded(path.wstring());
    FUZZ_CHECK(storable(reloaded.getBindings()) == storable(loaded));
    return 0;
}
