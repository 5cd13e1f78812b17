// Ctl_tty: the text console of "Monitor" and "MIDI Monitor". Their units print on the audio
// thread into the console's line ring (they never wait for it); the refresh they ask for moves
// the waiting lines into the seven lines on show. A line starting with "<" is a command to the
// console: "<CLS>" clears it, anything else of that form is dropped.
//
// Archive record ("Ctl_tty", schema 1, base "Ctl_SelfDrawing"): the base record, nothing added.
//
// GUI thread, except AppendLine (any thread).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/control/monitors/monitor_line_ring.h"

class Ctl_tty : public Ctl_SelfDrawing {
public:
    static constexpr size_t kShownLines = 7;
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

    explicit Ctl_tty(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    void SendValueToUnit() override {}
    // Shows every waiting line, oldest first, then repaints.
    void Refresh() override;

    // Any thread: one line waits for the next refresh; newline characters are left out.
    void AppendLine(std::string_view text) { pending_.append_line(text); }
    // GUI thread.
    void AddDisplayLine(std::string_view text);

    const std::deque<std::string>& DisplayLines() const { return display_lines_; }
    // Lines the units printed while every waiting slot was taken.
    uint64_t LostLineCount() const { return pending_.lost_count(); }

protected:
    // The monitor unit prints here.
    void PrepareUnit(ug_base& unit) override;

private:
    monitor_line_ring pending_;
    std::deque<std::string> display_lines_;
};
