#pragma once
// A fixed set of worker threads that run the tasks of one job together with the calling
// thread, and return when every task is done. Each thread has a lane, and a job's tasks are
// dealt out to the lanes in equal runs of neighbouring indices, so that from one job to the
// next the same thread takes the same share (the same bands of the target, the same parts of
// a draw) and finds its memory still in its own cache. A thread whose lane is empty takes
// what is left in the others, so the caller never waits for a worker that has not woken
// yet, or that runs slowly: a late worker finds nothing left and goes back to sleep.
// Threads start on the first job that needs them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace raster {

class WorkerPool {
public:
    using Task = void (*)(void* context, int task);

    // `threads` counts the calling thread: a pool of 1 runs every task on the caller.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return threads_; }

    // Runs task(context, i) for every i in [0, count); tasks may run on any thread and in any
    // order. Calls from several threads take turns. Must not be called from inside a task.
    void Run(int count, Task task, void* context);

private:
    struct Job {
        Task task = nullptr;
        void* context = nullptr;
        uint32_t count = 0;
        uint32_t id = 0;
    };

    // The next task of a lane to hand out: job id in the high half, task index in the low
    // half, so that a worker that woke for an earlier job can claim nothing of the current
    // one. One to a cache line, as every thread claims from its own.
    struct alignas(64) Lane {
        std::atomic<uint64_t> next{0};
    };

    void Start();
    void WorkerLoop(int lane);
    // Task indices [*begin, *end) dealt to lane `lane` of `job`.
    void LaneTasks(const Job& job, int lane, uint32_t* begin, uint32_t* end) const;
    // Claims and runs tasks of lane `lane` of `job` until none is left there; true when it
    // ran the job's last one.
    bool RunLane(const Job& job, int lane);
    // Runs tasks of `job` from lane `lane` on, then from every other lane; true when it ran
    // the job's last one.
    bool RunTasks(const Job& job, int lane);

    int threads_;
    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one job at a time

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    Job job_;  // the current job, under mutex_
    bool stopping_ = false;
    std::vector<Lane> lanes_;        // lane 0 is the caller's, lane i worker i's
    std::atomic<uint32_t> done_{0};  // tasks of the current job finished
};

// One pool per thread count for the whole process, made on first use and kept to the end,
// so pipelines made and dropped in turn do not start threads each time.
WorkerPool* SharedWorkerPool(int threads);

}  // namespace raster
