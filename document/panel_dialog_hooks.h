// The panel GUI's dialogs that document objects ask for: the program copy dialog of a module
// with programs and the pattern copy dialog of a pattern sequencer. The editor installs its own
// (overlays that answer later, never inside the asking call); without one (headless) a request
// does nothing. GUI thread.
#pragma once

class CUG_with_patches;
class pattern_sequencer_target;

class PanelDialogHooks {
public:
    virtual ~PanelDialogHooks() = default;

    static PanelDialogHooks* installed();
    // Installs the dialogs (none removes them); the caller keeps them alive while installed.
    static void install(PanelDialogHooks* hooks);

    // "Patch Copy": copies the owner's current program into a range of its programs.
    virtual void ShowProgramCopyDialog(CUG_with_patches& owner) = 0;
    // "Pattern Copy": copies one pattern of the sequencer into a range of its patterns.
    virtual void ShowPatternCopyDialog(pattern_sequencer_target& sequencer) = 0;
};
