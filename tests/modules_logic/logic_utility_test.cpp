// "OS Command" (the trigger's edges, the worker that starts the process, the working folder,
// refusing command texts that arrive after the engine started), "Fixed Values", the retired
// types' message and the two test modules.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "logic_test_rig.h"
#include "modules/control/logic/UFreqResp.h"
#include "modules/control/logic/UThrasher.h"
#include "modules/control/logic/command_runner.h"
#include "modules/control/logic/ug_fixed_values.h"
#include "modules/control/logic/ug_obs_UPushButton.h"
#include "modules/control/logic/ug_obs_USwitch2_v1.h"
#include "modules/control/logic/ug_obs_USwitch_v1.h"
#include "modules/control/logic/ug_system_command.h"

namespace {

namespace fs = std::filesystem;
using logic_test::logic_engine;
using logic_test::sample_sink;
using logic_test::scripted_source;
using logic_test::text_source;

// Waits (up to ten seconds) for something another thread or process does.
bool eventually(const std::function<bool()>& done) {
    // 2000 polls with a 5 ms sleep after each failed one give the ten seconds; a condition that
    // already holds returns without sleeping, so a passing test costs little time.
    for (int i = 0; i < 2000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the last sleep, so that something finished during that sleep still
    // counts.
    return done();
}

// A file that does not exist yet gives an empty vector, because getline fails at once on a stream
// that could not open. Tests can therefore poll this before the child process has created its log.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Gives a test a folder of its own for as long as the object lives. The test's name and the
// process id together keep apart tests that run at the same time in several processes. It has to
// be made inside a running test, since current_test_info() is null elsewhere.
class scratch_folder {
public:
    scratch_folder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("logic_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
        // Leftovers of an earlier process with the same id must go first: the commands append to
        // their log, so old lines would be counted as new runs.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~scratch_folder() {
        // The overload with an error code does not throw. A throwing destructor would end the
        // whole test program, and a child process may still be busy in the folder.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(CommandLine, WordsAreSplitAtBlanksAndDoubleQuotesGroupThem) {
    struct row {
        const char* text;
        std::vector<std::string> words;
    };
    // Two rows are easy to get wrong. Quotes inside a word do not split it, so a"b c"d stays one
    // word, and a quoted nothing is an empty word of its own while plain blanks give no word at
    // all.
    for (const row& r : std::vector<row>{
             {"", {}},
             {"   ", {}},
             {"ls", {"ls"}},
             {"  ls   -l  /tmp ", {"ls", "-l", "/tmp"}},
             {"sh -c \"echo a b > f\"", {"sh", "-c", "echo a b > f"}},
             {"a\"b c\"d", {"ab cd"}},
             {"x \"\" y", {"x", "", "y"}},
             {"rm *; reboot | cat", {"rm", "*;", "reboot", "|", "cat"}},  // no shell meaning
         }) {
        EXPECT_EQ(command_runner::split_command_line(r.text), r.words) << r.text;
    }
}

// An "OS Command" with its trigger driven by a script and its command given as the project does.
struct command_rig {
    // The engine has to stay the first member: members are initialised in the order they are
    // declared, the unit is made by the engine, and the trigger is connected to that unit.
    logic_engine e{64};
    ug_system_command* unit = e.add<ug_system_command>();
    scripted_source* trigger = e.drive(unit, ug_system_command::kTriggerPlug);
    explicit command_rig(const std::string& command) {
        // Set before start(), the text counts as the project's own command; a different one that
        // arrives later is refused.
        unit->get_plug(ug_system_command::kCommandPlug)->SetValueFromText(command);
    }
    // Rises the runner accepted. This is settled once run() returns, so tests read it directly,
    // whereas the started count follows on the worker's thread and has to be awaited.
    uint64_t requested() const { return unit->runner().requested_count(); }
    uint64_t started() const { return unit->runner().started_count(); }
};

// The double quotes keep the script together as the single argument after -c, and the single
// quotes protect the path from the shell. Appending leaves one line per run, so the number of
// lines is the number of runs.
std::string append_line_command(const fs::path& log) {
    return "/bin/sh -c \"echo ran >> '" + log.string() + "'\"";
}

TEST(OsCommand, EachRiseAfterAFallStartsTheCommandOnce) {
    scratch_folder folder;
    const fs::path log = folder.path() / "log.txt";
    command_rig rig(append_line_command(log));
    rig.trigger->hold(100, 0.5f);   // rises: runs
    rig.trigger->hold(200, 0.25f);  // between the thresholds: still high
    rig.trigger->hold(300, 0.5f);   // no new rise
    rig.trigger->hold(400, 0.1f);   // falls
    rig.trigger->hold(500, 1.0f);   // rises again: runs
    rig.e.start();
    // Covers samples 0 to 319, so the fall at 400 and the second rise at 500 are left for the next
    // run.
    rig.e.run(320);
    // The level is still 1 although the input went down to 0.25 at sample 200: only a drop below
    // the lower threshold ends the high state.
    EXPECT_EQ(rig.unit->trigger_level(), 1);
    EXPECT_EQ(rig.requested(), 1u);
    ASSERT_TRUE(eventually([&] { return rig.started() == 1; }));
    rig.e.run(320);
    EXPECT_EQ(rig.requested(), 2u);
    // Waits for the lines instead of the started count, because the shell writes its line some
    // time after it was started.
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 2; }));
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{"ran", "ran"}));
    EXPECT_EQ(rig.unit->runner().failed_count(), 0u);
}

