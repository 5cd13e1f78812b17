// The iterators of the document model: value lists, chained, empty and single iterators, and the
// range iterators over child lists, parameter lists and parameter slots.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/dual_iterator.h"
#include "document/empty_iterator.h"
#include "document/it_doc_ob.h"
#include "document/it_enum_list.h"
#include "document/it_parameter_container.h"
#include "document/it_parameter_cug_plugs.h"
#include "document/it_parameter_list.h"
#include "document/it_parameter_vst.h"
#include "document/single_iterator.h"
#include "document_test_support.h"

namespace {

using doc_test::TestParameter;
using Entries = std::vector<std::pair<int, std::string>>;

// Collects value and name of each entry, and on the way checks that current() agrees with the
// separate accessors. The stop after 1000 entries turns a walk that does not end into a failed
// comparison instead of a hanging test.
Entries entries_of(const std::string& list) {
    it_enum_list it(list);
    Entries entries;
    for (it.first(); !it.is_done(); it.next()) {
        entries.emplace_back(it.current_value(), it.current_name());
        EXPECT_EQ(it.current()->value, it.current_value());
        if (entries.size() > 1000)
            break;
    }
    return entries;
}

// Starts with first(), so it accepts an iterator at any position and can be called again on the
// same one. It leaves the iterator at its end, which the single iterator test relies on.
std::vector<std::string> names_of(GenericIterator<generic_parameter>& it) {
    std::vector<std::string> names;
    for (it.first(); !it.is_done(); it.next())
        names.push_back(it.current()->get_name());
    return names;
}

// An entry without a number continues from the one before it, starting at 0, so "x=5,y" gives 5
// and 6. An empty name between two commas still takes a value, while a trailing comma adds no
// entry. A range with one number has that single entry, and one whose end lies below its start has
// none.
TEST(ItEnumList, YieldsTheEntriesOfEachListForm) {
    struct Case {
        std::string list;
        Entries entries;
    };
    const Case cases[] = {
        {"All=-1,1,2,3", {{-1, "All"}, {0, "1"}, {1, "2"}, {2, "3"}}},
        {"On=1,Off=0", {{1, "On"}, {0, "Off"}}},
        {"Auto,None,Enable", {{0, "Auto"}, {1, "None"}, {2, "Enable"}}},
        {"a, b , c", {{0, "a"}, {1, "b"}, {2, "c"}}},
        {"x=5,y", {{5, "x"}, {6, "y"}}},
        {"a,,b", {{0, "a"}, {1, ""}, {2, "b"}}},
        {"a,b,", {{0, "a"}, {1, "b"}}},
        {"=3,b", {{0, "=3"}, {1, "b"}}},  // an equals sign first is part of the name
        {"range 1,4", {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}}},
        {"range -1,1", {{-1, "-1"}, {0, "0"}, {1, "1"}}},
        {"range 3,3", {{3, "3"}}},
        {"range 5", {{5, "5"}}},
        {"range 5,1", {}},
        {"", {}},
        {"a,b=-999999,c", {{0, "a"}}},  // the end marker value ends the walk there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(entries_of(c.list), c.entries);
    }
}

