/*
 * Turns pitch into 32-bit phase steps, through a one-octave table or directly from a linear
 * frequency. Both ways add 0.5 before a truncating cast, so they round to nearest. A unit calls
 * bind first, which finds or makes the table and fills it if needed, and then reads the data
 * pointer.
 */
#include "modules/signal/generators/osc_pitch_table.h"

#include <cmath>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr double kA440Hz = 440.0;
constexpr uint32_t kMaxIncrement = 0xFFFFFFFFu;

// Casting a double outside the 32-bit range is undefined, so both ends are caught first; the
// negated test also sends NaN to 0.
uint32_t saturate_to_increment(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= kTwoPow32) {
        return kMaxIncrement;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

void fill_osc_pitch_table(ULookup_Integer& table, double sample_rate_hz) {
    table.SetSize(kOscPitchTableSize);
    const double rate = sample_rate_hz > 0.0 ? sample_rate_hz : 44100.0;
    // Both constants are single-precision values; the rest is double.
    const double step = static_cast<double>(0.0001953125f);
    const double start = static_cast<double>(0.8f);
    for (int32_t i = 0; i < kOscPitchTableSize; ++i) {
        // Entry 0 gives an exponent of about 3, so 440 x 8 = 3520 Hz; entry 512 gives 4, or 7040
        // Hz.
        const double exponent = (i * step + start) * 10.0 - 5.0;
        const double increment = std::exp2(exponent) * kA440Hz * kTwoPow32 / rate + 0.5;
        table.SetValue(i, static_cast<int32_t>(saturate_to_increment(increment)));
    }
    table.set_filled(true);
}

uint32_t khz_pitch_to_increment(float pitch, double sample_rate_hz) {
    if (!(sample_rate_hz > 0.0)) {
        return 0;
    }
    const double nyquist = sample_rate_hz * 0.5;
    double frequency = static_cast<double>(pitch) * 10000.0;
    // At a 44100 Hz rate, a request for 25000 Hz becomes 22050, an increment of 2^31.
    if (std::isnan(frequency) || frequency > nyquist) {
        frequency = nyquist;
    } else if (frequency < 0.0) {
        frequency = 0.0;
    }
    return saturate_to_increment(frequency * kTwoPow32 / sample_rate_hz + 0.5);
}

void OscPitchTable::bind(ug_base& unit) {
    const double rate = unit.sample_rate();
    ULookup_Integer* table = nullptr;
    if (!unit.get_lookup_table_int(kOscPitchTableName, table, sample_rate_key(rate))) {
        if (!own_) {
            own_ = std::make_unique<ULookup_Integer>();
        }
        table = own_.get();
        // Forces a refill, so a second bind at another sample rate does not keep the old
        // increments.
        table->set_filled(false);
    }
    // A table of another size under this name would be read past its end.
    if (!table->is_filled() || table->size() != kOscPitchTableSize) {
        fill_osc_pitch_table(*table, rate);
    }
    data_ = table->data();
}
