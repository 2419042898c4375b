// Checks on the worker threads: every item of a batch runs once and is done when waited for, a
// stopped batch starts nothing more, and a batch can be used again.

#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
