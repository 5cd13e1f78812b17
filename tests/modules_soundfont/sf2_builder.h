// Writes small SoundFont 2 files for the tests: presets, instruments and 16-bit samples given as
// plain tables, laid out with the format's terminal records and the 46 zero samples after each
// sample. Tests damage the bytes afterwards where they need a broken file.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "modules/signal/soundfont/jzone.h"
#include "support/riff_builder.h"

namespace sf2_test {

using riff_test::bytes;

// Ranges, indices and plain values share the one signed amount field, and build() writes its bit
// pattern unchanged as 16 bits.
struct gen {
    uint16_t number;
    int16_t amount;
};

inline gen range(int generator, int low, int high) {
    return {static_cast<uint16_t>(generator), Jzone::make_range(low, high)};
}
inline gen key_range(int low, int high) {
    return range(Jzone::kKeyRange, low, high);
}
inline gen velocity_range(int low, int high) {
    return range(Jzone::kVelocityRange, low, high);
}
// The index is a position in sf2_file::samples. An instrument zone without this generator names no
// sample, which is how a test makes a global zone.
inline gen sample_id(int index) {
    return {Jzone::kSampleId, static_cast<int16_t>(index)};
}
inline gen instrument(int index) {
    return {Jzone::kInstrument, static_cast<int16_t>(index)};
}
inline gen set(int generator, int amount) {
    return {static_cast<uint16_t>(generator), static_cast<int16_t>(amount)};
}

// build() writes the generators in the order listed and neither sorts nor checks them. The format
// wants a key range first, a velocity range next, and the sample or instrument last, so callers
// keep that order.
struct zone {
    std::vector<gen> gens;
};

// Loop points count from the sample's own start, and build() adds the absolute position. The link
// is written as given, so it has to be the partner's index in sf2_file::samples.
struct sample {
    std::string name;
    std::vector<int16_t> data;
    uint32_t loop_start = 0;  // relative to the sample's start
    uint32_t loop_end = 0;
    uint32_t rate = 44100;
    uint8_t pitch = 69;
    int8_t correction = 0;
    uint16_t link = 0;
    uint16_t type = 1;  // mono
};

struct instrument_def {
    std::string name;
    std::vector<zone> zones;
};

struct preset_def {
    std::string name;
    uint16_t preset = 0;
    uint16_t bank = 0;
    std::vector<zone> zones;
};

// One cycle of a sine of `period` samples, repeated `cycles` times, at `amplitude`.
inline std::vector<int16_t> sine(int period, int cycles, double amplitude) {
    std::vector<int16_t> data(static_cast<size_t>(period * cycles));
    for (size_t i = 0; i < data.size(); ++i) {
        // The amplitude must stay within 32767 for the cast to keep the value. With period 100 and
        // amplitude 20000, sample 25 is the peak at 20000 and sample 75 is -20000.
        data[i] = static_cast<int16_t>(std::lround(
            amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / period)));
    }
    return data;
}

struct sf2_file {
    std::vector<preset_def> presets;
    std::vector<instrument_def> instruments;
    std::vector<sample> samples;
    static constexpr uint32_t kGap = 46;  // zero samples after each sample

    // Absolute start of each sample in the sample data.
    std::vector<uint32_t> sample_starts() const {
        std::vector<uint32_t> starts;
        uint32_t at = 0;
        for (const sample& s : samples) {
            starts.push_back(at);
            // Has to advance by exactly what build() writes for a sample, or the headers would
            // point at the wrong data. Two samples of 100 values start at 0 and 146.
            at += static_cast<uint32_t>(s.data.size()) + kGap;
        }
        return starts;
    }

