#pragma once
// Numbered jobs run side by side on a few worker threads, started on first
// use, so that a small input never starts one.

#include <cstddef>
#include <functional>
#include <memory>

namespace stankopis::core {

// How many jobs run at once: the cores this process may run on, at most 11,
// at least 1. Fewer run when the system refuses some of the worker threads,
// and with none all run on the calling thread.
std::size_t JobThreads();

// Jobs left to run on the workers while the caller goes on, until Wait:
// job(0) to job(count - 1), each once, some on the calling thread. Jobs
// started while others are under way wait for those to end. Jobs must not
// start jobs: in a build with assertions one that does aborts with a message.
class BackgroundJobs {
 public:
  BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  ~BackgroundJobs();
  // After Wait, or first.
  void Start(std::size_t count, std::function<void(std::size_t)> job);
  // Returns when the jobs started are done, throwing again a job's exception.
  void Wait();

 private:
  struct JobList;
  std::unique_ptr<JobList> jobs_;
};

}  // namespace stankopis::core
