#include "engine/sound/SampleRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(SampleRing, CapacityIsThePowerOfTwoAtOrAboveTheRequest) {
    const struct {
        size_t requested, capacity;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases) {
        EXPECT_EQ(SampleRing(c.requested).capacity(), c.capacity) << c.requested;
    }
}

// Writes are cut to the room there is, reads to what is waiting, and both wrap around the
// end of the storage in order.
TEST(SampleRing, WritesAndReadsWrapAroundInOrder) {
    SampleRing ring(8);
    const std::int16_t first[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ring.write(first, 5), 5u);
    std::int16_t out[16] = {};
    EXPECT_EQ(ring.read(out, 3), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(ring.writable(), 6u);

    const std::int16_t second[7] = {6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(ring.write(second, 7), 6u) << "only what fits";
    EXPECT_EQ(ring.writable(), 0u);
    EXPECT_EQ(ring.write(second, 1), 0u);

    EXPECT_EQ(ring.readable(), 8u);
    EXPECT_EQ(ring.read(out, 16), 8u);
    const std::int16_t expected[8] = {4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
    EXPECT_EQ(ring.read(out, 16), 0u);
}

// One thread writes a counting sequence in blocks of changing size while another reads it:
// every sample arrives once, in order (run under ThreadSanitizer by test.sh --tsan).
TEST(SampleRing, ConcurrentWriterAndReaderKeepTheStream) {
    SampleRing ring(256);
    constexpr int kTotal = 400000;
    std::thread writer([&ring] {
        std::int16_t block[100];
        int next = 0;
        int size = 1;
        while (next < kTotal) {
            const int count = std::min(size, kTotal - next);
            for (int i = 0; i < count; ++i) {
                block[i] = static_cast<std::int16_t>((next + i) & 0x7FFF);
            }
            const size_t written = ring.write(block, static_cast<size_t>(count));
            next += static_cast<int>(written);
            size = size % 97 + 1;
            if (written == 0) {
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::int16_t> received;
    received.reserve(kTotal);
    std::int16_t buffer[64];
    while (received.size() < static_cast<size_t>(kTotal)) {
        const size_t got = ring.read(buffer, 64);
        received.insert(received.end(), buffer, buffer + got);
        if (got == 0) {
            std::this_thread::yield();
        }
    }
    writer.join();
    for (int i = 0; i < kTotal; ++i) {
        ASSERT_EQ(received[static_cast<size_t>(i)], static_cast<std::int16_t>(i & 0x7FFF)) << i;
    }
}
