/*
 * Builds and tears down the two units as a pair. CreateUnit makes both and links them, ConnectUnit
 * hands the output side to the engine after the input side, and ForgetUnit lets go of both.
 */
#include "module_docs/feedback_delay_document.h"

#include "modules/signal/delays/ug_feedback_delay.h"
#include "modules/signal/delays/ug_feedback_delay_out.h"
#include "platform/archive.h"

namespace {

constexpr const char* kOutputSideType = "Feedback Delay Output";

}  // namespace

std::unique_ptr<CDocOb> CFeedbackDelay::Create(Module_Info* type) {
    return std::make_unique<CFeedbackDelay>(type);
}

const vl::ArchiveClass& CFeedbackDelay::archive_class() {
    static const vl::ArchiveClass record("CFeedbackDelay", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<CFeedbackDelay>());
    return record;
}

std::unique_ptr<ug_base> CFeedbackDelay::CreateUnit(VlAudioMaster* master) {
    hidden_.Forget();
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    auto* input_side = dynamic_cast<ug_feedback_delay*>(unit.get());
    // Without the expected input side there is nothing to pair, so the base result, possibly null,
    // is returned as it is.
    if (input_side == nullptr)
        return unit;
    ug_base* made = nullptr;
    try {
        made = hidden_.Make(kOutputSideType, this, master);
    } catch (...) {
        // The input side goes with the unwinding: the module must not keep pointing at it.
        ForgetUnit();
        throw;
    }
    if (auto* output_side = dynamic_cast<ug_feedback_delay_out*>(made)) {
        // The raw pointer stays good through adoption, since moving the owning pointer does not
        // move the unit.
        input_side->attach_partner(output_side);
    } else {
        hidden_.Forget();
    }
    return unit;
}

ug_base* CFeedbackDelay::ConnectUnit(ug_container& unit_list, ug_container* parent) {
    ug_base* unit = CUG::ConnectUnit(unit_list, parent);
    // If the base connects nothing, the output side stays pending until it is forgotten or a new
    // build drops it.
    if (unit != nullptr)
        hidden_.AdoptInto(unit_list, parent);
    return unit;
}

void CFeedbackDelay::ForgetUnit() {
    CUG::ForgetUnit();
    hidden_.Forget();
}
