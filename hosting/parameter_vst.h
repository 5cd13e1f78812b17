// One parameter of a hosted VST 2 plug-in seen as a generic_parameter, so that panels, widgets
// and MIDI controller assignment treat it like any other. It keeps no value of its own: reading
// and writing go straight to the plug-in through the owning module's wrapper. It also carries
// the MIDI automation state the engine unit fills: the 14-bit value assembled from controller
// messages, the controller or NRPN/RPN assignment, and a flag telling the GUI side that
// automation moved the plug-in's parameter.
//
// parameter_vst_xtra is the same class for the two program pseudo-parameters that follow the
// plug-in's own ("Program Name" and "Program").
//
// GUI thread, except apply_midi_value and the MIDI value (audio thread, engine unit).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/generic_parameter.h"
#include "document/gp_array.h"

class Ctl_VST_Plugin;

class parameter_vst : public generic_parameter {
public:
    // Full scale of the 14-bit value: high 7 bits 127, low bits 0.
    static constexpr float kMidiFullScale = 16256.0f;
    // MIDI controller ids that stand for an NRPN or an RPN assignment.
    static constexpr int kNrpnController = 99;
    static constexpr int kRpnController = 101;

    parameter_vst(Ctl_VST_Plugin* owner, int index);
    ~parameter_vst() override;

    bool can_be_automated() const override;
    int midi_controller_id() const override { return midi_controller_id_.load(); }
    int midi_nrpn() const override { return nrpn_number_.load(); }
    // Stores the id and has the running unit rebuild its automation map.
    void set_midi_controller_id(int id) override;
    // Stores the number only: the map does not depend on it.
    void set_midi_nrpn(int number) override;
    // Both as a project stores them, without a rebuild (the unit builds its map when it opens).
    void set_assignment(int controller_id, int nrpn);
    float get_normalised() const override;
    // The plug-in's parameter, then notification 31 (an edit).
    void set_normalised(float normalised) override;
    std::string unit_label() const override;
    void randomise(gp_array&) override {}
    // None: the plug-in keeps its own programs.
    std::unique_ptr<gp_array> create_value_array(int) override { return nullptr; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override { return true; }
    // "%f" of the normalised value.
    std::string get_text() const override;
    std::string get_display_text() const override;
    // The text as a decimal number, to the plug-in without notification.
    void set_text(std::string_view text) override;
    std::string get_name() const override;
    void set_name(std::string_view) override {}
    int datatype() const override { return DT_HOSTED_NORMALISED; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return get_name(); }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

    // ---- MIDI automation (engine unit, audio thread) ---------------------------------------
    uint16_t midi_value() const { return midi_value_.load(std::memory_order_relaxed); }
    // Replaces the high 7 bits (bits 7-13), keeping the low ones.
    void set_midi_high(int value7);
    // Replaces the low 7 bits, keeping bits 7-13.
    void set_midi_low(int value7);
    // The 14-bit value over 16256 to the plug-in's parameter, then the changed flag.
    void apply_midi_value();
    // GUI thread: takes the flag (true when it was set).
    bool take_changed() { return changed_.exchange(0) != 0; }
    bool changed() const { return changed_.load() != 0; }

    // False for the program pseudo-parameters, whose index is none of the plug-in's.
    virtual bool is_plugin_parameter() const { return true; }
    int index() const { return index_; }
    Ctl_VST_Plugin* owner() const { return owner_; }

protected:
    Ctl_VST_Plugin* owner_;

private:
    std::atomic<uint16_t> midi_value_{0};
    std::atomic<uint8_t> changed_{0};
    std::atomic<int32_t> midi_controller_id_{-1};
    std::atomic<int32_t> nrpn_number_{0};
    int index_;
};

// "Program" (index kProgram) and "Program Name" (index kProgramName) of a hosted plug-in.
class parameter_vst_xtra : public parameter_vst {
public:
    static constexpr int kProgram = 0;
    static constexpr int kProgramName = 1;

    parameter_vst_xtra(Ctl_VST_Plugin* owner, int which) : parameter_vst(owner, which) {}

    bool can_be_automated() const override { return false; }
    bool is_plugin_parameter() const override { return false; }
    float get_normalised() const override { return 0.0f; }
    // Ignored: the index is not one of the plug-in's parameters (its texts select and rename).
    void set_normalised(float) override {}
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    std::string get_name() const override;
    int datatype() const override { return index() == kProgram ? DT_ENUM : DT_TEXT; }
    // The current program number ("%d"), or the current program's name from the plug-in.
    std::string get_text() const override;
    std::string get_display_text() const override { return get_text(); }
    // Selects the program with that number, or renames the current program.
    void set_text(std::string_view text) override;
    // "Program Name": the cached names joined by ",", the first followed by "=0" when it is not
    // empty; empty without programs and for "Program".
    std::string choice_list() const override;
    int maximum() const override;
    std::string description() const override { return get_name(); }
};