// High for `high` samples of every `period`, from `from` for `rises` periods, low otherwise.
scripted_source::wave pulses(sample_time from, int period, int high, int rises) {
    // Captures by copy, as the returned function outlives this call. The test k >= 0 is needed
    // because the remainder of a negative k is zero or negative, thus below high, and times before
    // from would read as high. With (40, 4, 2, 10) samples 40 and 41 are high, 42 and 43 low, and
    // the last pulse is 76 and 77.
    return [=](sample_time t) {
        const sample_time k = t - from;
        return k >= 0 && k < sample_time{period} * rises && k % period < high ? 0.5f : 0.0f;
    };
}

TEST(OsCommand, EveryRiseRunsOnceHoweverCloseTheEdgesCome) {
    scratch_folder folder;
    const fs::path log = folder.path() / "log.txt";
    command_rig rig(append_line_command(log));
    // Ten rises 4 samples apart, across a block boundary.
    rig.trigger->stream(0, pulses(40, 4, 2, 10));
    rig.e.start();
    // The rises come at 40, 44 and so on up to 76. The seventh falls on sample 64, the first of
    // the second block, where a level not carried over between blocks would lose or double it.
    rig.e.run(128);
    EXPECT_EQ(rig.requested(), 10u);
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 10; }));
    // A child may write its line before the runner, back from starting it, counts it.
    ASSERT_TRUE(eventually([&] { return rig.started() == 10u; }));
    EXPECT_EQ(rig.unit->runner().dropped_count(), 0u);
    EXPECT_TRUE(rig.e.messages().empty());
}

TEST(OsCommand, RisesBeyondTheWaitingBoundAreDroppedWithOneMessage) {
    // The command itself does next to nothing, so what the test measures is how rises pile up
    // while the worker starts processes one after another.
    command_rig rig("true");
    constexpr int kRises = 2000;
    rig.trigger->stream(0, pulses(0, 2, 1, kRises));  // one rise every 2 samples
    rig.e.start();
    // The last rise is at sample 3998; the 64 samples on top let the engine pass it.
    rig.e.run(2 * kRises + 64);
    const uint64_t accepted = rig.requested();
    const uint64_t dropped = rig.unit->runner().dropped_count();
    // A rise is either accepted or counted as dropped, so none goes missing without trace. How
    // many fall on each side depends on the machine, which is why only the sum and a nonzero drop
    // count are checked.
    EXPECT_EQ(accepted + dropped, static_cast<uint64_t>(kRises));
    EXPECT_GT(dropped, 0u);
    // One message stands for all the drops; a message per lost rise would flood the user.
    EXPECT_EQ(rig.e.messages(),
              std::vector<std::string>{"ug_system_command : " +
                                       std::string(ug_system_command::kDroppedMessage)});
    // Every run that was accepted starts.
    ASSERT_TRUE(eventually([&] { return rig.started() == accepted; }));
    EXPECT_EQ(rig.unit->runner().failed_count(), 0u);
    // Once the worker has caught up, the next rise runs again.
    rig.trigger->hold(2 * kRises + 200, 0.5f);
    rig.e.run(512);
    EXPECT_EQ(rig.requested(), accepted + 1);
}

