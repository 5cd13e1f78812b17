/*
 * Runs the selection logic common to the pattern sequencers: a current bar names a pattern, and
 * the current pattern decides which step count is shown and edited. User edits enter through the
 * Set methods, which store the value, notify the parameters of the matching name and tell the
 * engine unit. The unit's own progress enters through Refresh, which moves the bar in song mode.
 * Values the audio thread also reads are relaxed atomics, while the current bar, tempo and beat
 * are plain members.
 */
#include "module_docs/sequencer/cpatt_seq.h"

#include <algorithm>

#include "document/document_view_factory.h"
#include "document/panel_dialog_hooks.h"
#include "document/view_kinds.h"
#include "module_docs/sequencer/parameter_sequencer.h"
#include "modules/control/panel/ug_step_sequencer.h"
#include "platform/archive.h"

namespace {
constexpr size_t kOldPrefixBytes = 16;
}

CPattSeq::CPattSeq(Module_Info* type, uint8_t panel_kind)
    : CControl(type), panel_kind_(panel_kind) {
    SetProgramCount(0);
    SetDatatype(DT_DOUBLE);
    for (auto& entry : bars_)
        entry.store(kNoPattern, std::memory_order_relaxed);
    // Every bar is empty except the first, which names pattern 1.
    bars_[0].store(1, std::memory_order_relaxed);
    for (auto& count : step_counts_)
        count.store(kDefaultStepCount, std::memory_order_relaxed);
    using P = parameter_sequencer;
    for (int setting : {P::kBpm, P::kStepCount, P::kBar, P::kPattern, P::kMode, P::kBeat})
        AddSequencerParameter(P::kSetting, setting);
}

CPattSeq::~CPattSeq() = default;

const vl::ArchiveClass& CPattSeq::archive_class() {
    static const vl::ArchiveClass record("CPattSeq", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<CPattSeq>());
    return record;
}

parameter_sequencer* CPattSeq::AddSequencerParameter(int kind, int index) {
    // The base class takes ownership through AddParameter; the list below only keeps raw pointers
    // for lookup by name, in order of creation.
    auto* parameter = static_cast<parameter_sequencer*>(
        AddParameter(std::make_unique<parameter_sequencer>(kind, this, index)));
    sequencer_parameters_.push_back(parameter);
    return parameter;
}

parameter_sequencer* CPattSeq::SequencerParameter(std::string_view name) const {
    for (parameter_sequencer* parameter : sequencer_parameters_) {
        if (parameter->get_name() == name)
            return parameter;
    }
    return nullptr;
}

void CPattSeq::NotifyParameter(std::string_view name, int32_t code) {
    // Goes through the whole list without stopping at a match, as several parameters may share a
    // name. Any code other than NC_EDITABLE_CHANGED counts as a value change.
    for (parameter_sequencer* parameter : sequencer_parameters_) {
        if (parameter->get_name() != name)
            continue;
        if (code == NC_EDITABLE_CHANGED)
            parameter->notify_editable_changed();
        else
            parameter->notify_value_changed();
    }
}

void CPattSeq::PassPatternToUnit() {
    // Without a unit this does nothing; CreateUnit sends the current state once one is built.
    if (auto* unit = dynamic_cast<ug_step_sequencer*>(Unit())) {
        unit->set_pattern_changed();
        unit->set_tempo(tempo_);
    }
}

int CPattSeq::StepCount(int pattern) const {
    return IsPattern(pattern)
               ? step_counts_[static_cast<size_t>(pattern)].load(std::memory_order_relaxed)
               : 0;
}

void CPattSeq::SetStepCountOf(int pattern, int count) {
    // Accepts 0, unlike SetStepCount, so that an empty pattern from a file stays empty.
    if (IsPattern(pattern))
        step_counts_[static_cast<size_t>(pattern)].store(std::clamp(count, 0, kMaxSteps),
                                                         std::memory_order_relaxed);
}

