/*
 * Translates between a pattern sequencer's state and the text and float values of a generic
 * parameter. Nothing is cached: getters read the sequencer and setters write to it, with kind_
 * choosing the group and index_ the step, row or setting. Note-step and drum-step access goes
 * through dynamic_cast, so on another type of sequencer those values read as empty or zero and
 * writes to them do nothing. A step edit copies the edited step, changes one field, stores it and
 * resends the pattern.
 */
#include "module_docs/sequencer/parameter_sequencer.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "document/default_control_choice.h"
#include "document/gp_array.h"
#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cpatt_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "platform/text_number.h"

namespace {

struct SettingInfo {
    std::string_view name;
    int datatype;
    std::string_view choices;
    // The sequencer panel's widget: edit boxes as wide as the numbers they hold.
    DefaultControlKind widget;
    int width_chars;
    const char* image;
};

using enum DefaultControlKind;

// Rows are looked up by the Setting enum's values, from kBpm at 0 to kSlide at 10, so a new
// setting must take the same position in both. The ranges are only handed out by choice_list;
// set_text does not check against them.
constexpr std::array<SettingInfo, 11> kSettings = {{
    {"BPM", DT_DOUBLE, "", edit, 3, nullptr},
    {"StepNum", DT_ENUM, "range 0,99", edit_with_spin, 2, nullptr},
    {"StepCount", DT_ENUM, "range 1,32", edit, 3, nullptr},
    {"Bar", DT_ENUM, "range 0,99", edit_with_spin, 2, nullptr},
    {"Pattern", DT_ENUM, "range -1,99", edit_with_spin, 3, nullptr},
    {"Note", DT_ENUM, "Patt Mode,Song Mode", edit, 3, nullptr},
    {"Velocity", DT_ENUM, "Patt Mode,Song Mode", edit, 3, nullptr},
    {"Modulation", DT_ENUM, "Patt Mode,Song Mode", edit, 3, nullptr},
    {"Mode", DT_ENUM, "Patt Mode,Song Mode", combo, 8, nullptr},
    {"Beat", DT_BOOL, "", bitmap_button, 0, "led"},
    {"Slide", DT_BOOL, "", bitmap_button, 0, "button_sm"},
}};

// A drum row's button shows its name in red while the row is the selected one.
constexpr uint32_t kDrumRowColour = 0x001E1EFF;  // red 255, green 30, blue 30

// Indexed by note % 12, so C has to come first.
constexpr std::array<std::string_view, 12> kNoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};

// A number typed into a setting, truncated toward zero and kept within int range.
int Truncated(double value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    // Both limits are tested before the cast because converting a double outside int's range is
    // undefined. Within them 3.9 becomes 3 and -3.9 becomes -3.
    if (!(value > -2.0e9))
        return -2000000000;
    if (value > 2.0e9)
        return 2000000000;
    return static_cast<int>(value);
}

}  // namespace

std::unique_ptr<gp_array> parameter_sequencer::create_value_array(int) {
    return nullptr;
}

CVisualOb* parameter_sequencer::create_default_control() {
    DefaultControlChoice shape;
    // An unknown kind or index leaves the shape as constructed, and it is still passed to
    // create_control_shaped below.
    switch (kind_) {
        case kDrumStep:
            shape = {bitmap_button, 0, "button"};
            break;
        case kDrumRow:
            shape = DefaultControlChoice::TextButton(std::string(CDrumSeq::DrumShortName(index_)),
                                                     kDrumRowColour);
            break;
        case kSetting:
            if (index_ >= 0 && index_ < static_cast<int>(kSettings.size())) {
                const SettingInfo& setting = kSettings[static_cast<size_t>(index_)];
                shape = {setting.widget, setting.width_chars, setting.image};
            }
            break;
        default:
            break;
    }
    return create_control_shaped(shape);
}

std::string parameter_sequencer::NoteName(int note) {
    // Tested first because a negative note would give a negative remainder and index outside the
    // table. For 49 the remainder 1 gives "C#" and the quotient 4 the octave, "C#4".
    if (note < 0)
        return "***";
    return std::string(kNoteNames[static_cast<size_t>(note % 12)]) + vl::format_int(note / 12);
}

