// The search's data side without an engine: the fitness of spectrograms, the moving window and
// the parents it picks, what breeding may change in a candidate, the colour ramp and the
// display's clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "evolver_rig.h"

namespace evolver_test {
namespace {

// Drives the evolver by hand. Build sets up the population, but no audio block is processed: tests
// call EvolveStep themselves, write scores where they need them and compare the value arrays
// before and after. Members are numbered row x 10 + column on a 10 x 10 torus.
class EvolverSearch : public EvolverProject {
protected:
    // A GenProg whose Clone carries `count` searched pitches (and one that is not per program),
    // set up without an engine.
    void SetUpPopulation(int count) {
        // MakeProject already adds the first pitch, so the loop starts at 1. A count of 3 gives
        // "Pitch", "Pitch 1" and "Pitch 2"; count must be at least 1.
        MakeProject();
        for (int i = 1; i < count; ++i) {
            auto extra = std::make_unique<pitch_parameter>();
            extra->name_ = "Pitch " + vl::format_int(i);
            clone_->AddParameter(std::move(extra));
        }
        // Excluded by its flag alone, which has to be cleared before Build. The size check at the
        // end would find count + 1 arrays if it were searched.
        auto fixed = std::make_unique<pitch_parameter>();
        fixed->per_program_ = false;
        fixed->name_ = "Fixed";
        clone_->AddParameter(std::move(fixed));
        ASSERT_TRUE(Build()) << failure_.message;
        ASSERT_EQ(genprog_->CloneModule(), clone_);
        ASSERT_EQ(static_cast<int>(genprog_->ValueArrays().size()), count);
    }
    // Copies the arrays, indexed by parameter and then member, so a snapshot stays unchanged while
    // later steps breed.
    std::vector<std::vector<int>> Values() const {
        std::vector<std::vector<int>> values;
        for (const auto& array : genprog_->ValueArrays()) {
            std::vector<int> entries;
            for (int m = 0; m < array->count(); ++m)
                entries.push_back(array->enum_value(m));
            values.push_back(entries);
        }
        return values;
    }
    // Scores() is read-only, hence the cast. Call it after SetUpPopulation, which leaves the
    // members unscored, and pass one score for each of the 100 members.
    void SetScores(const std::vector<float>& scores) {
        auto& target = const_cast<std::vector<float>&>(genprog_->Scores());
        target = scores;
    }
};

TEST(EvolverScore, IdenticalSpectrogramsScoreBestAndDistanceIsTheMeanDifference) {
    Ctl_GenProg genprog;
    struct Case {
        float measured_offset;  // added to every measured value
        int single_index;       // one value moved by 1.0 as well (-1: none)
        float expected;
    };
    const Case cases[] = {
        {0.0f, -1, 0.0f},
        {0.5f, -1, -0.5f},
        {-0.25f, -1, -0.25f},
        {0.0f, 0, -1.0f / 25600.0f},
        {0.0f, 25599, -1.0f / 25600.0f},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < Ctl_GenProg::kFrameFloats; ++k) {
            // Multiples of 1/32 up to 1.125 are exact in a float, so adding the offsets brings in
            // no rounding error of its own.
            const float reference = static_cast<float>(k % 37) * 0.03125f;
            genprog.ReferenceFrames()[k] = reference;
            genprog.MeasuredFrames()[k] =
                reference + c.measured_offset + (k == c.single_index ? 1.0f : 0.0f);
        }
        EXPECT_NEAR(genprog.Score(), c.expected, 1e-6)
            << c.measured_offset << " " << c.single_index;
        EXPECT_LE(genprog.Score(), 0.0f);
    }
    // Construction: both arrays zero, so the fresh object scores a perfect match.
    Ctl_GenProg fresh;
    EXPECT_EQ(fresh.Score(), 0.0f);
}

TEST_F(EvolverSearch, SetupListsOnlyPerProgramParametersAndLoadsMemberZero) {
    SetUpPopulation(2);
    EXPECT_EQ(genprog_->SearchedParameters()[0], pitch_);
    EXPECT_EQ(genprog_->SearchedParameters()[1]->get_name(), "Pitch 1");
    // Setup leaves the counters at zero, the scores at the unscored mark and the order as the
    // identity.
    EXPECT_EQ(genprog_->Tests(), 0);
    EXPECT_EQ(genprog_->CurrentMember(), 0);
    ASSERT_EQ(genprog_->Scores().size(), 100u);
    for (int m = 0; m < 100; ++m) {
        EXPECT_EQ(genprog_->Scores()[static_cast<size_t>(m)], Ctl_GenProg::kUnscored);
        EXPECT_EQ(genprog_->Order()[static_cast<size_t>(m)], m);
    }
    const auto values = Values();
    // Random in the range 0..7, the arrays not sharing one sequence, member 0 loaded.
    std::set<int> seen;
    for (int v : values[0]) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 7);
        seen.insert(v);
    }
    // With 100 draws from eight values, a missing value would point to a wrong range. The default
    // seed makes the draws the same in each run.
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_NE(values[0], values[1]);
    // The first candidate has to be in the Clone before anything is measured.
    EXPECT_EQ(pitch_->value_.load(), values[0][0]);
}

