/*
 * Carries values both ways between a panel widget and the document. A widget change arrives at
 * on_control_value, which writes a parameter or runs an action; a parameter change arrives at
 * OnNotify, and OnValueChanged pushes it back through control_. The parameter mappers start
 * listening in their constructors, before a widget is attached. The feature mappers instead act as
 * a float variable towards the control and as an event trigger towards the feature; can_connect
 * has to succeed before connect is called.
 */
#include "document/control_mapper.h"

#include <vector>

#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "document/it_enum_list.h"
#include "document/notification_codes.h"
#include "engine/value_list.h"
#include "platform/text_number.h"

namespace {

constexpr int kHelpHint = 512;
constexpr int kCopyProgramsHint = 128;
constexpr int kCopyProgramsCommand = 32788;

// Returns the first parameter whose name matches exactly, or null when the object offers no
// iterator or no match.
generic_parameter* find_parameter(CDocOb& object, std::string_view name) {
    std::unique_ptr<GenericIterator<generic_parameter>> it = object.CreateParameterIterator();
    if (!it)
        return nullptr;
    for (it->first(); !it->is_done(); it->next()) {
        if (generic_parameter* parameter = it->current(); parameter->get_name() == name)
            return parameter;
    }
    return nullptr;
}

}  // namespace

// ---- ParamWatcher ---------------------------------------------------------------------------

ParamWatcher::~ParamWatcher() {
    if (parameter_ != nullptr)
        parameter_->RemoveListener(this);
}

void ParamWatcher::Watch(generic_parameter* parameter) {
    // The old parameter is left first, so a watcher listens to at most one; watching null just
    // detaches.
    if (parameter_ != nullptr)
        parameter_->RemoveListener(this);
    parameter_ = parameter;
    if (parameter_ == nullptr)
        return;
    parameter_->AddListener(this);
    // From a mapper's constructor this reaches the override while control_ is still null, so
    // nothing is pushed to a widget yet.
    OnValueChanged();
}

void ParamWatcher::OnNotify(Notifier*, int32_t code, intptr_t) {
    // The pointer is dropped without RemoveListener, so neither the destructor nor a later Watch
    // touches the dying parameter.
    if (code == NC_OBJECT_DYING) {
        parameter_ = nullptr;
    } else if (code == NC_VALUE_CHANGED && parameter_ != nullptr) {
        OnValueChanged();
    }
}

// ---- control_mapper_bmc_param ---------------------------------------------------------------

void control_mapper_bmc_param::on_control_value(float value) {
    if (parameter() != nullptr)
        parameter()->set_normalised(value);
}

float control_mapper_bmc_param::get_value() {
    return parameter() != nullptr ? parameter()->get_normalised() : 0.0f;
}

void control_mapper_bmc_param::hint(std::string& text) {
    text = parameter() != nullptr ? parameter()->description() : std::string();
}

void control_mapper_bmc_param::OnValueChanged() {
    if (control_ != nullptr && parameter() != nullptr)
        control_->SetValue(parameter()->get_normalised());
}

// ---- control_mapper_bmc_enum ----------------------------------------------------------------

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter* parameter, int mode,
                                                 std::string value_text)
    : mode_(mode), value_text_(std::move(value_text)) {
    // Watch calls OnValueChanged straight away, so mode_ and value_text_ must already be set, as
    // the initialiser list ensures.
    Watch(parameter);
}

float control_mapper_bmc_enum::get_value() {
    generic_parameter* p = parameter();
    if (p == nullptr)
        return 0.0f;
    if (mode_ == kModeRange) {
        int lowest = 0;
        int highest = 0;
        enum_list_range(p->choice_list(), lowest, highest);
        // A single distinct value would divide by zero below. With choices from 2 to 6, the text
        // "3" gives (3 - 2) / (6 - 2) = 0.25.
        if (lowest == highest)
            return 0.0f;
        return static_cast<float>(vl::parse_int(p->get_text()) - lowest) /
               static_cast<float>(highest - lowest);
    }
    return !value_text_.empty() && control_ != nullptr && p->get_text() == value_text_ ? 1.0f
                                                                                       : 0.0f;
}

void control_mapper_bmc_enum::OnValueChanged() {
    if (control_ == nullptr)
        return;
    // Watch and OnNotify call this only with a parameter set. Stepping modes push nothing, as
    // their widget shows the press and not the parameter.
    if (mode_ == kModeRange) {
        control_->SetValue(get_value());
    } else if (!value_text_.empty()) {
        control_->SetValue(parameter()->get_text() == value_text_ ? 1.0f : 0.0f);
    }
}

