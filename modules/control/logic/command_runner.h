// Starts operating-system processes for the "OS Command" units away from the audio thread.
// A unit keeps its command text in a fixed buffer of its runner while the engine starts and
// afterwards only asks for runs: each is counted in an atomic and releases a semaphore, so the
// audio thread never allocates, locks or waits. Every run asked for is started once, in order;
// at most kMaxPendingRuns wait at a time, and a run asked for beyond them is dropped (counted). One
// worker thread serves every runner of the process (voice copies of a unit included); it starts the
// processes, does not wait for them, and reaps its own children once they have ended, so none is
// left as a zombie. It runs while any runner is started and is stopped (joined) with the last one.
//
// The command is not given to a shell: its text is split into words (blanks separate words,
// double quotes group blanks into a word and are removed) and the first word is looked up on the
// search path. Shell syntax in the text (pipes, redirections, variables) has no special meaning.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class command_runner {
public:
    static constexpr size_t kMaxCommandBytes = 4096;
    // Runs that may wait for the worker: a trigger of audio rate cannot pile up processes.
    static constexpr uint64_t kMaxPendingRuns = 64;

    // What the worker reads of one runner; shared so that it outlives a runner the worker is
    // still busy with.
    struct slot {
        std::array<char, kMaxCommandBytes> text{};
        size_t length = 0;
        std::string folder;
        std::atomic<uint64_t> requested{0};  // runs accepted
        std::atomic<uint64_t> taken{0};      // runs the worker has begun to start
        std::atomic<uint64_t> started{0};
        std::atomic<uint64_t> failed{0};
        std::atomic<uint64_t> dropped{0};
    };
    struct worker;

    command_runner() = default;  // cheap: nothing is started
    // Leaves the worker; the last runner to leave stops it.
    ~command_runner();
    command_runner(const command_runner&) = delete;
    command_runner& operator=(const command_runner&) = delete;

    // Process-wide folder in which commands start (the application folder); empty = the
    // process's current folder. GUI or building thread; each runner takes it in start().
    static void set_working_folder(std::string folder);
    static std::string working_folder();

    // Building thread: joins the worker (starting it when none runs).
    void start();
    // Audio thread allowed (no allocation): the command to run from now on. False, keeping no
    // command, when it is longer than kMaxCommandBytes. Only while no run has been asked for.
    bool set_command(std::string_view command);
    std::string_view command() const;
    // Audio thread: asks for one more run of the command. False, dropping it, when
    // kMaxPendingRuns already wait (or before start()).
    bool request_run();
    // Runs asked for that the worker has not begun yet.
    uint64_t pending_count() const;

    // Runs accepted, processes started, starts that failed and runs dropped.
    uint64_t requested_count() const;
    uint64_t started_count() const;
    uint64_t failed_count() const;
    uint64_t dropped_count() const;

    // The words of a command line (see the header comment).
    static std::vector<std::string> split_command_line(std::string_view command);

private:
    std::shared_ptr<slot> slot_;
    std::shared_ptr<worker> worker_;
};
