/*
 * Stores shared tables under a name and kind, and computes the sample players' interpolation
 * kernel. The registry owns each table and hands out plain pointers; a changed key only marks the
 * table unfilled, leaving its old contents until the user resizes and refills it. The kernel
 * follows that same path: sinc_table looks it up, has it computed if needed and returns its data.
 */
#include "engine/lookup_table.h"

#include <cmath>
#include <limits>

#include "engine/helpers.h"

void ULookup::SetSize(int32_t n) {
    if (n < 0)
        n = 0;
    // make_unique zeroes the entries. Pointers taken from data() earlier die here, and the filled
    // mark is left as it was.
    data_ = n > 0 ? std::make_unique<float[]>(static_cast<size_t>(n)) : nullptr;
    size_ = n;
}

void ULookup::SetValue(int32_t index, float value) {
    if (index < 0 || index >= size_)
        return;
    // The cutoff lies far above float's subnormal range, which begins near 1.2e-38.
    if (std::fabs(static_cast<double>(value)) < 1e-20)
        value = 0.0f;
    data_[static_cast<size_t>(index)] = value;
}

void ULookup_Integer::SetSize(int32_t n) {
    if (n < 0)
        n = 0;
    data_ = n > 0 ? std::make_unique<int32_t[]>(static_cast<size_t>(n)) : nullptr;
    size_ = n;
}

int32_t sample_rate_key(double sample_rate) {
    // Negated so that NaN also gives 0.
    if (!(sample_rate > 0.0))
        return 0;
    // Casting a double beyond the int32 range is undefined, so such rates share the largest key.
    if (sample_rate >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(sample_rate);
}

LookupTable* LookupTableRegistry::find_or_add(std::string_view name, int32_t key, Kind kind) {
    for (Entry& entry : entries_) {
        // Matching the kind as well is what makes the static_casts in the getters valid.
        if (entry.kind != kind || entry.name != name)
            continue;
        if (entry.key != key) {
            entry.table->set_filled(false);
            entry.key = key;
        }
        return entry.table.get();
    }
    std::unique_ptr<LookupTable> table;
    if (kind == Kind::Float) {
        // Always the derived type, because get_wavetable may later ask for the same entry.
        table = std::make_unique<Uwavetable>();
    } else {
        table = std::make_unique<ULookup_Integer>();
    }
    LookupTable* result = table.get();
    // The vector may move its entries as it grows, but the tables stay on the heap, so pointers
    // already handed out remain good.
    entries_.push_back(Entry{std::move(table), key, std::string(name), kind});
    return result;
}

ULookup* LookupTableRegistry::get_lookup_table(std::string_view name, int32_t key) {
    return static_cast<ULookup*>(find_or_add(name, key, Kind::Float));
}

Uwavetable* LookupTableRegistry::get_wavetable(std::string_view name, int32_t key) {
    return static_cast<Uwavetable*>(find_or_add(name, key, Kind::Float));
}

ULookup_Integer* LookupTableRegistry::get_lookup_table_int(std::string_view name, int32_t key) {
    return static_cast<ULookup_Integer*>(find_or_add(name, key, Kind::Integer));
}

void fill_sinc_table(ULookup& table) {
    // The kernel's values are defined with pi rounded to single precision and every product
    // formed in extended precision; long double is the x87 80-bit format here, so the stored
    // floats come out as designed.
    const long double pi = 3.1415927f;
    const int sets = kSincPhases + 1;
    table.SetSize(kSincTableSize);
    for (int j = 0; j < kSincPhases; ++j) {
        for (int i = 0; i < kSincTaps; ++i) {
            // x is the distance from the kernel's centre in 1/32 sample, from -128 to 127. For j =
            // 16, taps 3 and 4 give -16 and 16, an even split; for j = 0, tap 4 gives 0, where the
            // sinc formula would divide by zero.
            const int x = j - 128 + 32 * i;
            long double value = 1.0L;
            if (x != 0) {
                const long double t = x / 32.0L;
                const long double window = std::cos(pi * x / 256.0L);
                value = std::sin(pi * t) / (pi * t) * (window * window);
            }
            // The taps of a set are stored in reverse order.
            table.SetValue(kSincTaps * j + (kSincTaps - 1 - i), static_cast<float>(value));
        }
    }
    // Set 32 is set 0 moved by one tap, for positions that reach the next sample.
    const int32_t set32 = kSincTaps * kSincPhases;
    // Copied before scaling: set 0 peaks at entry 3, so set 32 peaks at 260. The last tap lands at
    // 264, just past the set and outside the sums below.
    table.SetValue(set32, 0.0f);
    for (int k = 1; k < kSincTaps; ++k)
        table.SetValue(set32 + k, table.GetValue(k - 1));
    table.SetValue(set32 + kSincTaps, table.GetValue(kSincTaps - 1));

    for (int s = 0; s < sets; ++s) {
        const int32_t first = kSincTaps * s;
        long double sum = 0.0L;
        for (int k = 0; k < kSincTaps; ++k)
            sum += table.GetValue(first + k);
        // The sum is complete before any tap is overwritten, so all eight get the same factor.
        const long double scale = 1.0L / sum;
        for (int k = 0; k < kSincTaps; ++k) {
            float v = static_cast<float>(table.GetValue(first + k) * scale);
            if (is_denormal(v))
                v = 0.0f;
            table.SetValue(first + k, v);
        }
    }
    table.set_filled(true);
}

const float* sinc_table(LookupTableRegistry& registry) {
    ULookup* table = registry.get_lookup_table(kSincTableName, kNoRateKey);
    // A table of another size under this name would be read past its end by the players.
    if (!table->is_filled() || table->size() != kSincTableSize)
        fill_sinc_table(*table);
    // Borrowed from the registry: valid until the table is resized or the registry goes.
    return table->data();
}