TEST_F(EvolverSearch, TheWindowVisitsEveryThirdCellOfTheTorus) {
    SetUpPopulation(1);
    // The window moves before it is used, so the first origin is column 3 and the starting cell
    // comes 16th. From column 9 the next move returns to column 0 and goes down three rows. Four
    // columns by four rows make a round of 16, and the 17th entry repeats the first.
    const std::pair<int, int> origins[] = {{3, 0}, {6, 0}, {9, 0}, {0, 3}, {3, 3}, {6, 3},
                                           {9, 3}, {0, 6}, {3, 6}, {6, 6}, {9, 6}, {0, 9},
                                           {3, 9}, {6, 9}, {9, 9}, {0, 0}, {3, 0}};
    for (const auto& [column, row] : origins) {
        genprog_->EvolveStep();
        EXPECT_EQ(genprog_->Window().column, column);
        EXPECT_EQ(genprog_->Window().row, row);
    }
}

TEST_F(EvolverSearch, EqualScoresTakeTheFirstScannedMemberAsWorstAndBest) {
    SetUpPopulation(1);
    genprog_->EvolveStep();  // window at column 3, row 0: first scanned member 3
    // All scores still equal the unscored mark, so a tie must not replace the member found first.
    // As worst and best are the same member, the current member is 3 whether the child or the best
    // is to be measured.
    EXPECT_EQ(genprog_->LastChoice().worst, 3);
    EXPECT_EQ(genprog_->LastChoice().best, 3);
    EXPECT_EQ(genprog_->CurrentMember(), 3);
}

TEST_F(EvolverSearch, AWindowWithoutUsableScoresBreedsNothing) {
    SetUpPopulation(1);
    // Every comparison with NaN is false, so no member can become worst or best. Both stay at -1,
    // no value is changed and member 0 remains loaded.
    SetScores(std::vector<float>(100, std::nanf("")));
    const auto before = Values();
    genprog_->EvolveStep();
    EXPECT_EQ(genprog_->LastChoice().worst, -1);
    EXPECT_EQ(genprog_->LastChoice().best, -1);
    EXPECT_EQ(genprog_->CurrentMember(), 0);
    EXPECT_EQ(Values(), before);
}