TEST(OsCommand, ATriggerHighFromTheStartRunsOnceWhenTheEngineStarts) {
    scratch_folder folder;
    const fs::path log = folder.path() / "log.txt";
    command_rig rig(append_line_command(log));
    // High from sample 0, with no low level before it: the start itself counts as the rise.
    rig.trigger->hold(0, 0.5f);
    rig.e.start();
    rig.e.run(64);
    EXPECT_EQ(rig.requested(), 1u);
    // Another 1024 samples at the same level must not ask for a second run.
    rig.e.run(1024);
    EXPECT_EQ(rig.requested(), 1u);
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 1; }));
    // The trigger is static: the unit sleeps one engine block after its start.
    EXPECT_FALSE(rig.e.is_active(rig.unit));
}

TEST(OsCommand, TheCommandStartsInTheWorkingFolderAndOursStaysAsItWas) {
    scratch_folder folder;
    const fs::path before = fs::current_path();
    // The folder is a static setting shared by all runners in the process, so it has to be put
    // back before the test ends.
    command_runner::set_working_folder(folder.path().string());
    // The relative file name is the point: the file lands wherever the child was started.
    command_rig rig("/bin/sh -c \"pwd > here.txt\"");
    rig.trigger->hold(10, 0.5f);
    rig.e.start();
    rig.e.run(128);
    const fs::path out = folder.path() / "here.txt";
    const bool written = eventually([&] { return lines_of(out).size() == 1; });
    // Reset before the assertion, since a failing ASSERT leaves the function and later tests would
    // then start their commands in a deleted folder.
    command_runner::set_working_folder("");
    ASSERT_TRUE(written);
    // Both sides are resolved first, because the temporary folder may be reached through a
    // symbolic link and the shell may print the other spelling.
    EXPECT_EQ(fs::canonical(lines_of(out).front()), fs::canonical(folder.path()));
    // The folder applies to the child alone; changing it for this process would affect its other
    // threads.
    EXPECT_EQ(fs::current_path(), before);
}

TEST(OsCommand, ACommandThatCannotStartDoesNothing) {
    command_rig rig("/no/such/program --flag");
    rig.trigger->hold(10, 0.5f);
    rig.e.start();
    rig.e.run(128);
    // A failed start is discovered on the worker's thread, hence the wait. It was the only
    // request, so the started count read next is final.
    ASSERT_TRUE(eventually([&] { return rig.unit->runner().failed_count() == 1; }));
    EXPECT_EQ(rig.started(), 0u);
}

