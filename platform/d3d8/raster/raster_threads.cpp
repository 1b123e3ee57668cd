/*
 * Turns the thread-count setting's text into a rasterizer thread count, and reads it for the
 * process. With no setting the count is one per core, capped at kMaxRasterThreads.
 * RasterThreadsFromEnvironment caches its result, so the report and any exit happen on the first
 * call only.
 */
#include "platform/d3d8/raster/raster_threads.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace raster {

namespace {

// Zero means the core count is unknown and gives one thread; 96 cores gives 64.
int DefaultThreads(unsigned cores)
{
    if (cores == 0) {
        return 1;
    }
    return cores > static_cast<unsigned>(kMaxRasterThreads) ? kMaxRasterThreads : static_cast<int>(cores);
}

}  // namespace

bool RasterThreadsFor(const char* setting, unsigned cores, int* threads, const char** message)
{
    const char* ignored = nullptr;
    // With a null `message`, writes go to a local, so every path below can set a problem.
    const char** problem = message != nullptr ? message : &ignored;
    *problem = "";
    *threads = DefaultThreads(cores);
    if (setting == nullptr || *setting == '\0') {
        return true;
    }
    const char* p = setting;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    unsigned long long value = 0;
    bool digits = false;
    bool huge = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        // Growth stops past 1000000 and later digits only set `huge`, so a very long number cannot
        // overflow and is capped to 64.
        if (value < 1000000) {
            value = value * 10 + static_cast<unsigned>(*p - '0');
        } else {
            huge = true;
        }
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    // Blanks may surround the digits: "  12 " gives 12, while "8x" or "   " is refused.
    if (!digits || *p != '\0') {
        *problem = "is not a whole number of threads, 1 or more";
        return false;
    }
    if (value == 0) {
        *problem = "is 0; at least one thread draws";
        return false;
    }
    if (huge || value > static_cast<unsigned long long>(kMaxRasterThreads)) {
        *problem = "is more than 64; using 64 threads";
        *threads = kMaxRasterThreads;
        return true;
    }
    *threads = static_cast<int>(value);
    return true;
}

int RasterThreadsFromEnvironment()
{
    // A static local, so the lambda runs once, even with threads racing.
    static const int threads = [] {
        const char* setting = std::getenv("QUORVEX_RASTER_THREADS");
        const char* message = nullptr;
        int count = 1;
        const bool usable = RasterThreadsFor(setting, std::thread::hardware_concurrency(), &count, &message);
        if (*message != '\0') {
            std::fprintf(stderr, "quorvex: QUORVEX_RASTER_THREADS=\"%s\" %s\n", setting, message);
            std::fflush(stderr);
        }
        if (!usable) {
            std::exit(2);
        }
        return count;
    }();
    return threads;
}

}  // namespace raster
