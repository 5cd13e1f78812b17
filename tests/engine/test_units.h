// Small engine units and a headless engine fixture for the engine tests: units are made with
// their plugs, wired output to input, sorted and run by a real audio master.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base_input_array.h"
#include "engine/connector.h"
#include "engine/midi_ring.h"
#include "engine/processing_order.h"
#include "engine/ug_base.h"
#include "engine/ug_container_link.h"
#include "engine/ug_module_link.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"

namespace engine_test {

// Notification codes the test source understands.
inline constexpr int kCodeStream = 10;  // start a ramp: value = first sample x 1000
// Both codes travel with the sample as an integer, so three decimals survive: 0.5 is sent as 500
// and divided back to 0.5. Finer digits are cut off by the cast.
inline constexpr int kCodeHold = 11;    // hold a static value: value = sample x 1000

// An audio source: streams a ramp (+1 per sample) or holds a static value, switched by events
// at exact samples. Announces ST_RUN while streaming and ST_ONE_OFF when it starts holding.
class test_source : public ug_base {
public:
    // The pin gets the address of this pointer so that it can be aimed at the plug's sample
    // buffer. The routines index it by the frame within the block, not by the clock.
    float* out_ = nullptr;
    // Carries the ramp from one routine call to the next, since a block may be split at events.
    float next_ = 0.0f;
    // May be set before the engine starts; open() then announces this value as the first one.
    float held_ = 0.0f;

    // The position in the list is the index that get_plug() and wire() take, so reordering pins
    // changes the wiring of the tests. Here the output is plug 0.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "Signal out", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_source>();
    }
    std::string_view unit_class_name() const override { return "test_source"; }

    // The first announcement has to come from here: without it a reader downstream would not be
    // told to compute from the held value.
    void open() override {
        ug_base::open();
        hold(clock(), held_);
    }
    // clock() is already the sample the event was stamped with, because the routine has run up to
    // the event before it is handled. The switch is therefore announced at the exact sample.
    void on_ui_notify(int code, int value) override {
        if (code == kCodeStream) {
            stream(clock(), value / 1000.0f);
        } else if (code == kCodeHold) {
            hold(clock(), value / 1000.0f);
        } else {
            ug_base::on_ui_notify(code, value);
        }
    }
    // Queues a switch at an exact sample (wakes the unit).
    void stream_at(sample_time time, float first) {
        queue_event(time, UET_UI_NOTIFY, kCodeStream, static_cast<intptr_t>(first * 1000.0f));
    }
    void hold_at(sample_time time, float value) {
        queue_event(time, UET_UI_NOTIFY, kCodeHold, static_cast<intptr_t>(value * 1000.0f));
    }

    // The position is stored back at the end, so a split leaves no seam: from 1, a call of 6
    // frames writes 1 to 6 and the following call goes on with 7.
    void sub_process_ramp(int offset, int count) {
        float v = next_;
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = v;
            v += 1.0f;
        }
        next_ = v;
    }
    void sub_process_hold(int offset, int count) {
        std::fill_n(out_ + offset, count, held_);
        // Reports the frames just written toward the sleep countdown. The unit may sleep once the
        // held value has filled the buffer, which readers keep on reading.
        count_down_static(count);
    }

private:
    // The ramp needs no countdown, as its routine does not report static frames and so does not
    // bring the unit to sleep.
    void stream(sample_time time, float first) {
        next_ = first;
        set_process_routine(&test_source::sub_process_ramp);
        get_plug(0)->TransmitState(time, ST_RUN);
    }
    void hold(sample_time time, float value) {
        held_ = value;
        // Restarted on each hold, even one that follows another hold. Otherwise frames counted for
        // the old value could put the unit to sleep with part of that value still in the buffer.
        reset_sleep_countdown();
        set_process_routine(&test_source::sub_process_hold);
        get_plug(0)->TransmitState(time, ST_ONE_OFF);
    }
};

