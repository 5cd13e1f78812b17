// An X server of the tests' own: one Xvfb (24-bit true colour) on a display number it picks
// itself, started the first time a test asks and stopped when the program ends. A test that
// finds none skips with the reason, so the suite still runs where no X server can start.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_x11 {

class XvfbServer {
public:
    // The shared server; its name() is empty when none could be started (reason()).
    static XvfbServer& instance() {
        static XvfbServer server(false);
        return server;
    }
    // A second server that lacks the shared-memory extension, as a remote display does.
    static XvfbServer& without_shared_memory() {
        static XvfbServer server(true);
        return server;
    }
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    bool running() const { return !name_.empty(); }

    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

private:
    explicit XvfbServer(bool without_shared_memory) { Start(without_shared_memory); }

    void Start(bool without_shared_memory) {
        int fds[2];
        if (::pipe(fds) != 0) {
            reason_ = "no pipe for Xvfb";
            return;
        }
        // The server writes the display number it took to the pipe once it accepts clients.
        const std::string fd_text = std::to_string(fds[1]);
        std::vector<const char*> argv = {"Xvfb",      "-displayfd", fd_text.c_str(),
                                         "-screen",   "0",          "1280x1024x24",
                                         "-nolisten", "tcp",        "-noreset"};
        if (without_shared_memory) {
            argv.push_back("-extension");
            argv.push_back("MIT-SHM");
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                           const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            reason_ = "Xvfb cannot be started (is the xvfb package installed?)";
            return;
        }
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            reason_ = "Xvfb started but gave no display";
            return;
        }
        const std::string candidate = ":" + number;
        Display* probe = XOpenDisplay(candidate.c_str());
        if (probe == nullptr) {
            reason_ = "Xvfb's display " + candidate + " does not answer";
            return;
        }
        XCloseDisplay(probe);
        name_ = candidate;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string reason_;
};

}  // namespace test_x11

// Skips the current test when the tests' X server is not there; otherwise DISPLAY names it.
#define REQUIRE_XVFB()                                                              \
    do {                                                                            \
        auto& xvfb_server_ = test_x11::XvfbServer::instance();                      \
        if (!xvfb_server_.running())                                                \
            GTEST_SKIP() << "no X server for this test: " << xvfb_server_.reason(); \
        ::setenv("DISPLAY", xvfb_server_.name().c_str(), 1);                        \
    } while (false)
