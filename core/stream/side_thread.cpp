/*
 * Keeps a queue of tasks that one thread, created at the first hand-off, runs in order. Push
 * appends under the mutex; Run runs the front task with the mutex released and then counts it in
 * ended_, which WaitFor compares with the number Hand returned. One condition variable signals
 * both new and ended tasks, so each change wakes all waiters. handed_ is changed without the lock,
 * so handing and waiting belong to one thread at a time.
 */
#include "core/stream/side_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace stankopis::core {

SideThread::~SideThread() {
  std::unique_lock lock(mutex_);
  // Run pops a task only after it has returned, so an empty queue means none is still running. A
  // failure no WaitFor collected is dropped here.
  WaitUntil(
      changed_, lock, [this] { return tasks_.empty(); }, name_, waitBound_);
  stopping_ = true;
  lock.unlock();
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t SideThread::Hand(std::function<void()> task) {
  if (Start()) {
    Push(std::move(task));
    return handed_;
  }
  // No thread: the task is run here, as the thread would have run it.
  ++handed_;
  std::exception_ptr failure;
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  if (failure && !failure_) failure_ = failure;
  // Keeps ended_ level with handed_, so a later WaitFor returns at once.
  ++ended_;
  return handed_;
}

bool SideThread::TryHand(std::function<void()> task) {
  if (!Start()) return false;
  Push(std::move(task));
  return true;
}

void SideThread::Push(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ++handed_;
  changed_.notify_all();
}

bool SideThread::Start() {
  if (thread_.joinable()) return true;
  if (refused_) return false;
  try {
    thread_ = std::thread([this] { Run(); });
    return true;
  } catch (const std::system_error&) {
    // Asked again later, it would most likely be refused again, at a cost.
    refused_ = true;
    return false;
  }
}

void SideThread::WaitFor(std::size_t number) {
  std::unique_lock lock(mutex_);
  WaitUntil(
      changed_, lock, [&] { return ended_ >= number; }, name_, waitBound_);
  // The failure may come from a task numbered after the one waited for. The exchange clears it, so
  // the next wait does not throw it again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void SideThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Idle: waiting for a task may last as long as its owner wishes.
    changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    // The reference outlives the unlock: appending to a deque leaves references to its elements
    // valid, and only this thread pops.
    std::function<void()>& task = tasks_.front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    tasks_.pop_front();
    ++ended_;
    changed_.notify_all();
  }
}

void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               const std::function<bool()>& done, std::string_view what, std::chrono::milliseconds bound) {
#ifdef NDEBUG
  (void)what;
  (void)bound;
  changed.wait(lock, done);
#else
  // The result is done() itself, checked once more at the timeout, so a condition met just then
  // still counts.
  if (!changed.wait_for(lock, bound, done)) {
    const std::string message = "stankopis: waited over " + std::to_string(bound.count()) + " ms for " +
                                std::string(what) + ": a wake-up was lost\n";
    std::fputs(message.c_str(), stderr);
    std::abort();
  }
#endif
}

}  // namespace stankopis::core
