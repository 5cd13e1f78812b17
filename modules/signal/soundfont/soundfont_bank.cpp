/*
 * Turns the chunks of a SoundFont 2 file into arrays of records, and flattens the preset chosen
 * for a channel into zones that can be searched by key and velocity. LoadSf2 reads the raw chunks
 * and decode converts them; the index_range helpers then walk from preset to zone to instrument to
 * sample with every index bounded. A changed program or bank goes through RebuildChannelZones,
 * which replaces that channel's entries in zones_, the list all channels share and FindZone
 * searches. Loading has to come before selection, because decode reserves the room that rebuilding
 * fills.
 */
#include "modules/signal/soundfont/soundfont_bank.h"

#include <algorithm>
#include <cstring>

#include "platform/riff_chunk_reader.h"

namespace {

// Record sizes as packed in the file. They can differ from the size of the decoded structs, so
// records are stepped through by these numbers and read field by field.
constexpr uint32_t kPresetHeaderBytes = 38;
constexpr uint32_t kZoneBytes = 4;
constexpr uint32_t kModulatorBytes = 10;
constexpr uint32_t kGeneratorBytes = 4;
constexpr uint32_t kInstrumentHeaderBytes = 22;
constexpr uint32_t kSampleHeaderBytes = 46;
constexpr uint32_t kSampleBytes = 2;
constexpr int kNameBytes = 20;

// Built byte by byte, low byte first, so the host's byte order and the pointer's alignment do not
// matter: bytes 34 12 (hex) give 0x1234.
uint16_t u16_at(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The bytes are widened to unsigned before shifting; a top byte of 0x80 or more shifted by 24 as
// an int would reach the sign bit.
uint32_t u32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A name may fill all 20 bytes and then has no terminating zero, so readers must stop at the
// array's end as well, as GetPresetName does.
std::array<char, kNameBytes> name_at(const uint8_t* p) {
    std::array<char, kNameBytes> name{};
    std::memcpy(name.data(), p, kNameBytes);
    return name;
}

template <class Record, class Decode>
std::vector<Record> decode_records(const std::vector<uint8_t>& raw, uint32_t record_bytes,
                                   Decode decode) {
    // The division drops an incomplete record at the end: 10 bytes of 4-byte records decode to 2,
    // and no read passes the end of raw.
    std::vector<Record> records(raw.size() / record_bytes);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i] = decode(raw.data() + i * record_bytes);
    }
    return records;
}

// The amount is kept signed, as most generators use it. Where it is an instrument or sample index,
// the code casts it back to uint16_t, so index 40000, stored as -25536, comes out right.
sf_generator generator_at(const uint8_t* p) {
    return {u16_at(p), static_cast<int16_t>(u16_at(p + 2))};
}
sf_zone zone_at(const uint8_t* p) {
    return {u16_at(p), u16_at(p + 2)};
}

}  // namespace

// --- Jzone ---

void Jzone::SetDefaults() {
    // The channel shares the array with the generators, in slot 0, so it has to be saved across
    // the fill.
    const int16_t channel_value = values_[0];
    values_.fill(0);
    values_[0] = channel_value;
    SetGenerator(kInitialFilterCutoff, 13500);
    // These are times in timecents, where -12000 is 2 to the power -10 seconds, about 1 ms. Left
    // at 0 they would last a full second.
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) {
        SetGenerator(g, -12000);
    }
    SetGenerator(kKeyRange, make_range(0, 127));
    SetGenerator(kVelocityRange, make_range(0, 127));
    // -1 lies outside the keys and velocities 0 to 127, so it can stand for "not set", which 0
    // could not.
    SetGenerator(kKeyNumber, -1);
    SetGenerator(kVelocity, -1);
    SetGenerator(kOverridingRootKey, -1);
    SetGenerator(kScaleTuning, 100);
}