int CPattSeq::BarEntry(int bar) const {
    if (bar < 0 || bar >= kBarCount)
        return kNoPattern;
    return bars_[static_cast<size_t>(bar)].load(std::memory_order_relaxed);
}

void CPattSeq::SetBarEntry(int bar, int pattern) {
    // The pattern number is stored unchecked; it is brought into range when SetPattern selects it.
    if (bar >= 0 && bar < kBarCount)
        bars_[static_cast<size_t>(bar)].store(pattern, std::memory_order_relaxed);
}

// ---- Settings ---------------------------------------------------------------------------------

void CPattSeq::SetTempo(float bpm) {
    tempo_ = bpm;
    RefreshParameters();
    // The tempo has no path of its own: it travels with PassPatternToUnit, which a subclass calls
    // from SendPatternToUnit.
    SendPatternToUnit(CurrentPattern());
}

void CPattSeq::SetPattern(int pattern) {
    const int previous = CurrentPattern();
    if (pattern == previous)
        return;
    // Anything below "none" is none too, so that no operation indexes with it.
    pattern = std::clamp(pattern, kNoPattern, kPatternCount - 1);
    const int old_steps = StepCount(previous);
    // True when going from a pattern to none or back: 3 to -1 counts, 3 to 5 does not. It tells
    // OnPatternSelected that the step count may have become editable or stopped being so.
    const bool presence_changed = pattern < 0 || previous < 0;
    SetCurrentPatternDirectly(pattern);
    // In song mode choosing a pattern edits the song at the current bar. An entry of 40 reached
    // through SetBar is thus written back as 31.
    if (SongMode())
        SetBarEntry(current_bar_, pattern);
    else
        SendPatternToUnit(pattern);
    NotifyParameter("Pattern", NC_VALUE_CHANGED);
    if (StepCount(pattern) != old_steps)
        NotifyParameter("StepCount", NC_VALUE_CHANGED);
    OnPatternSelected(presence_changed);
}

void CPattSeq::SetBar(int bar) {
    if (bar == current_bar_)
        return;
    // The bar has to move before SetPattern runs, because in song mode SetPattern writes to the
    // entry of current_bar_. The other way round, the new bar's pattern would overwrite the old
    // bar's entry.
    current_bar_ = std::clamp(bar, 0, kBarCount - 1);
    SetPattern(BarEntry(current_bar_));
    RefreshParameters();
}

void CPattSeq::SetStepCount(int count) {
    const int pattern = CurrentPattern();
    if (pattern < 0)
        return;
    // A pattern has 1 to 32 steps; a count typed out of range is brought into it.
    SetStepCountOf(pattern, std::clamp(count, 1, kMaxSteps));
    NotifyParameter("StepCount", NC_VALUE_CHANGED);
    SendPatternToUnit(pattern);
}

void CPattSeq::SetSongMode(bool on) {
    // The mode decides whether the bar can be edited, hence a notification about editability and
    // not about a value.
    song_mode_.store(on, std::memory_order_relaxed);
    NotifyParameter("Bar", NC_EDITABLE_CHANGED);
}

void CPattSeq::OnPatternSelected(bool presence_changed) {
    if (presence_changed) {
        NotifyParameter("StepCount", NC_EDITABLE_CHANGED);
        NotifyParameter("StepCount", NC_VALUE_CHANGED);
    }
}

void CPattSeq::CopyPatternRange(int source, int first, int last) {
    if (!IsPattern(source))
        return;
    first = std::max(first, 0);
    last = std::min(last, kPatternCount - 1);
    // Copies lengths only; a subclass adds the contents. The source may lie within the range,
    // where it is copied onto itself.
    for (int p = first; p <= last; ++p)
        SetStepCountOf(p, StepCount(source));
}

CVisualOb* CPattSeq::CreateVisual(int view) {
    // Other views, and a panel view with no factory installed, fall back to the control's own
    // visual.
    if (view == VIEW_PANEL)
        if (DocumentViewFactory* factory = DocumentViewFactory::installed())
            return factory->CreateSequencerPanel(*this, panel_kind_);
    return CControl::CreateVisual(view);
}

