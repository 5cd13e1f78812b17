/*
 * Keeps an envelope in three forms: program text, a list of points, and tables for the units. The
 * text is the master copy: ParseSegments discards the list and rebuilds it, so an edit that
 * StoreSegments has not written is lost at the next parse. Text and list hold absolute times;
 * rates appear only in BuildSegmentTable. The current and sustain segments are positions, not
 * references, so inserting and deleting must shift them along with the points.
 */
#include "module_docs/envelope/ctl_env_edit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "document/parameter_cug_xtra2.h"
#include "modules/signal/generators/ug_envelope_ms.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

// Texts come from files and hosts: a number beyond single precision is kept at its edge
// rather than turned into an infinity the units would have to play.
float to_segment_float(double value) {
    return static_cast<float>(
        std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

constexpr env_segment_record kClosingRecord = {0.0f, 10.0f, env_segment_record::kLast};

}  // namespace

Ctl_Env_Edit::Ctl_Env_Edit(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDatatype(DT_TEXT);
    // The callbacks capture this object: a write runs the edit method, and a read is worked out
    // from the current segment.
    segment_parameters_[0] = AddParameter(parameter_cug_xtra2::Int(
        this, "Cur Segment", [this](int position) { SelectSegment(position); },
        [this] { return CurrentSegmentPosition(); }));
    segment_parameters_[1] = AddParameter(parameter_cug_xtra2::Float(
        this, "Segment Rate", [this](float seconds) { SetSegmentRate(seconds); },
        [this] { return CurrentSegmentRate(); }));
    segment_parameters_[2] = AddParameter(parameter_cug_xtra2::Float(
        this, "Segment Level", [this](float volts) { SetSegmentLevel(volts); },
        [this] { return CurrentSegmentVolts(); }));
    // A virtual call in a constructor reaches this class's own version, not a further override.
    // Passing false keeps the initial shape from counting as an edit.
    OnValueChanged(false);
}

std::unique_ptr<CDocOb> Ctl_Env_Edit::Create(Module_Info* type) {
    return std::make_unique<Ctl_Env_Edit>(type);
}

const vl::ArchiveClass& Ctl_Env_Edit::archive_class() {
    static const vl::ArchiveClass record("Ctl_Env_Edit", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_Env_Edit>());
    return record;
}

void Ctl_Env_Edit::Serialize(vl::Archive& ar) {
    Ctl_SelfDrawing::Serialize(ar);
    // The list is derived from the text, so it can be rebuilt only after the base has read its
    // record. Saving needs no such step.
    if (ar.is_loading()) {
        EnsureProgramText();
        ParseSegments();
    }
}

void Ctl_Env_Edit::AfterLoad() {
    Ctl_SelfDrawing::AfterLoad();
    EnsureProgramText();
    ParseSegments();
}

// ---- Value flow -----------------------------------------------------------------------------

bool Ctl_Env_Edit::EnsureProgramText() {
    // Without programs there is no slot to store the default in. The result is true only when the
    // default was written.
    if (EffectiveProgramCount() <= 0 || !FormatProgramValue(-1).empty())
        return false;
    // Quietly: the default is not an edit, and nothing is marked modified.
    ParseValue(CurrentProgram(), kDefaultText);
    return true;
}

void Ctl_Env_Edit::OnValueChanged(bool edited) {
    // An empty text stands for the default shape; it is parsed at once so that a unit built
    // before any other change plays it rather than nothing.
    EnsureProgramText();
    // The list has to be rebuilt before the base call, because listeners and units told from there
    // work from it.
    ParseSegments();
    CControl::OnValueChanged(edited);
    RedrawDisplay();
}

void Ctl_Env_Edit::OnProgramChanged(int program) {
    CControl::OnProgramChanged(program);
    // The units keep their table across the program-change event: the new program's shape has
    // to be handed over from here.
    if (EffectiveProgramCount() > 1 && !UnitPlaysSegments())
        SendValueToUnit();
}

bool Ctl_Env_Edit::UnitPlaysSegments() {
    const ug_env_seg_pointer* table = tables_.current_segment_table();
    if (table == nullptr)
        return false;
    const std::vector<env_segment_record> records = BuildSegmentTable();
    // The counts must match before the loop, which indexes the held table by the new one's size.
    if (table->record_count != static_cast<int32_t>(records.size()))
        return false;
    for (size_t i = 0; i < records.size(); ++i) {
        // Exact float comparison works here because both tables come from the same arithmetic in
        // BuildSegmentTable, so equal points give equal rates.
        const env_segment_record& held = table->records[i];
        if (held.level != records[i].level || held.rate != records[i].rate ||
            held.type != records[i].type)
            return false;
    }
    return true;
}

std::unique_ptr<ug_base> Ctl_Env_Edit::CreateUnit(VlAudioMaster* master) {
    MirrorPlugSettings();
    // Naming CUG bypasses any CreateUnit override in the classes between, so the plug settings are
    // mirrored explicitly first.
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    if (unit != nullptr)
        SendValueToUnit();
    return unit;
}

void Ctl_Env_Edit::SendValueToUnit() {
    if (Unit() == nullptr)
        return;
    const std::vector<env_segment_record> records = BuildSegmentTable();
    // The table is published before the notification, so a unit acting on the message finds the
    // new one.
    tables_.publish(records);
    SendToClones(ug_envelope_ms::kNotifyTableEdited, 0);
}

// ---- The segment list -----------------------------------------------------------------------

void Ctl_Env_Edit::ParseSegments() {
    // Outside a store, having no current segment means choosing the first. During a store -1 is
    // kept, and no position equals it. A remembered position beyond the end of the new list leaves
    // nothing current.
    int remembered = current_ < 0 ? 0 : current_;
    if (storing_ && current_ < 0)
        remembered = -1;
    segments_.clear();
    current_ = -1;
    sustain_ = -1;

    const std::string text = FormatProgramValue(-1);
    std::string_view remaining = text;
    // Each pass consumes one item up to its ")". For "S(0.4,0.8)(1.0,0.0)" the marks are at 1, 5
    // and 9, giving time 0.4 and level 0.8, and "(1.0,0.0)" remains.
    while (!remaining.empty()) {
        const size_t close = remaining.find(')');
        // Without a further ")", or with one at the very start, reading stops; the points found so
        // far are kept.
        if (close == std::string_view::npos || close == 0)
            break;
        const size_t open = remaining.find('(');
        const size_t comma = remaining.find(',');
        // An item without "(time," before its ")" is damaged: it is dropped, the rest is read.
        if (open != std::string_view::npos && comma != std::string_view::npos && open < comma &&
            comma < close) {
            const float time =
                to_segment_float(vl::parse_double(remaining.substr(open + 1, comma - open - 1)));
            const float level =
                to_segment_float(vl::parse_double(remaining.substr(comma + 1, close - comma - 1)));
            segments_.push_back({level, time});
            const int position = static_cast<int>(segments_.size()) - 1;
            if (position == remembered)
                current_ = position;
            // The mark must be the item's first character. If several items carry one, the last
            // wins.
            if (remaining.front() == 'S')
                sustain_ = position;
        }
        remaining.remove_prefix(close + 1);
    }
}

std::string Ctl_Env_Edit::SegmentText() const {
    std::string text;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (static_cast<int>(i) == sustain_)
            text += 'S';
        text += '(';
        // Six decimals set the resolution of a stored shape: a time of 0.1 is written as
        // "0.100000", and smaller changes leave the text equal.
        text += vl::format_fixed(segments_[i].time, 6);
        text += ',';
        text += vl::format_fixed(segments_[i].level, 6);
        text += ')';
    }
    return text;
}

