#pragma once

// Checksums of fixed renders of the synthesiser, to pin its output bit for bit. The scalar and
// portable renderers' arithmetic is IEEE single and double precision without fused operations,
// the AVX2 renderer's fuses multiply-adds the same way on every build, so each path's sums are
// the same on every build of one platform and each has its own recorded value; only the wave
// tables depend on the C library's sine, so a test compares checksums only where the tables are
// the recorded ones.
#include <cstdint>
#include <cstring>
#include <string>

#include "src/music/WavetableOscillator.h"

namespace checksum {

// FNV-1a, 64 bits.
class Hash {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value = (value ^ bytes[i]) * 1099511628211ULL;
        }
    }
    template <typename T>
    void add(const T& plain) {
        add(&plain, sizeof(plain));
    }
    [[nodiscard]] uint64_t get() const { return value; }

private:
    uint64_t value = 14695981039346656037ULL;
};

// The checksum of the shared wave tables the recorded renders were made with.
constexpr uint64_t kRecordedTables = 0x270732b666e9c503;

inline uint64_t tablesChecksum() {
    const WavetableOscillator::Tables& tables = WavetableOscillator::sharedTables();
    Hash hash;
    hash.add(tables.saw.data(), sizeof(tables.saw));
    hash.add(tables.square.data(), sizeof(tables.square));
    return hash.get();
}

inline std::string hex(uint64_t value) {
    char text[19];
    std::snprintf(text, sizeof(text), "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace checksum
