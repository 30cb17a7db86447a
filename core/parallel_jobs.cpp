#include "core/parallel_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace stankopis::core {

namespace {

using Round = BackgroundJobs::Round;

// One round at a time is handed out; a round ends only when no thread is
// still taking its jobs, so its owner may then let it go.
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

  void Begin(Round& round) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return current_ == nullptr || Ended(*current_); });
    current_ = &round;
    lock.unlock();
    wake_.notify_all();
  }
  void End(Round& round) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return Ended(round); });
    if (current_ == &round) current_ = nullptr;
    lock.unlock();
    finished_.notify_all();
  }
  // Counted as taking the round's jobs before taking any, under the lock by
  // which the round was found, so that it cannot end meanwhile.
  void Enter(Round& round) {
    const std::lock_guard lock(mutex_);
    ++round.active;
  }
  void TakeJobs(Round& round) {
    std::size_t ran = 0;
    std::exception_ptr failure;
    for (std::size_t k = round.next.fetch_add(1); k < round.count; k = round.next.fetch_add(1)) {
      try {
        round.job(k);
      } catch (...) {
        failure = std::current_exception();
      }
      ++ran;
    }
    {
      const std::lock_guard lock(mutex_);
      if (failure && !round.failure) round.failure = failure;
      round.done += ran;
      --round.active;
    }
    finished_.notify_all();
  }

 private:
  static bool Ended(const Round& round) { return round.done == round.count && round.active == 0; }
  bool HasJobs() const { return current_ != nullptr && current_->next.load() < current_->count; }

  void Work() {
    for (;;) {
      Round* round;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || HasJobs(); });
        if (stopping_) return;
        round = current_;
        ++round->active;
      }
      TakeJobs(*round);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  Round* current_ = nullptr;
  bool stopping_ = false;
};

Workers* SharedWorkers() {
  if (JobThreads() == 1) return nullptr;
  static Workers workers(JobThreads() - 1);
  return &workers;
}

void Prepare(Round& round, std::size_t count, std::function<void(std::size_t)> job) {
  round.job = std::move(job);
  round.count = count;
  round.next.store(0);
  round.done = 0;
  round.active = 0;
  round.failure = nullptr;
  round.started = true;
}

void RunHere(Round& round) {
  for (std::size_t k = round.next.fetch_add(1); k < round.count; k = round.next.fetch_add(1)) {
    try {
      round.job(k);
    } catch (...) {
      if (!round.failure) round.failure = std::current_exception();
    }
    ++round.done;
  }
}

}  // namespace

std::size_t JobThreads() {
  // More than 11 gained nothing on 15 threads, where the batch tool's reading
  // and writing threads take some too.
  static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 11);
  return threads;
}

void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job) {
  Workers* const workers = count > 1 ? SharedWorkers() : nullptr;
  if (workers == nullptr) {
    for (std::size_t k = 0; k < count; ++k) job(k);
    return;
  }
  Round round;
  Prepare(round, count, job);
  workers->Begin(round);
  workers->Enter(round);
  workers->TakeJobs(round);
  workers->End(round);
  if (round.failure) std::rethrow_exception(round.failure);
}

BackgroundJobs::~BackgroundJobs() {
  if (!round_.started || round_.count <= 1) return;
  if (Workers* const workers = SharedWorkers()) workers->End(round_);
}

void BackgroundJobs::Start(std::size_t count, std::function<void(std::size_t)> job) {
  Prepare(round_, count, std::move(job));
  Workers* const workers = count > 1 ? SharedWorkers() : nullptr;
  if (workers == nullptr)
    RunHere(round_);  // a lone job, or no thread to leave it to
  else
    workers->Begin(round_);
}

void BackgroundJobs::Wait() {
  if (!round_.started) return;
  round_.started = false;
  if (Workers* const workers = round_.count > 1 ? SharedWorkers() : nullptr) {
    // The jobs no worker has taken yet are taken here rather than waited for.
    workers->Enter(round_);
    workers->TakeJobs(round_);
    workers->End(round_);
  }
  if (round_.failure) std::rethrow_exception(std::exchange(round_.failure, nullptr));
}

}  // namespace stankopis::core
