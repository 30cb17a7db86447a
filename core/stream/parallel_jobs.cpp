#include "core/stream/parallel_jobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/stream/side_thread.h"

namespace stankopis::core {

namespace {

// The jobs of one Start as the workers take them.
struct Jobs {
  std::function<void(std::size_t)> job;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::size_t active = 0;  // threads taking its jobs
  std::exception_ptr failure;
  bool started = false;
};

// Whether this thread is running a job: a job that started jobs would wait
// for workers that may all be waiting for it.
thread_local bool insideJob = false;

void RefuseJobsInsideJobs() {
#ifndef NDEBUG
  if (insideJob) {
    std::fputs("stankopis: a job started jobs, which may wait for ever on the workers\n", stderr);
    std::abort();
  }
#endif
}

// A failure of the job is kept in failure unless one is there already.
void RunJob(Jobs& jobs, std::size_t k, std::exception_ptr& failure) {
  insideJob = true;
  try {
    jobs.job(k);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  insideJob = false;
}

// One list of jobs at a time is handed out; it ends only when no thread is
// still taking its jobs, so its owner may then let it go.
class Workers {
 public:
  // As many threads as the system gives, up to count.
  explicit Workers(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      threads_.push_back(std::make_unique<SideThread>("a worker thread"));
      if (!threads_.back()->TryHand([this] { Work(); })) {
        threads_.pop_back();
        break;
      }
    }
  }
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();
  }
  std::size_t Count() const { return threads_.size(); }

  void Begin(Jobs& jobs) {
    std::unique_lock lock(mutex_);
    WaitUntil(
        finished_, lock, [&] { return current_ == nullptr || Ended(*current_); },
        "the workers to end the jobs before");
    current_ = &jobs;
    lock.unlock();
    wake_.notify_all();
  }
  void End(Jobs& jobs) {
    std::unique_lock lock(mutex_);
    WaitUntil(
        finished_, lock, [&] { return Ended(jobs); }, "the workers to end their jobs");
    if (current_ == &jobs) current_ = nullptr;
    lock.unlock();
    finished_.notify_all();
  }
  // Counted as taking the jobs before taking any, under the lock by which
  // they were found, so that they cannot end meanwhile.
  void Enter(Jobs& jobs) {
    const std::lock_guard lock(mutex_);
    ++jobs.active;
  }
  void TakeJobs(Jobs& jobs) {
    std::size_t ran = 0;
    std::exception_ptr failure;
    for (std::size_t k = jobs.next.fetch_add(1); k < jobs.count; k = jobs.next.fetch_add(1)) {
      RunJob(jobs, k, failure);
      ++ran;
    }
    {
      const std::lock_guard lock(mutex_);
      if (failure && !jobs.failure) jobs.failure = failure;
      jobs.done += ran;
      --jobs.active;
    }
    finished_.notify_all();
  }

 private:
  static bool Ended(const Jobs& jobs) { return jobs.done == jobs.count && jobs.active == 0; }
  bool HasJobs() const { return current_ != nullptr && current_->next.load() < current_->count; }

  void Work() {
    for (;;) {
      Jobs* jobs;
      {
        std::unique_lock lock(mutex_);
        // Idle: a worker may wait for jobs as long as the program runs.
        wake_.wait(lock, [&] { return stopping_ || HasJobs(); });
        if (stopping_) return;
        jobs = current_;
        ++jobs->active;
      }
      TakeJobs(*jobs);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  Jobs* current_ = nullptr;
  bool stopping_ = false;
  std::vector<std::unique_ptr<SideThread>> threads_;  // last, so they end before what they use
};

Workers* SharedWorkers() {
  if (JobThreads() == 1) return nullptr;
  static Workers workers(JobThreads() - 1);
  return workers.Count() > 0 ? &workers : nullptr;
}

void Prepare(Jobs& jobs, std::size_t count, std::function<void(std::size_t)> job) {
  jobs.job = std::move(job);
  jobs.count = count;
  jobs.next.store(0);
  jobs.done = 0;
  jobs.active = 0;
  jobs.failure = nullptr;
  jobs.started = true;
}

void RunHere(Jobs& jobs) {
  for (std::size_t k = jobs.next.fetch_add(1); k < jobs.count; k = jobs.next.fetch_add(1)) {
    RunJob(jobs, k, jobs.failure);
    ++jobs.done;
  }
}

std::size_t UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return static_cast<std::size_t>(CPU_COUNT(&cores));
  return std::thread::hardware_concurrency();  // more cores than the set holds
}

}  // namespace

struct BackgroundJobs::JobList : Jobs {};

std::size_t JobThreads() {
  // More than 11 gained nothing on 15 threads, where the batch tool's reading
  // and writing threads take some too.
  static const std::size_t threads = std::clamp<std::size_t>(UsableCores(), 1, 11);
  return threads;
}

BackgroundJobs::BackgroundJobs() : jobs_(std::make_unique<JobList>()) {}

BackgroundJobs::~BackgroundJobs() {
  if (!jobs_->started || jobs_->count <= 1) return;
  if (Workers* const workers = SharedWorkers()) workers->End(*jobs_);
}

void BackgroundJobs::Start(std::size_t count, std::function<void(std::size_t)> job) {
  RefuseJobsInsideJobs();
  Prepare(*jobs_, count, std::move(job));
  Workers* const workers = count > 1 ? SharedWorkers() : nullptr;
  if (workers == nullptr)
    RunHere(*jobs_);  // a lone job, or no thread to leave it to
  else
    workers->Begin(*jobs_);
}

void BackgroundJobs::Wait() {
  if (!jobs_->started) return;
  jobs_->started = false;
  if (Workers* const workers = jobs_->count > 1 ? SharedWorkers() : nullptr) {
    // The jobs no worker has taken yet are taken here rather than waited for.
    workers->Enter(*jobs_);
    workers->TakeJobs(*jobs_);
    workers->End(*jobs_);
  }
  if (jobs_->failure) std::rethrow_exception(std::exchange(jobs_->failure, nullptr));
}

}  // namespace stankopis::core
