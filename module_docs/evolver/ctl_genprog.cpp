/*
 * Evolves a fixed population of parameter sets, one member per measurement. CreateUnit finds the
 * wired Clone, gives the unit the two frame arrays and lets Setup fill the value arrays. From then
 * on Refresh notices a finished measurement and runs Step, which scores the loaded member, has
 * EvolveStep breed and pick the next, and loads that one before telling the unit to go on. Members
 * are numbered column + row * 10, and this number indexes the scores and the value arrays alike.
 */
#include "module_docs/evolver/ctl_genprog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/plug2.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "platform/message_sink.h"

namespace {

uint32_t colour(int red, int green, int blue) {
    // Only each component's low byte is kept, as the ramp's upper half relies on.
    return static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           (static_cast<uint32_t>(blue & 0xFF) << 16);
}

}  // namespace

// The frame vector gets its full size here and is not resized later, because the unit writes
// through pointers into it.
Ctl_GenProg::Ctl_GenProg(Module_Info* type)
    : Ctl_SelfDrawing(type), spectrograms_(2 * static_cast<size_t>(kFrameFloats), 0.0f) {
    SetDatatype(DT_ENUM);
    for (int k = 0; k < kRampEntries; ++k)
        ramp_[static_cast<size_t>(k)] = RampColour(k);
}

Ctl_GenProg::~Ctl_GenProg() = default;

std::unique_ptr<CDocOb> Ctl_GenProg::Create(Module_Info* type) {
    return std::make_unique<Ctl_GenProg>(type);
}

const vl::ArchiveClass& Ctl_GenProg::archive_class() {
    static const vl::ArchiveClass record("Ctl_GenProg", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_GenProg>());
    return record;
}

void Ctl_GenProg::Serialize(vl::Archive& ar) {
    Ctl_SelfDrawing::Serialize(ar);
}

// Empty scores_ mean that no search is set up, which Refresh, Step and EvolveStep test for. The
// measurement mark goes back to -1 so that a new unit whose count matches the old one still gets
// its step.
void Ctl_GenProg::ClearPopulation() {
    // The arrays point at the previous Clone's parameters: never keep them past a rebuild.
    value_arrays_.clear();
    parameters_.clear();
    order_.clear();
    scores_.clear();
    current_member_ = 0;
    tests_ = 0;
    stepped_at_measurement_ = -1;
}

ug_genprog* Ctl_GenProg::GenProgUnit() const {
    return dynamic_cast<ug_genprog*>(Unit());
}

std::unique_ptr<ug_base> Ctl_GenProg::CreateUnit(VlAudioMaster* master) {
    stop_ = false;
    clone_ = nullptr;
    ClearPopulation();
    CPlug2* clone_plug = FindPlug("Clone");
    if (clone_plug == nullptr || !clone_plug->HasWires()) {
        vl::post_message(std::string(kNoCloneMessage));
        return nullptr;
    }
    if (CPlug2* far = clone_plug->ConnectedPlug(); far != nullptr)
        clone_ = far->Owner();
    std::unique_ptr<ug_base> unit = Ctl_SelfDrawing::CreateUnit(master);
    if (unit == nullptr)
        return nullptr;
    if (auto* genprog = dynamic_cast<ug_genprog*>(unit.get()); genprog != nullptr)
        genprog->set_frames(MeasuredFrames(), ReferenceFrames());
    // With Mode at "1" the population stays empty, so no search step runs.
    if (PlugText("Mode") != "1")
        Setup();
    return unit;
}

void Ctl_GenProg::Setup() {
    ClearPopulation();
    if (clone_ != nullptr) {
        std::unique_ptr<GenericIterator<generic_parameter>> it = clone_->CreateParameterIterator();
        for (it->first(); !it->is_done(); it->next()) {
            generic_parameter* parameter = it->current();
            if (parameter == nullptr || !parameter->is_per_program())
                continue;
            // Both vectors grow together, so one index means the same parameter in each.
            parameters_.push_back(parameter);
            value_arrays_.push_back(parameter->create_value_array(population_size_));
        }
    }
    order_.resize(static_cast<size_t>(population_size_));
    scores_.assign(static_cast<size_t>(population_size_), kUnscored);
    for (int m = 0; m < population_size_; ++m)
        order_[static_cast<size_t>(m)] = m;
    for (const std::unique_ptr<gp_array>& values : value_arrays_) {
        // Two draws make one seed: 1 and then 2 give (1 << 15) | 2 = 32770.
        const uint32_t high = static_cast<uint32_t>(random_.next());
        values->random().seed((high << 15) | static_cast<uint32_t>(random_.next()));
        values->randomise();
    }
    tests_ = 0;
    current_member_ = 0;
    LoadMember(0);
}

void Ctl_GenProg::LoadMember(int member) {
    for (const std::unique_ptr<gp_array>& values : value_arrays_)
        values->apply_entry(member);
}

// Compares the first half of the vector with the second, adding up in double because so many terms
// go into the sum. A sum of 2560 gives 2560 * 0.0000390625 = 0.1, negated to -0.1, so a higher
// score is better.
float Ctl_GenProg::Score() const {
    double sum = 0.0;
    for (int k = 0; k < kFrameFloats; ++k)
        sum += std::fabs(static_cast<double>(spectrograms_[static_cast<size_t>(k)]) -
                         spectrograms_[static_cast<size_t>(kFrameFloats + k)]);
    return static_cast<float>(-sum * kScoreScale);
}

