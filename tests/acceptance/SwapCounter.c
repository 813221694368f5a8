/* Preloaded into the game by the pacing acceptance test: counts the buffer swaps and writes,
 * after each, the count, the process's CPU time and the monotonic time (nanoseconds) to the
 * file named by LUNNET_SWAP_COUNTER_FILE, so the test reads frames per second and CPU time
 * per second from outside without a hook in the game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFunction)(void* window);

static long long nanoseconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction swap = NULL;
    static long long count = 0;
    static int fd = -2;
    if (swap == NULL) {
        swap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    swap(window);
    ++count;
    if (fd == -2) {
        const char* path = getenv("LUNNET_SWAP_COUNTER_FILE");
        fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    }
    if (fd >= 0) {
        char line[96];
        const int length = snprintf(line, sizeof line, "%20lld %20lld %20lld\n", count,
                                    nanoseconds(CLOCK_PROCESS_CPUTIME_ID), nanoseconds(CLOCK_MONOTONIC));
        if (length > 0 && pwrite(fd, line, (size_t)length, 0) < 0) {
            fd = -1;
        }
    }
}
