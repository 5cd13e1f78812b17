/*
 * Calls the master's Process on a worker thread until it answers false, counting the blocks. Start
 * launches the worker and waits on changed_ until Loop has set running_ or ended_; Loop signals
 * again at its end, which wakes WaitForEnd. The two flags and the count are shared under mutex_.
 */
#include "engine/engine_thread.h"

#include <algorithm>

#include "engine/vl_audio_master.h"

// 441 frames at 44100 Hz last 10,000,000 ns. A rate of zero or below counts as 44100, a frame
// count below 1 as 1.
EngineThread::EngineThread(VlAudioMaster& master, int block_frames, double sample_rate_hz,
                           bool real_time)
    : master_(master),
      block_frames_(std::max(block_frames, 1)),
      block_duration_(std::chrono::nanoseconds(
          static_cast<long long>(1e9 * static_cast<double>(std::max(block_frames, 1)) /
                                 (sample_rate_hz > 0.0 ? sample_rate_hz : 44100.0)))),
      real_time_(real_time) {}

EngineThread::~EngineThread() {
    Join();
}

bool EngineThread::Start() {
    if (worker_.joinable())
        return master_.IsRunning();
    worker_ = std::thread(&EngineThread::Loop, this);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return running_ || ended_; });
    // running_ stays set after the loop has ended, so ended_ is tested too.
    return running_ && !ended_;
}

void EngineThread::Loop() {
    master_.SetRunning(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = master_.IsRunning();
    }
    changed_.notify_all();
    auto next_block = std::chrono::steady_clock::now();
    while (master_.Process(block_frames_)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++blocks_;
        }
        if (real_time_) {
            // The deadline advances from the last deadline, not from the present time, so a late
            // block shortens the next sleep and the delays do not add up.
            next_block += block_duration_;
            std::this_thread::sleep_until(next_block);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool EngineThread::WaitForEnd(std::chrono::milliseconds timeout) {
    if (!worker_.joinable())
        return true;
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return ended_; });
}

bool EngineThread::HasEnded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_ || !worker_.joinable();
}

void EngineThread::Join() {
    if (worker_.joinable())
        worker_.join();
}

long long EngineThread::BlocksRun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
}
