#pragma once
// The one way work runs beside the calling thread: tasks handed to a thread
// of their own, run one after another in the order handed. The thread starts
// with the first task, so work that never hands one starts none. When the
// system refuses the thread, a task runs on the calling thread instead: fewer
// threads give the same result, only later.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace stankopis::core {

// How long a build with assertions waits for a thread before it aborts.
inline constexpr std::chrono::milliseconds kWaitBound{30'000};

class SideThread {
 public:
  // name says in a failed wait's message which thread it waited for; a
  // build with assertions gives up a wait for it after waitBound.
  explicit SideThread(std::string_view name, std::chrono::milliseconds waitBound = kWaitBound)
      : name_(name), waitBound_(waitBound) {}
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;
  // Waits for the tasks handed, then lets the thread end.
  ~SideThread();

  // Hands task to the thread and returns its number (1 for the first). When
  // no thread can be started, task runs here before Hand returns.
  std::size_t Hand(std::function<void()> task);
  // Hand, but where no thread can be started, false without running task.
  bool TryHand(std::function<void()> task);
  // Returns once tasks 1 to number have ended; an exception a task threw is
  // thrown again here, once.
  void WaitFor(std::size_t number);
  void WaitForAll() { WaitFor(handed_); }

 private:
  bool Start();
  void Push(std::function<void()> task);
  void Run();

  std::string_view name_;
  std::chrono::milliseconds waitBound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::size_t handed_ = 0, ended_ = 0;  // handed_ is the caller's own
  std::exception_ptr failure_;
  bool stopping_ = false, refused_ = false;
  std::thread thread_;  // last, so it ends before what it uses
};

// Waits on changed until done() holds. In a build with assertions a wait is
// bounded: past the bound it aborts with a message naming what, so that a lost
// wake-up fails a test by name rather than hanging it.
void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               const std::function<bool()>& done, std::string_view what,
               std::chrono::milliseconds bound = kWaitBound);

}  // namespace stankopis::core