// All four bounds are inclusive. A range narrowed until its low bound exceeds its high bound, such
// as 60 to 40, holds no key, so such a zone can stay in the list without matching.
bool Jzone::holds(int key, int velocity) const {
    const int16_t keys = GetGenerator(kKeyRange);
    const int16_t velocities = GetGenerator(kVelocityRange);
    return key >= range_low(keys) && key <= range_high(keys) && velocity >= range_low(velocities) &&
           velocity <= range_high(velocities);
}

// --- bank ---

SoundfontBank::SoundfontBank() {
    ClearArrayPointers();
}
SoundfontBank::~SoundfontBank() = default;

void SoundfontBank::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire and release ordering makes the other holders' writes visible before the delete.
    // The object must come from new, and a caller may not touch it after giving up its reference.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void SoundfontBank::ClearArrayPointers() {
    counts_.fill(0);
    presets_ = {};
    preset_zones_ = {};
    preset_generators_ = {};
    instruments_ = {};
    instrument_zones_ = {};
    instrument_generators_ = {};
    sample_headers_ = {};
    preset_modulators_ = {};
    instrument_modulators_ = {};
    // Even with no bank loaded the two pads of silence remain, so the sample storage is not empty.
    samples_.assign(2 * kSamplePad, 0);
    sample_count_ = 0;
}

void SoundfontBank::FreeArrays() {
    ClearArrayPointers();
    // Zones name samples by their index in the headers just cleared, so they must go too. The
    // program and bank numbers in channels_ are left as they are.
    zones_ = {};
}

int SoundfontBank::LoadSf2(RiffInput& file) {
    // The old bank goes before the new file is looked at, so a load that fails leaves an empty
    // bank and not the previous one.
    FreeArrays();
    load_error_.clear();
    CRiffFile reader;
    uint32_t form_type = 0;
    if (reader.OpenCFile(file, form_type) != 0 || form_type != riff_code("sfbk")) {
        // A readable RIFF file of another form type gives no reader error, so that case needs its
        // own message.
        load_error_ = reader.error().empty() ? "not a SoundFont 2 file" : reader.error();
        return kNotSoundfont;
    }
    std::array<std::vector<uint8_t>, kChunkCount> raw;
    struct request {
        Chunk chunk;
        const char* list;
        const char* id;
        uint32_t element_size;
        const char* description;
    };
    // Each row ties a chunk to its slot in raw and counts_ through the Chunk value, so the order
    // of the rows does not decide where the data lands.
    static constexpr request kRequests[] = {
        {smpl, "sdta", "smpl", kSampleBytes, "Sample Data"},
        {phdr, "pdta", "phdr", kPresetHeaderBytes, "Preset Headers"},
        {pbag, "pdta", "pbag", kZoneBytes, "Preset Bag Headers"},
        {pmod, "pdta", "pmod", kModulatorBytes, "Preset Layer Modulators"},
        {pgen, "pdta", "pgen", kGeneratorBytes, "Preset Layers"},
        {inst, "pdta", "inst", kInstrumentHeaderBytes, "Instruments"},
        {ibag, "pdta", "ibag", kZoneBytes, "Inst Splits"},
        {imod, "pdta", "imod", kModulatorBytes, "Inst Split Modulators"},
        {igen, "pdta", "igen", kGeneratorBytes, "Inst Split Split Gens"},
        {shdr, "pdta", "shdr", kSampleHeaderBytes, "Sample Headers"},
    };
    for (const request& r : kRequests) {
        // The reader is handed addresses inside raw and counts_, so both have to stay in place
        // until ReadMatches has returned.
        reader.AddMatch(
            {r.description, r.list, r.id, &raw[r.chunk], &counts_[r.chunk], r.element_size});
    }
    if (reader.ReadMatches() != 0) {
        load_error_ = reader.error();
        // Clears any counts stored before the failure, so that they cannot disagree with the empty
        // arrays.
        FreeArrays();
        return kDamaged;
    }
    decode(raw);
    return kLoaded;
}