TEST(OsCommand, ATextThatArrivesAfterTheStartIsRefusedAndNeverRun) {
    scratch_folder folder;
    const fs::path log = folder.path() / "log.txt";
    logic_engine e(64);
    auto* unit = e.add<ug_system_command>();
    auto* trigger = e.drive(unit, ug_system_command::kTriggerPlug);
    auto* text = e.add<text_source>();
    const std::string project_command = append_line_command(log);
    // Assigned before start(), as part of the project, whereas set() further down schedules a
    // change while the engine runs.
    text->text_ = project_command;
    logic_engine::wire(text, 0, unit, ug_system_command::kCommandPlug);
    e.start();
    e.run(128);
    EXPECT_FALSE(unit->command_refused());

    // As a host chunk or a panel edit would change it.
    text->set(128, "/bin/sh -c \"echo evil >> '" + log.string() + "'\"");
    // The rise at 200 comes after the changed text at 128 and must be swallowed. The fall at 300
    // is there so that 0.5 at sample 400 is a new rise.
    trigger->hold(200, 0.5f);
    trigger->hold(300, 0.0f);
    e.run(256);
    EXPECT_TRUE(unit->command_refused());
    EXPECT_EQ(unit->runner().requested_count(), 0u);
    // The refused text does not replace the one the runner holds, which is why going back to the
    // project's text is enough to allow runs again.
    EXPECT_EQ(unit->runner().command(), project_command);
    const std::vector<std::string> messages = e.messages();
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(),
              "ug_system_command : " + std::string(ug_system_command::kChangedMessage));

    // Back to the project's own text, the next rise runs it.
    text->set(384, project_command);
    trigger->hold(400, 0.5f);
    e.run(256);
    EXPECT_FALSE(unit->command_refused());
    EXPECT_EQ(unit->runner().requested_count(), 1u);
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 1; }));
    // A single line "ran" also shows that the rise at 200 was not kept and run later.
    EXPECT_EQ(lines_of(log), std::vector<std::string>{"ran"});
}

TEST(OsCommand, ACommandArrivingWithTheFirstTriggerIsTheOneThatRuns) {
    logic_engine e(64);
    auto* unit = e.add<ug_system_command>();
    auto* trigger = e.drive(unit, ug_system_command::kTriggerPlug);
    trigger->hold(0, 0.5f);
    auto* text = e.add<text_source>();
    // No text is assigned before start() here. Text and trigger both change at sample 0, and the
    // unit has to take that text as its command instead of refusing it as a late change.
    logic_engine::wire(text, 0, unit, ug_system_command::kCommandPlug);
    e.start();
    // As a panel control announces its value in the first block, after the unit opened.
    text->set(0, "true");
    e.run(64);
    EXPECT_EQ(unit->runner().command(), "true");
    EXPECT_EQ(unit->runner().requested_count(), 1u);
    EXPECT_TRUE(e.messages().empty());
}

TEST(OsCommand, ACommandTooLongToKeepIsNeverRun) {
    // One byte above the limit, the smallest length that must be refused. The rise is then not
    // even requested.
    command_rig rig(std::string(command_runner::kMaxCommandBytes + 1, 'x'));
    rig.trigger->hold(10, 0.5f);
    rig.e.start();
    rig.e.run(128);
    EXPECT_EQ(rig.requested(), 0u);
    EXPECT_EQ(rig.e.messages(),
              std::vector<std::string>{"ug_system_command : " +
                                       std::string(ug_system_command::kTooLongMessage)});
}

// On Linux /proc/self/task holds one entry per thread of the process, so counting the entries
// counts the threads.
size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

TEST(OsCommand, AllUnitsShareOneWorkerThreadThatEndsWithTheLast) {
    // Some runtimes (thread checkers) start a helper thread with the process's first thread:
    // one made and joined here keeps it out of the count.
    std::thread([] {}).join();
    const size_t before = thread_count();
    {
        // The inner scope destroys the engine with its eight units before the last count, which
        // checks that the worker is really gone by then.
        logic_engine e(64);
        std::vector<ug_system_command*> units;
        for (int i = 0; i < 8; ++i) {
            units.push_back(e.add<ug_system_command>());
            units.back()->get_plug(ug_system_command::kCommandPlug)->SetValueFromText("true");
            // A constant 0.5 is high from the start, so each unit asks for exactly one run in the
            // first block.
            e.drive(units.back(), ug_system_command::kTriggerPlug, 0.5f);
        }
        e.start();
        e.run(64);
        // One thread more than before, for eight units.
        EXPECT_EQ(thread_count(), before + 1);
        for (ug_system_command* unit : units) {
            EXPECT_EQ(unit->runner().requested_count(), 1u);
        }
        // The counts are per unit although the worker is shared, so each unit's own run has to
        // show up in its own runner.
        for (ug_system_command* unit : units) {
            ASSERT_TRUE(eventually([&] { return unit->runner().started_count() == 1; }));
        }
    }
    EXPECT_EQ(thread_count(), before);
}

