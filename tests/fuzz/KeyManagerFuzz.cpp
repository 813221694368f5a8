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

// The bindings whose saved line can be read back (see isStorableLine); save leaves out the
// others.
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
        keys.save();
    }

    // Every line saved is one the reader takes whole.
    FUZZ_CHECK(!fuzzsupport::hasLineLongerThan(fuzzsupport::readWrittenText(path), UTF8File::kMaxLineBytes));

    InspectableKeyManager reloaded(path.wstring());
    FUZZ_CHECK(reloaded.getBindings() == storable(loaded));
    return 0;
}
