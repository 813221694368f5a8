#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A fixed-capacity lock-free ring of 16-bit samples between exactly two threads: one writes,
// one reads. Neither side blocks, locks or allocates; the storage is made with the ring. The
// two positions only grow (modulo 2^64), each written by one side and read by the other with
// acquire/release ordering, so the samples a side sees are complete.
class SampleRing {
public:
    // Room for at least `minimumCapacity` samples (rounded up to a power of two, at least 2).
    explicit SampleRing(size_t minimumCapacity);
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    [[nodiscard]] size_t capacity() const { return mask + 1; }

    // Writer side: samples that fit now.
    [[nodiscard]] size_t writable() const;
    // Writer side: appends min(count, writable()) samples; returns how many.
    size_t write(const std::int16_t* samples, size_t count);

    // Reader side: samples waiting.
    [[nodiscard]] size_t readable() const;
    // Reader side: takes up to `maximum` samples, oldest first; returns how many.
    size_t read(std::int16_t* out, size_t maximum);

private:
    std::unique_ptr<std::int16_t[]> storage;
    size_t mask = 0;
    // Apart, so the two threads do not share a cache line.
    alignas(64) std::atomic<std::uint64_t> writePosition{0};
    alignas(64) std::atomic<std::uint64_t> readPosition{0};
};
