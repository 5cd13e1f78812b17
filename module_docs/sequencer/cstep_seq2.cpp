/*
 * Keeps each pattern's steps in atomic fields and turns a pattern into one bar of timed MIDI
 * messages. Parameter edits arrive through SetEditedStep, which combines the base class's current
 * pattern with current_step_; SendPatternToUnit then passes the pattern on, and BuildMidiBar reads
 * the steps back through Step. Loading, copying and conversion fill the same store through
 * SetStep, whose range check drops what does not fit.
 */
#include "module_docs/sequencer/cstep_seq2.h"

#include <algorithm>

#include "module_docs/sequencer/cstep_seq.h"
#include "module_docs/sequencer/parameter_sequencer.h"
#include "platform/archive.h"

namespace {
// The channel bits of these status bytes are zero, which is the first MIDI channel.
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kController = 0xB0;
constexpr int kModWheel = 1;

// Data bytes hold 7 bits; values typed or stored out of range are brought into it.
uint32_t Pack(uint32_t status, int data1, int data2) {
    // Status goes in the low byte, then the two data bytes: note 48 at velocity 100 gives
    // 0x643090. Without the clamp a negative value would set bits across the other bytes.
    return status | (static_cast<uint32_t>(std::clamp(data1, 0, 127)) << 8) |
           (static_cast<uint32_t>(std::clamp(data2, 0, 127)) << 16);
}

const SeqStep kClearedStep{};
}  // namespace

// The initialiser is positional and must follow SeqStep's declaration order, where spare comes
// before modulation; the archive has them the other way round. Relaxed loads keep each field whole
// but do not tie the fields together, so a step read during a store may mix old and new values.
SeqStep CStepSeq2::StoredStep::load() const {
    constexpr auto r = std::memory_order_relaxed;
    return SeqStep{note.load(r), velocity.load(r), spare.load(r), modulation.load(r),
                   slide.load(r)};
}

void CStepSeq2::StoredStep::store(const SeqStep& step) {
    constexpr auto r = std::memory_order_relaxed;
    note.store(step.note, r);
    velocity.store(step.velocity, r);
    spare.store(step.spare, r);
    modulation.store(step.modulation, r);
    slide.store(step.slide, r);
}

CStepSeq2::CStepSeq2(Module_Info* type) : CPattSeq(type, kStepPanel) {
    using P = parameter_sequencer;
    // The parameters are added before the loop below, because ClearPattern(true) notifies several
    // of them by name.
    for (int setting : {P::kStepNum, P::kNote, P::kVelocity, P::kModulation, P::kSlide})
        AddSequencerParameter(P::kSetting, setting);
    // ClearPattern works on the current pattern, so each pattern is made current in turn.
    for (int p = kPatternCount - 1; p >= 0; --p) {
        SetCurrentPatternDirectly(p);
        ClearPattern(true);
    }
    SetCurrentPatternDirectly(1);
}

CStepSeq2::~CStepSeq2() = default;

std::unique_ptr<CDocOb> CStepSeq2::Create(Module_Info* type) {
    return std::make_unique<CStepSeq2>(type);
}

const vl::ArchiveClass& CStepSeq2::archive_class() {
    static const vl::ArchiveClass record("CStepSeq2", 1, vl::SchemaRule::exact,
                                         &CPattSeq::archive_class(),
                                         vl::archive_factory<CStepSeq2>());
    return record;
}

SeqStep CStepSeq2::Step(int pattern, int step) const {
    // The bound is the 32 slots, not the pattern's step count, so steps past the count can still
    // be read and copied.
    if (!IsPattern(pattern) || step < 0 || step >= kMaxSteps)
        return kClearedStep;
    return steps_[static_cast<size_t>(pattern)][static_cast<size_t>(step)].load();
}

void CStepSeq2::SetStep(int pattern, int step, const SeqStep& value) {
    if (IsPattern(pattern) && step >= 0 && step < kMaxSteps)
        steps_[static_cast<size_t>(pattern)][static_cast<size_t>(step)].store(value);
}

std::optional<SeqStep> CStepSeq2::EditedStep() const {
    const int pattern = CurrentPattern();
    if (!IsPattern(pattern) || current_step_ < 0 || current_step_ >= kMaxSteps)
        return std::nullopt;
    return Step(pattern, current_step_);
}

void CStepSeq2::SetEditedStep(const SeqStep& value) {
    // EditedStep serves only as the range check here; its value is not used.
    if (EditedStep().has_value())
        SetStep(CurrentPattern(), current_step_, value);
}

