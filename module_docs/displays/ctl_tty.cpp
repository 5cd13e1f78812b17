/*
 * Carries text from a monitor unit to the display in two steps. PrepareUnit gives either kind of
 * monitor the ring to print into, and Refresh later drains that ring through AddDisplayLine, which
 * alone changes the shown lines.
 */
#include "module_docs/displays/ctl_tty.h"

#include "modules/control/monitors/ug_midi_monitor.h"
#include "modules/control/monitors/ug_monitor.h"
#include "platform/archive.h"

Ctl_tty::Ctl_tty(Module_Info* type) : Ctl_SelfDrawing(type) {
    // Its value plays no part.
    SetDatatype(DT_ENUM);
    MirrorPlugSettings();
}

std::unique_ptr<CDocOb> Ctl_tty::Create(Module_Info* type) {
    return std::make_unique<Ctl_tty>(type);
}

const vl::ArchiveClass& Ctl_tty::archive_class() {
    static const vl::ArchiveClass record("Ctl_tty", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_tty>());
    return record;
}

void Ctl_tty::PrepareUnit(ug_base& unit) {
    if (auto* monitor = dynamic_cast<ug_monitor*>(&unit))
        monitor->set_line_sink(&pending_);
    else if (auto* midi_monitor = dynamic_cast<ug_midi_monitor*>(&unit))
        midi_monitor->set_line_sink(&pending_);
}

void Ctl_tty::Refresh() {
    std::string line;
    while (pending_.take(line))
        AddDisplayLine(line);
    RedrawDisplay();
}

void Ctl_tty::AddDisplayLine(std::string_view text) {
    // Commands never take up a row. The match is exact, so "<cls>" is dropped like an unknown
    // command and clears nothing.
    if (!text.empty() && text.front() == '<') {
        if (text == "<CLS>")
            display_lines_.clear();
        return;
    }
    std::string& line = display_lines_.emplace_back();
    line.reserve(text.size());
    for (char c : text) {
        if (c != '\n')
            line.push_back(c);
    }
    // A call adds at most one line, so removing one is enough: the eighth line pushes out the
    // oldest.
    if (display_lines_.size() > kShownLines)
        display_lines_.pop_front();
}
