// One SoundFont 2 file in memory: the records of its "sfbk" form, a 16-channel table of
// (program, bank) selections, and the zones that are playable for those selections.
//
// Loading (and the list queries of the editor side) run on the GUI or loading thread; zone
// lookups and, while the engine runs, channel selections run on the audio thread. A selection
// rebuilds a channel's zones without allocating: the zone list is sized at load for every
// channel playing the largest preset. The bank has no lock; the editor side only changes
// selections itself while no engine runs.
//
// Every index read from the file (zone, generator, instrument and sample indices, sample
// offsets) is checked before use, so a damaged file never makes a lookup read outside its
// records or its sample data.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/signal/soundfont/jzone.h"

class RiffInput;

struct sf_preset_header {
    std::array<char, 20> name{};
    uint16_t preset = 0;
    uint16_t bank = 0;
    uint16_t first_zone = 0;
};

struct sf_zone {
    uint16_t first_generator = 0;
    uint16_t first_modulator = 0;
};

struct sf_generator {
    uint16_t number = 0;
    int16_t amount = 0;  // a range: low bound in the low byte, high bound in the high byte
};

struct sf_instrument_header {
    std::array<char, 20> name{};
    uint16_t first_zone = 0;
};

struct sf_sample_header {
    static constexpr uint16_t kMono = 0x0001;
    static constexpr uint16_t kRight = 0x0002;
    static constexpr uint16_t kLeft = 0x0004;
    static constexpr uint16_t kRom = 0x8000;

    std::array<char, 20> name{};
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint32_t sample_rate = 0;
    uint8_t original_pitch = 60;
    int8_t pitch_correction = 0;
    uint16_t sample_link = 0;
    uint16_t sample_type = kMono;

    bool is_rom() const { return (sample_type & kRom) != 0; }
};

class SoundfontBank {
public:
    static constexpr int kChannels = 16;
    static constexpr uint8_t kNoProgram = 255;
    // Zero samples on each side of the sample data, so the interpolation kernel reads 0 for
    // taps outside the data.
    static constexpr int kSamplePad = 8;

    // The chunks of the form, in the order of the element counts.
    enum Chunk : int { imod, ibag, inst, pgen, pbag, pmod, phdr, shdr, smpl, igen, kChunkCount };

    enum LoadResult : int {
        kLoaded = 0,
        kNotSoundfont = 1,  // not a RIFF file, or not an "sfbk" form
        kDamaged = 2,       // a chunk claims more bytes than the file holds (load_error says)
    };

    struct channel_entry {
        uint8_t program = kNoProgram;
        uint8_t bank = 255;
        uint8_t enabled = 1;
    };

    SoundfontBank();
    ~SoundfontBank();
    SoundfontBank(const SoundfontBank&) = delete;
    SoundfontBank& operator=(const SoundfontBank&) = delete;

    // Reads the form once. On failure nothing stays loaded.
    int LoadSf2(RiffInput& file);
    const std::string& load_error() const { return load_error_; }

    // --- records ---
    uint32_t element_count(Chunk chunk) const { return counts_[chunk]; }
    // Preset headers without the terminal record.
    int preset_count() const;
    const sf_preset_header* preset_header(int index) const;
    // Sample headers without the terminal record; none for any other index.
    int sample_header_count() const;
    const sf_sample_header* GetSampleHeader(int index) const;
    // Sample k of the file is sample_data()[k]; kSamplePad zeros lie before and after.
    const int16_t* sample_data() const { return samples_.data() + kSamplePad; }
    int64_t sample_count() const { return sample_count_; }

    // --- presets ---
    const sf_preset_header* FindPreset(int bank, int preset) const;
    // Up to 20 characters; empty when there is no such preset.
    std::string GetPresetName(int bank, int preset) const;
    // 0 playable, 1 missing or without samples, 2 only ROM samples.
    int GetPresetStatus(int bank, int preset) const;
    bool IsBankEmpty(int bank) const;

    // --- channels and zones ---
    void SetChannelProgram(int channel, int program);
    void SetChannelBank(int channel, int bank);
    // Replaces the channel's zones by those of the preset; false when there is no such preset
    // (the channel then has none).
    bool RebuildChannelZones(int channel, int bank, int program);
    // The latest zone of the channel whose ranges hold key and velocity; none otherwise.
    const Jzone* FindZone(int channel, int key, int velocity) const;
    channel_entry channel(int channel) const;
    void set_channel_enabled(int channel, bool enabled);
    bool channel_enabled(int channel) const;
    size_t zone_count() const { return zones_.size(); }
    const Jzone& zone(size_t index) const { return zones_[index]; }

    void ClearArrayPointers();
    void FreeArrays();

    // --- sharing: every holder counts itself; the release that reaches 0 deletes the bank ---
    void Acquire() { references_.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int reference_count() const { return references_.load(std::memory_order_relaxed); }

private:
    struct index_range {
        size_t begin = 0;
        size_t end = 0;
    };
    index_range preset_zones(size_t preset) const;
    index_range instrument_zones(size_t instrument) const;
    static index_range generators_of(const std::vector<sf_zone>& zones,
                                     const std::vector<sf_generator>& generators, size_t zone);
    // The instrument a preset zone names, or -1.
    int instrument_of_preset_zone(size_t zone) const;
    void append_instrument_zones(int channel, size_t instrument);
    size_t zones_reached_by(size_t preset) const;
    bool reaches_ram_sample(size_t instrument) const;
    void decode(std::array<std::vector<uint8_t>, kChunkCount>& raw);
    static bool valid_channel(int channel) { return channel >= 0 && channel < kChannels; }

    std::array<uint32_t, kChunkCount> counts_{};
    std::vector<sf_preset_header> presets_;
    std::vector<sf_zone> preset_zones_;
    std::vector<sf_generator> preset_generators_;
    std::vector<sf_instrument_header> instruments_;
    std::vector<sf_zone> instrument_zones_;
    std::vector<sf_generator> instrument_generators_;
    std::vector<sf_sample_header> sample_headers_;
    std::vector<uint8_t> preset_modulators_;  // loaded, not used
    std::vector<uint8_t> instrument_modulators_;
    std::vector<int16_t> samples_;
    int64_t sample_count_ = 0;

    std::array<channel_entry, kChannels> channels_{};
    std::atomic<int> references_{0};
    std::vector<Jzone> zones_;
    std::string load_error_;
};