void control_mapper_bmc_enum::on_control_value(float value) {
    generic_parameter* p = parameter();
    if (p == nullptr)
        return;
    if (mode_ == kModeRange) {
        p->set_normalised(value);
        return;
    }
    if (!value_text_.empty() && control_ != nullptr) {
        // Only a press selects; a release leaves the choice as it is.
        if (value > 0.0f)
            p->set_text(value_text_);
        return;
    }
    // OnValueChanged doesn't update a stepping button, so its pressed or released state is echoed
    // here.
    if (control_ != nullptr)
        control_->SetValue(value);
    if (value <= 0.0f)
        return;
    const int current = vl::parse_int(p->get_text());
    std::vector<int> values;
    it_enum_list entries(p->choice_list());
    for (entries.first(); !entries.is_done(); entries.next())
        values.push_back(entries.current_value());
    if (values.empty())
        return;
    // The list's size means the current value isn't among the choices; next then starts at the
    // first entry and previous at the last.
    size_t position = values.size();
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == current) {
            position = i;
            break;
        }
    }
    int chosen;
    if (mode_ == kModeNext) {
        // With values 0, 5, 9 and current 5, next picks 9 and then wraps to 0; previous picks 0
        // and then wraps to 9.
        chosen = position + 1 < values.size() ? values[position + 1] : values.front();
    } else {
        chosen = position != values.size() && position > 0 ? values[position - 1] : values.back();
    }
    p->set_text(vl::format_int(chosen));
}

void control_mapper_bmc_enum::hint(std::string& text) {
    text = parameter() != nullptr ? parameter()->description() : std::string();
}

// ---- control_mapper_bmc_menu ----------------------------------------------------------------

control_mapper_bmc_menu::control_mapper_bmc_menu(int kind, CDocOb* object,
                                                 menu_widget_target* menu_widget,
                                                 pattern_sequencer_target* sequencer)
    : kind_(kind), object_(object), menu_widget_(menu_widget), sequencer_(sequencer) {}

void control_mapper_bmc_menu::on_control_value(float value) {
    if (value != 0.0f || object_ == nullptr)
        return;
    switch (kind_) {
        case kHelp:
            object_->OnCommand(kHelpHint, CMD_SHOW_HELP);
            break;
        case kProgramMenu: {
            generic_parameter* names = find_parameter(*object_, "Program Name");
            if (names == nullptr)
                names = find_parameter(*object_, "Program");
            if (control_ != nullptr)
                control_->ShowProgramMenu(names);
            break;
        }
        case kBankMenu:
            if (menu_widget_ != nullptr)
                menu_widget_->ShowBankMenu();
            break;
        case kPreviousProgram:
        case kNextProgram: {
            generic_parameter* program = find_parameter(*object_, "Program");
            if (program == nullptr)
                break;
            // Program steps stop at the ends instead of wrapping: with a maximum of 127, next on
            // 127 stays there, and previous on 0 gives -1, raised to 0.
            int wanted = vl::parse_int(program->get_text()) + (kind_ == kNextProgram ? 1 : -1);
            if (kind_ == kPreviousProgram && wanted < 0)
                wanted = 0;
            if (kind_ == kNextProgram && wanted > program->maximum())
                wanted = program->maximum();
            program->set_text(vl::format_int(wanted));
            break;
        }
        case kClearPattern:
            if (sequencer_ != nullptr)
                sequencer_->ClearPattern(true);
            break;
        case kCopyPattern:
            if (sequencer_ != nullptr)
                sequencer_->ShowPatternCopyDialog();
            break;
        case kCopyPrograms:
            object_->OnCommand(kCopyProgramsHint, kCopyProgramsCommand);
            break;
        default:
            break;
    }
}

void control_mapper_bmc_menu::on_command(int hint, int command_id) {
    if (object_ != nullptr)
        object_->OnCommand(hint, command_id);
}

// ---- feature mappers ------------------------------------------------------------------------

bool control_mapper2::can_connect(generic_feature* feature, generic_control* control) {
    return control != nullptr && control->can_bind(this) &&
           event_trigger_control::can_bind(feature);
}

void control_mapper2::connect(generic_feature* feature, generic_control* control) {
    control->bind(this);
    event_trigger_control::bind(feature);
}

void control_mapper_event_trig::set(float value) {
    // Stored before the edge test, so get already returns the new value while the event is being
    // triggered.
    control_mapper2::set(value);
    const bool state = value > 0.5f;
    // Only a change of side counts: 0.2, 0.8, 0.9, 0.4 sets the state at 0.8, ignores 0.9 and
    // triggers at 0.4. Exactly 0.5 counts as low.
    if (state == last_state_)
        return;
    last_state_ = state;
    if (!state)
        trigger();
}

// Null for a direct link, which needs no mapper, and for unknown kinds, so callers must test the
// result.
std::unique_ptr<control_mapper_base> create_control_mapper(int kind) {
    if (kind == kMapperFloatToEvent)
        return std::make_unique<control_mapper_event_trig>();
    return nullptr;
}

bool control_mapper_kind_name(int kind, std::string& text) {
    switch (kind) {
        case kMapperDirectLink:
            text = "Direct Link";
            return true;
        case kMapperFloatToEvent:
            text = "Float to Event";
            return true;
        default:
            return false;
    }
}
