/*
 * Copies blocks of samples through an array used in a circle. Both positions count the samples
 * moved so far and are masked only for indexing, so their difference is the fill level and a full
 * ring can be told from an empty one. Each side copies first and stores its own position
 * afterwards, which is what publishes the samples or the freed room.
 */
#include "engine/sound/SampleRing.h"

#include <algorithm>
#include <cstring>

SampleRing::SampleRing(size_t minimumCapacity) {
    // Doubling keeps the size a power of two, which masking needs: 1000 gives 1024.
    size_t size = 2;
    while (size < minimumCapacity) {
        size *= 2;
    }
    storage = std::make_unique<std::int16_t[]>(size);
    mask = size - 1;
}

size_t SampleRing::writable() const {
    const std::uint64_t written = writePosition.load(std::memory_order_relaxed);
    const std::uint64_t taken = readPosition.load(std::memory_order_acquire);
    return capacity() - static_cast<size_t>(written - taken);
}

size_t SampleRing::write(const std::int16_t* samples, size_t count) {
    count = std::min(count, writable());
    const std::uint64_t written = writePosition.load(std::memory_order_relaxed);
    const size_t start = static_cast<size_t>(written) & mask;
    // The copy may wrap: with capacity 8, start 6 and count 5, two samples go to slots 6 and 7 and
    // three to slots 0 to 2.
    const size_t first = std::min(count, capacity() - start);
    std::memcpy(storage.get() + start, samples, first * sizeof(std::int16_t));
    std::memcpy(storage.get(), samples + first, (count - first) * sizeof(std::int16_t));
    writePosition.store(written + count, std::memory_order_release);
    return count;
}

size_t SampleRing::readable() const {
    const std::uint64_t taken = readPosition.load(std::memory_order_relaxed);
    const std::uint64_t written = writePosition.load(std::memory_order_acquire);
    return static_cast<size_t>(written - taken);
}

size_t SampleRing::read(std::int16_t* out, size_t maximum) {
    const size_t count = std::min(maximum, readable());
    const std::uint64_t taken = readPosition.load(std::memory_order_relaxed);
    const size_t start = static_cast<size_t>(taken) & mask;
    const size_t first = std::min(count, capacity() - start);
    std::memcpy(out, storage.get() + start, first * sizeof(std::int16_t));
    std::memcpy(out + first, storage.get(), (count - first) * sizeof(std::int16_t));
    readPosition.store(taken + count, std::memory_order_release);
    return count;
}
