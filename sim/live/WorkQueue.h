#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the tasks handed to it, one at a time, in the
// order they came: for work that may wait (starting a process) asked for on a
// thread that must not (one reading a host's messages).
class WorkQueue {
public:
    using Task = std::function<void()>;

    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Queues the task; dropped once the queue stopped.
    void post(Task task);
    // Drops the tasks not yet begun, waits for the one running, and takes no
    // other. Not from one of its own tasks.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};
