/*
 * Keeps a running average of the input, or of its squares, in the process routine, while a
 * separately queued update copies it to the display value for the panel. update requeues itself
 * until the input is static and the display matches, then installs the idle routine. A plug state
 * change starts the measuring and the updates again. update_pending_ keeps a single chain of
 * updates alive.
 */
#include "modules/control/panel/ug_volt_meter.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"

ug_volt_meter::ug_volt_meter() {
    set_flag(UGF_DISPLAY_ONLY | UGF_POLYPHONY_WALL, true);
}

std::unique_ptr<ug_base> ug_volt_meter::create_instance() const {
    return std::make_unique<ug_volt_meter>();
}

void ug_volt_meter::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Input signal", &input_samples_);
    pins.emplace_back(&mode_, "Mode", DR_PARAMETER, DT_ENUM, "0", "DC,AC RMS", 0u,
                      "Choose between DC Average Voltage, or AC RMS Voltage Readout");
    pins.emplace_back(&rate_, "Update Rate", DR_PARAMETER, DT_ENUM, "0", "Regular=2, Fast=5", 0u,
                      "Chooses how often the display is updated");
}

int ug_volt_meter::update_period() const {
    // A rate that is not a number of updates per second counts as the regular rate.
    const int rate = rate_ > 0 ? rate_ : kDefaultRate;
    // At 44100 Hz, rate 2 gives 22050 samples and rate 5 gives 8820. The minimum of 1 keeps an
    // update from being queued for the current sample again.
    return std::max(1, static_cast<int>(sample_rate()) / rate);
}

void ug_volt_meter::install_measure_routine() {
    if (mode_ == kAcRms) {
        set_process_routine(&ug_volt_meter::sub_process_ac_rms);
    } else {
        set_process_routine(&ug_volt_meter::sub_process_dc);
    }
}

void ug_volt_meter::open() {
    ug_base::open();
    install_measure_routine();
    // A zero average differs from -1, so even a silent input gets its first refresh.
    display_value_.store(-1.0f, std::memory_order_relaxed);
    queue_function_call(0, &ug_volt_meter::update);
    update_pending_ = true;
    if (rate_ == 0) {
        rate_ = kDefaultRate;
    }
}

void ug_volt_meter::on_plug_state_change(sample_time, connector* wire, state_type state) {
    wake();
    if (!wire) {
        return;
    }
    if (wire->to == get_plug(kModePlug)) {
        install_measure_routine();
    } else if (state != ST_ONE_OFF && state != ST_RUN) {
        return;
    }
    install_measure_routine();
    // While an update is still queued it will requeue itself; a second one would double the
    // display rate.
    if (!update_pending_) {
        update_pending_ = true;
        queue_function_call(clock() + update_period(), &ug_volt_meter::update);
    }
    input_static_ = false;
}

void ug_volt_meter::sub_process_dc(int start_offset, int sample_count) {
    float sum = 0.0f;
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        sum += input_samples_[i];
    }
    // Past samples weigh 1000 less the new ones. From 0, 100 samples of 0.5 give 50 x 0.001 =
    // 0.05, and the next 100 give (50 + 900 x 0.05) x 0.001 = 0.095.
    average_ = (sum + static_cast<float>(kAveragingSamples - sample_count) * average_) * 0.001f;
}

void ug_volt_meter::sub_process_ac_rms(int start_offset, int sample_count) {
    float sum = 0.0f;
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        sum += input_samples_[i] * input_samples_[i];
    }
    average_ = (sum + static_cast<float>(kAveragingSamples - sample_count) * average_) * 0.001f;
}

void ug_volt_meter::update() {
    const float shown = display_value();
    if (shown != average_) {
        display_value_.store(average_, std::memory_order_relaxed);
        request_gui_refresh();
    } else if (input_static_) {
        update_pending_ = false;
        set_process_routine(&ug_base::process_idle);
    }
    if (update_pending_) {
        install_measure_routine();
        queue_function_call(clock() + update_period(), &ug_volt_meter::update);
    }
    // Set after the test above, so sleep comes at a later update at the earliest and the average
    // gets at least one more period to settle.
    if (get_plug(kSignalInPlug)->state() != ST_RUN) {
        input_static_ = true;
    }
}
