#pragma once
// Numbered jobs run side by side on a few worker threads, started on first
// use, so that a small input never starts one.

#include <cstddef>
#include <functional>

namespace stankopis::core {

// How many jobs RunJobs runs at once: the machine's threads, at most 8, at least 1.
std::size_t JobThreads();

// job(0) to job(count - 1), each once, some on the calling thread; returns
// when all are done. An exception of a job is thrown again here once the
// others have finished. Jobs must not call RunJobs.
void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace stankopis::core