// Inverse of NoteName for notes 0 to 127; "***" comes back as -1, a rest. Letters work in either
// case, text after the octave digits is ignored, and a bare number such as "60" names no note
// because the first character must be a letter from A to G.
int parameter_sequencer::NoteFromText(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return -1;
    // Far enough below 0 that a following '#' still leaves it negative, which marks an unknown
    // letter.
    int value = -4;
    switch (std::toupper(static_cast<unsigned char>(text.front()))) {
        case 'C':
            value = 0;
            break;
        case 'D':
            value = 2;
            break;
        case 'E':
            value = 4;
            break;
        case 'F':
            value = 5;
            break;
        case 'G':
            value = 7;
            break;
        case 'A':
            value = 9;
            break;
        case 'B':
            value = 11;
            break;
        default:
            break;
    }
    // Drops one character here and one below, so both the letter and the '#' are gone before the
    // octave is read. The sharp is plain addition: "B#3" is 12 + 36 = 48, the same as "C4".
    if (text.size() > 1 && text[1] == '#') {
        ++value;
        text.remove_prefix(1);
    }
    text.remove_prefix(1);
    // The octave's decimal digits (an optional sign first); no digits is octave 0.
    long long octave = 0;
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // The limit on octave stops a long run of digits before the arithmetic can overflow; any
    // octave that large ends at 127 or -1 anyway.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           octave < 1000000) {
        octave = octave * 10 + (text[at] - '0');
        ++at;
    }
    if (negative)
        octave = -octave;
    // Must come before the octave is added: "X5" would otherwise give -4 + 60 = 56 and pass for a
    // note.
    if (value < 0)
        return -1;
    const long long note = value + 12 * octave;
    // "G#10" is 8 + 120 = 128 and becomes 127, while "C-1" is -12 and becomes -1.
    if (note >= 127)
        return 127;
    return note < 0 ? -1 : static_cast<int>(note);
}

std::string parameter_sequencer::get_name() const {
    switch (kind_) {
        case kDrumStep:
            return "DB";
        case kDrumRow:
            return "BB";
        case kSetting:
            if (index_ >= 0 && index_ < static_cast<int>(kSettings.size()))
                return std::string(kSettings[static_cast<size_t>(index_)].name);
            return {};
        default:
            return {};
    }
}

int parameter_sequencer::datatype() const {
    if (kind_ == kSetting && index_ >= 0 && index_ < static_cast<int>(kSettings.size()))
        return kSettings[static_cast<size_t>(index_)].datatype;
    // Drum steps and drum rows have no entry in the table and report a floating-point type.
    return DT_DOUBLE;
}

std::string parameter_sequencer::choice_list() const {
    if (kind_ == kSetting && index_ >= 0 && index_ < static_cast<int>(kSettings.size()))
        return std::string(kSettings[static_cast<size_t>(index_)].choices);
    return {};
}

bool parameter_sequencer::is_editable() const {
    if (kind_ != kSetting)
        return true;
    // The settings that need a selected pattern are the ones CStepSeq2::OnPatternSelected
    // announces as changed in editability; the two lists have to stay in step, or widgets keep an
    // outdated state.
    switch (index_) {
        case kStepNum:
        case kStepCount:
        case kNote:
        case kVelocity:
        case kModulation:
        case kSlide:
            return sequencer_->CurrentPattern() >= 0;
        case kBar:
            return sequencer_->SongMode();
        default:
            return true;
    }
}

std::string parameter_sequencer::get_text() const {
    if (kind_ != kSetting)
        return {};
    const auto* steps = dynamic_cast<const CStepSeq2*>(sequencer_);
    // Empty both for a sequencer without note steps and while no pattern is selected, so the cases
    // below need one test. They then show "***" for the note and 0 for the other step values.
    const std::optional<SeqStep> step =
        steps != nullptr ? steps->EditedStep() : std::optional<SeqStep>{};
    switch (index_) {
        case kBpm:
            return vl::format_fixed(sequencer_->Tempo(), 1);
        case kStepNum:
            return vl::format_int(steps != nullptr ? steps->CurrentStep() : 0);
        case kStepCount:
            return vl::format_int(sequencer_->StepCount(sequencer_->CurrentPattern()));
        case kBar:
            return vl::format_int(sequencer_->CurrentBar());
        case kPattern:
            return vl::format_int(sequencer_->CurrentPattern());
        case kNote:
            return NoteName(step ? step->note : -1);
        case kVelocity:
            return vl::format_int(step ? step->velocity : 0);
        case kModulation:
            return vl::format_int(step ? step->modulation : 0);
        case kMode:
            // The choice is given as its number, not its name, and set_text reads a number back.
            return vl::format_int(sequencer_->SongMode() ? 1 : 0);
        case kSlide:
            return vl::format_int(step && step->slide ? 1 : 0);
        default:
            return {};
    }
}