// Consumes raw: the modulator chunks are moved out and the rest emptied once converted. The record
// arrays have to be filled before the zone count at the end, which walks them.
void SoundfontBank::decode(std::array<std::vector<uint8_t>, kChunkCount>& raw) {
    presets_ =
        decode_records<sf_preset_header>(raw[phdr], kPresetHeaderBytes, [](const uint8_t* p) {
            sf_preset_header h;
            h.name = name_at(p);
            // The 20 name bytes come first, so the numbers start at offset 20. The last 12 of the
            // 38 bytes are not kept.
            h.preset = u16_at(p + 20);
            h.bank = u16_at(p + 22);
            h.first_zone = u16_at(p + 24);
            return h;
        });
    preset_zones_ = decode_records<sf_zone>(raw[pbag], kZoneBytes, zone_at);
    preset_generators_ = decode_records<sf_generator>(raw[pgen], kGeneratorBytes, generator_at);
    instruments_ = decode_records<sf_instrument_header>(raw[inst], kInstrumentHeaderBytes,
                                                        [](const uint8_t* p) {
                                                            sf_instrument_header h;
                                                            h.name = name_at(p);
                                                            h.first_zone = u16_at(p + 20);
                                                            return h;
                                                        });
    instrument_zones_ = decode_records<sf_zone>(raw[ibag], kZoneBytes, zone_at);
    instrument_generators_ = decode_records<sf_generator>(raw[igen], kGeneratorBytes, generator_at);
    sample_headers_ =
        decode_records<sf_sample_header>(raw[shdr], kSampleHeaderBytes, [](const uint8_t* p) {
            sf_sample_header h;
            h.name = name_at(p);
            h.start = u32_at(p + 20);
            h.end = u32_at(p + 24);
            h.loop_start = u32_at(p + 28);
            h.loop_end = u32_at(p + 32);
            h.sample_rate = u32_at(p + 36);
            h.original_pitch = p[40];
            // The correction is a signed byte: 0xFE is -2, not 254.
            h.pitch_correction = static_cast<int8_t>(p[41]);
            h.sample_link = u16_at(p + 42);
            h.sample_type = u16_at(p + 44);
            return h;
        });
    // Modulators stay as undecoded bytes, 10 to a record.
    preset_modulators_ = std::move(raw[pmod]);
    instrument_modulators_ = std::move(raw[imod]);

    const std::vector<uint8_t>& sample_bytes = raw[smpl];
    // An odd byte at the end is dropped: 7 bytes make 3 samples.
    sample_count_ = static_cast<int64_t>(sample_bytes.size() / kSampleBytes);
    samples_.assign(static_cast<size_t>(sample_count_) + 2 * kSamplePad, 0);
    for (int64_t k = 0; k < sample_count_; ++k) {
        // Sample k sits at index k + kSamplePad, with zeros on both sides, so an interpolation
        // kernel that reaches a few samples before the first or past the last still reads inside
        // the vector.
        samples_[static_cast<size_t>(k + kSamplePad)] =
            static_cast<int16_t>(u16_at(sample_bytes.data() + 2 * k));
    }
    // sample_bytes refers to an element of raw, so emptying has to wait until the samples are
    // copied.
    for (auto& chunk : raw) {
        chunk = {};
    }

    // Channel selections rebuild zones on the audio thread: room for every channel playing the
    // largest preset, so no selection ever allocates.
    size_t largest = 0;
    for (size_t p = 0; p < static_cast<size_t>(preset_count()); ++p) {
        largest = std::max(largest, zones_reached_by(p));
    }
    // The count is an upper bound, since it includes global zones and zones that are later left
    // out. If the largest preset reaches 40 zones, there is room for 40 per channel. It suffices
    // because a rebuild removes the channel's old zones before adding new ones.
    zones_.reserve(largest * kChannels);
}

