// Precomputed tables that units share by name (filter coefficients over pitch, oscillator
// increments, wave cycles, the sample-playback interpolation kernel), and the registry that one
// application instance keeps them in.
//
// Fill protocol, as every user follows it: get the table; when it is not filled, SetSize, compute
// every entry with SetValue, then set_filled(true); afterwards read it with GetValue or
// Interpolate. Tables are found and filled on the thread that opens the units and only read after
// that, so nothing here is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lookup_table_source.h"

class LookupTable {
public:
    LookupTable() = default;
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;
    virtual ~LookupTable() = default;

    int32_t size() const { return size_; }
    bool is_filled() const { return filled_; }
    // Set by the unit that filled the table; cleared by the registry when the key changes.
    void set_filled(bool filled) { filled_ = filled; }

protected:
    int32_t size_ = 0;
    bool filled_ = false;
};

// Float table, read with linear interpolation at 512 points per unit of the argument (1.0 = 10 V):
// a pitch-indexed table has 514 entries, 512 intervals over 0 to 10 V plus guard points.
class ULookup : public LookupTable {
public:
    static constexpr float kPointsPerUnit = 512.0f;

    // Frees the data and allocates n entries, all 0 (a negative n gives an empty table).
    void SetSize(int32_t n);
    // Stores the value; a value whose magnitude is below 1e-20 is stored as 0, so a table holds no
    // denormal numbers. An index outside the table is ignored.
    void SetValue(int32_t index, float value);
    // The entry; 0 for an index outside the table.
    float GetValue(int32_t index) const {
        return index >= 0 && index < size_ ? data_[static_cast<size_t>(index)] : 0.0f;
    }
    // data[i] + (p - i) x (data[i + 1] - data[i]) for p = x x 512. p is clamped to 0 .. size - 2,
    // so neither a negative x, an x past the end, an infinity nor NaN (read as 0) can read outside
    // the table. A table of one entry answers that entry, an empty table 0.
    // Inline: filters and level curves read it for every sample.
    float Interpolate(float x) const {
        if (size_ < 2)
            return size_ == 1 ? data_[0] : 0.0f;
        const float last = static_cast<float>(size_ - 2);
        float p = x * kPointsPerUnit;
        // Written so that NaN fails the first test and lands on entry 0.
        if (!(p > 0.0f))
            p = 0.0f;
        if (p > last)
            p = last;
        // p is 0 or more here, so truncation is the floor (and much cheaper than std::floor).
        const int32_t i = static_cast<int32_t>(p);
        const float a = data_[static_cast<size_t>(i)];
        const float b = data_[static_cast<size_t>(i) + 1];
        return a + (p - static_cast<float>(i)) * (b - a);
    }

    const float* data() const { return data_.get(); }
    float* data() { return data_.get(); }

private:
    std::unique_ptr<float[]> data_;
};

// Float table of the wavetable oscillator, with the three increments of its switching bounds and
// a fourth word that is -1 until the oscillator sets it.
class Uwavetable : public ULookup {
public:
    int32_t lower_bound = 0;
    int32_t upper_bound = 0;
    int32_t next_richer_limit = 0;
    int32_t spare = -1;
};

class ULookup_Integer : public LookupTable {
public:
    // Frees the data and allocates n entries, all 0 (a negative n gives an empty table).
    void SetSize(int32_t n);
    // An index outside the table is ignored.
    void SetValue(int32_t index, int32_t value) {
        if (index >= 0 && index < size_)
            data_[static_cast<size_t>(index)] = value;
    }
    // The entry; 0 for an index outside the table.
    int32_t GetValue(int32_t index) const {
        return index >= 0 && index < size_ ? data_[static_cast<size_t>(index)] : 0;
    }

    const int32_t* data() const { return data_.get(); }
    int32_t* data() { return data_.get(); }

private:
    std::unique_ptr<int32_t[]> data_;
};

// The key of a rate-dependent table: the sample rate truncated to an integer (0 for a rate that is
// not a finite positive number). Tables that do not depend on the rate use kNoRateKey.
inline constexpr int32_t kNoRateKey = -1;
int32_t sample_rate_key(double sample_rate);

// The named tables of one application instance (never process-wide: two plug-in instances at
// different sample rates must not refill each other's tables). Tables live as long as the
// registry, across engine restarts; units hold borrowed pointers and never free them.
// It is also what the audio master hands units as their LookupTableSource.
class LookupTableRegistry : public LookupTableSource {
public:
    // The float table of that name: created empty (size 0, not filled) with the key on first use;
    // when the entry's key differs from the given one, the table is marked not filled and takes the
    // new key, so the next user refills it. Names compare exactly.
    ULookup* get_lookup_table(std::string_view name, int32_t key);
    // The same float entries seen as wavetables (every float table is made as a Uwavetable).
    Uwavetable* get_wavetable(std::string_view name, int32_t key);
    // The integer table of that name, with the same key rule. Float and integer tables have
    // separate names, so a name used for both kinds cannot hand one kind out as the other.
    ULookup_Integer* get_lookup_table_int(std::string_view name, int32_t key);

    // LookupTableSource
    ULookup* float_table(std::string_view name, int key) override {
        return get_lookup_table(name, key);
    }
    ULookup_Integer* integer_table(std::string_view name, int key) override {
        return get_lookup_table_int(name, key);
    }

    size_t size() const { return entries_.size(); }

private:
    enum class Kind { Float, Integer };
    struct Entry {
        std::unique_ptr<LookupTable> table;
        int32_t key;
        std::string name;
        Kind kind;
    };
    LookupTable* find_or_add(std::string_view name, int32_t key, Kind kind);

    std::vector<Entry> entries_;
};

// The "Sine-C Interpolation" kernel of the sample players: 33 sets of 8 taps (set j for the
// fractional position j / 32, set 32 being set 0 moved by one tap), each set summing to 1, in a
// table of 320 floats.
inline constexpr std::string_view kSincTableName = "Sine-C Interpolation";
inline constexpr int32_t kSincTableSize = 320;
inline constexpr int kSincPhases = 32;
inline constexpr int kSincTaps = 8;

// Computes every entry of the kernel into the table (sizing it) and marks it filled.
void fill_sinc_table(ULookup& table);
// The shared kernel of the registry (key -1), filled by the first caller; its data.
const float* sinc_table(LookupTableRegistry& registry);
