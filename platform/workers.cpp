#include "platform/workers.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kMaxWorkers = 64;

struct Pool {
  std::mutex lock;
  std::condition_variable wake;      // a batch has items to hand out, or the pool closes
  std::condition_variable finished;  // an item has run
  std::condition_variable settled;   // a worker has left its batch
  WorkBatch* current = nullptr;
  int busy = 0;  // workers inside the current batch
  bool closing = false;
  int count = 0;      // threads started
  int active = 0;     // of them, those that take part in the current batch: the first ones
  bool full = false;  // a thread could not be started: the pool stays as it is
  std::thread threads[kMaxWorkers];

  ~Pool() {
    {
      std::lock_guard<std::mutex> guard(lock);
      closing = true;
    }
    wake.notify_all();
    for (int i = 0; i < count; ++i) threads[i].join();
  }
};

Pool pool;

void MarkDone(WorkBatch& batch, int item) {
  batch.done[item].store(true, std::memory_order_release);
  { std::lock_guard<std::mutex> guard(pool.lock); }
  pool.finished.notify_all();
}

void RunItems(WorkBatch& batch) {
  for (;;) {
    int item = batch.next.fetch_add(1);
    if (item >= batch.count) return;
    batch.job(batch.context, item);
    MarkDone(batch, item);
  }
}

bool HasItems() {
  return pool.current && pool.current->next.load(std::memory_order_relaxed) < pool.current->count;
}

void WorkerMain(int index) {
  std::unique_lock<std::mutex> guard(pool.lock);
  for (;;) {
    pool.wake.wait(guard, [index] { return pool.closing || (index < pool.active && HasItems()); });
    if (pool.closing) return;
    WorkBatch* batch = pool.current;
    ++pool.busy;
    guard.unlock();
    RunItems(*batch);
    guard.lock();
    --pool.busy;
    pool.settled.notify_all();
  }
}

// The processors this thread may run on, as the process's affinity (taskset, a container's
// CPU set) allows.
int UsableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // More processors than a cpu_set_t holds (more than the pool ever starts), or no affinity.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Workers for work of `items` items: one a processor besides the caller's, and no more than
// the items the caller does not run itself. Starts what is missing; returns how many there are.
int StartWorkers(int items) {
  int wanted = std::min({UsableProcessors() - 1, items - 1, kMaxWorkers});
  for (int i = pool.count; i < wanted && !pool.full; ++i) {
    try {
      pool.threads[i] = std::thread(WorkerMain, i);
    } catch (const std::system_error&) {
      pool.full = true;  // fewer workers; the caller's thread covers the rest
      break;
    }
    pool.count = i + 1;
  }
  return std::clamp(wanted, 0, pool.count);
}

}  // namespace

int WorkerCount() {
  return StartWorkers(kMaxWorkItems);
}

void StartWork(WorkBatch& batch) {
  if (batch.count > kMaxWorkItems) batch.count = kMaxWorkItems;
  int workers = StartWorkers(batch.count);
  batch.next.store(0);
  for (int i = 0; i < batch.count; ++i) batch.done[i].store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.current = &batch;
    pool.active = workers;
  }
  pool.wake.notify_all();
}

void WaitForItem(WorkBatch& batch, int item) {
  if (item < 0 || item >= batch.count) return;
  while (!batch.done[item].load(std::memory_order_acquire)) {
    if (batch.next.load() <= item) {
      int mine = batch.next.fetch_add(1);
      if (mine < batch.count) {
        batch.job(batch.context, mine);
        MarkDone(batch, mine);
      }
      continue;
    }
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.finished.wait(guard, [&] { return batch.done[item].load(std::memory_order_acquire); });
  }
}

void StopWork(WorkBatch& batch) {
  std::unique_lock<std::mutex> guard(pool.lock);
  batch.next.store(batch.count);
  if (pool.current == &batch) pool.current = nullptr;
  pool.settled.wait(guard, [] { return pool.busy == 0; });
}