int SoundfontBank::preset_count() const {
    // The last record only closes the list and is no preset: 5 records mean 4 presets. The empty
    // case is tested first because size() - 1 would wrap around.
    return presets_.empty() ? 0 : static_cast<int>(presets_.size() - 1);
}

const sf_preset_header* SoundfontBank::preset_header(int index) const {
    return index >= 0 && index < preset_count() ? &presets_[static_cast<size_t>(index)] : nullptr;
}

int SoundfontBank::sample_header_count() const {
    return sample_headers_.empty() ? 0 : static_cast<int>(sample_headers_.size() - 1);
}

const sf_sample_header* SoundfontBank::GetSampleHeader(int index) const {
    // The closing record is out of range here too, so a sample number that points at it gives null
    // like one beyond the list.
    return index >= 0 && index < sample_header_count()
               ? &sample_headers_[static_cast<size_t>(index)]
               : nullptr;
}

// Zone i of a list spans from its first index to the next record's; the last record closes the
// list. Indices past the list are cut back to it, and a range that runs backwards is empty.
SoundfontBank::index_range SoundfontBank::preset_zones(size_t preset) const {
    // The end of the range comes from the following record, so the closing preset has no zones of
    // its own.
    if (preset + 1 >= presets_.size() || preset_zones_.empty()) {
        return {};
    }
    const size_t last = preset_zones_.size() - 1;
    // With 10 zone records last is 9, the closing one, which stays outside the range. First zones
    // 4 and 7 give 4 to 7; 4 and 50 give 4 to 9; 4 and 2 give the empty 4 to 4.
    const size_t begin = std::min<size_t>(presets_[preset].first_zone, last);
    const size_t end = std::min<size_t>(presets_[preset + 1].first_zone, last);
    return {begin, std::max(begin, end)};
}

SoundfontBank::index_range SoundfontBank::instrument_zones(size_t instrument) const {
    if (instrument + 1 >= instruments_.size() || instrument_zones_.empty()) {
        return {};
    }
    const size_t last = instrument_zones_.size() - 1;
    const size_t begin = std::min<size_t>(instruments_[instrument].first_zone, last);
    const size_t end = std::min<size_t>(instruments_[instrument + 1].first_zone, last);
    return {begin, std::max(begin, end)};
}

SoundfontBank::index_range SoundfontBank::generators_of(const std::vector<sf_zone>& zones,
                                                        const std::vector<sf_generator>& generators,
                                                        size_t zone) {
    // Serves the preset and the instrument level alike. The last zone record has no successor to
    // end its range and yields nothing.
    if (zone + 1 >= zones.size()) {
        return {};
    }
    // Here the bound is the full size of the generator list, so its last record can belong to a
    // range.
    const size_t begin = std::min<size_t>(zones[zone].first_generator, generators.size());
    const size_t end = std::min<size_t>(zones[zone + 1].first_generator, generators.size());
    return {begin, std::max(begin, end)};
}

// The first instrument generator in the zone decides. -1 marks a zone without one, which callers
// treat as a global zone or skip; the index itself is not checked here, since instrument_zones
// returns an empty range for one that is too large.
int SoundfontBank::instrument_of_preset_zone(size_t zone) const {
    const index_range gens = generators_of(preset_zones_, preset_generators_, zone);
    for (size_t g = gens.begin; g < gens.end; ++g) {
        if (preset_generators_[g].number == Jzone::kInstrument) {
            return static_cast<uint16_t>(preset_generators_[g].amount);
        }
    }
    return -1;
}

// An instrument named by several preset zones counts once for each, just as RebuildChannelZones
// appends its zones once for each.
size_t SoundfontBank::zones_reached_by(size_t preset) const {
    size_t total = 0;
    const index_range zones = preset_zones(preset);
    for (size_t z = zones.begin; z < zones.end; ++z) {
        const int instrument = instrument_of_preset_zone(z);
        if (instrument >= 0) {
            const index_range reached = instrument_zones(static_cast<size_t>(instrument));
            total += reached.end - reached.begin;
        }
    }
    return total;
}

