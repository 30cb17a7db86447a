#pragma once
// Numbered jobs run side by side on a few worker threads, started on first
// use, so that a small input never starts one.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>

namespace stankopis::core {

// How many jobs run at once: the machine's threads, at most 11, at least 1.
std::size_t JobThreads();

// job(0) to job(count - 1), each once, some on the calling thread; returns
// when all are done. An exception of a job is thrown again here once the
// others have finished. Jobs must not start jobs.
void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job);

// Jobs left to run on the workers while the caller goes on, until Wait. A
// round started while another is under way waits for that one to end.
class BackgroundJobs {
 public:
  BackgroundJobs() = default;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  ~BackgroundJobs();
  // After Wait, or first.
  void Start(std::size_t count, std::function<void(std::size_t)> job);
  // Returns when the round's jobs are done, throwing again a job's exception.
  void Wait();

  // A round as the workers take it.
  struct Round {
    std::function<void(std::size_t)> job;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::size_t active = 0;  // threads taking its jobs
    std::exception_ptr failure;
    bool started = false;
  };

 private:
  Round round_;
};

}  // namespace stankopis::core
