// Widgets bound to parameters: a changed value repaints the widgets bound to that parameter and
// no others, an edit and a program change alike; a label shows the value as soon as it is bound;
// a parameter that goes leaves its widgets unbound and harmless.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controls/bitmap_control.h"
#include "gui/panel/text_label.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

// Counts its paints.
class CountingKnob : public CMyBmpCtrl {
public:
    explicit CountingKnob(generic_parameter* parameter)
        : CMyBmpCtrl("knob_med", std::make_unique<control_mapper_bmc_param>(parameter)) {}
    void Paint(DC& dc) override {
        ++paints;
        CMyBmpCtrl::Paint(dc);
    }
    int paints = 0;
};

class ParameterWatch : public SkinnedPanel {};

TEST_F(ParameterWatch, AChangeRepaintsOnlyTheWidgetsBoundToThatParameter) {
    Volts a("0"), b("0");
    auto* knob_a = place(new CountingKnob(&a), 10, 10);
    auto* knob_b = place(new CountingKnob(&b), 40, 10);
    auto* label_a = place(new CMyTextLabel("", {0, 0, 2, 2}, false), 10, 40);
    label_a->Watch(&a);
    // Bound: the label shows the value at once, with no notification raised.
    EXPECT_EQ(label_a->Text(), "0");
    // The display repaints the union of what was invalidated: the label stays clear of the
    // second knob's column.
    label_a->SetRect({10, 40, 30, 60});
    display.idle();
    const int paints_a = knob_a->paints;
    const int paints_b = knob_b->paints;

    a.set_text("9");  // an edit: 90 %, the fourth frame
    display.idle();
    EXPECT_EQ(knob_a->paints, paints_a + 1);
    EXPECT_EQ(knob_b->paints, paints_b);
    EXPECT_EQ(at(12, 12), kFrameColours[3]);
    EXPECT_EQ(at(42, 12), kFrameColours[0]);
    EXPECT_EQ(label_a->Text(), "9");

    a.load_program("4");  // a program change refreshes exactly as an edit: 40 %, frame 1
    display.idle();
    EXPECT_EQ(knob_a->paints, paints_a + 2);
    EXPECT_EQ(knob_b->paints, paints_b);
    EXPECT_EQ(at(12, 12), kFrameColours[1]);
    EXPECT_EQ(label_a->Text(), "4");
}

TEST_F(ParameterWatch, AParameterThatGoesLeavesItsWidgetsUnboundAndDragsDoNothing) {
    auto a = std::make_unique<Volts>("5");
    auto* knob = place(new CountingKnob(a.get()), 10, 10);
    auto* label = place(new CMyTextLabel("", {0, 0, 2, 2}, false), 10, 40);
    label->Watch(a.get());
    a.reset();
    EXPECT_EQ(label->WatchedParameter(), nullptr);
    EXPECT_EQ(dynamic_cast<control_mapper_bmc_param*>(knob->Mapper())->parameter(), nullptr);
    EXPECT_EQ(label->Text(), "5");  // it keeps what it showed
    display.press(12, 12, 0);
    display.move(12, 2, 0);
    display.release(12, 2, 0);
    EXPECT_EQ(knob->GetTooltipText(), "");
    panel->RemoveChild(knob);
    delete knob;
}

}  // namespace
