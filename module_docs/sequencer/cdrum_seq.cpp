/*
 * Holds drum patterns as one bit mask per step and turns them into timed MIDI events. Edits on the
 * GUI thread change the masks and then call SendPatternToUnit, which only flags the change; the
 * audio thread later reads the masks again in BuildMidiBar. The masks are therefore the shared
 * state, and an edit has to be stored before the unit is told. Step counts, song and tempo live in
 * the base class, whose operations run first in each override here that extends them.
 */
#include "module_docs/sequencer/cdrum_seq.h"

#include <algorithm>

#include "module_docs/sequencer/parameter_sequencer.h"
#include "platform/archive.h"

namespace {
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kNoteOff = 0x80;

// Status sits in the lowest byte, then the two data bytes, each cut to 7 bits. Note 35 at velocity
// 90 with status 0x90 gives 0x5A2390.
uint32_t Pack(uint32_t status, int data1, int data2) {
    return status | (static_cast<uint32_t>(data1 & 0x7F) << 8) |
           (static_cast<uint32_t>(data2 & 0x7F) << 16);
}
}  // namespace

// The position in this table is the bit number in a step mask, so reordering rows would change
// what stored patterns play. Row 0 has note 0 because it is never played as a note.
const std::array<CDrumSeq::Drum, CDrumSeq::kDrumCount>& CDrumSeq::DrumTable() {
    static constexpr std::array<Drum, kDrumCount> kTable = {{
        {"Accent", "AC", 0},
        {"Kick", "BD", 35},
        {"Elec Snare", "SD", 38},
        {"Low tom", "LT", 45},
        {"Mid tom", "MT", 47},
        {"Hi tom", "HT", 50},
        {"Rim shot", "RS", 37},
        {"Clap", "CP", 39},
        {"Cow Bell", "CB", 56},
        {"Crash", "CR", 49},
        {"Ride", "RD", 51},
        {"Closed HH", "CH", 42},
        {"Open HH", "OH", 46},
        {"High Conga", "HC", 62},
        {"Low Conga", "LC", 64},
        {"Tamb", "TB", 54},
        {"Claves", "CL", 75},
    }};
    return kTable;
}

const std::array<uint32_t, CPattSeq::kMaxSteps>& CDrumSeq::DefaultPattern() {
    // Kick on 0, 4, 8, 12; snare on 4 and 12; open hi-hat on 2, 6, 10, 14.
    static const std::array<uint32_t, kMaxSteps> kPattern = [] {
        // Bit 1 is the kick, bit 2 the snare and bit 12 the open hi-hat, so 0x6 sets kick and
        // snare together. Steps not named below, including 16 to 31, stay 0.
        std::array<uint32_t, kMaxSteps> steps{};
        for (int step : {0, 8})
            steps[static_cast<size_t>(step)] = 0x2;
        for (int step : {4, 12})
            steps[static_cast<size_t>(step)] = 0x6;
        for (int step : {2, 6, 10, 14})
            steps[static_cast<size_t>(step)] = 0x1000;
        return steps;
    }();
    return kPattern;
}

CDrumSeq::CDrumSeq(Module_Info* type) : CPattSeq(type, kDrumPanel) {
    for (int p = 0; p < kPatternCount; ++p) {
        for (int step = 0; step < kMaxSteps; ++step)
            SetMask(p, step, DefaultPattern()[static_cast<size_t>(step)]);
    }
    for (int row = 0; row < kDrumCount; ++row)
        drum_notes_[static_cast<size_t>(row)] = DrumTable()[static_cast<size_t>(row)].note;
    // Pattern 1 is also what the base constructor puts in bar 0 of the song, so both modes start
    // on the same pattern.
    SetCurrentPatternDirectly(1);
    for (int step = 0; step < kStepParameterCount; ++step)
        AddSequencerParameter(parameter_sequencer::kDrumStep, step);
    for (int row = 0; row < kDrumCount; ++row)
        AddSequencerParameter(parameter_sequencer::kDrumRow, row);
}

CDrumSeq::~CDrumSeq() = default;

std::unique_ptr<CDocOb> CDrumSeq::Create(Module_Info* type) {
    return std::make_unique<CDrumSeq>(type);
}

const vl::ArchiveClass& CDrumSeq::archive_class() {
    static const vl::ArchiveClass record("CDrumSeq", 1, vl::SchemaRule::exact,
                                         &CPattSeq::archive_class(),
                                         vl::archive_factory<CDrumSeq>());
    return record;
}

std::string_view CDrumSeq::DrumShortName(int row) {
    if (row < 0 || row >= kDrumCount)
        return {};
    return DrumTable()[static_cast<size_t>(row)].short_name;
}

int CDrumSeq::DrumNote(int row) const {
    return row >= 0 && row < kDrumCount ? drum_notes_[static_cast<size_t>(row)] : 0;
}

uint32_t CDrumSeq::Mask(int pattern, int step) const {
    if (!IsPattern(pattern) || step < 0 || step >= kMaxSteps)
        return 0;
    // Relaxed access keeps each mask whole but gives no order between steps.
    return masks_[static_cast<size_t>(pattern)][static_cast<size_t>(step)].load(
        std::memory_order_relaxed);
}

void CDrumSeq::SetMask(int pattern, int step, uint32_t mask) {
    if (IsPattern(pattern) && step >= 0 && step < kMaxSteps)
        masks_[static_cast<size_t>(pattern)][static_cast<size_t>(step)].store(
            mask, std::memory_order_relaxed);
}

