/*
 * Passes parameter access through to the hosted plug-in's wrapper, with defaults where there is no
 * owner. MIDI automation takes its own path: the high and low setters assemble a 14-bit value,
 * apply_midi_value scales it and writes it to the plug-in, and a flag tells the GUI side. The
 * program pseudo-parameters at the end work on the owner's programs instead of the wrapper's
 * parameters.
 */
#include "hosting/parameter_vst.h"

#include <string>

#include "hosting/ctl_vst_plugin.h"
#include "platform/text_number.h"

namespace {

constexpr int kLow7 = 0x7F;
constexpr int kHigh7 = 0x3F80;

}  // namespace

parameter_vst::parameter_vst(Ctl_VST_Plugin* owner, int index) : owner_(owner), index_(index) {}

parameter_vst::~parameter_vst() = default;

bool parameter_vst::can_be_automated() const {
    return owner_ != nullptr && owner_->Wrapper().CanBeAutomated(index_);
}

void parameter_vst::set_midi_controller_id(int id) {
    // Stored before the rebuild, so that the new map is made with the new id.
    midi_controller_id_.store(id);
    if (owner_ != nullptr)
        owner_->RebuildAutomationMap();
}

void parameter_vst::set_midi_nrpn(int number) {
    nrpn_number_.store(number);
}

void parameter_vst::set_assignment(int controller_id, int nrpn) {
    midi_controller_id_.store(controller_id);
    nrpn_number_.store(nrpn);
}

float parameter_vst::get_normalised() const {
    return owner_ != nullptr ? owner_->Wrapper().GetParameter(index_) : 0.0f;
}

void parameter_vst::set_normalised(float normalised) {
    if (owner_ != nullptr)
        owner_->Wrapper().SetParameter(index_, normalised);
    // Sent after the write, so that a listener that reads the value back gets it from the plug-in
    // after the change.
    notify_value_changed();
}

std::string parameter_vst::unit_label() const {
    return owner_ != nullptr ? owner_->Wrapper().GetParamLabel(index_) : std::string();
}

std::string parameter_vst::get_text() const {
    return vl::format_fixed(get_normalised(), 6);
}

std::string parameter_vst::get_display_text() const {
    return owner_ != nullptr ? owner_->Wrapper().GetParamDisplay(index_) : std::string();
}

void parameter_vst::set_text(std::string_view text) {
    if (owner_ != nullptr)
        owner_->Wrapper().SetParameter(index_, static_cast<float>(vl::parse_double(text)));
}

std::string parameter_vst::get_name() const {
    return owner_ != nullptr ? owner_->Wrapper().GetParamName(index_) : std::string();
}

// With a low part of 5, a high value of 100 gives 100 * 128 + 5 = 12805. Load and store are
// separate steps, so this and set_midi_low must be called from one thread.
void parameter_vst::set_midi_high(int value7) {
    const int value =
        (midi_value_.load(std::memory_order_relaxed) & kLow7) | ((value7 & kLow7) << 7);
    midi_value_.store(static_cast<uint16_t>(value), std::memory_order_relaxed);
}

void parameter_vst::set_midi_low(int value7) {
    const int value = (midi_value_.load(std::memory_order_relaxed) & kHigh7) | (value7 & kLow7);
    midi_value_.store(static_cast<uint16_t>(value), std::memory_order_relaxed);
}

void parameter_vst::apply_midi_value() {
    // 16383 / 16256 is a little above full scale: the wrapper holds every value it passes to a
    // plug-in within 0..1.
    const float value = static_cast<float>(midi_value()) * (1.0f / kMidiFullScale);
    if (owner_ != nullptr)
        owner_->Wrapper().SetParameter(index_, value);
    // Set after the parameter, so that whoever takes the flag finds the new value in the plug-in.
    // No notification is sent from here, as this runs on the audio thread.
    changed_.store(1);
}

// ---- parameter_vst_xtra ---------------------------------------------------------------------

std::string parameter_vst_xtra::get_name() const {
    switch (index()) {
        case kProgram:
            return "Program";
        case kProgramName:
            return "Program Name";
        default:
            return "???";
    }
}

std::string parameter_vst_xtra::get_text() const {
    if (owner_ == nullptr)
        return {};
    if (index() == kProgram)
        return vl::format_int(owner_->GetCurrentProgram());
    return owner_->GetCurrentProgramName();
}

void parameter_vst_xtra::set_text(std::string_view text) {
    if (owner_ == nullptr)
        return;
    if (index() == kProgram) {
        owner_->SelectProgram(static_cast<int>(vl::parse_int(text)));
        return;
    }
    owner_->SetProgramName(text);
}

std::string parameter_vst_xtra::choice_list() const {
    if (owner_ == nullptr || index() != kProgramName)
        return {};
    const int count = owner_->NumPrograms();
    std::string list;
    for (int i = 0; i < count; ++i) {
        const std::string name = owner_->ProgramNameAt(i);
        if (i > 0)
            list += ',';
        list += name;
        // Programs "Lead" and "Bass" give "Lead=0,Bass"; with an empty first name the list is
        // ",Bass".
        if (i == 0 && !name.empty())
            list += "=0";
    }
    return list;
}

int parameter_vst_xtra::maximum() const {
    return owner_ != nullptr ? owner_->NumPrograms() : 0;
}
