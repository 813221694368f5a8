#pragma once

// Checks that each unit's vector twin computes what its scalar step computes, for any lane
// layout L (Lanes.h): bit for bit where the layout rounds as the scalar code does (`tolerance`
// 0), else within `tolerance` (the AVX2 layout fuses multiply-adds). Lane v of a case takes
// case[v % 4], so a wider layout is checked in every lane too. The filter is compared one
// step at a time from equal states, so rounding differences cannot grow through its feedback.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "src/music/Drive.h"
#include "src/music/Envelope.h"
#include "src/music/LadderFilter.h"
#include "src/music/VoiceLanes.h"
#include "src/music/WavetableOscillator.h"

namespace lanechecks {

// The lane renderer's path for one scope: no faster than `limit`, then no limit again.
class RenderPath {
public:
    explicit RenderPath(VoiceLanes::Path limit) { VoiceLanes::limitPath(limit); }
    ~RenderPath() { VoiceLanes::limitPath(VoiceLanes::Path::Avx512); }
    RenderPath(const RenderPath&) = delete;
    RenderPath& operator=(const RenderPath&) = delete;
};

// The paths a test can run here: portable always, AVX2 and AVX-512 where the processor has them.
inline std::vector<VoiceLanes::Path> availablePaths() {
    std::vector<VoiceLanes::Path> paths{VoiceLanes::Path::Portable};
    for (VoiceLanes::Path path : {VoiceLanes::Path::Avx2, VoiceLanes::Path::Avx512}) {
        if (path <= VoiceLanes::fastestPath()) {
            paths.push_back(path);
        }
    }
    return paths;
}

// The available paths whose recorded samples this build can reproduce bit for bit. The AVX2 and
// AVX-512 files are built with multiply-adds contracted, and which of them are fused is the
// compiler's choice: the recorded samples are GCC's, so a clang build checks the portable path
// alone (its AVX paths stay within the twins' tolerances, checked by the lane tests).
inline std::vector<VoiceLanes::Path> recordedPaths() {
#if defined(__clang__)
    return {VoiceLanes::Path::Portable};
#else
    return availablePaths();
#endif
}

// What a case recorded for each path.
template <typename T>
const T& forPath(VoiceLanes::Path path, const T& portable, const T& avx2, const T& avx512) {
    return path == VoiceLanes::Path::Portable ? portable : (path == VoiceLanes::Path::Avx2 ? avx2 : avx512);
}

inline bool close(float actual, float expected, float tolerance) {
    if (tolerance == 0.0f || !std::isfinite(expected)) {
        return std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected) ||
               (std::isnan(actual) && std::isnan(expected));
    }
    return std::fabs(actual - expected) <= tolerance * std::fmax(1.0f, std::fabs(expected));
}

// Low and high notes, phases at and onto the table's end, and a frequency absurd enough for
// the remainder fallback.
template <typename L>
void oscillatorLanes(float tolerance) {
    struct Case {
        float frequency;
        int table;
        float phase;
        float squareAmount;
    };
    const Case cases[][4] = {
        {{110.0f, 0, 0.0f, 0.0f},
         {439.56f, 0, 1023.999f, 0.5f},
         {1540.5f, 6, 1024.0f, 1.0f},
         {20.0f, 0, 512.0f, 0.3f}},
        {{1.0e7f, 6, 17.0f, 0.7f},
         {44099.0f, 6, 1.0f, 0.2f},
         {660.0f, 1, 1023.5f, 3.0e37f},
         {880.0f, 2, 0.5f, -1.0f}},
        // A phase of −1 starts one step before the end, so the next step lands on 1024 exactly.
        {{4.3f, 0, -1.0f, 0.5f},
         {110.0f, 0, -1.0f, 0.5f},
         {1000.0f, 2, -1.0f, 0.5f},
         {37.0f, 0, -1.0f, 0.5f}},
    };
    constexpr int kLanes = L::kCount;
    for (const auto& group : cases) {
        WavetableOscillator one[kLanes];
        WavetableOscillatorLanes<L> lanes;
        typename L::Float squareAmount{};
        for (int v = 0; v < kLanes; ++v) {
            const Case& c = group[v % 4];
            one[v].setFrequency(c.frequency, c.table);
            one[v].setPhase(c.phase >= 0.0f ? c.phase
                                            : WavetableOscillator::kTableLengthF - one[v].getPhaseStep());
            lanes.load(v, one[v].getPhase(), one[v].getPhaseStep(),
                       WavetableOscillator::offsetOf(one[v].getSawTable()),
                       WavetableOscillator::offsetOf(one[v].getSquareTable()));
            squareAmount[v] = c.squareAmount;
        }
        for (int i = 0; i < 3000; ++i) {
            const typename L::Float blend = lanes.blend(squareAmount);
            const typename L::Float saw = lanes.saw();
            lanes.advance();
            for (int v = 0; v < kLanes; ++v) {
                const float expectedBlend = one[v].blend(squareAmount[v]);
                const float expectedSaw = one[v].saw();
                one[v].advance();
                ASSERT_TRUE(close(blend[v], expectedBlend, tolerance)) << v << " frame " << i;
                ASSERT_TRUE(close(saw[v], expectedSaw, tolerance)) << v << " frame " << i;
                ASSERT_EQ(lanes.phaseOf(v), one[v].getPhase()) << v << " frame " << i;
            }
        }
    }
}