// The first match in file order wins, the same choice RebuildChannelZones makes when a bank and
// preset number occur twice.
const sf_preset_header* SoundfontBank::FindPreset(int bank, int preset) const {
    for (int p = 0; p < preset_count(); ++p) {
        const sf_preset_header& h = presets_[static_cast<size_t>(p)];
        if (h.preset == preset && h.bank == bank) {
            return &h;
        }
    }
    return nullptr;
}

std::string SoundfontBank::GetPresetName(int bank, int preset) const {
    const sf_preset_header* h = FindPreset(bank, preset);
    if (!h) {
        return {};
    }
    const auto end = std::find(h->name.begin(), h->name.end(), '\0');
    return std::string(h->name.begin(), end);
}

// Returns 0 when a sample outside ROM is found, 2 when the valid samples found are all in ROM, and
// 1 when the preset is missing or leads to no valid sample.
int SoundfontBank::GetPresetStatus(int bank, int preset) const {
    const sf_preset_header* h = FindPreset(bank, preset);
    if (!h) {
        return 1;
    }
    int instrument = 0;
    // h points into presets_, so the pointer difference is the preset's index.
    const index_range zones = preset_zones(static_cast<size_t>(h - presets_.data()));
    for (size_t z = zones.begin; z < zones.end; ++z) {
        const int named = instrument_of_preset_zone(z);
        if (named >= 0) {
            // Later zones overwrite earlier ones, so the instrument examined is the last one the
            // preset names.
            instrument = named;
        }
    }
    bool rom_seen = false;
    const index_range inst_zones = instrument_zones(static_cast<size_t>(instrument));
    for (size_t z = inst_zones.begin; z < inst_zones.end; ++z) {
        const index_range gens = generators_of(instrument_zones_, instrument_generators_, z);
        for (size_t g = gens.begin; g < gens.end; ++g) {
            if (instrument_generators_[g].number != Jzone::kSampleId) {
                continue;
            }
            const sf_sample_header* sample =
                GetSampleHeader(static_cast<uint16_t>(instrument_generators_[g].amount));
            if (!sample) {
                continue;
            }
            if (!sample->is_rom()) {
                return 0;
            }
            rom_seen = true;
        }
    }
    return rom_seen ? 2 : 1;
}

