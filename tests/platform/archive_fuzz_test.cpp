// Thousands of damaged archives (flipped bits, cuts, inserted, removed and overwritten bytes) fed
// to the reader: each one either loads or fails with an ArchiveError, and no object is left
// behind either way. Deterministic: the same seed every run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive_test_classes.h"
#include "platform/archive.h"

namespace vl {
namespace {

using archive_test::live_objects;
using archive_test::test_classes;
using archive_test::TestLeaf;
using archive_test::TestNode;
using archive_test::TestOther;
using archive_test::TestVersioned;

// A version header, a tree with links across it, a versionable object and an object with texts
// and a block, so that every kind of field and reference appears.
std::vector<uint8_t> sample_archive() {
    TestNode root;
    root.value = 100;
    root.name = std::string(300, 'r');
    for (int i = 0; i < 6; ++i) {
        TestNode* child = root.add_child(i, "c" + std::to_string(i));
        child->add_child(i * 10);
    }
    auto leaf = std::make_unique<TestLeaf>();
    leaf->weight = 0.75;
    leaf->link = root.children[2]->children[0].get();
    root.children.push_back(std::move(leaf));
    root.link = root.children[6].get();
    root.children[0]->link = &root;
    root.children[1]->link = root.children[4]->children[0].get();

    TestVersioned versioned;
    versioned.level = -3;
    TestOther other;
    other.texts = {"alpha", "", std::string(260, 'b')};
    other.block = {1, 2, 3, 4, 5, 6, 7, 8};

    Archive out = Archive::writing();
    out.write_version_header();
    out.write_object(&root);
    out.write_object(&versioned);
    out.write_object(&other);
    out.write_object(root.children[3].get());  // a back-reference at the top level
    return out.take_bytes();
}

// Reads what sample_archive wrote; throws whatever the archive throws.
void read_sample(const std::vector<uint8_t>& bytes) {
    Archive in = Archive::reading(bytes, test_classes());
    in.read_version_header();
    std::unique_ptr<TestNode> root = in.read_owned<TestNode>();
    std::unique_ptr<TestVersioned> versioned = in.read_owned<TestVersioned>();
    std::unique_ptr<TestOther> other = in.read_owned<TestOther>();
    TestNode* again = in.read_reference<TestNode>();
    (void)again;
    in.require_all_owned();
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    std::vector<uint8_t> mutate(std::vector<uint8_t> bytes) {
        const int edits = 1 + pick(3);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            switch (pick(6)) {
                case 0:  // flip one bit
                    bytes[pick(bytes.size())] ^= static_cast<uint8_t>(1u << pick(8));
                    break;
                case 1:  // cut the end
                    bytes.resize(pick(bytes.size()));
                    break;
                case 2: {  // insert a few random bytes
                    const size_t at = pick(bytes.size() + 1);
                    const size_t count = 1 + pick(4);
                    for (size_t i = 0; i < count; ++i) {
                        bytes.insert(bytes.begin() + at, static_cast<uint8_t>(pick(256)));
                    }
                    break;
                }
                case 3: {  // remove a few bytes
                    const size_t at = pick(bytes.size());
                    const size_t count = std::min<size_t>(1 + pick(4), bytes.size() - at);
                    bytes.erase(bytes.begin() + at, bytes.begin() + at + count);
                    break;
                }
                case 4: {  // overwrite a 16-bit word with a value the format gives a meaning
                    static const uint16_t words[] = {0x0000, 0xFFFF, 0xFFFE, 0x7FFF, 0x8000,
                                                     0x8001, 0x0001, 0x00FF, 0x7FFE, 0x0010};
                    const size_t at = pick(bytes.size());
                    const uint16_t word = words[pick(std::size(words))];
                    bytes[at] = static_cast<uint8_t>(word & 0xFF);
                    if (at + 1 < bytes.size())
                        bytes[at + 1] = static_cast<uint8_t>(word >> 8);
                    break;
                }
                default:  // a random byte anywhere
                    bytes[pick(bytes.size())] = static_cast<uint8_t>(pick(256));
                    break;
            }
        }
        return bytes;
    }

private:
    size_t pick(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
    }

    std::mt19937 random_;
};

TEST(ArchiveFuzz, DamagedArchivesLoadOrFailCleanlyAndLeaveNothingBehind) {
    const std::vector<uint8_t> sample = sample_archive();
    ASSERT_EQ(live_objects(), 0);
    ASSERT_NO_THROW(read_sample(sample));
    ASSERT_EQ(live_objects(), 0);

    constexpr int kRuns = 4000;
    Mutator mutator(20240611u);
    std::map<ArchiveErrorKind, int> failures;
    int loaded = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::vector<uint8_t> damaged = mutator.mutate(sample);
        try {
            read_sample(damaged);
            ++loaded;
        } catch (const ArchiveError& e) {
            ++failures[e.kind()];
            EXPECT_NE(std::string(e.what()), "") << run;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run " << run << ": not an ArchiveError: " << e.what();
        }
        ASSERT_EQ(live_objects(), 0) << "run " << run << " left objects behind";
    }
    // The damage reaches every kind of check, and some damage (inside texts) is harmless.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failures[ArchiveErrorKind::truncated], 0);
    EXPECT_GT(failures[ArchiveErrorKind::malformed], 0);
    EXPECT_GT(failures[ArchiveErrorKind::unknown_class], 0);
    EXPECT_GT(failures[ArchiveErrorKind::wrong_class] + failures[ArchiveErrorKind::wrong_schema],
              0);
    int total = loaded;
    for (const auto& [kind, count] : failures)
        total += count;
    EXPECT_EQ(total, kRuns);
}

}  // namespace
}  // namespace vl
