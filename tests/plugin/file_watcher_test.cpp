// The plug-in folder watcher: module libraries added, replaced or removed in a watched folder
// (or one inside it) are reported once per burst from the watcher's own thread; other files
// never are; a stopped watcher reports nothing; the application hands a report to the
// document's OnFileUpdate at its idle step on the GUI thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "editing_app.h"
#include "plugin/file_watcher.h"
#include "plugin_test_support.h"

namespace plugin_test {
namespace {

// Reports gathers the callbacks made on the watcher's thread and wakes a test waiting in WaitFor.
// The folder tests change files in a scratch folder, then wait up to kReportTime for a report that
// must come, or sleep through kSilence to show that none follows. That pause also separates
// bursts, since changes close together share one report. The last test uses the application's own
// watcher and calls Idle to bring the report to the document.
class Reports {
public:
    // Both lists grow under one lock, so entry k of each belongs to the same report.
    void Take(int message) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
        threads_.push_back(std::this_thread::get_id());
        arrived_.notify_all();
    }
    // Waits up to the time for the n-th report.
    bool WaitFor(size_t n, std::chrono::milliseconds time) {
        // n is the total since the start, not the number of new reports: it returns true at once
        // if n have already come, and false when the time runs out.
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, time, [&] { return messages_.size() >= n; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }
    std::vector<int> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<int> messages_;
    std::vector<std::thread::id> threads_;
};

// An upper limit, not a delay: WaitFor returns as soon as the report is there.
constexpr auto kReportTime = std::chrono::seconds(10);
// Longer than a burst's quiet period several times over.
constexpr auto kSilence = std::chrono::milliseconds(600);

class FolderWatcher : public ::testing::Test {
protected:
    FolderWatcher() : watcher_([this](int message) { reports_.Take(message); }) {}
    void Touch(const std::string& name) {
        write_bytes(scratch_.Path(name), std::vector<uint8_t>{1, 2, 3});
    }

    Scratch scratch_;
    Reports reports_;
    // Declared last, so it is made after reports_ and destroyed before it; its callback uses
    // reports_.
    FileWatcher watcher_;
};

TEST_F(FolderWatcher, ANewModuleLibraryIsReportedOnceFromTheWatchersThread) {
    ASSERT_TRUE(watcher_.AddFolder(scratch_.path() + "/"));
    EXPECT_TRUE(watcher_.IsRunning());
    Touch("Filter.dll");
    ASSERT_TRUE(reports_.WaitFor(1, kReportTime));
    // Leaves time for a second report of the same write, which would show as an extra entry in the
    // list.
    std::this_thread::sleep_for(kSilence);
    EXPECT_EQ(reports_.Messages(), std::vector<int>{kFolderChangedMessage});
    EXPECT_NE(reports_.Threads()[0], std::this_thread::get_id());
}

TEST_F(FolderWatcher, EachKindOfLibraryCountsAndOtherFilesNever) {
    ASSERT_TRUE(watcher_.AddFolder(scratch_.path()));
    Touch("notes.txt");
    Touch("bank.sf2");
    // The ending is matched by case: DLL in capitals does not count, while Reverb.dll below does.
    Touch("readme.DLL");
    std::this_thread::sleep_for(kSilence);
    EXPECT_EQ(reports_.Count(), 0u);

    size_t expected = 0;
    for (const char* name : {"Synth.vlp", "Delay.so", "Reverb.dll"}) {
        Touch(name);
        ASSERT_TRUE(reports_.WaitFor(++expected, kReportTime)) << name;
        // Lets the burst end, so that each file gives its own report and the running total goes 1,
        // 2, 3, then 4 for the removal.
        std::this_thread::sleep_for(kSilence);
    }
    ASSERT_EQ(run_program("rm '" + scratch_.Path("Synth.vlp") + "'"), 0);
    EXPECT_TRUE(reports_.WaitFor(++expected, kReportTime));
}

TEST_F(FolderWatcher, FoldersInsideAreWatchedTooNewOnesAsTheyAppear) {
    ASSERT_EQ(run_program("mkdir -p '" + scratch_.Path("old/deeper") + "'"), 0);
    ASSERT_TRUE(watcher_.AddFolder(scratch_.path()));
    Touch("old/deeper/A.dll");
    ASSERT_TRUE(reports_.WaitFor(1, kReportTime));
    std::this_thread::sleep_for(kSilence);

    ASSERT_EQ(run_program("mkdir '" + scratch_.Path("new") + "'"), 0);
    // The watcher needs time to take up the new folder before a file is written in it. The count
    // is read only afterwards, so the test holds whether or not the folder's creation was itself
    // reported.
    std::this_thread::sleep_for(kSilence);
    const size_t before = reports_.Count();
    Touch("new/B.so");
    EXPECT_TRUE(reports_.WaitFor(before + 1, kReportTime));
}

TEST_F(FolderWatcher, AStoppedWatcherEndsItsThreadAndReportsNothing) {
    ASSERT_TRUE(watcher_.AddFolder(scratch_.path()));
    watcher_.Stop();
    EXPECT_FALSE(watcher_.IsRunning());
    Touch("Late.dll");
    std::this_thread::sleep_for(kSilence);
    EXPECT_EQ(reports_.Count(), 0u);
    // Stopping keeps the list of folders, which the restart below relies on.
    EXPECT_EQ(watcher_.Folders().size(), 1u);

    // Started again by a further folder, it watches the first one too.
    const std::string other = scratch_.Path("other");
    ASSERT_EQ(run_program("mkdir '" + other + "'"), 0);
    ASSERT_TRUE(watcher_.AddFolder(other));
    // Written to the first folder, not to the one just added, so a report proves that the first is
    // watched again.
    Touch("Again.dll");
    EXPECT_TRUE(reports_.WaitFor(1, kReportTime));
}

TEST_F(FolderWatcher, AFolderThatDoesNotExistIsRefused) {
    EXPECT_FALSE(watcher_.AddFolder(scratch_.Path("nowhere")));
    EXPECT_FALSE(watcher_.IsRunning());
}

using WatchedApp = EditingApp;

TEST_F(WatchedApp, AReportReachesTheDocumentAtTheNextIdleStep) {
    Scratch scratch;
    ASSERT_TRUE(app_->Watcher().AddFolder(scratch.path()));
    write_bytes(scratch.Path("Plugin.dll"), std::vector<uint8_t>{0});
    const auto give_up = std::chrono::steady_clock::now() + kReportTime;
    // Idle runs on this test's thread, and the count rises only through it. The deadline ends the
    // loop if no report comes.
    while (Document().file_updates == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        app_->Idle();
    }
    EXPECT_EQ(Document().file_updates, 1);
    // A further idle step must not deliver the same report again.
    app_->Idle();
    EXPECT_EQ(Document().file_updates, 1);
}

}  // namespace
}  // namespace plugin_test
