// Runs an audio master's block loop on a worker thread of its own, for an engine that no host
// drives (the editor's own sound engine): one block after another, paced to the sample clock,
// until the master stops (a stop request, or its running flag cleared). The worker sets the
// master running once it is up; the owner waits for that and, when stopping, for the worker's
// end, each with a time-out, and never deletes the engine while the worker may still touch it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class VlAudioMaster;

class EngineThread {
public:
    // block_frames: samples per call of the master's Process; real_time: each block waits for
    // its own duration at sample_rate_hz (off, blocks follow one another at once).
    EngineThread(VlAudioMaster& master, int block_frames, double sample_rate_hz,
                 bool real_time = true);
    // Joins the worker (the owner stops the master first).
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Owner's thread: starts the worker and waits until the master runs or the worker ended.
    // Answers whether the master runs.
    bool Start();
    // Owner's thread: waits up to the time-out for the worker's end; true when it ended.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    bool HasEnded() const;
    // Blocks until the worker ended (nothing when it never started).
    void Join();
    // Blocks the worker ran since it started (any thread).
    long long BlocksRun() const;

private:
    void Loop();

    VlAudioMaster& master_;
    const int block_frames_;
    const std::chrono::nanoseconds block_duration_;
    const bool real_time_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool ended_ = false;
    long long blocks_ = 0;
    std::thread worker_;
};
