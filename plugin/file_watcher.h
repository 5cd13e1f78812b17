// Watches folders of module libraries on a worker thread of its own and tells its listener when
// the module files in them change (a library added, removed, replaced or renamed), so that
// modules hosting plug-ins can look at their libraries again. The kernel reports the changes
// (inotify): the worker sleeps until one comes, gathers those that follow within
// kQuietPeriod into one report, and reports from its own thread; it never touches the document
// or the audio thread. Sub-folders are watched too, new ones as they appear. The plug-in never
// adds a folder, so its worker is never started.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The message the owner's main window receives when watched folders changed.
inline constexpr int kFolderChangedMessage = 32771;

class FileWatcher {
public:
    // Worker thread: called with kFolderChangedMessage (and both parameters 0 in the design's
    // terms) once per burst of changes.
    using Listener = std::function<void(int message)>;
    static constexpr std::chrono::milliseconds kQuietPeriod{100};

    explicit FileWatcher(Listener listener = {});
    // Stops the worker.
    virtual ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Owner's thread. Watches the folder (a trailing separator optional) and those inside it;
    // starts the worker on the first folder. False when the folder cannot be watched.
    bool AddFolder(const std::string& folder);
    // Owner's thread. Ends the worker and waits for it. The folders stay: AddFolder starts the
    // watcher again on all of them.
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    // Posts kFolderChangedMessage to the listener (the worker does so itself).
    void NotifyMainWindow();
    std::vector<std::string> Folders() const;
    // A module library by its name: "dll" and "vlp" as ever, and "so".
    static bool IsModuleFile(const std::string& name);

private:
    bool OpenKernelWatch();
    void CloseKernelWatch();
    // Adds a watch on the folder and every folder inside it (watch list under the mutex).
    bool WatchTree(const std::string& folder);
    void WatchLoop();
    // Reads the pending kernel events: true when one concerned a module file.
    bool ReadEvents();

    Listener listener_;
    mutable std::mutex mutex_;
    std::vector<std::string> folders_;
    std::map<int, std::string> watches_;  // watch descriptor -> folder
    int inotify_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::thread worker_;
};