// Whole notes: both curves each way, no attack, no release, all release, a note of zero length.
template <typename L>
void envelopeLanes(float tolerance) {
    struct Case {
        float attack;
        float release;
        float duration;
        float attackShape;
        float releaseShape;
    };
    const Case cases[][4] = {
        {{0.25f, 0.5f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.0f, 0.5f, 0.4f, Envelope::kSlowCurve, Envelope::kFastCurve},
         {0.03070175f, 0.84210527f, 0.32574258f, Envelope::kFastCurve, Envelope::kFastCurve},
         {1.0f, 1.0f, 2.0f, Envelope::kSlowCurve, Envelope::kSlowCurve}},
        {{0.0f, 0.0f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.0f, 1.0f, 1.0f, Envelope::kFastCurve, Envelope::kSlowCurve},
         {0.5f, 0.0f, 0.0f, Envelope::kSlowCurve, Envelope::kFastCurve},
         {0.9f, 0.3f, 0.1f, Envelope::kFastCurve, Envelope::kFastCurve}},
    };
    constexpr int kLanes = L::kCount;
    for (const auto& group : cases) {
        Envelope one[kLanes];
        EnvelopeLanes<L> lanes;
        for (int v = 0; v < kLanes; ++v) {
            const Case& c = group[v % 4];
            one[v] = Envelope(Envelope::makeSegments(c.attack, c.release, c.duration), c.attackShape,
                              c.releaseShape);
            lanes.load(v, one[v].getSegments(), c.attackShape, c.releaseShape);
        }
        typename L::Float time{};
        for (int i = 0; i < 90000; ++i) {
            time += 1.0f / 44100.0f;
            const typename L::Float value = lanes.at(time);
            for (int v = 0; v < kLanes; ++v) {
                ASSERT_TRUE(close(value[v], one[v].at(time[v]), tolerance)) << v << " at " << time[v];
            }
        }
    }
}

// Across the clamp, zeros of both signs, and values that are not finite; then a dense sweep.
template <typename L>
void driveLanes(float tolerance) {
    const float inputs[] = {0.0f,  -0.0f,  1.0e-30f, -1.0e-7f,  0.0054f, 0.25f,   -0.5f,    0.75f,
                            1.0f,  -2.3f,  7.9f,     19.9f,     -20.0f,  20.0f,   20.1f,    -35.0f,
                            1e30f, -1e30f, INFINITY, -INFINITY, NAN,     3.0e38f, -3.0e38f, 0.3466f};
    const float gains[4] = {1.0f, 1.0445545f, 4.0f, 3.0e37f};
    constexpr int kLanes = L::kCount;
    Drive one[kLanes];
    DriveLanes<L> lanes;
    for (int v = 0; v < kLanes; ++v) {
        one[v] = Drive(gains[v % 4]);
        lanes.load(v, gains[v % 4]);
    }
    constexpr int kCount = sizeof(inputs) / sizeof(inputs[0]);
    for (int i = 0; i < kCount; ++i) {
        typename L::Float input{};
        for (int v = 0; v < kLanes; ++v) {
            input[v] = inputs[(i + 5 * v) % kCount];
        }
        const typename L::Float output = lanes.process(input);
        for (int v = 0; v < kLanes; ++v) {
            EXPECT_TRUE(close(output[v], one[v].process(input[v]), tolerance))
                << input[v] << " gain " << gains[v % 4];
        }
    }
    for (double x = -25.0; x <= 25.0; x += 0.00317) {
        typename L::Float input{};
        for (int v = 0; v < kLanes; ++v) {
            input[v] = static_cast<float>(x) / gains[v % 4];
        }
        const typename L::Float output = lanes.process(input);
        for (int v = 0; v < kLanes; ++v) {
            ASSERT_TRUE(close(output[v], one[v].process(input[v]), tolerance)) << input[v];
        }
    }
}