// out = in x gain: per sample while the input streams, else computed once and held for one
// more engine block before it sleeps (the unit routine pattern).
class test_gain : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    float gain_ = 2.0f;
    // Raised by a state change and cleared by the next static call. The product waits for the
    // routine because that is where the offset of the change is known.
    bool compute_static_ = false;
    // Kept apart from the input, so later frames of the hold repeat the result without reading in_
    // again.
    float static_value_ = 0.0f;
    std::vector<std::pair<sample_time, state_type>> received_;  // (time, state) as handled

    // The reserved size is also the limit: recording stops at 256 entries instead of allocating
    // while audio runs.
    test_gain() { received_.reserve(256); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "Signal in", &in_);
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "Signal out", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_gain>();
    }
    std::string_view unit_class_name() const override { return "test_gain"; }

    // Passes the change on with the same time stamp, so a chain of units switches at one sample
    // with no added delay. This works because units run upstream first: the reader has not yet
    // processed that sample. Anything but ST_RUN counts as static.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override {
        if (received_.size() < received_.capacity()) {
            // Stores what the input plug reads during the call rather than the state argument, so
            // tests can see a one-off before it falls back to ST_STOP.
            received_.emplace_back(time, wire->to->state());
        }
        UPlug* out = get_plug(1);
        if (state == ST_RUN) {
            set_process_routine(&test_gain::sub_process_stream);
            out->TransmitState(time, ST_RUN);
        } else {
            compute_static_ = true;
            reset_sleep_countdown();
            set_process_routine(&test_gain::sub_process_static);
            out->TransmitState(time, ST_ONE_OFF);
        }
    }
    void sub_process_stream(int offset, int count) {
        for (int i = offset; i < offset + count; ++i) {
            out_[i] = in_[i] * gain_;
        }
    }
    void sub_process_static(int offset, int count) {
        if (compute_static_) {
            // The call starts at the frame of the change, so in_[offset] is the first sample of
            // the new value. A hold of 0.5 at time 300 in the block from 256 is read at frame 44
            // and gives 1.0.
            static_value_ = in_[offset] * gain_;
            compute_static_ = false;
        }
        std::fill_n(out_ + offset, count, static_value_);
        count_down_static(count);
    }
};

// Records every call of its routine (clock at the call, offset, count), every event it handles
// and the input samples it reads. Never sleeps. Nothing is allocated while it runs.
class test_recorder : public ug_base {
public:
    struct call {
        sample_time clock;
        int offset;
        int count;
    };
    struct handled {
        int32_t type;
        sample_time time_stamp;
        sample_time clock;
        intptr_t parm1;
    };
    float* in_ = nullptr;
    std::vector<call> calls_;
    // For UET_STAT_CHANGE events parm1 holds the announced state, for the tests' UET_MIDI events
    // whatever number they queued.
    std::vector<handled> events_;
    // As the unit runs from time 0 without sleeping, index t is the sample at time t, up to the
    // reserved 65536.
    std::vector<float> samples_;

    // All three vectors stop growing at their reserved size, which keeps push_back from allocating
    // during a block. A test that runs longer loses the later entries.
    test_recorder() {
        calls_.reserve(4096);
        events_.reserve(4096);
        samples_.reserve(1 << 16);
        set_process_routine(&test_recorder::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "Signal in", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_recorder>();
    }
    std::string_view unit_class_name() const override { return "test_recorder"; }
    // A sleeping recorder would leave gaps in calls_ and samples_, and their indexes would no
    // longer match the time.
    bool can_sleep() const override { return false; }

    void handle_event(ug_event* event) override {
        if (events_.size() < events_.capacity()) {
            // Copied before the base class acts on the event, with the unit's clock beside the
            // time stamp; the two differ when an event is handled late.
            events_.push_back({event->event_type, event->time_stamp, clock(), event->parm1});
        }
        ug_base::handle_event(event);
    }
    void sub_process(int offset, int count) {
        if (calls_.size() < calls_.capacity()) {
            calls_.push_back({clock(), offset, count});
        }
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i) {
            // Without a buffer a zero is stored, so the number of samples still equals the frames
            // run.
            samples_.push_back(in_ ? in_[offset + i] : 0.0f);
        }
    }
    // Events of one type, in the order handled.
    std::vector<handled> events_of(int32_t type) const {
        std::vector<handled> found;
        for (const handled& e : events_) {
            if (e.type == type) {
                found.push_back(e);
            }
        }
        return found;
    }
};

// A float input array for the test adder: one source block and one state per wire.
class test_float_inputs : public BaseInputArray {
public:
    // Entry i belongs to input state i in the base class, so both lists must grow and shrink
    // together. The blocks belong to the sources and are not owned here.
    std::vector<const USampBlock*> blocks_;

    // The index is not checked; it must be below the number of wires.
    const void* GetSource(int index) const override { return blocks_[static_cast<size_t>(index)]; }
    void AddInput(UPlug* source) override {
        blocks_.push_back(source->sample_block());
        AddInputState();
    }
    // Finds the entry by the source's block and removes one entry per call, so a source wired
    // twice keeps its other entry. The remaining wires keep their order. An unknown block changes
    // nothing.
    void RemoveInput(connector* wire) override {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i] == wire->from->sample_block()) {
                blocks_.erase(blocks_.begin() + static_cast<long>(i));
                RemoveInputState(static_cast<int>(i));
                // Leaves at once, since erasing has moved the later entries down by one.
                return;
            }
        }
    }
};

