#include "core/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace stankopis::core {

namespace {

class Workers {
 public:
  explicit Workers(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Run(std::size_t count, const std::function<void(std::size_t)>& job) {
    const std::lock_guard caller(callerMutex_);  // one round at a time
    {
      const std::lock_guard lock(mutex_);
      job_ = &job;
      count_ = count;
      next_.store(0);
      done_ = 0;
      failure_ = nullptr;
      ++round_;
    }
    wake_.notify_all();
    TakeJobs();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_ == count_ && active_ == 0; });
    job_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
      }
      TakeJobs();
    }
  }

  // Jobs are handed out by a counter, so a slow one holds up no other. A
  // round ends only when no thread is still taking its jobs, so none can
  // take a number of the next round for a job of this one.
  void TakeJobs() {
    const std::function<void(std::size_t)>* job;
    std::size_t count;
    {
      const std::lock_guard lock(mutex_);
      if (job_ == nullptr) return;
      job = job_;
      count = count_;
      ++active_;
    }
    std::size_t ran = 0;
    std::exception_ptr failure;
    for (std::size_t k = next_.fetch_add(1); k < count; k = next_.fetch_add(1)) {
      try {
        (*job)(k);
      } catch (...) {
        failure = std::current_exception();
      }
      ++ran;
    }
    const std::lock_guard lock(mutex_);
    if (failure && !failure_) failure_ = failure;
    done_ += ran;
    --active_;
    if (done_ == count_ && active_ == 0) finished_.notify_one();
  }

  std::mutex callerMutex_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t done_ = 0;
  std::size_t active_ = 0;  // threads taking jobs of this round
  std::uint64_t round_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace

std::size_t JobThreads() {
  static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
}

void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count <= 1 || JobThreads() == 1) {
    for (std::size_t k = 0; k < count; ++k) job(k);
    return;
  }
  static Workers workers(JobThreads() - 1);
  workers.Run(count, job);
}

}  // namespace stankopis::core
