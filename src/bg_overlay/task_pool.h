// A fixed set of worker threads that run batches of tasks: the caller hands over a batch and
// waits until all of it has run. The matchup forecasts run one task per tribe on every state
// build, once a second; threads made and torn down for each of them cost more than the
// forecasts' own combats when the overlay sits idle (their creation, and the unmapping of their
// stacks, which interrupts every core).
//
// Thread-safety: `run_all` may be called from any number of threads at once; each call waits
// for its own batch only. The pool's threads end with it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "common/mutex.h"

namespace bg_overlay {

class TaskPool {
 public:
  // `threads` workers (at least one), started now.
  explicit TaskPool(int threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs every task on the pool's threads and returns once all of them have returned. When a
  // task throws, the others still run, and the first exception is thrown here afterwards.
  void run_all(std::vector<std::function<void()>> tasks);

 private:
  void work();

  common::Mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  std::vector<std::thread> workers_;
};

}  // namespace bg_overlay
