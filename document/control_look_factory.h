// What the panel controls' documents ask of the panel GUI for their looks on the panel: the
// List Entry's widgets for its appearance and the Text Entry's edit field (with a browse button
// for a file name), added under the module's paint object and bound to the control. The GUI
// installs its factory once; without one (headless runs) the controls add nothing. GUI thread.
#pragma once

class CVisualOb;
class generic_parameter;

class ControlLookFactory {
public:
    virtual ~ControlLookFactory() = default;

    static ControlLookFactory* installed();
    // Installs a factory (none removes it); the caller keeps it alive while installed.
    static void install(ControlLookFactory* factory);

    // The appearance is the "Appearance" plug's value (0 Combo Box ... 7 Up/Down Select).
    virtual void AddListEntryLook(CVisualOb* paint_object, generic_parameter& control,
                                  int appearance) = 0;
    virtual void AddTextEntryLook(CVisualOb* paint_object, generic_parameter& control,
                                  bool file_name) = 0;
};
