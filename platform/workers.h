// Worker threads that let the single-threaded program compute numbered pieces of work ahead of
// their use: a batch of items 0 .. count-1 is handed out in increasing order, and the program
// waits for each item when it needs it.
#pragma once

#include <atomic>

constexpr int kMaxWorkItems = 1024;

// One batch. The program fills in job, context and count, and leaves the rest to the workers.
struct WorkBatch {
  void (*job)(void* context, int item) = nullptr;
  void* context = nullptr;
  int count = 0;
  std::atomic<int> next{0};  // the next item to hand out
  std::atomic<bool> done[kMaxWorkItems];
};

// Hands the batch to the workers, as many as the processors the process may run on and the
// batch's items can use; starts those missing. One batch at a time.
void StartWork(WorkBatch& batch);
// Returns when the item has run; runs it on the calling thread when no worker has taken it yet.
void WaitForItem(WorkBatch& batch, int item);
// Hands out no more items and returns when no item of the batch is running any longer.
void StopWork(WorkBatch& batch);
// Threads besides the caller's that a batch may use: one for each further processor the
// process may run on (0 on a single one); starts them.
int WorkerCount();
