// Ctl_Scope: the two-trace oscilloscope display of "Scope". Its unit writes each captured sweep
// of "Signal A" and "Signal B" straight into the two trace arrays kept here (trace B directly
// after trace A) and raises the error flag when the sweep had to start without a trigger. A
// trace is drawn only when its input has a wire from a module that is not disabled; that is
// settled when the unit is made.
//
// Archive record ("Ctl_Scope", schema 1, base "Ctl_SelfDrawing"): the base record.
//
// The traces and the flag are written on the audio thread and read on the GUI thread without a
// lock; the unit skips a sweep while the last one has not been shown.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/control/panel/ug_scope.h"

class Ctl_Scope : public Ctl_SelfDrawing {
public:
    static constexpr int kTraceLength = ug_scope::kTraceLength;
    // Entries of a trace that are cleared at construction and drawn.
    static constexpr int kClearedEntries = 101;
    static constexpr DocRect kInitialPanelRect{0, 0, 100, 100};
    static constexpr DocRect kInitialStructureRect{0, 0, 100, 120};
    static constexpr int kStructureView = 256;

    explicit Ctl_Scope(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // CControl's unit, then the traces go to it and the inputs' wiring is noted.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;

    const float* TraceA() const { return traces_.data(); }
    const float* TraceB() const { return traces_.data() + kTraceLength; }
    bool ErrorFlag() const { return error_flag_.load(std::memory_order_acquire) != 0; }
    bool SignalAConnected() const { return signal_a_connected_; }
    bool SignalBConnected() const { return signal_b_connected_; }

private:
    bool InputConnected(std::string_view name) const;

    std::atomic<int> error_flag_{0};
    bool signal_a_connected_ = false;
    bool signal_b_connected_ = false;
    std::array<float, 2 * kTraceLength> traces_{};
};
