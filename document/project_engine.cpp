/*
 * Turns a project's module tree into an engine and takes it down again. Build creates the root
 * unit, has the root prepare the unit graph, and then either wraps the unit in a ProjectEngine or
 * discards what was made and reports why. Start opens the units through the master and Close
 * closes them. The destructor closes, detaches the modules and deletes the units, in that order,
 * so no module is left pointing at a deleted unit.
 */
#include "document/project_engine.h"

#include <stdexcept>
#include <utility>

#include "document/container.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "engine/ug_container.h"
#include "engine/vl_audio_master.h"
#include "engine/vl_exception.h"
#include "platform/message_sink.h"

namespace {

// The module a unit stands for; an inserted unit (an adder) stands for the first module its
// output reaches.
CUG* module_of(ug_base* unit) {
    // The result is null for no unit, for a unit with no module downstream, and for a module that
    // is not a CUG, so callers must test it.
    if (unit == nullptr)
        return nullptr;
    ug_base* with_module = unit->module() != nullptr ? unit : unit->first_downstream_module_unit();
    return with_module != nullptr ? dynamic_cast<CUG*>(with_module->module()) : nullptr;
}

// Everything made so far goes: the modules forget their units first, then the units are
// deleted with the root container's unit.
void discard(CContainer& root, std::unique_ptr<ug_base>& unit) {
    // Also called when CreateUnit threw and unit is still empty; the reset then does nothing.
    root.ForgetUnit();
    unit.reset();
}

void report(EngineBuildFailure* failure, EngineBuildFailure what) {
    // The message is posted before the move below empties what.
    vl::post_message(what.message);
    if (failure != nullptr)
        *failure = std::move(what);
}

}  // namespace

ProjectEngine::ProjectEngine(CContainer& root, VlAudioMaster& master,
                             std::unique_ptr<ug_container> unit)
    : root_(root), master_(master), root_unit_(std::move(unit)) {}

ProjectEngine::~ProjectEngine() {
    Close();
    // Another unit the root may hold by now is left alone.
    if (root_.Unit() == root_unit_.get())
        root_.ForgetUnit();
    root_unit_.reset();
}

std::unique_ptr<ProjectEngine> ProjectEngine::Build(CContainer& root, VlAudioMaster& master,
                                                    EngineBuildFailure* failure) {
    // Cleared first, so a result from an earlier call does not survive a successful build.
    if (failure != nullptr)
        *failure = EngineBuildFailure{};
    // The modules hold one engine's units at a time: the old engine goes before a new one.
    if (root.Unit() != nullptr)
        throw std::logic_error("An engine of this project exists already");
    // A factory already set on the master is kept.
    if (master.UnitFactory() == nullptr) {
        if (auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed()))
            master.SetUnitFactory(registry);
    }

    // Declared outside the try block so that the handlers can still discard it.
    std::unique_ptr<ug_base> unit;
    try {
        unit = root.CreateUnit(&master);
        // The cast gives null both for no unit and for a unit that is not a container, so one
        // branch covers both. It also makes the static_cast at the end valid.
        if (dynamic_cast<ug_container*>(unit.get()) == nullptr) {
            discard(root, unit);
            EngineBuildFailure what;
            what.kind = EngineBuildFailure::Kind::no_unit;
            what.message = "The project's root container makes no engine unit";
            report(failure, std::move(what));
            return nullptr;
        }
        root.PrepareUnitGraph();
    } catch (const VlException& error) {
        EngineBuildFailure what;
        // Any code other than the feedback one is reported as unit_unavailable, with the
        // exception's own text.
        what.kind = error.code() == VlException::kFeedbackPath
                        ? EngineBuildFailure::Kind::feedback_path
                        : EngineBuildFailure::Kind::unit_unavailable;
        what.message = what.kind == EngineBuildFailure::Kind::feedback_path
                           ? std::string(kFeedbackPathMessage)
                           : std::string(error.what());
        // The units are still there: their modules are found before anything goes.
        what.module = module_of(error.unit());
        what.other_module = module_of(error.other_unit());
        if (what.module != nullptr && what.other_module != nullptr)
            what.module->HighlightWiresTo(what.other_module);
        discard(root, unit);
        report(failure, std::move(what));
        return nullptr;
    } catch (const ModuleUnitUnavailable& error) {
        discard(root, unit);
        EngineBuildFailure what;
        what.kind = EngineBuildFailure::Kind::unit_unavailable;
        what.message = error.what();
        report(failure, std::move(what));
        return nullptr;
    } catch (...) {
        // Other exceptions pass to the caller with the units gone; nothing is posted and failure
        // keeps its kind of none.
        discard(root, unit);
        throw;
    }
    auto* container_unit = static_cast<ug_container*>(unit.release());
    return std::unique_ptr<ProjectEngine>(
        new ProjectEngine(root, master, std::unique_ptr<ug_container>(container_unit)));
}

void ProjectEngine::Start() {
    master_.Start(*root_unit_);
    started_ = true;
}

void ProjectEngine::Close() {
    // Makes Close repeatable: after an explicit Close, the destructor's call does nothing.
    if (!started_)
        return;
    root_unit_->close();
    started_ = false;
}