// Sums any number of audio wires, sample by sample.
class test_adder : public ug_base {
public:
    float* out_ = nullptr;
    test_float_inputs inputs_;

    test_adder() { set_process_routine(&test_adder::sub_process); }
    // The output is plug 0 and the input plug 1, the reverse of test_gain. IO_INPUT_ARRAY lets one
    // input take many wires, which are kept in inputs_.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "Sum", &out_);
        pins.emplace_back(&inputs_, "In", DR_IN, DT_AUDIO, "0", "", IO_INPUT_ARRAY, "Inputs");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_adder>();
    }
    std::string_view unit_class_name() const override { return "test_adder"; }
    void open() override {
        ug_base::open();
        // Announces a running signal whatever the inputs do, so readers take the sum sample by
        // sample even while all the sources hold a value.
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        for (int i = offset; i < offset + count; ++i) {
            // Starts at zero for each frame, so an adder without wires writes silence.
            float sum = 0.0f;
            for (const USampBlock* block : inputs_.blocks_) {
                sum += block->samples()[i];
            }
            out_[i] = sum;
        }
    }
};

// A unit with plugs of every value type, for wiring and value tests.
class test_values : public ug_base {
public:
    int16_t choice_ = 0;
    float level_ = 0.0f;
    double amount_ = 0.0;
    bool on_ = false;
    std::string text_;
    // Stores choice_ whichever plug changed, so an entry shows whether the value had already
    // arrived when the unit was told.
    std::vector<std::pair<state_type, int16_t>> seen_;  // input state and value when told

    // Order and types match test_value_source, so tests can wire plug i to plug i for 0 to 4. The
    // addresses of the fields are passed, so a delivered value lands directly in the unit.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&choice_, "Choice", DR_IN, DT_ENUM, "0", "A,B,C", 0, "");
        pins.emplace_back(&level_, "Level", DR_IN, DT_FLOAT, "0", "", 0, "");
        pins.emplace_back(&amount_, "Amount", DR_IN, DT_DOUBLE, "0", "", 0, "");
        pins.emplace_back(&on_, "On", DR_IN, DT_BOOL, "0", "", 0, "");
        pins.emplace_back(&text_, "Text", DR_IN, DT_TEXT, "", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_values>();
    }
    void on_plug_state_change(sample_time, connector* wire, state_type) override {
        seen_.emplace_back(wire->to->state(), choice_);
    }
};

// The same plugs as outputs.
class test_value_source : public ug_base {
public:
    int16_t choice_ = 0;
    float level_ = 0.0f;
    double amount_ = 0.0;
    bool on_ = false;
    std::string text_;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&choice_, "Choice", DR_OUT, DT_ENUM, "0", "A,B,C", 0, "");
        pins.emplace_back(&level_, "Level", DR_OUT, DT_FLOAT, "0", "", 0, "");
        pins.emplace_back(&amount_, "Amount", DR_OUT, DT_DOUBLE, "0", "", 0, "");
        pins.emplace_back(&on_, "On", DR_OUT, DT_BOOL, "0", "", 0, "");
        pins.emplace_back(&text_, "Text", DR_OUT, DT_TEXT, "", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_value_source>();
    }
};

// MIDI through a ring: the source pushes messages, the sink turns those of its channel into
// UET_MIDI events and records them.
class test_midi_source : public ug_base {
public:
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_midi_source>();
    }
};

class test_midi_sink : public ug_base {
public:
    midi_input reader_;
    int channel_ = -1;
    std::vector<std::pair<sample_time, uint32_t>> received_;

    test_midi_sink() { received_.reserve(4096); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_midi_sink>();
    }
    // Messages wait in the ring until run_block() reads them, so the sink has to stay in the
    // active list.
    bool can_sleep() const override { return false; }
    // The ring is emptied into events first, and the base class then handles them in the same
    // block at their own samples. The other way round they would be a block late.
    void run_block(int count) override {
        queue_midi(reader_, channel_, 0);
        ug_base::run_block(count);
    }
    void handle_event(ug_event* event) override {
        if (event->event_type == UET_MIDI && received_.size() < received_.capacity()) {
            received_.emplace_back(event->time_stamp, static_cast<uint32_t>(event->parm1));
        }
        ug_base::handle_event(event);
    }
};

