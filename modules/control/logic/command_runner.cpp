/*
 * Runs commands as child processes from one background thread shared by the started runners.
 * start() enters a runner's slot in the worker's list; request_run() raises the slot's requested
 * counter and releases the semaphore; the worker then starts one process for each step between
 * taken and requested. The text buffer has no lock of its own, so the command must be set before
 * the first request. Where both locks are needed, worker_mutex is taken before slots_mutex.
 */
#include "modules/control/logic/command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>

extern char** environ;

namespace {

// How often the worker looks for ended children while nothing is asked of it.
constexpr auto kReapInterval = std::chrono::milliseconds(500);

// Built on first use, so a call during static initialisation elsewhere still finds a constructed
// mutex.
std::mutex& folder_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& folder_storage() {
    static std::string folder;
    return folder;
}

// Runs on the worker thread. The outcome goes into the slot's started or failed counter, and a
// started child's pid is kept for reap().
void start_process(command_runner::slot& s, std::vector<pid_t>& children) {
    const std::vector<std::string> words =
        command_runner::split_command_line(std::string_view(s.text.data(), s.length));
    // Blank text gives no words, and text beginning with "" gives an empty first word; either way
    // there is no program to look up.
    if (words.empty() || words.front().empty()) {
        s.failed.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    // The pointers lead into words, which must stay unchanged until the spawn call has returned.
    // The extra place is for the closing null.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words) {
        argv.push_back(const_cast<char*>(w.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The command reads nothing from the host, and the host's open files are none of its
    // business; its output goes where the host's goes.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Standard error is descriptor 2, so closing begins at 3 and the output streams stay open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child changes folder, never the host process.
    if (!s.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, s.folder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A child inherits the blocked and ignored signals of its parent. The empty mask and the
    // default handling of these signals keep the host's choices from reaching the command.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) {
        sigaddset(&defaults, signal_number);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    // The call returns an error number, 0 for success. A command that starts and later exits with
    // an error still counts as started.
    const int result =
        posix_spawnp(&child, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0) {
        children.push_back(child);
        s.started.fetch_add(1, std::memory_order_acq_rel);
    } else {
        s.failed.fetch_add(1, std::memory_order_acq_rel);
    }
}

// Asks after each pid without waiting. A result of 0 means the child still runs and stays listed;
// ECHILD means there is nothing left to collect, so the entry goes too and the list cannot fill
// with dead pids.
void reap(std::vector<pid_t>& children) {
    // Only our own children: the host's are none of our business.
    std::erase_if(children, [](pid_t child) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        return done == child || (done < 0 && errno == ECHILD);
    });
}

}  // namespace

// State shared between the runners and the thread. The thread uses it through a plain pointer, so
// it must be joined before the last owner lets go.
struct command_runner::worker {
    std::counting_semaphore<> wake{0};
    std::atomic<bool> stopping{false};
    std::mutex slots_mutex;  // never taken on the audio thread
    std::vector<std::shared_ptr<slot>> slots;
    std::thread thread;

    // Sleeps on the semaphore for at most kReapInterval. A wake-up goes through the slots; a
    // timeout merely collects ended children.
    void loop() {
        std::vector<pid_t> children;
        std::vector<std::shared_ptr<slot>> work;
        while (!stopping.load(std::memory_order_acquire)) {
            const bool woken = wake.try_acquire_for(kReapInterval);
            // Checked again because stopping also releases the semaphore.
            if (stopping.load(std::memory_order_acquire)) {
                break;
            }
            if (woken) {
                {
                    std::lock_guard<std::mutex> lock(slots_mutex);
                    // Copied so that processes are started without holding the lock; the shared
                    // pointers keep a slot alive if its runner leaves meanwhile.
                    work = slots;
                }
                for (const std::shared_ptr<slot>& s : work) {
                    // Acquire: the command text stored before the request is seen.
                    const uint64_t asked = s->requested.load(std::memory_order_acquire);
                    // This thread alone writes taken, so a relaxed load is enough. One pass may
                    // serve several requests: requested 5 and taken 3 start two processes, and the
                    // wake-ups left over find nothing to do.
                    for (uint64_t run = s->taken.load(std::memory_order_relaxed); run < asked;
                         ++run) {
                        s->taken.store(run + 1, std::memory_order_release);
                        start_process(*s, children);
                    }
                }
                // Lets go of the slots now; otherwise those of departed runners would live on
                // until the next wake-up.
                work.clear();
            }
            reap(children);
        }
        reap(children);
    }
};

namespace {

// The running worker, made by the first runner to start and stopped with the last.
std::mutex& worker_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<command_runner::worker>& current_worker() {
    static std::shared_ptr<command_runner::worker> worker;
    return worker;
}

}  // namespace

// A runner that was never started has no worker to leave.
command_runner::~command_runner() {
    if (!worker_) {
        return;
    }
    std::shared_ptr<worker> stopped;
    {
        // Held from the removal of the slot until the worker is withdrawn, so that no start() can
        // join a worker about to stop.
        std::lock_guard<std::mutex> lock(worker_mutex());
        bool last = false;
        {
            std::lock_guard<std::mutex> slots_lock(worker_->slots_mutex);
            std::erase(worker_->slots, slot_);
            last = worker_->slots.empty();
        }
        if (last) {
            if (current_worker() == worker_) {
                // The next start() then makes a new worker.
                current_worker().reset();
            }
            stopped = worker_;
        }
    }
    // Joined outside the locks: the worker takes the slot lock while it runs.
    if (stopped) {
        // The flag is set before the release, so the woken thread sees it and ends without sitting
        // out its interval.
        stopped->stopping.store(true, std::memory_order_release);
        stopped->wake.release();
        stopped->thread.join();
    }
}

void command_runner::set_working_folder(std::string folder) {
    std::lock_guard<std::mutex> lock(folder_mutex());
    folder_storage() = std::move(folder);
}

std::string command_runner::working_folder() {
    // Returns a copy made under the lock.
    std::lock_guard<std::mutex> lock(folder_mutex());
    return folder_storage();
}

// Calling it again on a started runner changes nothing. The folder is stored before the slot
// enters the list, so the worker never sees it half written.
void command_runner::start() {
    if (worker_) {
        return;
    }
    auto s = std::make_shared<slot>();
    s->folder = working_folder();
    std::lock_guard<std::mutex> lock(worker_mutex());
    std::shared_ptr<worker>& running = current_worker();
    if (!running) {
        running = std::make_shared<worker>();
        running->thread = std::thread([w = running.get()] { w->loop(); });
    }
    {
        std::lock_guard<std::mutex> slots_lock(running->slots_mutex);
        running->slots.push_back(s);
    }
    worker_ = running;
    slot_ = std::move(s);
}

// Exactly kMaxCommandBytes still fits, as no terminator is stored. Longer text leaves an empty
// command, and a run asked for then counts as a failed start.
bool command_runner::set_command(std::string_view command) {
    if (!slot_) {
        return false;
    }
    if (command.size() > kMaxCommandBytes) {
        slot_->length = 0;
        return false;
    }
    std::copy(command.begin(), command.end(), slot_->text.begin());
    slot_->length = command.size();
    return true;
}

// The view leads into the slot's buffer, so it must not outlive the runner and changes with the
// next set_command().
std::string_view command_runner::command() const {
    return slot_ ? std::string_view(slot_->text.data(), slot_->length) : std::string_view();
}

bool command_runner::request_run() {
    if (!slot_) {
        return false;
    }
    // With 64 runs waiting, the 65th is refused. The check and the increment are separate steps,
    // so requests for one runner must not come from two threads at once.
    if (pending_count() >= kMaxPendingRuns) {
        slot_->dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Release: the worker that sees the request also sees the command text stored before it.
    slot_->requested.fetch_add(1, std::memory_order_release);
    // Released after the count is raised: in the other order the worker could wake, find nothing
    // and leave the run waiting for a later release, since a timeout does not look at the slots.
    worker_->wake.release();
    return true;
}

uint64_t command_runner::pending_count() const {
    if (!slot_) {
        return 0;
    }
    // Read before requested, which only grows and is never behind taken. In the other order the
    // worker could advance in between, and 5 - 6 would wrap to a huge unsigned count.
    const uint64_t taken = slot_->taken.load(std::memory_order_acquire);
    return slot_->requested.load(std::memory_order_relaxed) - taken;
}

uint64_t command_runner::requested_count() const {
    return slot_ ? slot_->requested.load(std::memory_order_relaxed) : 0;
}

uint64_t command_runner::started_count() const {
    return slot_ ? slot_->started.load(std::memory_order_acquire) : 0;
}

uint64_t command_runner::failed_count() const {
    return slot_ ? slot_->failed.load(std::memory_order_acquire) : 0;
}

uint64_t command_runner::dropped_count() const {
    return slot_ ? slot_->dropped.load(std::memory_order_relaxed) : 0;
}

// A quote switches grouping on or off without ending the word: play "my file".wav gives play and
// my file.wav. An unclosed quote runs to the end of the text, and a backslash is an ordinary
// character.
std::vector<std::string> command_runner::split_command_line(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;  // "" is an empty word of its own
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    // The last word has no blank after it to push it.
    if (in_word) {
        words.push_back(word);
    }
    return words;
}