    // Presets and instruments are flattened into record lists linked by running indices. A record
    // stores only where its zones or generators begin, and its end is the start stored in the next
    // record, so each list closes with a terminal record.
    bytes build() const {
        using namespace riff_test;
        bytes smpl;
        for (const sample& s : samples) {
            for (int16_t v : s.data) {
                put_u16(smpl, static_cast<uint16_t>(v));
            }
            for (uint32_t i = 0; i < kGap; ++i) {
                put_u16(smpl, 0);
            }
        }
        bytes phdr, pbag, pgen, pmod, inst, ibag, igen, imod, shdr;
        uint32_t bag_index = 0;
        uint32_t gen_index = 0;
        for (const preset_def& p : presets) {
            put_text(phdr, p.name, 20);
            put_u16(phdr, p.preset);
            put_u16(phdr, p.bank);
            // Index of the preset's first zone, at byte 24 of the 38-byte record. A preset with no
            // zones gets the same index as the record after it.
            put_u16(phdr, bag_index);
            put_u32(phdr, 0);
            put_u32(phdr, 0);
            put_u32(phdr, 0);
            for (const zone& z : p.zones) {
                put_u16(pbag, gen_index);
                // The modulator index stays 0 because the zones carry no modulators.
                put_u16(pbag, 0);
                for (const gen& g : z.gens) {
                    put_u16(pgen, g.number);
                    put_u16(pgen, static_cast<uint16_t>(g.amount));
                    ++gen_index;
                }
                ++bag_index;
            }
        }
        // The terminal preset holds the total zone count, which marks where the last real preset's
        // zones end.
        put_text(phdr, "EOP", 20);
        put_u16(phdr, 0);
        put_u16(phdr, 0);
        put_u16(phdr, bag_index);
        put_u32(phdr, 0);
        put_u32(phdr, 0);
        put_u32(phdr, 0);
        // This closing zone record gives the last zone its generator end in the same way.
        put_u16(pbag, gen_index);
        put_u16(pbag, 0);
        put_u32(pgen, 0);
        // One all-zero modulator record of 10 bytes, the list's terminal.
        pmod = bytes(10, 0);

        // Instruments index their own zone and generator lists, so both counters start over.
        bag_index = 0;
        gen_index = 0;
        for (const instrument_def& i : instruments) {
            put_text(inst, i.name, 20);
            put_u16(inst, bag_index);
            for (const zone& z : i.zones) {
                put_u16(ibag, gen_index);
                put_u16(ibag, 0);
                for (const gen& g : z.gens) {
                    put_u16(igen, g.number);
                    put_u16(igen, static_cast<uint16_t>(g.amount));
                    ++gen_index;
                }
                ++bag_index;
            }
        }
        put_text(inst, "EOI", 20);
        put_u16(inst, bag_index);
        put_u16(ibag, gen_index);
        put_u16(ibag, 0);
        put_u32(igen, 0);
        imod = bytes(10, 0);

        const std::vector<uint32_t> starts = sample_starts();
        for (size_t k = 0; k < samples.size(); ++k) {
            const sample& s = samples[k];
            put_text(shdr, s.name, 20);
            put_u32(shdr, starts[k]);
            // The end is exclusive: a sample of 100 values starting at 146 ends at 246, where its
            // zero gap begins.
            put_u32(shdr, starts[k] + static_cast<uint32_t>(s.data.size()));
            put_u32(shdr, starts[k] + s.loop_start);
            put_u32(shdr, starts[k] + s.loop_end);
            put_u32(shdr, s.rate);
            put_u8(shdr, s.pitch);
            put_u8(shdr, static_cast<uint8_t>(s.correction));
            put_u16(shdr, s.link);
            put_u16(shdr, s.type);
        }
        put_text(shdr, "EOS", 20);
        // A sample header takes 46 bytes, so 26 zeros follow the 20-byte name.
        for (int i = 0; i < 26; ++i) {
            put_u8(shdr, 0);
        }

        bytes info = chunk("ifil", {2, 0, 1, 0});
        // The format fixes the order of these nine chunks, with the modulators before the
        // generators in both halves.
        bytes pdta = chunk("phdr", phdr);
        append(pdta, chunk("pbag", pbag));
        append(pdta, chunk("pmod", pmod));
        append(pdta, chunk("pgen", pgen));
        append(pdta, chunk("inst", inst));
        append(pdta, chunk("ibag", ibag));
        append(pdta, chunk("imod", imod));
        append(pdta, chunk("igen", igen));
        append(pdta, chunk("shdr", shdr));
        bytes body = list("INFO", info);
        append(body, list("sdta", chunk("smpl", smpl)));
        append(body, list("pdta", pdta));
        return form("sfbk", body);
    }
};

// A bank with one preset (bank 0, program 0) of one instrument whose zones are given.
inline sf2_file one_instrument(std::vector<zone> instrument_zones, std::vector<sample> samples) {
    // The preset's single zone names instrument 0 and sets no ranges, so only the given instrument
    // zones limit keys and velocities.
    sf2_file file;
    file.samples = std::move(samples);
    file.instruments.push_back({"Inst", std::move(instrument_zones)});
    file.presets.push_back({"Preset", 0, 0, {zone{{instrument(0)}}}});
    return file;
}

}  // namespace sf2_test
