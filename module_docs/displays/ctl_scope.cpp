/*
 * Gives the scope its initial rectangles in both views and ties its unit to the trace storage and
 * error flag kept in this object. CreateUnit also takes a snapshot of which inputs are wired, so a
 * wire added later counts only when a unit is made again.
 */
#include "module_docs/displays/ctl_scope.h"

#include "document/plug2.h"
#include "platform/archive.h"

Ctl_Scope::Ctl_Scope(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDatatype(DT_ENUM);
    MirrorPlugSettings();
    SetRect(kPanelView, kInitialPanelRect);
    SetRect(kStructureView, kInitialStructureRect);
}

std::unique_ptr<CDocOb> Ctl_Scope::Create(Module_Info* type) {
    return std::make_unique<Ctl_Scope>(type);
}

const vl::ArchiveClass& Ctl_Scope::archive_class() {
    static const vl::ArchiveClass record("Ctl_Scope", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_Scope>());
    return record;
}

std::unique_ptr<ug_base> Ctl_Scope::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = Ctl_SelfDrawing::CreateUnit(master);
    if (auto* scope = dynamic_cast<ug_scope*>(unit.get())) {
        scope->set_trace(traces_.data());
        scope->set_error_flag(&error_flag_);
    }
    signal_a_connected_ = InputConnected("Signal A");
    signal_b_connected_ = InputConnected("Signal B");
    return unit;
}

bool Ctl_Scope::InputConnected(std::string_view name) const {
    const CPlug2* plug = FindPlug(name);
    // A name that matches no plug counts as unconnected, the same as a plug without an enabled
    // wire.
    return plug != nullptr && plug->EnabledWireCount() > 0;
}
