#pragma once
// What a bench reads of its own process on Linux: the processor time and the read and write
// calls of the calling thread (figures the machine's load disturbs less than elapsed time),
// and the resident size and its peak, whose count writing 5 to clear_refs restarts from the
// resident size of the moment.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace tova::bench {

// The calling thread's processor time so far, user and system, in milliseconds.
inline double threadProcessorMs() {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// The calling process's processor time so far (every thread), user and system, in milliseconds.
inline double processProcessorMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Read and write calls of the calling thread so far: pages read from the data's files (the
// page cache's misses) and written to them (the commits).
inline std::pair<double, double> threadIoCalls() {
    std::FILE* f = std::fopen(("/proc/self/task/" + std::to_string(gettid()) + "/io").c_str(), "r");
    if (!f) return {0, 0};
    char name[32];
    long long value = 0;
    double r = 0, w = 0;
    while (std::fscanf(f, "%31s %lld", name, &value) == 2) {
        if (std::string(name) == "syscr:") r = static_cast<double>(value);
        if (std::string(name) == "syscw:") w = static_cast<double>(value);
    }
    std::fclose(f);
    return {r, w};
}

// Read calls of the whole calling process so far (every thread): the pages its connections read
// from the data's files.
inline double processReadCalls() {
    std::FILE* f = std::fopen("/proc/self/io", "r");
    if (!f) return 0;
    char name[32];
    long long value = 0;
    double r = 0;
    while (std::fscanf(f, "%31s %lld", name, &value) == 2)
        if (std::string(name) == "syscr:") r = static_cast<double>(value);
    std::fclose(f);
    return r;
}

// A size in kB from /proc/self/status: "VmRSS:" (resident now) or "VmHWM:" (its peak).
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
}

inline void restartPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace tova::bench
