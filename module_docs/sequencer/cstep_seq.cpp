/*
 * Moves an old sequencer's record between the archive and plain public arrays, which
 * CStepSeq2::ConvertFromStepSeq later copies from. Storing writes this class's fixed pattern and
 * bar counts, while loading takes both counts from the file and keeps what fits. Only position
 * tells one value from the next, so a change to the order on one side of Serialize needs the same
 * change on the other.
 */
#include "module_docs/sequencer/cstep_seq.h"

#include <algorithm>

#include "platform/archive.h"

CStepSeq::CStepSeq(Module_Info* type) : CUG(type) {
    // -1 is outside the pattern indices 0 to 31, so a new object's bars name no pattern; only
    // pattern 0 starts with steps.
    bars.fill(-1);
    step_counts.fill(0);
    step_counts[0] = 8;
}

std::unique_ptr<CDocOb> CStepSeq::Create(Module_Info* type) {
    return std::make_unique<CStepSeq>(type);
}

const vl::ArchiveClass& CStepSeq::archive_class() {
    static const vl::ArchiveClass record("CStepSeq", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(), vl::archive_factory<CStepSeq>());
    return record;
}

namespace {
int32_t ReadCount(vl::Archive& ar, size_t bytes_each, const char* what) {
    const int32_t count = ar.read_i32();
    // The sign is tested before the cast, which would turn -1 into an enormous unsigned count.
    if (count < 0)
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, what);
    ar.require_elements(static_cast<uint64_t>(count), bytes_each);
    return count;
}
}  // namespace

void CStepSeq::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    if (ar.is_storing()) {
        archive_rect(ar, panel_rect);
        ar.write_i32(kPatternCount);
        ar.write_float(tempo);
        for (int p = 0; p < kPatternCount; ++p) {
            // The field is public and may hold anything. Clamping keeps the loop inside the array
            // and makes the written count equal the steps that follow: 40 is written as 32.
            const int32_t count = std::clamp(step_counts[static_cast<size_t>(p)], 0, kMaxSteps);
            ar.write_i32(count);
            for (int32_t i = 0; i < count; ++i) {
                const OldStep& step = steps[static_cast<size_t>(p)][static_cast<size_t>(i)];
                ar.write_i32(step.note);
                ar.write_i32(step.velocity);
                ar.write_i32(step.modulation);
                ar.write_i32(step.spare);
            }
        }
        ar.write_i32(song_mode ? 1 : 0);
        ar.write_i32(kBarCount);
        for (int32_t entry : bars)
            ar.write_i32(entry);
        return;
    }
    const bool with_extra = ar.file_version() == kVersionWithExtraStepWord;
    archive_rect(ar, panel_rect);
    // A pattern takes at least its own 4-byte step count, even with no steps, so that is the size
    // passed here.
    const int32_t patterns =
        ReadCount(ar, sizeof(int32_t), "An old step sequencer holds a negative pattern count");
    tempo = ar.read_float();
    // Patterns and steps beyond the arrays are read past.
    for (int32_t p = 0; p < patterns; ++p) {
        const int32_t count =
            ReadCount(ar, sizeof(int32_t) * (with_extra ? 5u : 4u),
                      "An old step sequencer pattern holds a negative number of steps");
        if (p < kPatternCount)
            step_counts[static_cast<size_t>(p)] = std::min(count, kMaxSteps);
        // Runs to the file's count, not the capped one: with 40 steps, 32 are kept and all 40 are
        // read, leaving the archive at the next pattern.
        for (int32_t i = 0; i < count; ++i) {
            OldStep step;
            step.note = ar.read_i32();
            step.velocity = ar.read_i32();
            step.modulation = ar.read_i32();
            step.spare = ar.read_i32();
            if (with_extra)
                (void)ar.read_i32();
            if (p < kPatternCount && i < kMaxSteps)
                steps[static_cast<size_t>(p)][static_cast<size_t>(i)] = step;
        }
    }
    song_mode = ar.read_i32() != 0;
    const int32_t bar_count =
        ReadCount(ar, sizeof(int32_t), "An old step sequencer holds a negative bar count");
    for (int32_t i = 0; i < bar_count; ++i) {
        const int32_t entry = ar.read_i32();
        if (i < kBarCount)
            bars[static_cast<size_t>(i)] = entry;
    }
}