std::vector<env_segment_record> Ctl_Env_Edit::BuildSegmentTable() const {
    std::vector<env_segment_record> records;
    records.reserve(segments_.size() + 1);
    float previous_level = 0.0f;
    float previous_time = 0.0f;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const env_seg& segment = segments_[i];
        // The rate is the level change per second since the previous point, the first being
        // measured from level 0 at time 0. The default shape gives 1.0 / 0.1 = 10, then 0.2 / 0.3
        // = about 0.67, then 0.8 / 0.6 = about 1.33.
        float rate = std::fabs(segment.level - previous_level) /
                     std::max(std::fabs(segment.time - previous_time), kShortestSegment);
        // Parsed levels are bounded only by the float range, so dividing a huge one by a tiny time
        // can overflow.
        if (!std::isfinite(rate))
            rate = FLT_MAX;
        int32_t kind = static_cast<int>(i) == sustain_ ? env_segment_record::kSustain
                                                       : env_segment_record::kOrdinary;
        // Tested after the sustain mark and overriding it: a final point marked as sustain still
        // goes out as the last segment.
        if (i + 1 == segments_.size())
            kind = env_segment_record::kLast;
        records.push_back({segment.level, rate, kind});
        previous_level = segment.level;
        previous_time = segment.time;
    }
    // An empty list still yields this one record, so a table is never empty.
    records.push_back(kClosingRecord);
    return records;
}

float Ctl_Env_Edit::TimeBefore(int position) const {
    return position > 0 ? segments_[static_cast<size_t>(position - 1)].time : 0.0f;
}

float Ctl_Env_Edit::CurrentSegmentRate() const {
    if (!HasCurrent())
        return 0.0f;
    return segments_[static_cast<size_t>(current_)].time - TimeBefore(current_);
}

float Ctl_Env_Edit::CurrentSegmentVolts() const {
    if (!HasCurrent())
        return 0.0f;
    return segments_[static_cast<size_t>(current_)].level * 10.0f;
}

void Ctl_Env_Edit::RefreshSegmentParameters() {
    for (generic_parameter* parameter : segment_parameters_) {
        // The array starts as nulls and is filled one entry at a time, so a refresh during
        // construction must skip the missing ones.
        if (parameter != nullptr)
            parameter->notify_value_changed_by_program();
    }
}

// ---- Edits ----------------------------------------------------------------------------------

