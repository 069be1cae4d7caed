// The forecast pool runs a whole batch before its caller goes on, on the same few threads from
// one batch to the next, for several callers at once, and hands a task's exception back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "bg_overlay/task_pool.h"

namespace bg_overlay {
namespace {

TEST(TaskPool, RunsEachTaskOnceOnItsOwnThreadsAndWaitsForAll) {
  TaskPool pool(3);
  std::mutex mu;
  // Filled across all the batches, so it shows whether later batches run on the same threads as
  // the first. Tasks insert at the same time, hence the mutex.
  std::set<std::thread::id> threads;
  for (int batch = 0; batch < 20; ++batch) {
    std::atomic<int> ran{0};
    // A plain vector is enough: each task writes its own element, and the elements are read after
    // run_all returns.
    std::vector<int> hits(6, 0);
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < 6; ++i) {
      // The index is copied because the loop changes it; the rest is captured by reference and
      // dies with this iteration, which is sound only because run_all waits for the batch.
      tasks.emplace_back([&, i] {
        // The pause makes an early return visible: without it the tasks might finish before the
        // count is read even if nobody waited.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++hits[static_cast<size_t>(i)];
        ++ran;
        std::lock_guard l(mu);
        threads.insert(std::this_thread::get_id());
      });
    }
    pool.run_all(std::move(tasks));
    ASSERT_EQ(ran.load(), 6) << "run_all returned before its batch had run";
    EXPECT_EQ(hits, std::vector<int>(6, 1));
  }
  // An upper bound, since a worker may happen to get no task. The 120 tasks must not have used
  // more than the pool's three threads.
  EXPECT_LE(threads.size(), 3u);
  // The calling thread waits and does not help with the tasks.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Four callers share two workers, so batches have to queue and overlap.
TEST(TaskPool, CallersAtOnceEachGetTheirOwnBatch) {
  TaskPool pool(2);
  std::vector<std::thread> callers;
  std::vector<int> sums(4, 0);
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      for (int round = 0; round < 25; ++round) {
        // Each round starts from zeros. A caller released by the end of someone else's batch would
        // add up parts still unwritten and fall short.
        std::vector<int> parts(5, 0);
        std::vector<std::function<void()>> tasks;
        for (int i = 0; i < 5; ++i) tasks.emplace_back([&parts, i, c] { parts[i] = c + i; });
        pool.run_all(std::move(tasks));
        int s = 0;
        for (int p : parts) s += p;
        sums[static_cast<size_t>(c)] += s;
      }
    });
  }
  for (auto& t : callers) t.join();
  // For c = 2 a round gives 2+3+4+5+6 = 20, which is 5*2 + 10, and 25 rounds give 500.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(sums[static_cast<size_t>(c)], 25 * (5 * c + 10));
}

TEST(TaskPool, AThrowingTaskLetsTheOthersRunAndComesBack) {
  TaskPool pool(2);
  std::atomic<int> ran{0};
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.emplace_back([&ran, i] {
      if (i == 1) throw std::runtime_error("task 1 failed");
      ++ran;
    });
  }
  EXPECT_THROW(
      {
        try {
          pool.run_all(std::move(tasks));
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "task 1 failed");
          // Thrown on so that the outer check sees the type too; the inner one has compared the
          // text.
          throw;
        }
      },
      std::runtime_error);
  // Tasks 0, 2 and 3 have all counted by the time the exception arrives, so run_all holds it until
  // the batch is over.
  EXPECT_EQ(ran.load(), 3);
  // The pool still serves.
  std::vector<std::function<void()>> more;
  more.emplace_back([&ran] { ++ran; });
  pool.run_all(std::move(more));
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace bg_overlay
