// The undo manager: after each editing step that wants to be undoable the whole document is
// kept as a checkpoint (at most kMaxCheckpoints, the newest first); undo and redo put an older
// or newer one back, stopping the engine for the change and starting it again when it ran, so
// the audio thread never sees a half-replaced document. GUI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/checkpoint.h"

class CVelostrumAppBase;

// The command ids of the undo and redo menu items.
inline constexpr int CMD_EDIT_UNDO = 57643;
inline constexpr int CMD_EDIT_REDO = 57644;

class CommandMgr {
public:
    static constexpr size_t kMaxCheckpoints = 20;

    explicit CommandMgr(CVelostrumAppBase& app) : app_(app) {}
    // Deletes every checkpoint.
    virtual ~CommandMgr() = default;
    CommandMgr(const CommandMgr&) = delete;
    CommandMgr& operator=(const CommandMgr&) = delete;

    // Records a step: checkpoints newer than the current one go, a new one of the document
    // becomes the newest and current, the oldest goes beyond kMaxCheckpoints. Nothing when
    // recording is off or there is no document.
    void SaveCheckpoint(const std::string& name);
    // Runs the command (a menu command of a visual object) and records a step with the name
    // when the name is not empty.
    void RunCommandWithUndo(const std::function<void()>& command, const std::string& name);
    // The state before (after) the current one, put back. Nothing without one but the menu
    // texts; a checkpoint that cannot be read back leaves the document and the current step.
    void Undo();
    void Redo();
    // Every checkpoint goes; one of the document as it is, with an empty name, becomes current.
    void Reset();
    bool CanUndo() const;
    bool CanRedo() const;
    // Recomputes the texts of the undo and redo menu items.
    void UpdateMenu();

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    size_t CheckpointCount() const { return checkpoints_.size(); }
    // The current checkpoint; none while there is none.
    const Checkpoint* Current() const;
    // "Undo " and the current step's name (empty without one); "Redo " and the next newer
    // step's name, "Redo" without one.
    const std::string& UndoText() const { return undo_text_; }
    const std::string& RedoText() const { return redo_text_; }

private:
    // Puts the checkpoint at that position back around an engine stop; true when it was.
    bool RestoreAt(size_t position);

    bool enabled_ = true;
    CVelostrumAppBase& app_;
    // Index 0 is the newest.
    std::vector<std::unique_ptr<Checkpoint>> checkpoints_;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t current_ = kNone;
    std::string undo_text_;
    std::string redo_text_ = "Redo";
};