void CStepSeq2::ClearPattern(bool refresh) {
    CPattSeq::ClearPattern(refresh);
    const int pattern = CurrentPattern();
    // A cleared step is not a rest: it holds note 48 at velocity 100, so a cleared pattern that
    // has steps still plays. With no pattern selected the loop does nothing, but the calls after
    // it still run.
    for (int step = 0; IsPattern(pattern) && step < kMaxSteps; ++step)
        SetStep(pattern, step, kClearedStep);
    if (refresh)
        RefreshParameters();
    SendPatternToUnit(pattern);
}

// The argument is ignored; the same call is made whatever pattern is named.
void CStepSeq2::SendPatternToUnit(int) {
    PassPatternToUnit();
}

void CStepSeq2::CopyPatternRange(int source, int first, int last) {
    CPattSeq::CopyPatternRange(source, first, last);
    if (!IsPattern(source))
        return;
    // The range is cut to existing patterns, so -1 to 40 becomes 0 to 31. A source inside the
    // range is copied onto itself, which changes nothing.
    for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p) {
        for (int step = 0; step < kMaxSteps; ++step)
            SetStep(p, step, Step(source, step));
    }
}

void CStepSeq2::SetStepCount(int count) {
    // Moves the edited step back into the shortened pattern before the base class changes the
    // count: step 10 with a count of 8 becomes 7, and a count of 0 gives step 0.
    current_step_ = std::max(std::min(current_step_, count - 1), 0);
    NotifyParameter("StepNum", NC_VALUE_CHANGED);
    CPattSeq::SetStepCount(count);
}

void CStepSeq2::SetStepNum(int step) {
    current_step_ = step;
    const int pattern = CurrentPattern();
    if (pattern >= 0) {
        // The inner max keeps the upper bound from falling below 0 for an empty pattern, since
        // std::clamp needs ordered bounds. In a pattern of 8 steps, a request for 20 selects step
        // 7.
        current_step_ = std::clamp(step, 0, std::max(StepCount(pattern) - 1, 0));
        RefreshStepParameters();
    } else {
        // No pattern: the step stays within a pattern's steps for when one is selected.
        current_step_ = std::clamp(step, 0, kMaxSteps - 1);
    }
    NotifyParameter("StepNum", NC_VALUE_CHANGED);
}

void CStepSeq2::RefreshStepParameters() {
    for (std::string_view name : {"Note", "Velocity", "Modulation", "Slide"})
        NotifyParameter(name, NC_VALUE_CHANGED);
}

void CStepSeq2::RefreshParameters() {
    NotifyParameter("Bar", NC_VALUE_CHANGED);
    RefreshStepParameters();
}

void CStepSeq2::OnPatternSelected(bool presence_changed) {
    CPattSeq::OnPatternSelected(presence_changed);
    SetStepNum(0);
    // parameter_sequencer::is_editable makes these settings depend on a pattern being selected, so
    // the widgets have to ask again when that changes.
    if (presence_changed) {
        for (std::string_view name :
             {"StepNum", "Note", "Velocity", "Modulation", "Slide", "StepNum", "StepCount"})
            NotifyParameter(name, NC_EDITABLE_CHANGED);
    }
}

