// Nothing the logic units do on the audio thread allocates in steady state: streaming and static
// gates, counters, a switch-over and OS command triggers, watched by an operator new that counts
// only on the thread that runs the engine (the command's worker thread may allocate freely).
#include <gtest/gtest.h>

#include "logic_test_rig.h"
#include "modules/control/logic/ug_logic_Bin_Count.h"
#include "modules/control/logic/ug_logic_XOR.h"
#include "modules/control/logic/ug_logic_not.h"
#include "modules/control/logic/ug_switch.h"
#include "modules/control/logic/ug_system_command.h"
#include "modules/control/logic/ug_voltage_to_enum.h"
#include "support/counting_new.h"

namespace {

using logic_test::logic_engine;
using logic_test::scripted_source;

float square(sample_time t) {
    return (t / 37) % 2 ? 0.5f : 0.0f;
}

TEST(LogicAllocation, TheAudioThreadAllocatesNothingInSteadyState) {
    logic_engine e(64);
    auto* clock = e.add<scripted_source>();
    clock->stream(0, square);

    auto* gate = e.add_module<ug_logic_XOR>(2);
    logic_engine::wire(clock, 0, gate, 1);
    auto* held = e.drive(gate, 2);
    held->hold(3000, 0.5f);
    e.sink_of(gate, 0);

    auto* inverter = e.add<ug_logic_not>();
    logic_engine::wire(clock, 0, inverter, 0);
    e.sink_of(inverter, 1);

    auto* counter = e.add<ug_logic_Bin_Count>();
    logic_engine::wire(clock, 0, counter, 0);
    e.drive(counter, 1);
    e.sink_of(counter, 2);

    auto* to_list = e.add<ug_voltage_to_enum>();
    to_list->set_choice_list("A,B,C");
    logic_engine::wire(clock, 0, to_list, 0);
    auto* sw = e.add_module<ug_switch>(3);
    logic_engine::wire(to_list, 1, sw, ug_switch::kChoicePlug);
    logic_engine::wire(clock, 0, sw, ug_switch::kInputPlug);
    e.sink_of(sw, 2);
    e.sink_of(sw, 3);

    auto* command = e.add<ug_system_command>();
    command->get_plug(ug_system_command::kCommandPlug)->SetValueFromText("true");
    logic_engine::wire(clock, 0, command, 0);

    e.start();
    e.run(1024);
    // The counter sees what this thread allocates.
    {
        const counting_new::this_thread counting;
        // Through a volatile pointer, so that the compiler cannot drop the pair.
        int* volatile probe = new int(1);
        delete probe;
        ASSERT_EQ(counting.count(), 1);
    }
    long allocations = 0;
    {
        const counting_new::this_thread counting;
        for (int i = 0; i < 64; ++i) {
            e.run(64);
        }
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(command->runner().requested_count(), 50u);
    EXPECT_GT(counter->count(), 50u);
}

}  // namespace
