/*
 * Runs the waiting work of the attached jobs on one shared thread. Each wake raises a counter that
 * the thread sleeps on; the thread then services the whole job list under the mutex and counts the
 * round. The first attach starts the thread, and the last detach stops and joins it.
 */
#include "modules/signal/wave_file/wave_file_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class worker_thread {
public:
    static worker_thread& instance() {
        static worker_thread worker;
        return worker;
    }

    void attach(wave_file_job* job) {
        std::lock_guard<std::mutex> hold(mutex_);
        jobs_.push_back(job);
        // Only a new thread makes a round unasked; a job added to a running thread is first
        // serviced in the next round.
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread([this] { run(); });
        }
    }

    void detach(wave_file_job* job) {
        // Joined after the mutex is released, because the thread must take that mutex to see
        // stop_; joining under it would deadlock.
        std::thread finished;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
            if (!jobs_.empty() || !thread_.joinable())
                return;
            stop_ = true;
            finished = std::move(thread_);
        }
        wake();
        finished.join();
    }

    void wake() {
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_one();
    }

    void wait_until_idle() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!thread_.joinable())
            return;
        // Services run under the mutex: the next round to finish starts after this point.
        const uint64_t wanted = rounds_ + 1;
        hold.unlock();
        wake();
        hold.lock();
        idle_.wait(hold, [&] { return rounds_ >= wanted || !thread_.joinable(); });
    }

private:
    worker_thread() = default;
    // Only units that were never closed keep the thread until the process ends.
    ~worker_thread() {
        std::thread finished;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
            finished = std::move(thread_);
        }
        if (finished.joinable()) {
            wake();
            finished.join();
        }
    }

    void run() {
        // Read before the first round, so a wake arriving during that round is not lost.
        uint32_t seen = generation_.load(std::memory_order_acquire);
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (stop_)
                    break;
                // A service must not call attach, detach or wait_until_idle: the mutex is already
                // held here and is not recursive.
                for (wave_file_job* job : jobs_)
                    job->service();
                ++rounds_;
            }
            idle_.notify_all();
            // If a wake raises the counter from 5 to 6 during the round, seen is still 5 and this
            // returns at once for another round.
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
        }
        idle_.notify_all();
    }

    // Jobs are serviced while the mutex is held, so detach waits for a running service.
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<wave_file_job*> jobs_;
    std::thread thread_;
    bool stop_ = false;
    uint64_t rounds_ = 0;
    std::atomic<uint32_t> generation_{0};
};

}  // namespace

namespace wave_file_worker {

void attach(wave_file_job* job) {
    worker_thread::instance().attach(job);
}

void detach(wave_file_job* job) {
    worker_thread::instance().detach(job);
}

void wake() {
    worker_thread::instance().wake();
}

void wait_until_idle() {
    worker_thread::instance().wait_until_idle();
}

}  // namespace wave_file_worker