void Ctl_GenProg::Refresh() {
    Ctl_SelfDrawing::Refresh();
    ug_genprog* unit = GenProgUnit();
    if (unit == nullptr || scores_.empty() || stop_ || !unit->done())
        return;
    // `done` stays set until code 3 reaches the audio thread: a second refresh before that
    // must not step again.
    if (unit->measurements() == stepped_at_measurement_)
        return;
    stepped_at_measurement_ = unit->measurements();
    Step();
}

// StepHook comes here directly, without the checks for a finished measurement that Refresh makes.
void Ctl_GenProg::Step() {
    if (scores_.empty() || stop_)
        return;
    // The score belongs to the member just measured, so it is stored before EvolveStep moves
    // current_member_. Loading comes before the message, or the unit could measure the old values.
    scores_[static_cast<size_t>(current_member_)] = Score();
    ++tests_;
    EvolveStep();
    LoadMember(current_member_);
    SendToClones(ug_genprog::kCandidateLoaded, 0);
}

void Ctl_GenProg::EvolveStep() {
    if (scores_.empty())
        return;
    const int rows = Rows();
    // The origin moves before it is used: columns go 3, 6, 9, then 12 exceeds 10 and wraps to 0
    // while the row moves on by 3. At column 9 the window covers columns 9, 0 and 1.
    window_.column += kWindow;
    if (window_.column > rows) {
        window_.column = 0;
        window_.row += kWindow;
        if (window_.row > rows)
            window_.row = 0;
    }
    StepChoice choice;
    // Measured scores are at most 0 and unscored members hold -10000, so 1 lies above and -20000
    // below these. Strict comparisons keep the first of equals: if the window at column 3, row 0
    // is all unscored, member 3 becomes both worst and best.
    float lowest = 1.0f;
    float highest = -20000.0f;
    for (int dx = 0; dx < kWindow; ++dx) {
        for (int dy = 0; dy < kWindow; ++dy) {
            const int member = ((window_.column + kColumns + dx) % kColumns) +
                               ((window_.row + rows + dy) % rows) * kColumns;
            const float score = scores_[static_cast<size_t>(member)];
            if (score < lowest) {
                lowest = score;
                choice.worst = member;
            }
            if (score > highest) {
                highest = score;
                choice.best = member;
            }
        }
    }
    // A window whose scores are all unusable (NaN) gives no parents: nothing to breed.
    if (choice.worst < 0 || choice.best < 0) {
        last_choice_ = choice;
        return;
    }
    // The child is bred into the worst slot, so that slot is normally measured next.
    current_member_ = choice.worst;
    // These two results are discarded, but they advance the generator: without them a given seed
    // would produce a different search.
    random_.next();
    random_.next();
    // The mate comes from a 5 x 5 block starting at the window's origin, so it can lie outside the
    // window or be one of the two members already chosen. Column 9 with offset 4 gives 23 % 10 =
    // 3.
    const int mate_column = (window_.column + random_.next() % kMateBlock + kColumns) % kColumns;
    const int mate_row = (window_.row + random_.next() % kMateBlock + rows) % rows;
    choice.mate = mate_column + mate_row * kColumns;
    // Roughly one step in 32 measures the best member again, which will replace its stored score;
    // the child is still bred.
    if ((random_.next() & 31) == 0) {
        choice.remeasure_best = true;
        current_member_ = choice.best;
    }
    for (const std::unique_ptr<gp_array>& values : value_arrays_)
        values->breed(choice.worst, choice.best, choice.mate);
    last_choice_ = choice;
}

void Ctl_GenProg::RankPopulation() {
    if (scores_.empty())
        return;
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) {
        return scores_[static_cast<size_t>(a)] > scores_[static_cast<size_t>(b)];
    });
    const float best = scores_[static_cast<size_t>(order_.front())];
    // Index 80 of the sorted order is the yardstick: a best of -0.02 against -0.08 there gives 1 -
    // 0.25 = 0.75.
    const float reference =
        scores_[static_cast<size_t>(order_[static_cast<size_t>(population_size_ * 80 / 100)])];
    // A zero reference (a perfect 80th place) would divide by zero: the bar is then full.
    progress_ = reference != 0.0f ? 1.0f - best / reference : 1.0f;
}

void Ctl_GenProg::OnLButtonDown(int x, int y) {
    if (x <= 90) {
        // A click at y = 50 selects band 50 * 256 / 100 = 128; the clamp holds clicks above or
        // below the display to the end bands.
        cursor_band_ = std::clamp(y * kBands / kDisplayHeight, 0, kBands - 1);
    } else if (y <= 90) {
        display_mode_ = (display_mode_ + 1) % 4;
    } else {
        stop_ = true;
    }
    RedrawDisplay();
}

// Two straight segments in integer arithmetic that nearly meet: entry 49 is (242, 229, 28) and
// entry 50 is (244, 234, 28).
uint32_t Ctl_GenProg::RampColour(int entry) {
    if (entry < 50) {
        const int k = entry;
        return colour((8800 + 68 * k) / 50, (100 + 232 * k) / 50, (1450 - k) / 50);
    }
    const int k = entry - 50;
    return colour((12200 + 47 * k) / 50, (11700 + 21 * k) / 50, (1400 + 52 * k) / 50);
}

int Ctl_GenProg::RampEntryOfScore(float score) {
    // Written as a negation so that NaN, like a perfect 0, takes the last entry and does not reach
    // the logarithm.
    if (!(score < 0.0f))
        return kRampEntries - 1;
    // One decade spans the ramp: -0.1 gives 0, -0.05 gives about 30, and -0.01 gives 100, clamped
    // to 99.
    const double h = -(std::log10(-static_cast<double>(score)) + 1.0) * 100.0;
    return static_cast<int>(std::clamp(h, 0.0, static_cast<double>(kRampEntries - 1)));
}