TEST_F(EvolverSearch, WorstAndBestOfTheWindowWrapAroundTheTorus) {
    SetUpPopulation(1);
    std::vector<float> scores(100, -0.5f);
    // Window at column 9, row 9 (the 15th step) covers columns 9, 0, 1 and rows 9, 0, 1.
    scores[0] = -0.9f;    // column 0, row 0: worst
    // Index 19 is row 1, column 9: it enters this window only because the columns start at 9 and
    // the rows wrap past the bottom edge.
    scores[19] = -0.01f;  // column 9, row 1: best
    scores[55] = -5.0f;   // outside the window
    SetScores(scores);
    for (int i = 0; i < 15; ++i)
        genprog_->EvolveStep();
    ASSERT_EQ(genprog_->Window().column, 9);
    ASSERT_EQ(genprog_->Window().row, 9);
    EXPECT_EQ(genprog_->LastChoice().worst, 0);
    EXPECT_EQ(genprog_->LastChoice().best, 19);
    // Chosen at random, so only its block can be checked. From origin 9, five cells run 9, 0, 1,
    // 2, 3 in both directions; member 23, at row 2 and column 3, would be allowed.
    const int mate = genprog_->LastChoice().mate;
    // The mate lies in the 5 x 5 block from the origin, wrapped.
    const std::set<int> block_columns = {9, 0, 1, 2, 3};
    EXPECT_TRUE(block_columns.count(Ctl_GenProg::MemberColumn(mate))) << mate;
    EXPECT_TRUE(block_columns.count(Ctl_GenProg::MemberRow(mate))) << mate;
    // A step loads either the new child, stored in the worst member's place, or the best member
    // for another measurement. The test accepts both and checks that the choice and the loaded
    // member agree.
    EXPECT_EQ(genprog_->CurrentMember(), genprog_->LastChoice().remeasure_best ? 19 : 0);
}

TEST_F(EvolverSearch, AChildTakesEachValueFromAParentOrARareMutationInRange) {
    SetUpPopulation(3);
    std::vector<float> scores(100);
    // 37 shares no factor with 100, so the products give each remainder once. The scores are
    // therefore distinct, from -0.001 for member 0 to -0.1 for member 27, and no window is decided
    // by a tie.
    for (int m = 0; m < 100; ++m)
        scores[static_cast<size_t>(m)] = -0.001f * static_cast<float>((m * 37) % 100 + 1);
    SetScores(scores);
    int from_parents = 0;
    int mutations = 0;
    int remeasured_best = 0;
    for (int step = 0; step < 3000; ++step) {
        // Taken before the step because the child overwrites the worst member, which may itself be
        // a parent.
        const auto before = Values();
        genprog_->EvolveStep();
        const Ctl_GenProg::StepChoice choice = genprog_->LastChoice();
        const auto after = Values();
        // Must hold before the index is used below, as -1 stands for a step without a choice.
        ASSERT_GE(choice.worst, 0);
        remeasured_best += choice.remeasure_best ? 1 : 0;
        for (size_t p = 0; p < after.size(); ++p) {
            for (int m = 0; m < 100; ++m) {
                if (m != choice.worst) {
                    ASSERT_EQ(after[p][static_cast<size_t>(m)], before[p][static_cast<size_t>(m)])
                        << "only the worst member changes";
                }
            }
            const int child = after[p][static_cast<size_t>(choice.worst)];
            ASSERT_GE(child, 0);
            ASSERT_LE(child, 7);
            // Each parameter is compared on its own, since a child may take one value from the
            // best and the next from the mate.
            if (child == before[p][static_cast<size_t>(choice.best)] ||
                child == before[p][static_cast<size_t>(choice.mate)])
                ++from_parents;
            else
                ++mutations;
        }
    }
    // 9000 inherited values; mutations are about 1 in 4096 (and may land on a parent's value).
    EXPECT_GE(from_parents, 8990);
    // At 1 in 4096, about two of the 9000 values mutate. The two bounds are the same limit seen
    // from both sides, as the counts add up to 9000.
    EXPECT_LE(mutations, 10);
    // One step in 32 re-measures the best member.
    EXPECT_GT(remeasured_best, 3000 / 32 / 2);
    // Integer division makes 3000 / 32 equal 93, so the accepted range is 47 to 185 around an
    // expected count of about 94.
    EXPECT_LT(remeasured_best, 3000 / 32 * 2);
}

