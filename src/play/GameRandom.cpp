#include "src/play/GameRandom.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "engine/helper/DebugLog.h"

namespace {

// Unsigned so that the increment and the hash wrap around instead of overflowing.
std::uint32_t counter = 0;
std::int32_t seedValue = 0;
bool seeded = false;

}  // namespace

void GameRandom::seed(std::int32_t value) {
    counter = static_cast<std::uint32_t>(value);
    seedValue = value;
    seeded = true;
}

void GameRandom::seedFromClock() {
    // The low 32 bits of the calendar second: from 2038 on the second no longer fits, and the
    // world is named by the counter's value, which is what parseSeed accepts.
    seed(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)))));
}

std::int32_t GameRandom::getSeed() {
    return seedValue;
}

std::optional<std::int32_t> GameRandom::parseSeed(const std::wstring& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (text[i] - L'0');
        if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

void GameRandom::unseed() {
    seeded = false;
}

bool GameRandom::isSeeded() {
    return seeded;
}

float GameRandom::hashToSigned(std::int32_t value) {
    std::uint32_t x = static_cast<std::uint32_t>(value);
    x ^= x << 13;
    // Subtracting 771171059 under the mask is the same as adding 1376312589.
    const std::uint32_t t = (x * (x * x * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    // 1 − t / 2^30 is exact in double precision; rounded once to single.
    return static_cast<float>(1.0 - static_cast<double>(t) / 1073741824.0);
}

float GameRandom::nextSigned() {
    if (!seeded) {
        seedFromClock();
    }
    ++counter;
    return hashToSigned(static_cast<std::int32_t>(counter));
}

float GameRandom::next01() {
    // (r + 1) × 0.5 rounded to single: the same whether r + 1 is rounded first or not, as
    // halving is exact.
    return (nextSigned() + 1.0f) * 0.5f;
}

void GameRandom::nextDirection(float out[2]) {
    out[0] = 2.0f * next01() - 1.0f;
    out[1] = 2.0f * next01() - 1.0f;
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1]);
    if (length > 0.0f) {
        out[0] /= length;
        out[1] /= length;
    } else {
        out[0] = 0.0f;
        out[1] = 0.0f;
    }
}

int GameRandom::nextIndex(int n) {
    const float unit = next01();
    if (n < 1) {
        LOG(L"GameRandom: nextIndex() with a count of " << n << L"; gives 0.");
        return 0;
    }
    constexpr float kShrink = 0.0001f;
    return static_cast<int>(std::trunc(static_cast<double>(unit) * (static_cast<double>(n) - kShrink)));
}
