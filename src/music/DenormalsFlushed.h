#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Denormal numbers flushed to zero (and read as zero) for the life of the object, on x86 where
// the SSE control register says so; the register is restored afterwards. Decaying filters,
// envelopes and echoes would otherwise take the processor's slow path near silence. Elsewhere
// it does nothing, and the arithmetic is correct without it. Audio thread, one scope at a time.
class DenormalsFlushed {
public:
    DenormalsFlushed() {
#if defined(__SSE__)
        _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
#endif
    }
    ~DenormalsFlushed() {
#if defined(__SSE__)
        _mm_setcsr(saved);
#endif
    }
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
#if defined(__SSE__)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved = _mm_getcsr();
#endif
};