// A unit without plugs that only sleeps: the container's IO module in these tests.
class test_io_module : public ug_base {
public:
    test_io_module() { set_flag(UGF_IO_MODULE | UGF_POLYPHONY_WALL, true); }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_io_module>();
    }
    // The idle routine is set after the base class has opened the unit, so it is the one in force
    // when the first block runs.
    void open() override {
        ug_base::open();
        set_process_routine(&ug_base::process_idle);
    }
};

// A document module as the engine sees it.
class test_module_link : public ug_module_link {
public:
    std::string title_ = "Module";
    std::vector<ug_document_plug> plugs_;
    ug_base* unit_ = nullptr;
    bool traced_ = false;
    int refresh_requests_ = 0;

    std::string_view unit_title() const override { return title_; }
    ug_base* unit() const override { return unit_; }
    bool traced() const override { return traced_; }
    int document_plug_count() const override { return static_cast<int>(plugs_.size()); }
    // The index must be below document_plug_count(); it is not checked.
    ug_document_plug document_plug(int index) const override {
        return plugs_[static_cast<size_t>(index)];
    }
    void request_gui_refresh() override { ++refresh_requests_; }
};

// A headless engine: a master, the units, and a container that makes adders and IO modules.
class test_engine : public ug_container_link {
public:
    explicit test_engine(int host_block_size = 64, VlEngineHost* host = nullptr,
                         VlAudioMaster::Config config = VlAudioMaster::Config())
        : master_(std::make_unique<VlAudioMaster>(host, config)) {
        // Set before units can be added, so plugs are made with the block size already known.
        master_->SetHostBlockSize(host_block_size);
    }
    // Units go first, while the master and this container still exist, because they hold pointers
    // to both.
    ~test_engine() override {
        units_.clear();
        master_.reset();
    }

    // The engine owns the unit. The returned pointer stays valid until the engine is destroyed,
    // even when units_ grows, as just the owning pointers move.
    template <class Unit>
    Unit* add() {
        auto unit = std::make_unique<Unit>();
        Unit* raw = unit.get();
        adopt(std::move(unit));
        return raw;
    }
    // Master and container are set before the plugs are made, so both are in place when plugs are
    // created and later wired. Adders and the IO module also come through here.
    void adopt(std::unique_ptr<ug_base> unit) {
        unit->set_audio_master(master_.get());
        unit->set_container(this);
        unit->create_plugs_from_pins();
        units_.push_back(std::move(unit));
    }
    // A second wire into a plain audio input goes through the target's container, which makes an
    // adder. Both units therefore have to be adopted before they are wired.
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    // Sorts, opens in ascending sort order and runs.
    void start() {
        std::vector<ug_base*> all = raw_units();
        // Must come before the sort below, which reads these numbers. On a feedback loop it throws
        // and the master is not started.
        compute_sort_order(all);
        // Stable, so units with equal numbers keep the order in which they were added.
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_->Start(all);
        master_->SetRunning(true);
    }
    void run(int samples) { master_->Process(samples); }
    // Takes in adders and the IO module made during wiring, so it has to be called after the last
    // wire.
    std::vector<ug_base*> raw_units() const {
        std::vector<ug_base*> all;
        for (const auto& unit : units_) {
            all.push_back(unit.get());
        }
        return all;
    }
    // Follows the master's list from its front, which is the processing order. Units that sleep or
    // are suspended are missing from it.
    std::vector<ug_base*> active_units() const {
        std::vector<ug_base*> active;
        for (ug_base* u = master_->FirstActiveUnit(); u; u = u->active_next()) {
            active.push_back(u);
        }
        return active;
    }

    // ug_container_link
    ug_base* create_adder(int data_type) override {
        if (data_type != DT_AUDIO) {
            return nullptr;
        }
        ++adders_made_;
        // Made like any other unit, so the next sort numbers the adder and the engine owns it.
        return add<test_adder>();
    }
    ug_base* find_or_create_io_module() override {
        // Made on first demand and reused after that; units_ owns it and io_module_ just remembers
        // it.
        if (!io_module_) {
            io_module_ = add<test_io_module>();
        }
        return io_module_;
    }
    // There are no voices in this container, whatever number is asked for.
    Voice* voice_of(int) override { return nullptr; }

    VlAudioMaster& master() { return *master_; }
    int adders_made_ = 0;

private:
    std::unique_ptr<VlAudioMaster> master_;
    std::vector<std::unique_ptr<ug_base>> units_;
    ug_base* io_module_ = nullptr;
};

}  // namespace engine_test