// Walks the steps in time order and appends messages as tick differences from the previous one.
// The differences stay non-negative only while kNoteLength is no longer than kTicksPerStep,
// because a note's release is emitted before the next step's events.
void CStepSeq2::BuildMidiBar(int pattern, MidiBar& bar) {
    // Set before the range check so that a bar without a valid pattern lasts one silent step; a
    // valid pattern with no steps gets length 0 instead.
    bar.length = kTicksPerStep;
    // Patterns out of range (a stored bar entry above 31) play like an empty entry.
    if (!IsPattern(pattern))
        return;
    const int steps = StepCount(pattern);
    if (steps <= 0) {
        bar.length = 0;
        return;
    }
    int32_t last_tick = 0;
    const auto emit = [&](int32_t tick, uint32_t message) {
        bar.append(tick - last_tick, message);
        last_tick = tick;
    };
    // Differs from any value between 0 and 127, so a first step in that range sends its modulation
    // even when it is 0. Later steps send only changes.
    int last_modulation = -1;
    // A copy is held because the loop's step goes out of scope, and reading the store again could
    // give an edited note whose release would not match the note started.
    SeqStep held_step;
    const SeqStep* held = nullptr;  // still sounding: it slides into the step after it
    for (int i = 0; i < steps; ++i) {
        const int32_t tick = kTicksPerStep * i;
        const SeqStep step = Step(pattern, i);
        if (step.modulation != last_modulation) {
            emit(tick, Pack(kController, kModWheel, step.modulation));
            last_modulation = step.modulation;
        }
        if (step.note >= 0) {
            // A held note of the same pitch is simply continued, with no new note-on. For another
            // pitch the new note starts before the old one is released at the same tick, and that
            // overlap makes the legato. With T ticks per step, 48 sliding into 50 gives on 48 at
            // 0, on 50 at T, off 48 at T and off 50 at T + 5.
            if (held == nullptr || held->note != step.note) {
                emit(tick, Pack(kNoteOn, step.note, step.velocity));
                if (held != nullptr)
                    emit(tick, Pack(kNoteOff, held->note, held->velocity));
                held = nullptr;
            }
            if (step.slide) {
                held_step = step;
                held = &held_step;
            } else {
                emit(tick + kNoteLength, Pack(kNoteOff, step.note, step.velocity));
                held = nullptr;
            }
        } else if (held != nullptr) {
            // A rest ends a sliding note at the rest's own tick.
            emit(tick, Pack(kNoteOff, held->note, held->velocity));
            held = nullptr;
        }
    }
    const int32_t end = kTicksPerStep * steps;
    if (held != nullptr) {
        // A slide on the last step has no following step to end it, so the note is released one
        // tick past the end and the bar grows by that tick to contain the release.
        emit(end + 1, Pack(kNoteOff, held->note, held->velocity));
        bar.length = end + 1;
    } else {
        bar.length = end;
    }
}

void CStepSeq2::Serialize(vl::Archive& ar) {
    CPattSeq::Serialize(ar);
    if (ar.is_storing()) {
        // Modulation is written before spare, as the loading loop expects, although SeqStep
        // declares them in the other order.
        for (int p = 0; p < kPatternCount; ++p) {
            const int steps = StepCount(p);
            ar.write_i32(steps);
            for (int i = 0; i < steps; ++i) {
                const SeqStep step = Step(p, i);
                ar.write_i32(step.note);
                ar.write_i32(step.velocity);
                ar.write_i32(step.modulation);
                ar.write_i32(step.spare);
                ar.write_i32(step.slide ? 1 : 0);
            }
        }
        return;
    }
    const int32_t version = ar.file_version();
    const bool with_slide = version >= kFirstVersionWithSlide;
    const bool with_extra = version == kVersionWithExtraStepWord;
    // A step takes 16 bytes in files before version 23, except 20 in version 14, and 20 from
    // version 23 on. The slide and the extra word never occur together.
    const size_t step_bytes =
        sizeof(int32_t) * (4u + (with_slide ? 1u : 0u) + (with_extra ? 1u : 0u));
    for (int p = 0; p < kPatternCount; ++p) {
        const int32_t stored = ReadStoredStepCount(ar);
        ar.require_elements(static_cast<uint64_t>(stored), step_bytes);
        SetStepCountOf(p, stored);
        // Steps beyond the pattern's 32 are read past.
        for (int32_t i = 0; i < stored; ++i) {
            SeqStep step;
            step.note = ar.read_i32();
            step.velocity = ar.read_i32();
            step.modulation = ar.read_i32();
            step.spare = ar.read_i32();
            step.slide = with_slide ? ar.read_i32() != 0 : false;
            if (with_extra)
                (void)ar.read_i32();
            // SetStep ignores an index of 32 or more, so the loop needs no bound of its own but
            // still has to read every stored word.
            SetStep(p, i, step);
        }
    }
}

void CStepSeq2::ConvertFromStepSeq(CStepSeq& old) {
    TakeOverFrom(old);
    // These loops index the old object's arrays with this class's limits, which therefore must not
    // exceed CStepSeq's 32 patterns, 32 steps and 100 bars. All 32 slots are copied, including
    // those past the step count, and slide stays false because old steps have none.
    for (int p = 0; p < kPatternCount; ++p) {
        SetStepCountOf(p, old.step_counts[static_cast<size_t>(p)]);
        for (int i = 0; i < kMaxSteps; ++i) {
            const CStepSeq::OldStep& from =
                old.steps[static_cast<size_t>(p)][static_cast<size_t>(i)];
            SeqStep step;
            step.note = from.note;
            step.velocity = from.velocity;
            step.modulation = from.modulation;
            step.spare = from.spare;
            SetStep(p, i, step);
        }
    }
    for (int bar = 0; bar < kBarCount; ++bar)
        SetBarEntry(bar, old.bars[static_cast<size_t>(bar)]);
    SetCurrentPatternDirectly(0);
}
