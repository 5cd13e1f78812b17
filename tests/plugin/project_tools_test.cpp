// The tools a newcomer uses around the plug-in, run as programs: vlproject on the demo project
// as a data file and embedded, embed_project refusing files the plug-in would not load, and
// every tool's --help and bad command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

// Each test runs the built tools as separate programs against a fresh demo project in its own
// scratch directory. The helpers return the exit status and put what the tool printed into
// output_, so Says() answers for the latest run and has to be asked before the next one.
class ProjectTools : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a demo project.
        ASSERT_EQ(run_program(built("tools/make_demo_project") + " " + project_, &output_), 0)
            << output_;
    }
    int Report(const std::string& path) {
        return run_program(built("tools/vlproject") + " '" + path + "'", &output_);
    }
    // The arguments are the project, the built plug-in library to start from, and the path of the
    // new library that carries the project.
    int Embed(const std::string& project, const std::string& library) {
        return run_program(built("tools/embed_project") + " '" + project + "' " +
                               built("plugin/velostrum_vst.so") + " '" + library + "'",
                           &output_);
    }
    bool Says(const std::string& text) const { return output_.find(text) != std::string::npos; }

    Scratch scratch_;
    // Initialised from scratch_, so it must stay declared after it: members are constructed in
    // declaration order.
    const std::string project_ = scratch_.Path("Demo.dat");
    std::string output_;
};

TEST_F(ProjectTools, ReportShowsTheDemoTreeParametersAndBuildAsDataFileAndEmbedded) {
    const std::string library = scratch_.Path("Embedded.so");
    ASSERT_EQ(Embed(project_, library), 0) << output_;
    // The same lines are expected from both paths, so embedding may not change anything they
    // report. Only the first line differs, as it names the path.
    for (const std::string& path : {project_, library}) {
        ASSERT_EQ(Report(path), 0) << output_;
        EXPECT_TRUE(Says("project of " + path + "\n")) << output_;
        // Each entry is looked up as a substring. The leading spaces therefore demand at least
        // that depth in the tree, and a closing newline pins the end of the line, so that a count
        // of 0 cannot match a longer text.
        const char* const lines[] = {
            "unique id \"VLdm\", programs 1",
            "kind: synth, stereo output pairs",
            "embedded files: 0\n",
            "  container \"Main\" (Container, BI3)\n",
            "      container \"Voices\" (Container, BI3)\n",
            "        module \"Moog Filter\" (Moog Filter, BI48)\n",
            "          set \"Freq Scale\" = \"0\"\n",
            "        wire \"Moog Filter\".\"Output\" -> \"VCA\".\"Signal\"\n",
            "      module \"Echo\" (Delay, BI17)\n",
            "        set \"Delay Time (secs)\" = \"0.3\"\n",
            "    wire \"VST Input\".\"MIDI Out\" -> \"Velostrum Demo\".\"MIDI In\"\n",
            "host parameters: 1\n  0: \"Wet\" = \"5.00\" (normalised 0.500000)\n",
            "messages at load: 0\n",
            "engine build: built, messages 0\n",
        };
        for (const char* line : lines)
            EXPECT_TRUE(Says(line)) << line << "\n---\n" << output_;
    }
}

TEST_F(ProjectTools, ReportSaysWhyAProjectWouldNotStart) {
    std::vector<uint8_t> bytes = read_bytes(project_);
    // Half the bytes leave the start of the file intact, so reading begins and then runs out of
    // data.
    bytes.resize(bytes.size() / 2);
    const std::string cut = scratch_.Path("Cut.dat");
    write_bytes(cut, bytes);
    EXPECT_EQ(Report(cut), 2) << output_;
    EXPECT_TRUE(Says("the plug-in would not start:\n")) << output_;
    EXPECT_TRUE(Says("Can't read plugin data file.")) << output_;
    EXPECT_TRUE(Says(cut)) << "the message names the file: " << output_;

    // A file that does not exist gives the same status 2 as a damaged one, and the report still
    // has to name it.
    EXPECT_EQ(Report(scratch_.Path("Nothing.dat")), 2) << output_;
    EXPECT_TRUE(Says(scratch_.Path("Nothing.dat"))) << output_;
}

TEST_F(ProjectTools, EmbedRefusesWhatThePluginWouldNotLoadAndWritesNothing) {
    std::vector<uint8_t> whole = read_bytes(project_);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    // The three cases fail at different stages: length, version, then content. The text is long
    // enough to pass the length check, and its first four bytes "hell" read as a little-endian
    // number are 0x6C6C6568, which is 1819043176.
    const Case cases[] = {
        {"empty", {}, "too short to be a project (0 bytes)"},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         "file version 1819043176, which this plug-in does not read"},
        {"cut", cut, "not a readable project file (Archive "},
    };
    for (const Case& c : cases) {
        // Paths are named after the case, so a library left by one case could not upset the
        // existence check of another.
        const std::string path = scratch_.Path(std::string(c.name) + ".dat");
        const std::string library = scratch_.Path(std::string(c.name) + ".so");
        write_bytes(path, c.bytes);
        // embed_project refuses with status 1, where vlproject uses 2 for a project that would not
        // start.
        EXPECT_EQ(Embed(path, library), 1) << c.name;
        EXPECT_TRUE(Says("embed_project: " + path + " is not a project the plug-in can load: "))
            << output_;
        EXPECT_TRUE(Says(c.reason)) << c.name << ": " << output_;
        EXPECT_FALSE(std::filesystem::exists(library)) << c.name;
    }
}

TEST(ToolCommandLines, HelpExitsZeroAndABadCommandLineGetsOneLine) {
    for (const char* tool :
         {"tools/vlhost", "tools/vlproject", "tools/embed_project", "tools/make_demo_project"}) {
        std::string output;
        EXPECT_EQ(run_program(built(tool) + " --help", &output), 0) << tool;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // output begins with the usage text.
        EXPECT_EQ(output.rfind("usage: ", 0), 0u) << tool << ": " << output;
        EXPECT_NE(output.find("exit status: 0"), std::string::npos) << tool << ": " << output;

        EXPECT_NE(run_program(built(tool) + " --no-such-option", &output), 0) << tool;
        // The string still held the help text before this run, so a count of one newline also
        // relies on run_program() replacing the old contents.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << tool << ": " << output;
        EXPECT_NE(output.find("--no-such-option"), std::string::npos) << tool << ": " << output;
    }
}

}  // namespace
