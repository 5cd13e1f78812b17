// MIDI automation of panel controls: the per-controller lists of controls a container keeps,
// the reading of one channel's controller messages (7-bit, 14-bit pairs, NRPN and RPN) into
// values for those lists, and the controller messages that send a control's value out.
//
// 14-bit values: controllers 0-31 carry the upper and 32-63 the lower seven bits of the value
// of controllers 0-31; full scale is 127 x 128 = 16256 (1.0). NRPN and RPN: controllers 99/98
// and 101/100 select a parameter number, and controls assigned to 99 (NRPN) or 101 (RPN) take
// and send their values on controller 9 (with 41 for the lower seven bits); they are filed in
// list 9.
// Everything here runs on the audio thread (lists are filled while the engine is built and
// when a control's controller id changes) and never allocates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/ug_event.h"

class ug_control;
class midi_controller_lists;

inline constexpr int kControllerNrpn = 99;  // controller id: NRPN-assigned control
inline constexpr int kControllerNrpnLsb = 98;
inline constexpr int kControllerRpn = 101;  // controller id: RPN-assigned control
inline constexpr int kControllerRpnLsb = 100;
inline constexpr int kControllerDataEntry = 9;      // where NRPN/RPN values travel
inline constexpr int kFourteenBitControllers = 32;  // 0-31 pair with 32-63
inline constexpr int kHighestNrpnNumber = 16255;    // the "MIDI NRPN" plug's range

// A control's place in one of the lists; kept inside the control, so filing it costs no
// allocation and a control that goes away takes itself out.
struct controller_list_link {
    ug_control* previous = nullptr;
    ug_control* next = nullptr;
    midi_controller_lists* lists = nullptr;  // none while filed nowhere
    int index = -1;
};

// The 128 lists of controls, one per controller number, in filing order.
class midi_controller_lists {
public:
    static constexpr int kListCount = 128;

    midi_controller_lists() = default;
    // Leaves every filed control filed nowhere.
    ~midi_controller_lists();
    midi_controller_lists(const midi_controller_lists&) = delete;
    midi_controller_lists& operator=(const midi_controller_lists&) = delete;

    // The list a controller id files under: 9 for 99 and 101, the id itself for 0-127, and
    // none (-1) for -1 or any value outside 0..127 (a damaged project must not index past the
    // lists).
    static int list_index_for(int controller_id);

    // Appends the control to the end of the list of its controller id; nothing when the id
    // files nowhere. A control already filed somewhere is moved.
    void register_control(ug_control* control);
    // Takes the control out of the list that holds it, then registers it again.
    void reregister_control(ug_control* control);
    // Takes the control out of its list (nothing when it is in none of these lists).
    void remove_control(ug_control* control);
    void clear();

    // Hands a controller value to every control of list `index`, in list order: a control
    // assigned to 99 takes it only when its NRPN number equals `nrpn`, one assigned to 101
    // only when its NRPN number equals `rpn`, any other always. Taking it means a
    // UET_MIDI_CONTROLLER event {parm1 index, parm2 value as float bits} at `time`, with wake.
    // Whether automation is enabled is the container's decision, before it calls this.
    void dispatch_controller(sample_time time, int index, int rpn, int nrpn, float value) const;

    ug_control* first(int index) const;
    static ug_control* next(const ug_control* control);
    int count(int index) const;

private:
    struct list {
        ug_control* head = nullptr;
        ug_control* tail = nullptr;
    };
    std::array<list, kListCount> lists_{};
};

// One value for the lists, read from a controller message.
struct controller_dispatch {
    int index = 0;    // list index: the controller number (0-31 for both halves of a pair)
    int rpn = -1;     // the selected RPN number, -1 none
    int nrpn = -1;    // the selected NRPN number, -1 none
    float value = 0;  // min(14-bit value, 16256) / 16256
};

// The automation reading of one channel's controller messages. The 14-bit holders keep their
// halves across messages, so a 7-bit-only controller leaves the lower half at its last value.
class midi_automation_decoder {
public:
    // Controller number and value (each taken as its low seven bits). Nothing for 98-101,
    // which only select the NRPN or RPN number (selecting one deselects the other).
    std::optional<controller_dispatch> on_controller(int controller, int value);

    int rpn() const { return rpn_; }
    int nrpn() const { return nrpn_; }
    int fourteen_bit_value(int controller) const;

private:
    std::array<int16_t, kFourteenBitControllers> holders_{};
    // Selected parameter numbers; -1 none. Written half by half like the 14-bit holders, so
    // an upper half written after a reset keeps 127 in the lower half until it arrives.
    int16_t rpn_ = -1;
    int16_t nrpn_ = -1;
};

// One controller message (status and channel are the sender's).
struct controller_message {
    uint8_t controller = 0;
    uint8_t value = 0;
};

// The controller messages that send a control's value: for ids 99 and 101 first the parameter
// number on that pair (upper half on 99/101, lower on 98/100) and then the value as controller
// 9; round(value x 16256) goes out as its upper seven bits on the controller and, for
// controllers below 32, its lower seven bits on the controller + 32. Ids outside 0..127 send
// nothing.
struct control_change_messages {
    std::array<controller_message, 4> messages{};
    int count = 0;
};
control_change_messages encode_control_change(int controller_id, int number, float value);

// What a container needs of its "MIDI Automator Output" unit: sends a control's move as
// controller messages at `time` (audio thread).
class midi_controller_sender {
public:
    virtual ~midi_controller_sender() = default;
    virtual void send_control_change(sample_time time, int controller_id, int number,
                                     float value) = 0;
};
