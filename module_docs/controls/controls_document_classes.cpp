/*
 * Ties the control document classes to the rest of the program in two separate ways: a constant
 * table that pairs a number with a Create function, and a routine that adds each class's archive
 * description to a registry the caller passes in.
 */
#include "module_docs/controls/controls_document_classes.h"

#include "module_docs/controls/cled.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_keyboard.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "module_docs/controls/ctl_push_button.h"
#include "module_docs/controls/ctl_self_drawing.h"
#include "module_docs/controls/ctl_slider.h"
#include "module_docs/controls/ctl_text.h"
#include "module_docs/controls/level_displays.h"
#include "platform/archive_class_registry.h"

// The numbers have gaps, so a row's position is not its number: 33 sits at index 3.
std::span<const DocumentClassRow> controls_document_classes() {
    // Static storage keeps the rows alive after the return; the span only points at them.
    static constexpr DocumentClassRow kRows[] = {
        {5, &Ctl_Slider::Create},       // "Slider"
        {6, &Ctl_Text::Create},         // "Text Entry"
        {7, &Ctl_Combo::Create},        // "List Entry"
        {33, &Ctl_PushButton::Create},  // "Button"
        {45, &CLED::Create},            // "LED Indicator" of old files (by table index)
        {49, &Ctl_LED::Create},         // "LED Indicator"
        {60, &Ctl_PeakMeter::Create},   // "Peak Meter"
        {64, &Ctl_Keyboard2::Create},   // "KeyBoard"
        {100, &Ctl_VoltMeter::Create},  // "Volt Meter"
    };
    return kRows;
}

// Covers more than the table: CControl, Ctl_SelfDrawing and Ctl_Keyboard are added here without a
// Create row, so a class put in one list does not appear in the other.
void add_controls_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CControl::archive_class());
    registry.add(Ctl_Slider::archive_class());
    registry.add(Ctl_Text::archive_class());
    registry.add(Ctl_Combo::archive_class());
    registry.add(Ctl_PushButton::archive_class());
    registry.add(Ctl_LED::archive_class());
    registry.add(CLED::archive_class());
    registry.add(Ctl_PeakMeter::archive_class());
    registry.add(Ctl_VoltMeter::archive_class());
    registry.add(Ctl_SelfDrawing::archive_class());
    registry.add(Ctl_Keyboard2::archive_class());
    registry.add(Ctl_Keyboard::archive_class());
}