TEST(FixedValues, EveryOutputCarriesItsPlugsVoltage) {
    logic_engine e(64);
    auto* values = e.add_module<ug_fixed_values>(3);
    const std::vector<std::string> texts = {"5", "-2.5", "10"};
    std::vector<sample_sink*> outs;
    for (int i = 0; i < 3; ++i) {
        // The text is in volts and a sample is a tenth of that: "-2.5" becomes -0.25.
        values->get_plug(i)->SetValueFromText(texts[static_cast<size_t>(i)]);
        outs.push_back(e.sink_of(values, i));
    }
    e.start();
    e.run(128);
    EXPECT_EQ(outs[0]->at(100), 0.5f);
    EXPECT_EQ(outs[1]->at(100), -0.25f);
    EXPECT_EQ(outs[2]->at(100), 1.0f);
    EXPECT_FALSE(e.is_active(values));
    // A new value while running reaches the output at the start of the next block.
    values->get_plug(1)->SetValueFromText("3");
    e.run(128);
    EXPECT_EQ(outs[1]->at(127), -0.25f);
    // 0.3 has no exact float, so the comparison allows rounding; 0.5, -0.25 and 1 are exact.
    EXPECT_FLOAT_EQ(outs[1]->at(128), 0.3f);
    EXPECT_FLOAT_EQ(outs[1]->at(255), 0.3f);
    EXPECT_EQ(outs[0]->at(255), 0.5f);
}

TEST(RetiredTypes, EachTellsTheUserAtStartThatItIsDisabled) {
    logic_engine e(64);
    e.add_module<ug_obs_USwitch_v1>(0);
    e.add_module<ug_obs_USwitch2_v1>(0);
    auto* button = e.add_module<ug_obs_UPushButton>(0);
    auto* out = e.sink_of(button, 6);  // "Signal Out"
    e.start();
    e.run(128);
    const std::string text = " : " + std::string(ug_obsolete::kObsoleteMessage);
    std::vector<std::string> messages = e.messages();
    // Sorted so that the test does not depend on the order in which the units report. The digit 2
    // sorts before the underscore, which puts ug_obs_USwitch2_v1 ahead of ug_obs_USwitch_v1.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages,
              (std::vector<std::string>{"ug_obs_UPushButton" + text, "ug_obs_USwitch2_v1" + text,
                                        "ug_obs_USwitch_v1" + text}));
    // Written out in full to pin the wording itself, which a comparison with the constant alone
    // would not. The two blanks after the colon arise because the message begins with one.
    EXPECT_EQ(messages.front(),
              "ug_obs_UPushButton :  This patch contains an obsolete module, it will be disabled");
    EXPECT_EQ(out->at(100), 0.0f);
}

TEST(TestModules, FreqResponseNeverRunsAndItsOutputsReadZero) {
    logic_engine e(64);
    auto* response = e.add<UFreqResp>();
    // A nonzero input, so that zeros at the outputs show that nothing passes through.
    e.drive(response, 0, 0.5f);
    auto* osc = e.sink_of(response, 1);
    auto* flt = e.sink_of(response, 2);
    e.start();
    e.run(256);
    EXPECT_FALSE(e.is_active(response));
    EXPECT_FALSE(response->is_open());
    EXPECT_EQ(osc->at(200), 0.0f);
    EXPECT_EQ(flt->at(200), 0.0f);
}

TEST(TestModules, ThrasherComputesNothingAndLeavesTheProcessRandomSequenceAlone) {
    std::srand(77);
    const int first = std::rand();
    // Seeding again restarts the sequence. If the unit drew a number or seeded the generator
    // itself, the next std::rand() would no longer return the value noted in first.
    std::srand(77);
    logic_engine e(64);
    auto* thrasher = e.add<UThrasher>();
    auto* freq = e.sink_of(thrasher, 1);
    e.start();
    e.run(128);
    EXPECT_EQ(std::rand(), first);
    EXPECT_LE(thrasher->next_step(), 15u);
    EXPECT_EQ(freq->at(100), 0.0f);
}

}  // namespace