// Cutoffs below the floor and up to Nyquist, resonance up to self-oscillation and beyond, and
// inputs that drive the filter into each of its resets; output and the state left behind.
template <typename L, typename Filter = LadderFilterLanes<L>>
void filterLanes(float tolerance) {
    struct Lane {
        float cutoff;
        float resonance;
        float amplitude;
    };
    const Lane lanesOfCase[][4] = {
        {{10.0f, 0.0f, 0.5f}, {440.0f, 0.9f, 0.5f}, {11025.0f, 0.63372093f, 1.0f}, {22000.0f, 1.0f, 0.2f}},
        {{1000.0f, 8.0f, 1.0f}, {50.0f, 4.0f, 3.0e38f}, {3000.0f, 0.5f, 1.0e30f}, {NAN, 0.5f, 0.5f}},
    };
    constexpr int kLanes = L::kCount;
    // Where rounding may differ, only the finite cases: near an overflow one side may reach
    // infinity a step before the other.
    const int groups = tolerance == 0.0f ? 2 : 1;
    for (int g = 0; g < groups; ++g) {
        const auto& group = lanesOfCase[g];
        LadderFilter one[kLanes];
        Filter lanes;
        typename L::Float resonance{};
        for (int v = 0; v < kLanes; ++v) {
            resonance[v] = group[v % 4].resonance;
        }
        for (int i = 0; i < 20000; ++i) {
            typename L::Float cutoff{};
            typename L::Float input{};
            for (int v = 0; v < kLanes; ++v) {
                const Lane& lane = group[v % 4];
                // A sweeping cutoff, and a square wave with a few non-finite samples.
                cutoff[v] = lane.cutoff * (1.0f + 0.5f * std::sin(0.001f * static_cast<float>(i)));
                input[v] = (i / 37) % 2 == 0 ? lane.amplitude : -lane.amplitude;
                if (i == 5000 + v) {
                    input[v] = NAN;
                } else if (i == 9000 + v) {
                    input[v] = INFINITY;
                } else if (i == 12000) {
                    input[v] = -INFINITY;
                }
                lanes.load(v, one[v].getState());
            }
            lanes.setCutoffAndResonance(cutoff, resonance);
            const typename L::Float output = lanes.process(input);
            for (int v = 0; v < kLanes; ++v) {
                one[v].setCutoffAndResonance(cutoff[v], resonance[v]);
                const float expected = one[v].process(input[v]);
                ASSERT_TRUE(close(output[v], expected, tolerance)) << v << " frame " << i;
                LadderFilter::State<double> expectedState = one[v].getState();
                LadderFilter::State<double> actualState = expectedState;
                lanes.store(v, actualState);
                int field = 0;
                expectedState.visitWith(actualState, [&](double& want, double& got) {
                    const bool same =
                        tolerance == 0.0f
                            ? std::bit_cast<uint64_t>(want) == std::bit_cast<uint64_t>(got)
                            : std::fabs(got - want) <= 1e-12 * std::fmax(1.0, std::fabs(want)) ||
                                  !std::isfinite(want);
                    ASSERT_TRUE(same) << "lane " << v << " field " << field << " frame " << i;
                    ++field;
                });
                // The next step starts from the scalar state on both sides.
            }
        }
    }
}

}  // namespace lanechecks
