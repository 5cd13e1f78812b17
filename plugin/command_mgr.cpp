/*
 * Undo and redo as moves of one index through a newest-first list of document snapshots: undo goes
 * up the list, redo down. The index moves only after the snapshot was restored, so a failure
 * leaves the current step as it was.
 */
#include "plugin/command_mgr.h"

#include "plugin/velostrum_app_base.h"
#include "plugin/velostrum_doc_base.h"

void CommandMgr::SaveCheckpoint(const std::string& name) {
    CVelostrumDocBase* document = app_.GetDocument();
    if (!enabled_ || document == nullptr)
        return;
    // The steps that were undone cannot be redone once a new one is recorded.
    const size_t newer = current_ == kNone ? checkpoints_.size() : current_;
    // With current_ at 2 of 5 entries, 0 and 1 go and the old current one ends up at 1, behind the
    // new step.
    checkpoints_.erase(checkpoints_.begin(),
                       checkpoints_.begin() + static_cast<std::ptrdiff_t>(newer));
    checkpoints_.insert(checkpoints_.begin(), std::make_unique<Checkpoint>(*document, name));
    current_ = 0;
    // One removal is enough, as a call adds a single entry; the current one, at 0, is never the
    // one dropped.
    if (checkpoints_.size() > kMaxCheckpoints)
        checkpoints_.pop_back();
    UpdateMenu();
}

void CommandMgr::RunCommandWithUndo(const std::function<void()>& command, const std::string& name) {
    if (command)
        command();
    // Recorded after the command ran, so a checkpoint holds the step's result and undoing it
    // restores the next older entry.
    if (!name.empty())
        SaveCheckpoint(name);
}

bool CommandMgr::RestoreAt(size_t position) {
    const bool was_running = app_.IsEngineRunning();
    if (was_running)
        app_.StopEngineForChange();
    const bool restored = checkpoints_[position]->Restore();
    if (was_running)
        app_.RestartEngine();
    return restored;
}

void CommandMgr::Undo() {
    if (current_ != kNone && current_ + 1 < checkpoints_.size() && RestoreAt(current_ + 1))
        ++current_;
    UpdateMenu();
}

void CommandMgr::Redo() {
    if (current_ != kNone && current_ > 0 && RestoreAt(current_ - 1))
        --current_;
    UpdateMenu();
}

void CommandMgr::Reset() {
    checkpoints_.clear();
    current_ = kNone;
    // This baseline gives the first recorded step something to undo to; it is taken even when
    // recording is off.
    if (CVelostrumDocBase* document = app_.GetDocument()) {
        checkpoints_.push_back(std::make_unique<Checkpoint>(*document, std::string()));
        current_ = 0;
    }
    UpdateMenu();
}

bool CommandMgr::CanUndo() const {
    return current_ != kNone && current_ + 1 < checkpoints_.size();
}

bool CommandMgr::CanRedo() const {
    return current_ != kNone && current_ > 0;
}

const Checkpoint* CommandMgr::Current() const {
    return current_ == kNone ? nullptr : checkpoints_[current_].get();
}

void CommandMgr::UpdateMenu() {
    undo_text_ = current_ == kNone ? std::string() : "Undo " + checkpoints_[current_]->Name();
    redo_text_ = CanRedo() ? "Redo " + checkpoints_[current_ - 1]->Name() : std::string("Redo");
    // The plug-in has no menu bar of its own: the texts wait for an editor that shows them.
}
