// Writing and reading an archive of 10,000 objects (a tree of 100 groups of 99 items with texts,
// numbers and cross-references), as a project with many plugs and wires is.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace {

// Builds a tree of items in memory and times storing it to bytes and reading it back. One
// Serialize method serves both directions: the plain fields go first, then the children, which
// their parent owns, then the partner, a bare pointer to another item of the same tree. The write
// benchmark makes the tree once and stores it into a fresh archive in each pass. The read
// benchmark stores it once, then rebuilds it from those bytes with the class registry. The version
// header comes before the root object in both directions.
class BenchItem : public vl::CObject {
public:
    static const vl::ArchiveClass& archive_class() {
        static const vl::ArchiveClass record("BenchItem", 1, vl::SchemaRule::exact,
                                             &vl::CObject::archive_class(),
                                             vl::archive_factory<BenchItem>());
        return record;
    }
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override {
        ar.io(pin);
        ar.io(value_text);
        ar.io(level);
        ar.io(flags);
        // The two branches must keep the same order, children and then partner, because the
        // archive is read back in the order it was written.
        if (ar.is_storing()) {
            ar.write_object_list(children);
            ar.write_object(partner);
        } else {
            children = ar.read_owned_list<BenchItem>();
            partner = ar.read_reference<BenchItem>();
        }
    }

    int16_t pin = 0;
    std::string value_text;
    double level = 0;
    int32_t flags = 0;
    std::vector<std::unique_ptr<BenchItem>> children;
    BenchItem* partner = nullptr;
};

constexpr int kGroups = 100;
constexpr int kItemsPerGroup = 99;  // with the groups themselves: 10,000 objects

std::unique_ptr<BenchItem> make_tree() {
    auto root = std::make_unique<BenchItem>();
    BenchItem* previous = nullptr;
    for (int g = 0; g < kGroups - 1; ++g) {
        auto group = std::make_unique<BenchItem>();
        group->value_text = "Group " + std::to_string(g);
        for (int i = 0; i < kItemsPerGroup; ++i) {
            auto item = std::make_unique<BenchItem>();
            item->pin = static_cast<int16_t>(i);
            item->value_text = std::to_string(i * 0.125);
            item->level = i * 0.5;
            item->flags = i & 0x3FF;
            // Links each item to the one made before it, across group borders too: item 0 of group
            // 1 points to item 98 of group 0. Partners therefore point backwards in tree order,
            // and the very first item has none.
            item->partner = previous;
            previous = item.get();
            group->children.push_back(std::move(item));
        }
        root->children.push_back(std::move(group));
    }
    // The 99 groups with their 99 items make 9,900 objects; these 100 childless ones bring the
    // number below the root to 10,000.
    for (int i = 0; i < kItemsPerGroup + 1; ++i)
        root->children.push_back(std::make_unique<BenchItem>());
    return root;
}

const vl::ArchiveClassRegistry& bench_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        r.add(BenchItem::archive_class());
        return r;
    }();
    return registry;
}

void BM_ArchiveWrite10000Objects(benchmark::State& state) {
    const std::unique_ptr<BenchItem> tree = make_tree();
    size_t bytes = 0;
    for (auto _ : state) {
        vl::Archive out = vl::Archive::writing();
        out.write_version_header();
        out.write_object(tree.get());
        bytes = out.bytes().size();
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["objects"] = benchmark::Counter(
        10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArchiveWrite10000Objects);

void BM_ArchiveRead10000Objects(benchmark::State& state) {
    vl::Archive out = vl::Archive::writing();
    out.write_version_header();
    // The temporary tree lives until the end of this statement, long enough for the raw pointer
    // passed to the archive.
    out.write_object(make_tree().get());
    const std::vector<uint8_t> bytes = out.take_bytes();
    for (auto _ : state) {
        vl::Archive in = vl::Archive::reading(bytes, bench_classes());
        in.read_version_header();
        // The tree is destroyed at the end of each pass, so its deletion is part of the measured
        // time.
        std::unique_ptr<BenchItem> root = in.read_owned<BenchItem>();
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["objects"] = benchmark::Counter(
        10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArchiveRead10000Objects);

}  // namespace
