/*
 * Runs queued tasks on one thread, which sleeps on the condition variable until a task arrives or
 * stopping is set.
 */
#include "WorkQueue.h"

WorkQueue::WorkQueue() : thread_(&WorkQueue::run, this) {}

WorkQueue::~WorkQueue() { stop(); }

void WorkQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    changed_.notify_one();
}

void WorkQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    changed_.notify_one();
    // A second stop, such as the destructor's after an explicit one, finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

void WorkQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        // Unlocked while the task runs, so it may itself post.
        lock.unlock();
        task();
        lock.lock();
    }
}
