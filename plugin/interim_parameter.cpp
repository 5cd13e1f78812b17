/*
 * Keeps one text value per program and works on the one that current_ selects. Edits and program
 * changes end in different notifications, so listeners can tell them apart.
 */
#include "plugin/interim_parameter.h"

#include "platform/archive.h"
#include "platform/text_number.h"

InterimParameter::InterimParameter() : values_(kProgramSlots, "0") {}

InterimParameter::InterimParameter(std::string name, bool automatable, std::string label)
    : name_(std::move(name)),
      label_(std::move(label)),
      automatable_(automatable),
      values_(kProgramSlots, "0") {}

const vl::ArchiveClass& InterimParameter::archive_class() {
    static const vl::ArchiveClass record("VlInterimParameter", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<InterimParameter>());
    return record;
}

void InterimParameter::Serialize(vl::Archive& ar) {
    ar.io(name_);
    ar.io(label_);
    if (ar.is_storing()) {
        ar.write_u8(automatable_ ? 1 : 0);
        ar.write_text_array(values_);
        return;
    }
    automatable_ = ar.read_u8() != 0;
    std::vector<std::string> values = ar.read_text_array();
    // The table must have one value per slot, because set_text indexes it without a check.
    if (values.size() != static_cast<size_t>(kProgramSlots))
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "A parameter holds " +
                                   vl::format_int(static_cast<long long>(values.size())) +
                                   " program values");
    values_ = std::move(values);
}

// The values themselves do not change here, only which one is current. A number out of range is
// ignored without a notification, which keeps current_ a valid index.
void InterimParameter::LoadProgram(int program) {
    if (program < 0 || program >= kProgramSlots)
        return;
    current_ = program;
    notify_value_changed_by_program();
}

void InterimParameter::set_normalised(float normalised) {
    set_text(vl::format_general(static_cast<double>(normalised) * 10.0, 6));
}

// Only the current program's value is replaced, and the text is stored as given, without parsing.
void InterimParameter::set_text(std::string_view text) {
    values_[static_cast<size_t>(current_)] = std::string(text);
    notify_value_changed();
}
