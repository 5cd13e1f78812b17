/*
 * Turns inotify events from whole folder trees into one listener call per burst. AddFolder opens
 * the descriptors, sets the watches and starts the worker; WatchLoop sleeps in poll on the inotify
 * descriptor and an eventfd, and ReadEvents decides whether what arrived matters. The mutex guards
 * folders_ and watches_, which both threads use, while the descriptors are opened and closed only
 * when no worker runs.
 */
#include "plugin/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// IN_ONLYDIR is no event but a condition: adding a watch on anything other than a folder fails.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

// "/libs//" becomes "/libs", while "/" alone is kept.
std::string without_trailing_separator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

FileWatcher::FileWatcher(Listener listener) : listener_(std::move(listener)) {}

FileWatcher::~FileWatcher() {
    Stop();
}

bool FileWatcher::IsModuleFile(const std::string& name) {
    // Exact, as the libraries have always been named; "so" for the libraries of this platform.
    return ends_with(name, "dll") || ends_with(name, "vlp") || ends_with(name, ".so");
}

bool FileWatcher::OpenKernelWatch() {
    if (inotify_fd_ >= 0)
        return true;
    // Non-blocking, because ReadEvents reads until nothing is left and would otherwise hang there.
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_fd_ < 0 || wake_fd_ < 0) {
        CloseKernelWatch();
        return false;
    }
    return true;
}

void FileWatcher::CloseKernelWatch() {
    if (inotify_fd_ >= 0)
        close(inotify_fd_);
    if (wake_fd_ >= 0)
        close(wake_fd_);
    inotify_fd_ = -1;
    wake_fd_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.clear();
}

bool FileWatcher::WatchTree(const std::string& folder) {
    // The watch is set before the folder is listed, so a sub-folder created in between is still
    // reported. Watching a folder again yields the same descriptor and just rewrites its entry.
    const int descriptor = inotify_add_watch(inotify_fd_, folder.c_str(), kWatchedEvents);
    if (descriptor < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watches_[descriptor] = folder;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind_error;
        // Links are not followed, so one that points back up the tree cannot cause endless
        // recursion.
        if (it->is_directory(kind_error) && !it->is_symlink(kind_error))
            WatchTree(it->path().string());
    }
    // Sub-folders that could not be watched do not change the result.
    return true;
}

bool FileWatcher::AddFolder(const std::string& folder) {
    const std::string path = without_trailing_separator(folder);
    if (path.empty())
        return false;
    if (inotify_fd_ < 0) {
        if (!OpenKernelWatch())
            return false;
        // Started again after a stop: every folder given before is watched again.
        for (const std::string& earlier : Folders())
            WatchTree(earlier);
    }
    if (!WatchTree(path))
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_.push_back(path);
    }
    // One worker serves every folder.
    if (!worker_.joinable()) {
        // Cleared before the thread starts, or the worker would see the previous stop and end at
        // once.
        stop_.store(false, std::memory_order_release);
        running_.store(true, std::memory_order_release);
        worker_ = std::thread(&FileWatcher::WatchLoop, this);
    }
    return true;
}

// Must not be called from the listener, which runs on the worker when a burst is reported: the
// thread would wait for itself.
void FileWatcher::Stop() {
    if (worker_.joinable()) {
        // Set before the wake-up, so the worker finds it when poll returns; without the write it
        // could sleep on indefinitely.
        stop_.store(true, std::memory_order_release);
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
        worker_.join();
    }
    running_.store(false, std::memory_order_release);
    // Only after the join, since the worker polls and reads these descriptors.
    CloseKernelWatch();
}

void FileWatcher::NotifyMainWindow() {
    if (listener_)
        listener_(kFolderChangedMessage);
}

// Returns a copy, so AddFolder can loop over it while WatchTree takes the mutex.
std::vector<std::string> FileWatcher::Folders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_;
}

bool FileWatcher::ReadEvents() {
    bool module_changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t length = read(inotify_fd_, buffer.data(), buffer.size());
        // An error here is normally the empty queue, which ends the loop.
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (at > length)
                break;
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            // The kernel gives only the new folder's name, so the path comes from its parent's
            // watch: "fx" created under "/libs" is watched as "/libs/fx".
            if ((event->mask & IN_ISDIR) != 0) {
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                    std::string parent;
                    {
                        // Released before WatchTree, which locks the same non-recursive mutex.
                        std::lock_guard<std::mutex> lock(mutex_);
                        const auto found = watches_.find(event->wd);
                        if (found != watches_.end())
                            parent = found->second;
                    }
                    // A folder that arrives with libraries in it changes the set too.
                    if (!parent.empty() && WatchTree(parent + "/" + name))
                        module_changed = true;
                }
                continue;
            }
            // The kernel has ended this watch, for instance because the folder was deleted.
            if ((event->mask & IN_IGNORED) != 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                watches_.erase(event->wd);
                continue;
            }
            if (IsModuleFile(name))
                module_changed = true;
        }
    }
    return module_changed;
}

void FileWatcher::WatchLoop() {
    bool pending = false;
    while (!stop_.load(std::memory_order_acquire)) {
        std::array<pollfd, 2> fds{{{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
        // Waits for the kernel without a time limit; once a change is pending, only until the
        // burst it belongs to has passed.
        const int timeout = pending ? static_cast<int>(kQuietPeriod.count()) : -1;
        const int ready = poll(fds.data(), fds.size(), timeout);
        // A stop takes precedence over a pending report, which is dropped.
        if (stop_.load(std::memory_order_acquire))
            break;
        if (ready < 0)
            continue;
        // Reached only with a change pending, as the wait has no limit otherwise.
        if (ready == 0) {
            pending = false;
            NotifyMainWindow();
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0 && ReadEvents())
            pending = true;
    }
    running_.store(false, std::memory_order_release);
}