TEST_F(EvolverSearch, TheSameSeedRepeatsTheSearch) {
    SetUpPopulation(2);
    const auto first_population = Values();
    // 48 steps bring the window back to its origin, which a setup leaves where it is.
    for (int i = 0; i < 48; ++i)
        genprog_->EvolveStep();
    // 48 steps are three rounds of 16. Both runs have to start from the same window, or equal
    // random numbers would breed different members.
    ASSERT_EQ(genprog_->Window().column, 0);
    ASSERT_EQ(genprog_->Window().row, 0);
    const auto first_after = Values();
    ASSERT_TRUE(Build()) << failure_.message;  // a second setup starts from the generator's state
    // Setup alone does not restart the generator: the rebuild continues its sequence and draws
    // another population.
    EXPECT_NE(Values(), first_population);
    // Seeding must come before Setup, which draws the population from the generator. Everything
    // after that, population and breeding alike, then repeats.
    genprog_->Seed(Ctl_GenProg::kDefaultSeed);
    genprog_->Setup();
    EXPECT_EQ(Values(), first_population);
    for (int i = 0; i < 48; ++i)
        genprog_->EvolveStep();
    EXPECT_EQ(Values(), first_after);
}

TEST(EvolverDisplay, RampAndClicks) {
    struct RampCase {
        int entry, red, green, blue;
    };
    // Entries are pinned in pairs around the places where the ramp changes course, 49 and 50, then
    // 62 and 63, and at both ends.
    const RampCase ramp[] = {{0, 176, 2, 29},    {49, 242, 229, 28}, {50, 244, 234, 28},
                             {62, 255, 239, 40}, {63, 0, 239, 41},   {99, 34, 254, 78}};
    for (const RampCase& c : ramp) {
        // The colour is packed with red in the low byte, then green, then blue.
        const uint32_t colour = Ctl_GenProg::RampColour(c.entry);
        EXPECT_EQ(colour & 0xFF, static_cast<uint32_t>(c.red)) << c.entry;
        EXPECT_EQ((colour >> 8) & 0xFF, static_cast<uint32_t>(c.green)) << c.entry;
        EXPECT_EQ((colour >> 16) & 0xFF, static_cast<uint32_t>(c.blue)) << c.entry;
    }
    // Scores at or below -0.1 take entry 0 and those from -0.01 upwards take 99. Between them the
    // scale is not linear: -0.05 gives 30, which fits 100 x log10(0.1 / 0.05) = 30.1, whereas a
    // straight line would give about 55. Zero, which has no logarithm, takes the top entry too.
    const std::pair<float, int> entries[] = {{-10000.0f, 0}, {-0.1f, 0},    {-0.05f, 30},
                                             {-0.01f, 99},   {-0.001f, 99}, {0.0f, 99}};
    for (const auto& [score, entry] : entries)
        EXPECT_EQ(Ctl_GenProg::RampEntryOfScore(score), entry) << score;

    Ctl_GenProg genprog;
    for (const RampCase& c : ramp)
        EXPECT_EQ(genprog.Ramp(c.entry), Ctl_GenProg::RampColour(c.entry));
    EXPECT_EQ(genprog.CursorBand(), 128);
    // Clicks on the left and right parts of the display select different cursor bands, and the
    // second click shows that the first choice can be undone.
    genprog.OnLButtonDown(10, 25);
    EXPECT_EQ(genprog.CursorBand(), 64);
    genprog.OnLButtonDown(90, 50);
    EXPECT_EQ(genprog.CursorBand(), 128);
    // The mode advances by one per click and returns to 0 after 3. The fifth click repeats the
    // first, which closes the cycle of four.
    const int modes[] = {2, 3, 0, 1, 2};
    EXPECT_EQ(genprog.DisplayMode(), Ctl_GenProg::kShowCurrentTest);
    for (int mode : modes) {
        genprog.OnLButtonDown(91, 90);
        EXPECT_EQ(genprog.DisplayMode(), mode);
    }
    EXPECT_FALSE(genprog.Stopped());
    // One pixel lower than the mode clicks, so the pair 90 and 91 pins the border between the two
    // areas. Stopping leaves the mode and the cursor band as they were.
    genprog.OnLButtonDown(91, 91);
    EXPECT_TRUE(genprog.Stopped());
    EXPECT_EQ(genprog.DisplayMode(), 2);
    EXPECT_EQ(genprog.CursorBand(), 128);
}

}  // namespace
}  // namespace evolver_test