void CPattSeq::ShowPatternCopyDialog() {
    if (PanelDialogHooks* dialogs = PanelDialogHooks::installed())
        dialogs->ShowPatternCopyDialog(*this);
}

void CPattSeq::ClearPattern(bool) {
    // Resets the length to 16 through the virtual SetStepCount, which also notifies and sends;
    // clearing the contents is left to the subclass.
    if (IsPattern(CurrentPattern()))
        SetStepCount(kDefaultStepCount);
}

// ---- Engine -----------------------------------------------------------------------------------

std::unique_ptr<ug_base> CPattSeq::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CControl::CreateUnit(master);
    if (unit == nullptr)
        return unit;
    // Rewinds only after a unit was built, so a failed build leaves the current bar alone. Moving
    // the bar before SetPattern keeps the entry of the old bar intact, as in SetBar.
    if (SongMode() && current_bar_ != 0) {
        current_bar_ = 0;
        SetPattern(BarEntry(0));
        RefreshParameters();
    }
    SendPatternToUnit(CurrentPattern());
    return unit;
}

void CPattSeq::Refresh() {
    const auto* unit = dynamic_cast<const ug_step_sequencer*>(Unit());
    if (unit == nullptr)
        return;
    // The unit counts in hundredths, so 50 becomes 0.5.
    beat_ = static_cast<float>(unit->beat_indicator()) * 0.01f;
    NotifyParameter("Beat", NC_VALUE_CHANGED);
    if (SongMode())
        SetBar(unit->bar_position());
}

// ---- Archive ----------------------------------------------------------------------------------

int32_t CPattSeq::ReadStoredStepCount(vl::Archive& ar) {
    const int32_t count = ar.read_i32();
    if (count < 0) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "A sequencer pattern holds a negative number of steps");
    }
    // The count is returned as stored, even above 32, since the caller needs the true number to
    // read past the surplus steps.
    return count;
}

void CPattSeq::Serialize(vl::Archive& ar) {
    CControl::Serialize(ar);
    if (ar.is_storing()) {
        ar.write_i32(kPatternCount);
        ar.write_float(tempo_);
        ar.write_i32(SongMode() ? 1 : 0);
        ar.write_i32(kBarCount);
        for (int bar = 0; bar < kBarCount; ++bar)
            ar.write_i32(BarEntry(bar));
        ar.write_i32(CurrentPattern());
        return;
    }
    // Without this skip, every later field of an old file would be read 16 bytes too early.
    if (ar.file_version() < kFirstVersionWithoutPrefix) {
        uint8_t skipped[kOldPrefixBytes];
        ar.read_bytes(skipped, sizeof skipped);
    }
    (void)ar.read_i32();  // pattern count: always 32
    tempo_ = ar.read_float();
    song_mode_.store(ar.read_i32() != 0, std::memory_order_relaxed);
    const int32_t bar_count = ar.read_i32();
    if (bar_count < 0) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "A sequencer song holds a negative number of bars");
    }
    ar.require_elements(static_cast<uint64_t>(bar_count), sizeof(int32_t));
    // Bars beyond the song's 100 are read past.
    for (int32_t bar = 0; bar < bar_count; ++bar) {
        const int32_t entry = ar.read_i32();
        // All stored entries are read, but SetBarEntry ignores those from bar 100 on, which keeps
        // the reading position right for the current pattern.
        SetBarEntry(bar, entry);
    }
    // Older files keep the pattern set by the constructor. The direct setter is used because
    // SetPattern would notify and, with song mode already read as on, write into the song. A
    // stored 50 becomes 31, and -5 becomes -1.
    if (ar.file_version() >= kFirstVersionWithCurrentPattern)
        SetCurrentPatternDirectly(std::clamp(ar.read_i32(), kNoPattern, kPatternCount - 1));
}
