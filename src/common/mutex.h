// A std::mutex the thread-safety analysis can check (libstdc++'s own carries no annotations),
// and the scoped lock that goes with it.
//
// Thread-safety: as std::mutex. `MutexLock` (and `std::lock_guard` over a `common::Mutex`, which
// is given the same contract below) holds the lock from its construction to its end.
#pragma once

#include <mutex>

#include "common/thread_annotations.h"

namespace common {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mu_.try_lock(); }

  // For a std::condition_variable; the analysis does not see through it, so a wait is written
  // inside a `MutexLock` scope, which states the lock held around it.
  std::mutex& native() { return mu_; }

 private:
  std::mutex mu_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : lock_(mu.native()) {}
  ~MutexLock() RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // The underlying lock, for a condition variable's wait (which gives the lock up and takes it
  // back before it returns).
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace common

// `std::lock_guard l(mu)` over a common::Mutex, as the code written for std::mutex spells it,
// told to the analysis as the scoped lock it is.
namespace std {
template <>
class SCOPED_CAPABILITY lock_guard<common::Mutex> {
 public:
  using mutex_type = common::Mutex;
  explicit lock_guard(common::Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  lock_guard(common::Mutex& mu, std::adopt_lock_t) REQUIRES(mu) : mu_(mu) {}
  ~lock_guard() RELEASE() { mu_.unlock(); }
  lock_guard(const lock_guard&) = delete;
  lock_guard& operator=(const lock_guard&) = delete;

 private:
  common::Mutex& mu_;
};
}  // namespace std