// After the last entry the iterator does not stay on it: value and name change to the end marker.
// Because the marker is an ordinary value, a list entry that carries it ends the walk early.
TEST(ItEnumList, TheChannelListAndItsEndMarker) {
    it_enum_list it("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    int count = 0;
    int last = 0;
    for (it.first(); !it.is_done(); it.next()) {
        last = it.current_value();
        ++count;
    }
    EXPECT_EQ(count, 17);
    EXPECT_EQ(last, 15);
    EXPECT_EQ(it.current_value(), it_enum_list::kEndValue);
    EXPECT_EQ(it.current_name(), "DONE");
    // first() starts again.
    it.first();
    EXPECT_EQ(it.current_name(), "All");
}

// Going on from 2147483647 would overflow a signed 32-bit integer, so the end must be found
// without stepping past it. The limit of 10 in the loop keeps the test from running on if it is
// not.
TEST(ItEnumList, ARangeUpToTheLargestIntegerEnds) {
    it_enum_list it("range 2147483646,2147483647");
    int count = 0;
    for (it.first(); !it.is_done() && count < 10; it.next())
        ++count;
    EXPECT_EQ(count, 2);
}

// The iterator owns both parts and moves to the second when the first is used up. A null part
// counts as an empty one, and first() restarts the whole walk, not just the current part.
TEST(DualIterator, WalksTheFirstPartThenTheSecond) {
    TestParameter a("a", DT_ENUM), b("b", DT_ENUM), c("c", DT_ENUM);
    std::vector<generic_parameter*> first_list{&a, &b};
    std::vector<generic_parameter*> second_list{&c};
    DualIterator<generic_parameter> both(std::make_unique<it_parameter_list>(first_list),
                                         std::make_unique<it_parameter_list>(second_list));
    EXPECT_EQ(names_of(both), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names_of(both), (std::vector<std::string>{"a", "b", "c"}));  // and again

    std::vector<generic_parameter*> none;
    DualIterator<generic_parameter> empty_first(std::make_unique<it_parameter_list>(none),
                                                std::make_unique<it_parameter_list>(second_list));
    // With nothing in the first part, first() alone must already stand on the second part's item;
    // no next() is needed to reach it.
    empty_first.first();
    ASSERT_FALSE(empty_first.is_done());
    EXPECT_EQ(empty_first.current(), &c);

    DualIterator<generic_parameter> both_empty(std::make_unique<EmptyIterator<generic_parameter>>(),
                                               std::make_unique<it_parameter_list>(none));
    both_empty.first();
    EXPECT_TRUE(both_empty.is_done());
    // With no item left, current() gives null instead of reading from either part.
    EXPECT_EQ(both_empty.current(), nullptr);

    DualIterator<generic_parameter> parts_absent(nullptr,
                                                 std::make_unique<it_parameter_list>(first_list));
    EXPECT_EQ(names_of(parts_absent), (std::vector<std::string>{"a", "b"}));
    DualIterator<generic_parameter> nothing(nullptr, nullptr);
    nothing.first();
    EXPECT_TRUE(nothing.is_done());
}

TEST(SingleAndEmptyIterators, YieldOneItemAndNone) {
    TestParameter only("only", DT_TEXT);
    SingleIterator<generic_parameter> single(&only);
    EXPECT_EQ(names_of(single), (std::vector<std::string>{"only"}));
    // names_of has already walked past the only item, so the iterator stands at its end here.
    EXPECT_EQ(single.current(), nullptr);
    // A null item makes the iterator empty; it does not yield one null.
    SingleIterator<generic_parameter> of_none(nullptr);
    of_none.first();
    EXPECT_TRUE(of_none.is_done());
    EmptyIterator<generic_parameter> empty;
    empty.first();
    EXPECT_TRUE(empty.is_done());
}

// The same iterator type reads lists of raw pointers and lists of unique_ptr. It hands out raw
// pointers in both cases, and ownership stays with the list.
TEST(ItParameterList, WalksRawAndOwningListsInOrder) {
    std::vector<std::unique_ptr<generic_parameter>> owned;
    owned.push_back(std::make_unique<TestParameter>("Title", DT_TEXT));
    owned.push_back(std::make_unique<TestParameter>("Show Title On Panel", DT_BOOL));
    it_parameter_list over_owned(owned);
    EXPECT_EQ(names_of(over_owned), (std::vector<std::string>{"Title", "Show Title On Panel"}));
    std::vector<generic_parameter*> raw;
    it_parameter_list over_empty(raw);
    over_empty.first();
    EXPECT_TRUE(over_empty.is_done());
}

// Both a document object and a parameter, so it can stand in a container's child list as a CDocOb
// and still be recognised there as a parameter.
class ChildParameter : public CDocOb, public TestParameter {
public:
    explicit ChildParameter(std::string name) : TestParameter(std::move(name), DT_ENUM) {}
};

// The three range iterators differ in what they leave out: it_doc_ob gives each child,
// it_parameter_container passes over children that are not parameters, and it_parameter_vst passes
// over empty slots. The order of the list is kept.
TEST(RangeIterators, ChildrenSlotsAndContainerParameters) {
    // A container's child list: every object, and the ones that are parameters.
    CDocOb wire;
    ChildParameter slider("Slider"), list("List");
    CDocOb module;
    // The list holds plain pointers to local objects and owns none of them.
    std::list<CDocOb*> children{&slider, &wire, &module, &list};
    it_doc_ob<std::list<CDocOb*>> all(children);
    std::vector<CDocOb*> seen;
    for (all.first(); !all.is_done(); all.next())
        seen.push_back(all.current());
    EXPECT_EQ(seen, (std::vector<CDocOb*>{&slider, &wire, &module, &list}));

    it_parameter_container<std::list<CDocOb*>> published(children);
    EXPECT_EQ(names_of(published), (std::vector<std::string>{"Slider", "List"}));

    std::list<CDocOb*> no_children;
    it_doc_ob<std::list<CDocOb*>> over_empty(no_children);
    over_empty.first();
    EXPECT_TRUE(over_empty.is_done());

    // A hosted plug-in's slots, some empty.
    std::vector<std::unique_ptr<TestParameter>> slots;
    // Empty slots at the front, in the middle and at the back, because skipping is needed in
    // first(), in next() and when looking for the end.
    slots.push_back(nullptr);
    slots.push_back(std::make_unique<TestParameter>("Cutoff", 7));
    slots.push_back(nullptr);
    slots.push_back(std::make_unique<TestParameter>("Resonance", 7));
    slots.push_back(nullptr);
    it_parameter_vst<std::vector<std::unique_ptr<TestParameter>>> hosted(slots);
    EXPECT_EQ(names_of(hosted), (std::vector<std::string>{"Cutoff", "Resonance"}));
}

// Inputs and parameter plugs count even without flags. An output counts only with IO_RENAME, and
// that flag does not help a container's IO plug.
TEST(PlugParameters, InputsParameterPlugsAndRenamingOutputsCount) {
    struct Case {
        int direction;
        uint32_t flags;
        bool counts;
    };
    const Case cases[] = {
        {DR_IN, 0, true},
        {DR_PARAMETER, 0, true},
        {DR_OUT, 0, false},
        {DR_OUT, IO_RENAME, true},
        {DR_OUT, IO_AUTODUPLICATE | IO_OUTPUT_VALUE, false},
        {DR_CONTAINER_IO, IO_RENAME, false},
    };
    for (const Case& c : cases) {
        // Direction times 1000 plus the flags gives one number that identifies the row when a
        // check fails.
        SCOPED_TRACE(c.direction * 1000 + static_cast<int>(c.flags));
        EXPECT_EQ(plug_counts_as_parameter(c.direction, c.flags), c.counts);
    }
}

}  // namespace