void Ctl_Env_Edit::StoreSegments() {
    // Must stay set until the text has been parsed again, since ParseSegments reads it to keep a
    // deleted segment's place unselected.
    storing_ = true;
    const std::string text = SegmentText();
    if (text != FormatProgramValue(-1)) {
        // Comes back through OnValueChanged: parsed, told, handed to the units.
        SetProgramText(-1, text);
    } else {
        // Changes below the text's precision: the list follows the stored shape again.
        ParseSegments();
    }
    storing_ = false;
    RefreshSegmentParameters();
}

void Ctl_Env_Edit::SelectSegment(int position) {
    if (position < 0 || position >= static_cast<int>(segments_.size()))
        return;
    // Selecting is not an edit: the text and the units' table stay as they are.
    current_ = position;
    RefreshSegmentParameters();
    RedrawDisplay();
}

void Ctl_Env_Edit::SetSegmentRate(float seconds) {
    if (!HasCurrent() || !std::isfinite(seconds))
        return;
    // Only this point moves. Setting 0.5 at position 1 of the default shape puts it at 0.1 + 0.5 =
    // 0.6, and the following segment shrinks from 0.6 to 0.4 seconds.
    segments_[static_cast<size_t>(current_)].time = TimeBefore(current_) + seconds;
    StoreSegments();
}

void Ctl_Env_Edit::SetSegmentLevel(float volts) {
    // The envelope ends at 0: the last point's level is not the user's to set.
    if (!HasCurrent() || IsLast(current_) || !std::isfinite(volts))
        return;
    // 8 volts are stored as 0.8; 15 volts are limited to 1.0.
    segments_[static_cast<size_t>(current_)].level = std::clamp(volts * 0.1f, -1.0f, 1.0f);
    StoreSegments();
}

void Ctl_Env_Edit::DeleteSegment() {
    // The last point ends the envelope and is never offered for deletion.
    if (!HasCurrent() || IsLast(current_))
        return;
    // Deleting the sustain segment leaves none. One further on moves down with its point: sustain
    // 2 becomes 1 when position 1 goes.
    if (sustain_ == current_)
        sustain_ = -1;
    else if (sustain_ > current_)
        --sustain_;
    segments_.erase(segments_.begin() + current_);
    // Nothing is selected afterwards, so repeating the command deletes nothing until a segment is
    // chosen again.
    current_ = -1;
    StoreSegments();
}

void Ctl_Env_Edit::InsertSegment() {
    if (!HasCurrent())
        return;
    // Both points are copied because the insertion below may reallocate the list. At position 1 of
    // the default shape, the points (0.1,1.0) and (0.4,0.8) give a new one at time 0.25, level
    // 0.9.
    const env_seg here = segments_[static_cast<size_t>(current_)];
    const env_seg before =
        current_ > 0 ? segments_[static_cast<size_t>(current_ - 1)] : env_seg{0.0f, 0.0f};
    const env_seg middle{(here.level + before.level) * 0.5f, (here.time + before.time) * 0.5f};
    segments_.insert(segments_.begin() + current_, middle);
    // The new point takes the current position, so marks at or after it move up one and stay with
    // their original points.
    if (sustain_ >= current_)
        ++sustain_;
    ++current_;
    StoreSegments();
}

void Ctl_Env_Edit::ToggleSustain() {
    if (!HasCurrent())
        return;
    // One position holds the mark, so setting it here takes it from whichever segment had it.
    sustain_ = sustain_ == current_ ? -1 : current_;
    StoreSegments();
}

void Ctl_Env_Edit::MoveSegment(float delta_time, float delta_level) {
    if (!HasCurrent() || !std::isfinite(delta_time) || !std::isfinite(delta_level))
        return;
    env_seg& segment = segments_[static_cast<size_t>(current_)];
    float level = segment.level - delta_level;
    float upper = kLatestTime;
    // This also brings a last point whose text gave another level down to 0 on its first move.
    if (IsLast(current_))
        level = 0.0f;
    else
        upper = segments_[static_cast<size_t>(current_ + 1)].time;
    // In the default shape, position 1 can move between 0.1 and 1.0. Parsed times may be out of
    // order: with a lower limit of 0.5 and an upper of 0.3, the point lands on 0.5.
    const float lower = TimeBefore(current_);
    // The lower limit wins when the neighbours cross.
    segment.time = std::max(std::min(segment.time + delta_time, upper), lower);
    segment.level = std::clamp(level, -1.0f, 1.0f);
    RefreshSegmentParameters();
}

void Ctl_Env_Edit::OnCommand(int hint, int command_id) {
    // The edit methods check for a current segment themselves, so these commands change nothing
    // when none is selected.
    switch (command_id) {
        case kCmdDeleteSegment:
            DeleteSegment();
            return;
        case kCmdInsertSegment:
            InsertSegment();
            return;
        case kCmdSustainSegment:
            ToggleSustain();
            return;
        default:
            Ctl_SelfDrawing::OnCommand(hint, command_id);
            return;
    }
}