// Stops at the first sample outside ROM. Sample numbers without a header are passed over, and an
// instrument index past the list gives false through the empty range.
bool SoundfontBank::reaches_ram_sample(size_t instrument) const {
    const index_range zones = instrument_zones(instrument);
    for (size_t z = zones.begin; z < zones.end; ++z) {
        const index_range gens = generators_of(instrument_zones_, instrument_generators_, z);
        for (size_t g = gens.begin; g < gens.end; ++g) {
            if (instrument_generators_[g].number == Jzone::kSampleId) {
                const sf_sample_header* sample =
                    GetSampleHeader(static_cast<uint16_t>(instrument_generators_[g].amount));
                if (sample && !sample->is_rom()) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Looks through every instrument of every preset in the bank, where GetPresetStatus follows one. A
// bank number no preset uses, or one whose presets reach ROM samples alone, counts as empty.
bool SoundfontBank::IsBankEmpty(int bank) const {
    for (int p = 0; p < preset_count(); ++p) {
        if (presets_[static_cast<size_t>(p)].bank != bank) {
            continue;
        }
        const index_range zones = preset_zones(static_cast<size_t>(p));
        for (size_t z = zones.begin; z < zones.end; ++z) {
            const int instrument = instrument_of_preset_zone(z);
            if (instrument >= 0 && reaches_ram_sample(static_cast<size_t>(instrument))) {
                return false;
            }
        }
    }
    return true;
}

SoundfontBank::channel_entry SoundfontBank::channel(int channel) const {
    // Returns a copy, so changing it does not change the channel; an invalid number gets a default
    // entry.
    return valid_channel(channel) ? channels_[static_cast<size_t>(channel)] : channel_entry{};
}

void SoundfontBank::set_channel_enabled(int channel, bool enabled) {
    if (valid_channel(channel)) {
        // Zones are left alone, so switching a channel off and on needs no rebuild. FindZone does
        // not look at this flag.
        channels_[static_cast<size_t>(channel)].enabled = enabled ? 1 : 0;
    }
}

bool SoundfontBank::channel_enabled(int channel) const {
    return valid_channel(channel) && channels_[static_cast<size_t>(channel)].enabled != 0;
}

void SoundfontBank::SetChannelProgram(int channel, int program) {
    if (!valid_channel(channel)) {
        return;
    }
    channel_entry& entry = channels_[static_cast<size_t>(channel)];
    // Cut to a byte before the comparison, so it is compared in the form it is stored: 261 becomes
    // 5 and causes no rebuild if 5 is already selected.
    const auto stored = static_cast<uint8_t>(program);
    if (stored != entry.program) {
        entry.program = stored;
        RebuildChannelZones(channel, entry.bank, stored);
    }
}

void SoundfontBank::SetChannelBank(int channel, int bank) {
    if (!valid_channel(channel)) {
        return;
    }
    channel_entry& entry = channels_[static_cast<size_t>(channel)];
    const auto stored = static_cast<uint8_t>(bank);
    if (stored != entry.bank) {
        entry.bank = stored;
        // Without a program there is nothing to build yet; the stored bank is used when
        // SetChannelProgram next runs.
        if (entry.program != kNoProgram) {
            RebuildChannelZones(channel, stored, entry.program);
        }
    }
}

// Appends the instrument's playable zones to zones_ with their own ranges; narrowing them to the
// preset is left to the caller, which knows where the new entries begin.
void SoundfontBank::append_instrument_zones(int channel, size_t instrument) {
    Jzone base;
    base.SetDefaults();
    const index_range zones = instrument_zones(instrument);
    for (size_t z = zones.begin; z < zones.end; ++z) {
        // A copy, so one zone's settings do not leak into the next. Within a zone a repeated
        // generator keeps its last amount.
        Jzone work = base;
        const index_range gens = generators_of(instrument_zones_, instrument_generators_, z);
        for (size_t g = gens.begin; g < gens.end; ++g) {
            work.SetGenerator(instrument_generators_[g].number, instrument_generators_[g].amount);
        }
        // The sample number has to be the last generator for a zone to be playable. Any other zone
        // becomes the new base, wherever it stands, and since work began as a copy of base, its
        // settings add to those of earlier global zones.
        const bool ends_with_sample =
            gens.end > gens.begin &&
            instrument_generators_[gens.end - 1].number == Jzone::kSampleId;
        if (!ends_with_sample) {
            base = work;  // the instrument's global zone: defaults of the zones after it
            continue;
        }
        // A zone naming a sample the file does not have cannot play; leaving it out lets the
        // zones under it answer instead. The room reserved at load is never exceeded.
        if (!GetSampleHeader(static_cast<uint16_t>(work.GetGenerator(Jzone::kSampleId))) ||
            zones_.size() == zones_.capacity()) {
            continue;
        }
        // The tag by which a rebuild later finds and erases this zone, and by which FindZone tells
        // channels apart.
        work.set_channel(channel);
        zones_.push_back(work);
    }
}

bool SoundfontBank::RebuildChannelZones(int channel, int bank, int program) {
    // Comes first for two reasons: the freed places make room for the new zones, and a program
    // that is not found leaves the channel without zones instead of with its old ones.
    std::erase_if(zones_, [channel](const Jzone& z) { return z.channel() == channel; });
    // Programs 128 to 255 turn negative and skip the search: 200 becomes -56, and the channel ends
    // up with no zones.
    const auto signed_program = static_cast<int8_t>(program);
    const sf_preset_header* found = nullptr;
    for (int p = 0; p < preset_count() && signed_program >= 0; ++p) {
        const sf_preset_header& h = presets_[static_cast<size_t>(p)];
        if (h.preset == signed_program && h.bank == bank) {
            found = &h;
            break;
        }
    }
    if (!found) {
        return false;
    }
    // The ranges of a global preset zone (one without an instrument) narrow the zones of the
    // later preset zones that give no range of their own, as the format's global zones mean.
    int16_t global_keys = Jzone::make_range(0, 127);
    int16_t global_velocities = Jzone::make_range(0, 127);
    const index_range zones = preset_zones(static_cast<size_t>(found - presets_.data()));
    for (size_t z = zones.begin; z < zones.end; ++z) {
        const index_range gens = generators_of(preset_zones_, preset_generators_, z);
        // Marks where this preset zone's additions start, so the narrowing below leaves other
        // channels and earlier preset zones untouched. An index is used because it does not depend
        // on where the vector's storage lies.
        const size_t first_new = zones_.size();
        const int instrument = instrument_of_preset_zone(z);
        // A range of the zone's own replaces the global one and is not intersected with it.
        int16_t keys = global_keys;
        int16_t velocities = global_velocities;
        // From the last generator to the first: the instrument (last of its zone) appends its
        // zones before the zone's ranges narrow them.
        for (size_t g = gens.end; g-- > gens.begin;) {
            // Because the walk runs backwards, a range given twice in a zone ends with the amount
            // that stands first in the file.
            const sf_generator& gen = preset_generators_[g];
            if (gen.number == Jzone::kKeyRange) {
                keys = gen.amount;
            } else if (gen.number == Jzone::kVelocityRange) {
                velocities = gen.amount;
            }
        }
        if (instrument < 0) {
            // Just the preset's first zone can set the global ranges; a later zone without an
            // instrument has no effect.
            if (z == zones.begin) {
                global_keys = keys;
                global_velocities = velocities;
            }
            continue;
        }
        append_instrument_zones(channel, static_cast<size_t>(instrument));
        for (size_t i = first_new; i < zones_.size(); ++i) {
            Jzone& zone = zones_[i];
            const int16_t own_keys = zone.GetGenerator(Jzone::kKeyRange);
            const int16_t own_velocities = zone.GetGenerator(Jzone::kVelocityRange);
            // The result is the overlap of both ranges: instrument keys 36 to 60 and preset keys
            // 48 to 127 give 48 to 60. Ranges that do not meet give a low bound above the high
            // one, which holds() rejects.
            zone.SetGenerator(
                Jzone::kKeyRange,
                Jzone::make_range(std::max(Jzone::range_low(own_keys), Jzone::range_low(keys)),
                                  std::min(Jzone::range_high(own_keys), Jzone::range_high(keys))));
            zone.SetGenerator(
                Jzone::kVelocityRange,
                Jzone::make_range(
                    std::max(Jzone::range_low(own_velocities), Jzone::range_low(velocities)),
                    std::min(Jzone::range_high(own_velocities), Jzone::range_high(velocities))));
        }
    }
    // True means the preset exists, even if none of its zones turned out playable.
    return true;
}

// Searches from the newest entry back, so where zones of a channel overlap, the one appended last
// answers. The pointer leads into zones_ and is good until the next rebuild or load; null means no
// zone covers this key and velocity.
const Jzone* SoundfontBank::FindZone(int channel, int key, int velocity) const {
    for (auto it = zones_.rbegin(); it != zones_.rend(); ++it) {
        if (it->channel() == channel && it->holds(key, velocity)) {
            return &*it;
        }
    }
    return nullptr;
}
