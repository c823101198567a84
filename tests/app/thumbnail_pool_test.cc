// The thumbnail pool: outcomes in the order handed in, the first error
// stopping the queue, one file's tasks in turn, a bounded queue.
#include "app/thumbnail_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

using namespace std::chrono_literals;

// A door that tasks wait at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Counts tasks that have started, and lets the test wait for a number.
class StartCount {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  void WaitFor(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(ThumbnailPool, OutcomesComeInTheOrderHandedIn) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    ThumbnailPool pool(jobs);
    constexpr int kTasks = 24;
    for (int i = 0; i < kTasks; ++i) {
      // Later tasks end sooner, so that workers finish out of order.
      ASSERT_TRUE(pool.Submit([i](const ThumbnailPool::TaskEvents& events) {
        std::this_thread::sleep_for(std::chrono::microseconds(200 * ((kTasks - i) % 4)));
        if (i % 3 == 0) {
          events.on_skip("p" + std::to_string(i), "first");
          events.on_skip("p" + std::to_string(i), "second");
          return false;
        }
        return true;
      }));
    }
    std::size_t last_finished = 0;
    for (int i = 0; i < kTasks; ++i) {
      ThumbnailOutcome outcome = pool.Collect([&](std::size_t finished) {
        EXPECT_GT(finished, last_finished);
        last_finished = finished;
      });
      EXPECT_FALSE(outcome.error);
      EXPECT_FALSE(outcome.cancelled);
      EXPECT_EQ(outcome.made, i % 3 != 0);
      if (i % 3 == 0) {
        ASSERT_EQ(outcome.skipped.size(), 2u);
        EXPECT_EQ(outcome.skipped[0].picture, "p" + std::to_string(i));
        EXPECT_EQ(outcome.skipped[1].reason, "second");
      } else {
        EXPECT_TRUE(outcome.skipped.empty());
      }
    }
    EXPECT_LE(last_finished, static_cast<std::size_t>(kTasks));
  }
}

TEST(ThumbnailPool, OneJobRunsEachTaskOnTheCallersThreadAsItIsHandedIn) {
  ThumbnailPool pool(1);
  std::vector<int> ran;
  const std::thread::id caller = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Submit([&, i](const ThumbnailPool::TaskEvents&) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ran.push_back(i);
      if (i == 1) throw std::runtime_error("task 1 failed");
      return true;
    }));
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(i + 1));
    if (i == 1) break;
  }
  // After the error nothing more runs.
  EXPECT_FALSE(pool.Submit([&](const ThumbnailPool::TaskEvents&) {
    ran.push_back(2);
    return true;
  }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  EXPECT_TRUE(pool.Collect().made);
  EXPECT_TRUE(pool.Collect().error);
  EXPECT_TRUE(pool.Collect().cancelled);
}

// Without workers, TrySubmit takes a task only when no outcome waits: a
// caller alternating the two makes one thumbnail, then collects it.
TEST(ThumbnailPool, OneJobTakesTheNextTaskOnceTheLastIsCollected) {
  ThumbnailPool pool(1);
  int ran = 0;
  ThumbnailPool::Task task = [&](const ThumbnailPool::TaskEvents&) { return ++ran > 0; };
  ASSERT_TRUE(pool.TrySubmit(task));
  ThumbnailPool::Task next = [&](const ThumbnailPool::TaskEvents&) { return ++ran > 0; };
  EXPECT_FALSE(pool.TrySubmit(next));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(pool.Collect().made);
  EXPECT_TRUE(pool.TrySubmit(next));
  EXPECT_EQ(ran, 2);
}

// Task 0 is held while task 1 fails: the tasks queued after the failure
// never run, task 0 still ends, and the outcomes say so in order.
TEST(ThumbnailPool, TheFirstErrorDropsTheTasksQueuedAfterIt) {
  ThumbnailPool pool(2);
  Gate gate;
  StartCount started;
  std::atomic<int> later_runs{0};
  ASSERT_TRUE(pool.Submit([&](const ThumbnailPool::TaskEvents&) {
    started.Add();
    gate.Wait();
    return true;
  }));
  started.WaitFor(1);
  ASSERT_TRUE(pool.Submit(
      [](const ThumbnailPool::TaskEvents&) -> bool { throw std::runtime_error("task 1 failed"); }));
  // Handing in goes on until the pool refuses: the queue is dropped.
  int accepted = 0;
  while (pool.Submit([&](const ThumbnailPool::TaskEvents&) {
    ++later_runs;
    return true;
  }))
    ++accepted;
  EXPECT_LE(accepted, 4);
  gate.Open();

  EXPECT_TRUE(pool.Collect().made);
  ThumbnailOutcome failed = pool.Collect();
  ASSERT_TRUE(failed.error);
  try {
    std::rethrow_exception(failed.error);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 1 failed");
  }
  for (int i = 0; i <= accepted; ++i) EXPECT_TRUE(pool.Collect().cancelled);
  EXPECT_EQ(later_runs.load(), 0);
}

TEST(ThumbnailPool, TasksOnOneFileRunInTurnInTheOrderHandedIn) {
  ThumbnailPool pool(4);
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  constexpr int kTasks = 12;
  std::thread submitter([&] {
    for (int i = 0; i < kTasks; ++i) {
      pool.Submit(
          [&, i](const ThumbnailPool::TaskEvents&) {
            const int now = ++inside;
            int most = most_inside.load();
            while (now > most && !most_inside.compare_exchange_weak(most, now)) {
            }
            std::this_thread::sleep_for(300us);
            {
              std::lock_guard lock(mutex);
              order.push_back(i);
            }
            --inside;
            return true;
          },
          "folder/same_thumb.jpg");
    }
  });
  for (int i = 0; i < kTasks; ++i) EXPECT_TRUE(pool.Collect().made);
  submitter.join();
  EXPECT_EQ(most_inside.load(), 1);
  std::vector<int> expected;
  for (int i = 0; i < kTasks; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

// With both workers busy, the queue takes two tasks per worker and no more:
// pictures wait as names, not in memory.
TEST(ThumbnailPool, TheQueueHoldsTwoTasksPerWorker) {
  ThumbnailPool pool(2);
  Gate gate;
  StartCount started;
  auto held = [&](const ThumbnailPool::TaskEvents&) {
    started.Add();
    gate.Wait();
    return true;
  };
  ASSERT_TRUE(pool.Submit(held));
  ASSERT_TRUE(pool.Submit(held));
  started.WaitFor(2);
  int queued = 0;
  ThumbnailPool::Task task = held;
  while (queued < 100 && pool.TrySubmit(task)) {
    ++queued;
    task = held;
  }
  EXPECT_EQ(queued, 4);
  gate.Open();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(pool.Collect().made);
}

}  // namespace
}  // namespace corvelle