void parameter_sequencer::set_text(std::string_view text) {
    if (kind_ == kSetting) {
        // Parsed once for all the numeric settings; the note case ignores it and reads the
        // original text.
        const double value = vl::parse_double(text);
        auto* steps = dynamic_cast<CStepSeq2*>(sequencer_);
        std::optional<SeqStep> step =
            steps != nullptr ? steps->EditedStep() : std::optional<SeqStep>{};
        switch (index_) {
            case kBpm:
                sequencer_->SetTempo(static_cast<float>(value));
                break;
            case kStepNum:
                if (steps != nullptr)
                    steps->SetStepNum(Truncated(value));
                break;
            case kStepCount:
                sequencer_->SetStepCount(Truncated(value));
                break;
            case kBar:
                sequencer_->SetBar(Truncated(value));
                break;
            case kPattern:
                sequencer_->SetPattern(Truncated(value));
                break;
            case kNote:
            case kVelocity:
            case kModulation:
                // A present step also proves that steps is not null, so the call below needs no
                // test of its own.
                if (step) {
                    if (index_ == kNote)
                        step->note = NoteFromText(text);
                    else if (index_ == kVelocity)
                        step->velocity = Truncated(value);
                    else
                        step->modulation = Truncated(value);
                    // Stored before the pattern is sent, so that what is passed on includes the
                    // edit.
                    steps->SetEditedStep(*step);
                    sequencer_->SendPatternToUnit(sequencer_->CurrentPattern());
                }
                break;
            case kMode:
                sequencer_->SetSongMode(value > 0.5);
                break;
            default:
                break;
        }
    }
    // Reached for every kind and index, even when the text was ignored or no step was selected.
    notify_value_changed();
}

// Values are not scaled to 0..1 throughout: tempo is returned as it is, so 120 BPM reads as 120,
// and the beat is passed on unchanged. Switches give 0 or 1, and settings that are handled as text
// give 0.
float parameter_sequencer::get_normalised() const {
    switch (kind_) {
        case kDrumStep: {
            const auto* drums = dynamic_cast<const CDrumSeq*>(sequencer_);
            return drums != nullptr && drums->IsStepSet(index_) ? 1.0f : 0.0f;
        }
        case kDrumRow: {
            const auto* drums = dynamic_cast<const CDrumSeq*>(sequencer_);
            return drums != nullptr && drums->SelectedDrum() == index_ ? 1.0f : 0.0f;
        }
        case kSetting:
            if (index_ == kBpm)
                return sequencer_->Tempo();
            if (index_ == kBeat)
                return sequencer_->Beat();
            if (index_ == kSlide) {
                const auto* steps = dynamic_cast<const CStepSeq2*>(sequencer_);
                const std::optional<SeqStep> step =
                    steps != nullptr ? steps->EditedStep() : std::optional<SeqStep>{};
                return step && step->slide ? 1.0f : 0.0f;
            }
            return 0.0f;
        default:
            return 0.0f;
    }
}

void parameter_sequencer::set_normalised(float normalised) {
    switch (kind_) {
        case kDrumStep:
            if (auto* drums = dynamic_cast<CDrumSeq*>(sequencer_))
                drums->SetStep(index_, normalised > 0.5f);
            break;
        case kDrumRow:
            // Selects the row whatever the value, so 0 does not deselect it; another row has to be
            // chosen instead.
            sequencer_->SelectDrum(index_);
            break;
        case kSetting:
            if (index_ == kBpm) {
                // Taken as beats per minute without scaling, matching get_normalised.
                sequencer_->SetTempo(normalised);
            } else if (index_ == kSlide) {
                auto* steps = dynamic_cast<CStepSeq2*>(sequencer_);
                std::optional<SeqStep> step =
                    steps != nullptr ? steps->EditedStep() : std::optional<SeqStep>{};
                // The whole step is written back with only slide changed, so its note, velocity,
                // modulation and spare value survive the toggle.
                if (step) {
                    step->slide = normalised > 0.5f;
                    steps->SetEditedStep(*step);
                    sequencer_->SendPatternToUnit(sequencer_->CurrentPattern());
                }
            }
            break;
        default:
            break;
    }
    notify_value_changed();
}
