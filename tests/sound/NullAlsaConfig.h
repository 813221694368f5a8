#pragma once

// An ALSA configuration without any sound card, for tests that run PortAudio streams.
#include <cstdlib>
#include <optional>
#include <string>

#include "TestPlatform.h"
#include "TestSupport.h"

namespace testsupport {

// While it lives, ALSA reads only its own configuration file (ALSA_CONFIG_PATH replaces the
// system's alsa.conf, which also keeps ~/.asoundrc out): the default device and two named
// devices are `type null` sinks, and one device cannot open at 44100 Hz because it needs a
// rate converter that does not exist. Null devices are not paced in real time, so a running
// stream calls back as fast as it can: keep streams short.
//
// ALSA and PortAudio read the configuration when PortAudio initialises, so create this before
// the first PortAudio user and destroy it after the last. JACK is kept from starting a server.
class NullAlsaConfig {
public:
    static constexpr const char* kSecondDevice = "lunnet_second";
    static constexpr const wchar_t* kSecondDeviceWide = L"lunnet_second";
    // A name outside ASCII, to see the UTF-8 conversions both ways.
    static constexpr const char* kKitchenDevice =
        "K\xC3\xBC"
        "che \xE2\x99\xAA";
    static constexpr const wchar_t* kKitchenDeviceWide = L"K\u00FCche \u266A";
    static constexpr const wchar_t* kNeedsConverterDeviceWide = L"lunnet_needs_converter";

    NullAlsaConfig() {
        writeBytes(dir / "asound.conf", std::string("pcm.!default { type null }\n") + "pcm." + kSecondDevice +
                                            " { type null }\n"
                                            "pcm.\"" +
                                            kKitchenDevice +
                                            "\" { type null }\n"
                                            "pcm.lunnet_needs_converter {\n"
                                            "    type plug\n"
                                            "    slave { pcm { type null } rate 48000 }\n"
                                            "    rate_converter \"lunnet_missing_converter\"\n"
                                            "}\n");
        save("ALSA_CONFIG_PATH", savedAlsaConfig);
        save("JACK_NO_START_SERVER", savedJackNoStart);
        setEnv("ALSA_CONFIG_PATH", utf8(dir / "asound.conf"));
        setEnv("JACK_NO_START_SERVER", "1");
    }
    ~NullAlsaConfig() {
        restore("ALSA_CONFIG_PATH", savedAlsaConfig);
        restore("JACK_NO_START_SERVER", savedJackNoStart);
    }
    NullAlsaConfig(const NullAlsaConfig&) = delete;
    NullAlsaConfig& operator=(const NullAlsaConfig&) = delete;

private:
    static void save(const char* name, std::optional<std::string>& saved) {
        if (const char* value = std::getenv(name)) {
            saved = value;
        }
    }
    static void restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setEnv(name, *saved);
        } else {
            unsetEnv(name);
        }
    }

    TempDir dir;
    std::optional<std::string> savedAlsaConfig;
    std::optional<std::string> savedJackNoStart;
};

}  // namespace testsupport