void CDrumSeq::SetStep(int step, bool on) {
    const int pattern = CurrentPattern();
    if (pattern < 0 || step < 0 || step >= kMaxSteps || selected_drum_ < 0 ||
        selected_drum_ >= kDrumCount)
        return;
    // The checks above keep the shift within 0 to 16. With row 2 selected, switching on turns 0x2
    // into 0x6, and switching off turns it back.
    const uint32_t bit = 1u << selected_drum_;
    const uint32_t mask = Mask(pattern, step);
    SetMask(pattern, step, on ? (mask | bit) : (mask & ~bit));
    SendPatternToUnit(pattern);
    SetModified();
}

bool CDrumSeq::IsStepSet(int step) const {
    if (selected_drum_ < 0 || selected_drum_ >= kDrumCount)
        return false;
    // With no current pattern, Mask gets -1 and returns 0, so the step reads as unset.
    return (Mask(CurrentPattern(), step) & (1u << selected_drum_)) != 0;
}

void CDrumSeq::SelectDrum(int row) {
    // Rows outside the table would shift past the mask's width.
    selected_drum_ = std::clamp(row, 0, kDrumCount - 1);
    SetModified();
    RefreshParameters();
    SendPatternToUnit(CurrentPattern());
}

void CDrumSeq::RefreshParameters() {
    NotifyParameter("Bar", NC_VALUE_CHANGED);
    NotifyParameter("DB", NC_VALUE_CHANGED);
    NotifyParameter("BB", NC_VALUE_CHANGED);
}

void CDrumSeq::OnPatternSelected(bool presence_changed) {
    CPattSeq::OnPatternSelected(presence_changed);
    // Selecting the same row again is done for its side effects: the step parameters are refreshed
    // for the new pattern and the unit is told, also in song mode, where SetPattern itself does
    // not send.
    SelectDrum(selected_drum_);
}

void CDrumSeq::CopyPatternRange(int source, int first, int last) {
    CPattSeq::CopyPatternRange(source, first, last);
    if (!IsPattern(source))
        return;
    for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p) {
        // Copies all 32 steps, not just those within the step count, so lengthening a copy later
        // uncovers the same steps as in the source.
        for (int step = 0; step < kMaxSteps; ++step)
            SetMask(p, step, Mask(source, step));
    }
}

void CDrumSeq::ClearPattern(bool refresh) {
    CPattSeq::ClearPattern(refresh);
    const int pattern = CurrentPattern();
    for (int step = 0; IsPattern(pattern) && step < kMaxSteps; ++step)
        SetMask(pattern, step, 0);
    if (refresh)
        RefreshParameters();
    // The base call has already told the unit through SetStepCount, but before the masks were
    // zeroed. This second call makes sure the empty pattern is picked up.
    SendPatternToUnit(pattern);
}

void CDrumSeq::SendPatternToUnit(int) {
    // The pattern number is dropped because the unit is only flagged and asks for the pattern it
    // needs through BuildMidiBar.
    PassPatternToUnit();
}

void CDrumSeq::BuildMidiBar(int pattern, MidiBar& bar) {
    // Set before the early returns, so a pattern that is out of range or has no steps still lasts
    // one step of 6 ticks.
    bar.length = kTicksPerStep;
    // Patterns out of range (a stored bar entry above 31) play like an empty entry.
    if (!IsPattern(pattern))
        return;
    const int steps = StepCount(pattern);
    if (steps <= 0)
        return;
    int32_t last_tick = 0;
    // Events carry the distance from the previous event, not their own tick. A kick and snare on
    // step 0 give distances 0 and 0 for the note-ons, then 1 and 0 for the note-offs; a note on
    // step 1, at tick 6, follows with 5.
    const auto emit = [&](int32_t tick, uint32_t message) {
        bar.append(tick - last_tick, message);
        last_tick = tick;
    };
    for (int i = 0; i < steps; ++i) {
        const int32_t tick = kTicksPerStep * i;
        const uint32_t mask = Mask(pattern, i);
        const int velocity = (mask & (1u << kAccentRow)) != 0 ? kAccentVelocity : kPlainVelocity;
        // Starts at 1 because the accent row only raises the velocity of the step's other rows,
        // from 90 to 110. All note-ons go out before the first note-off: mixing them per row would
        // step back from tick + 1 to tick and give a distance of -1.
        for (int row = 1; row < kDrumCount; ++row) {
            if ((mask & (1u << row)) != 0)
                emit(tick, Pack(kNoteOn, DrumNote(row), velocity));
        }
        for (int row = 1; row < kDrumCount; ++row) {
            if ((mask & (1u << row)) != 0)
                emit(tick + 1, Pack(kNoteOff, DrumNote(row), velocity));
        }
    }
    // A pattern of 16 steps lasts 96 ticks, so silence after its last note counts too.
    bar.length = kTicksPerStep * steps;
}

void CDrumSeq::Serialize(vl::Archive& ar) {
    CPattSeq::Serialize(ar);
    if (ar.is_storing()) {
        for (int p = 0; p < kPatternCount; ++p) {
            // Only steps within the step count are written; masks beyond it are not saved.
            const int steps = StepCount(p);
            ar.write_i32(steps);
            for (int i = 0; i < steps; ++i)
                ar.write_u32(Mask(p, i));
        }
        return;
    }
    for (int p = 0; p < kPatternCount; ++p) {
        const int32_t stored = ReadStoredStepCount(ar);
        ar.require_elements(static_cast<uint64_t>(stored), sizeof(uint32_t));
        // The kept count is limited to 32 while the loop runs to the stored one. With 40 stored,
        // SetMask drops steps 32 to 39, but they are still read, so the next pattern's count is
        // found in its place.
        SetStepCountOf(p, stored);
        // Steps beyond the pattern's 32 are read past.
        for (int32_t i = 0; i < stored; ++i) {
            const uint32_t mask = ar.read_u32();
            SetMask(p, i, mask);
        }
    }
}
