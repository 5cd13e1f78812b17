// The engine built from a project: every module of the root container asks its type for a unit,
// the units are adopted into their containers' voice lists and wired along the project's wires,
// panel controls are tied to their container's MIDI automator, IO plugs are paired across
// container boundaries, the units are numbered and polyphonic units copied into voices. What is
// built is owned here (deleting it deletes every unit and makes every module forget its unit).
//
// A build that fails leaves nothing behind: no unit exists and no module keeps a unit. A
// feedback path highlights the wires between the two modules that close the loop and shows
// "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before
// continuing.\n(They are highlighed in red)".
//
// Thread: the host's resume (the audio path stopped), the GUI thread's structural edits through
// the application's stop and restart; never while the master runs a block.
#pragma once

#include <memory>
#include <string>

class CContainer;
class CUG;
class VlAudioMaster;
class ug_container;

struct EngineBuildFailure {
    enum class Kind {
        none,
        no_unit,           // the root makes no unit (disabled, or no unit type)
        feedback_path,     // a loop of wires
        unit_unavailable,  // a module whose unit class is not part of the program
    };
    Kind kind = Kind::none;
    std::string message;          // what was shown
    CUG* module = nullptr;        // feedback: the module of the unit being numbered
    CUG* other_module = nullptr;  // feedback: the module of the unit that closes the loop
};

class ProjectEngine {
public:
    // Builds the engine of the root on the master (block size and sample rate already set; a
    // master without a unit factory gets the module registry, which makes the units the engine
    // inserts). None when the build fails: the reason was shown, and is given in failure.
    // The engine built before from this root must be gone (std::logic_error otherwise).
    static std::unique_ptr<ProjectEngine> Build(CContainer& root, VlAudioMaster& master,
                                                EngineBuildFailure* failure = nullptr);

    // Closes the units when they were started, makes every module forget its unit, deletes the
    // units.
    ~ProjectEngine();
    ProjectEngine(const ProjectEngine&) = delete;
    ProjectEngine& operator=(const ProjectEngine&) = delete;

    // Opens every unit (VlAudioMaster::Start on the root container's unit). The application
    // then sets the master running.
    void Start();
    // Closes the root container's unit, which closes every unit inside it.
    void Close();

    CContainer& Root() const { return root_; }
    ug_container& RootUnit() const { return *root_unit_; }
    VlAudioMaster& Master() const { return master_; }

private:
    ProjectEngine(CContainer& root, VlAudioMaster& master, std::unique_ptr<ug_container> unit);

    CContainer& root_;
    VlAudioMaster& master_;
    std::unique_ptr<ug_container> root_unit_;
    bool started_ = false;
};
