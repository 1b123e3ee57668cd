#pragma once
// A fixed set of worker threads that run the tasks of one job together with the calling
// thread: Run hands out task indices 0..count-1 from a shared counter and returns when every
// task is done. The caller never waits for a worker that has not woken yet: it takes tasks
// itself, so a late worker finds nothing left and goes back to sleep. Threads start on the
// first job that needs them.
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

    void Start();
    void WorkerLoop();
    // Claims and runs tasks of `job` until none is left; true when it ran the last one.
    bool RunTasks(const Job& job);

    int threads_;
    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one job at a time

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    Job job_;  // the current job, under mutex_
    bool stopping_ = false;
    // Job id in the high half, the next task index in the low half: a worker that woke for
    // an earlier job can claim nothing of the current one.
    std::atomic<uint64_t> next_{0};
    std::atomic<uint32_t> done_{0};  // tasks of the current job finished
};

// One pool per thread count for the whole process, made on first use and kept to the end,
// so pipelines made and dropped in turn do not start threads each time.
WorkerPool* SharedWorkerPool(int threads);

}  // namespace raster
