// Checks on the worker threads: every item of a batch runs once and is done when waited for, a
// stopped batch starts nothing more, a batch can be used again, and a batch takes no more
// threads than the processors the process may use and its items can keep busy.

#include "platform/workers.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct Tally {
  std::atomic<int> runs[kMaxWorkItems];
  std::atomic<int> running{0};
  std::atomic<int> started{0};
};

void Count(void* context, int item) {
  Tally& t = *static_cast<Tally*>(context);
  t.running.fetch_add(1);
  t.started.fetch_add(1);
  t.runs[item].fetch_add(1);
  t.running.fetch_sub(1);
}

TEST(Workers, EveryItemRunsOnceAndIsDoneWhenWaitedFor) {
  Tally tally{};
  WorkBatch batch;
  batch.job = Count;
  batch.context = &tally;
  batch.count = 500;
  for (int round = 1; round <= 2; ++round) {
    StartWork(batch);
    for (int i = 0; i < batch.count; ++i) {
      WaitForItem(batch, i);
      ASSERT_EQ(tally.runs[i].load(), round) << "item " << i << ", round " << round;
    }
    StopWork(batch);
    EXPECT_EQ(tally.started.load(), round * batch.count);
  }
}

TEST(Workers, StopStartsNothingMore) {
  Tally tally{};
  WorkBatch batch;
  batch.job = Count;
  batch.context = &tally;
  batch.count = kMaxWorkItems;
  StartWork(batch);
  WaitForItem(batch, 10);
  StopWork(batch);
  EXPECT_EQ(tally.running.load(), 0);
  const int started = tally.started.load();
  EXPECT_GE(started, 11);
  // Once stopped, the workers take no further items of the batch.
  for (int spin = 0; spin < 1000000 && tally.started.load() == started; ++spin) {
  }
  EXPECT_EQ(tally.started.load(), started);
  for (int i = 0; i < batch.count; ++i) EXPECT_LE(tally.runs[i].load(), 1);
}

// Items that keep their thread until released, noting every thread that ran one.
struct Held {
  std::mutex lock;
  std::condition_variable change;
  std::set<std::thread::id> threads;
  int inside = 0;
  bool released = false;
};

void Hold(void* context, int) {
  Held& h = *static_cast<Held*>(context);
  std::unique_lock<std::mutex> guard(h.lock);
  h.threads.insert(std::this_thread::get_id());
  ++h.inside;
  h.change.notify_all();
  h.change.wait_for(guard, std::chrono::seconds(60), [&] { return h.released; });
  --h.inside;
}

// The calling thread (and the threads it starts) on the first `n` processors of `from`, until
// this goes out of scope.
struct OnlyProcessors {
  cpu_set_t before;
  OnlyProcessors(const cpu_set_t& from, int n) {
    sched_getaffinity(0, sizeof before, &before);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&set) < n; ++cpu) {
      if (CPU_ISSET(cpu, &from)) CPU_SET(cpu, &set);
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  }
  ~OnlyProcessors() { sched_setaffinity(0, sizeof before, &before); }
};

TEST(Workers, NoMoreThanTheProcessorsTheProcessMayUseAndTheItemsNeed) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  struct Case {
    int processors, items, workers;
  } cases[] = {{1, 500, 0}, {2, 500, 1}, {4, 500, 3}, {4, 3, 2}, {4, 1, 0}, {3, 2, 1}};
  for (const Case& c : cases) {
    if (c.processors > CPU_COUNT(&allowed)) continue;
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.items) +
                 " items");
    OnlyProcessors only(allowed, c.processors);
    EXPECT_EQ(WorkerCount(), c.processors - 1);
    Held held;
    WorkBatch batch;
    batch.job = Hold;
    batch.context = &held;
    batch.count = c.items;
    StartWork(batch);
    // Each worker the batch may use takes an item and keeps it; then they are let go.
    {
      std::unique_lock<std::mutex> guard(held.lock);
      EXPECT_TRUE(held.change.wait_for(guard, std::chrono::seconds(60),
                                       [&] { return held.inside >= c.workers; }));
      held.released = true;
    }
    held.change.notify_all();
    for (int i = 0; i < c.items; ++i) WaitForItem(batch, i);
    StopWork(batch);
    // No other thread than those and the caller's ran an item.
    held.threads.erase(std::this_thread::get_id());
    EXPECT_EQ(static_cast<int>(held.threads.size()), c.workers);
  }
}

}  // namespace
