/*
 * Runs a job's tasks on the calling thread together with the pool's workers. Run publishes the job
 * under mutex_, seeds each lane's counter with the job id and that lane's first task, wakes the
 * workers and then runs tasks itself. Every thread claims tasks by compare-and-swap on a lane
 * counter, first in its own lane and then in the others, and counts each finished task in done_. A
 * worker that runs the last task notifies finished_, and Run waits there until done_ reaches the
 * count; runMutex_ keeps a second Run from replacing a job still in flight.
 */
#include "platform/d3d8/raster/worker_pool.h"

#include <new>

#include "platform/d3d8/raster/raster_threads.h"

namespace raster {

// A count below one is taken as one; lanes_ is sized from threads_, which is declared before it
// and so is already set.
WorkerPool::WorkerPool(int threads) : threads_(threads < 1 ? 1 : threads), lanes_(static_cast<size_t>(threads_)) {}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Workers test stopping_ only while waiting, so a worker busy with tasks finishes them before
    // it returns and is joined.
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::Start()
{
    // Worker i serves lane i, and lane 0 stays with the calling thread, so only threads_ - 1
    // threads start.
    workers_.reserve(static_cast<size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) {
        workers_.emplace_back(&WorkerPool::WorkerLoop, this, i);
    }
}

void WorkerPool::LaneTasks(const Job& job, int lane, uint32_t* begin, uint32_t* end) const
{
    // The split is done in 64 bits so that count * lane cannot overflow; e.g. 10 tasks over 4
    // lanes give [0,2), [2,5), [5,7), [7,10).
    const uint64_t count = job.count, lanes = static_cast<uint64_t>(threads_);
    *begin = static_cast<uint32_t>(count * static_cast<uint64_t>(lane) / lanes);
    *end = static_cast<uint32_t>(count * static_cast<uint64_t>(lane + 1) / lanes);
}

bool WorkerPool::RunLane(const Job& job, int lane)
{
    uint32_t begin = 0, end = 0;
    LaneTasks(job, lane, &begin, &end);
    std::atomic<uint64_t>& next = lanes_[static_cast<size_t>(lane)].next;
    bool last = false;
    uint64_t claim = next.load(std::memory_order_acquire);
    for (;;) {
        // Stops when the counter carries another job's id, as it does for a worker holding a stale
        // job copy, or when the index has reached this lane's end.
        if (static_cast<uint32_t>(claim >> 32) != job.id || static_cast<uint32_t>(claim) >= end) {
            return last;
        }
        // A failed swap reloads claim with the current value and the checks run again; a
        // successful swap gives task claim to this thread alone.
        if (!next.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            continue;
        }
        job.task(job.context, static_cast<int>(static_cast<uint32_t>(claim)));
        // Each increment returns a distinct previous value, so exactly one thread sees done_ reach
        // the count.
        last = done_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.count;
        claim = next.load(std::memory_order_acquire);
    }
}

bool WorkerPool::RunTasks(const Job& job, int lane)
{
    bool last = false;
    for (int i = 0; i < threads_; ++i) {
        // Starting at its own lane keeps a thread on its share, and the later lanes pick up what
        // slower threads left; RunLane is called before || so every lane is visited.
        last = RunLane(job, (lane + i) % threads_) || last;
    }
    return last;
}

void WorkerPool::WorkerLoop(int lane)
{
    // Id of the last job this worker took; a wake that finds the same id keeps waiting.
    uint32_t seen = 0;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || job_.id != seen; });
            if (stopping_) {
                return;
            }
            // The job is copied under the lock; if Run publishes a newer job meanwhile, the id
            // check in RunLane lets this copy claim nothing.
            job = job_;
            seen = job.id;
        }
        // Notifying under mutex_ keeps the signal from falling between Run's predicate check and
        // its sleep.
        if (RunTasks(job, lane)) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_all();
        }
    }
}

void WorkerPool::Run(int count, Task task, void* context)
{
    if (count <= 0) {
        return;
    }
    // A single task or a single thread runs inline, with no locking and no workers started.
    if (threads_ == 1 || count == 1) {
        for (int i = 0; i < count; ++i) {
            task(context, i);
        }
        return;
    }
    // Held for the whole call, so concurrent callers take turns and job_, done_ and the lane
    // counters belong to one job at a time.
    std::lock_guard<std::mutex> turn(runMutex_);
    if (workers_.empty()) {
        Start();
    }
    Job job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job.task = task;
        job.context = context;
        job.count = static_cast<uint32_t>(count);
        // The id wraps from the largest value to 1, skipping 0, which is the id of the empty
        // initial job_.
        job.id = job_.id + 1 == 0 ? 1 : job_.id + 1;
        done_.store(0, std::memory_order_relaxed);
        for (int lane = 0; lane < threads_; ++lane) {
            uint32_t begin = 0, end = 0;
            LaneTasks(job, lane, &begin, &end);
            lanes_[static_cast<size_t>(lane)].next.store((static_cast<uint64_t>(job.id) << 32) | begin,
                                                         std::memory_order_release);
        }
        job_ = job;
    }
    wake_.notify_all();
    // The caller's result is not needed: the wait below tests done_ before it sleeps.
    RunTasks(job, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == job.count; });
}

WorkerPool* SharedWorkerPool(int threads)
{
    static std::mutex mutex;
    static WorkerPool* pools[kMaxRasterThreads + 1] = {};
    // The count is clamped to 1..kMaxRasterThreads so that it indexes pools; a failed allocation
    // leaves the slot null, which is returned and tried again on the next call.
    if (threads < 1) {
        threads = 1;
    }
    if (threads > kMaxRasterThreads) {
        threads = kMaxRasterThreads;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Never freed: workers may still sleep in it while the process ends.
    if (pools[threads] == nullptr) {
        pools[threads] = new (std::nothrow) WorkerPool(threads);
    }
    return pools[threads];
}

}  // namespace raster
