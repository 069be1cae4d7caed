/*
 * Worker threads take tasks from one shared queue in queued order, while each caller sleeps until
 * its own batch's count of unfinished tasks reaches zero. The pool's lock guards the queue and the
 * stop flag; a separate lock in each batch guards its count and first exception. On shutdown the
 * workers empty the queue before they are joined.
 */
#include "bg_overlay/task_pool.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace bg_overlay {

namespace {

// What one `run_all` waits for.
struct Batch {
  std::mutex mu;
  std::condition_variable done;
  size_t left = 0;
  std::exception_ptr error;
};

}  // namespace

TaskPool::TaskPool(int threads) {
  const int n = std::max(1, threads);
  workers_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    common::MutexLock l(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : workers_) t.join();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      common::MutexLock l(mu_);
      // The predicate runs with the lock held; the analysis does not see through the wait.
      cv_.wait(l.native(),
               [this]() NO_THREAD_SAFETY_ANALYSIS { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so other workers can take tasks meanwhile.
    task();
  }
}

// Must not be called from a pool task: with one worker it would wait for itself.
void TaskPool::run_all(std::vector<std::function<void()>> tasks) {
  if (tasks.empty()) return;
  // Shared with every queued task, so the batch outlives a worker still releasing its lock after
  // the caller has woken.
  auto batch = std::make_shared<Batch>();
  batch->left = tasks.size();
  {
    common::MutexLock l(mu_);
    for (auto& t : tasks) {
      queue_.push_back([batch, t = std::move(t)] {
        std::exception_ptr error;
        try {
          t();
        } catch (...) {
          error = std::current_exception();
        }
        std::lock_guard bl(batch->mu);
        if (error && !batch->error) batch->error = error;
        if (--batch->left == 0) batch->done.notify_all();
      });
    }
  }
  cv_.notify_all();
  std::unique_lock bl(batch->mu);
  batch->done.wait(bl, [&] { return batch->left == 0; });
  if (batch->error) std::rethrow_exception(batch->error);
}

}  // namespace bg_overlay
