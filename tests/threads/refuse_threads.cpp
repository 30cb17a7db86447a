// Preloaded into the batch tool by a test: pthread_create succeeds for the
// first STANKOPIS_TEST_THREADS threads and then fails with EAGAIN, as under
// a pids limit or `ulimit -u`.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> started{0};

long Allowed() {
  static const long allowed = [] {
    const char* given = std::getenv("STANKOPIS_TEST_THREADS");
    return given != nullptr ? std::atol(given) : 0;
  }();
  return allowed;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                              void* argument) {
  if (started.fetch_add(1) >= Allowed()) return EAGAIN;
  static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, run, argument);
}
