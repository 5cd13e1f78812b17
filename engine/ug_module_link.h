// What the engine needs of the document module a unit was built from. The document model
// implements it; the engine knows nothing else of documents.
#pragma once

#include <string>
#include <string_view>

class ug_base;

// One plug of the document module, as setup_plugs and apply_document_plug_values read it.
struct ug_document_plug {
    int pin_index = 0;  // position of its pin descriptor
    int direction = 0;  // DR_*
    int data_type = 0;  // DT_*
    bool spare_auto_duplicate =
        false;                     // the unwired spare of an auto-duplicating pin: no unit plug
    bool keeps_own_value = false;  // its value text is sent to the unit plug
    std::string value_text;
};

class ug_module_link {
public:
    virtual ~ug_module_link() = default;

    // The module's title, for messages ("title : text"). Read on the audio thread: the view
    // must stay valid and unchanged while the engine exists (capture it at build).
    virtual std::string_view unit_title() const = 0;
    // The patch-level unit the module holds; none before the engine is built.
    virtual ug_base* unit() const = 0;
    // Whether the module is marked for debug tracing (unit flag 0x1000).
    virtual bool traced() const { return false; }

    // Build time: the module's plugs in order.
    virtual int document_plug_count() const = 0;
    virtual ug_document_plug document_plug(int index) const = 0;

    // Audio thread: asks for a refresh of the module on the GUI side. Must not block and must
    // queue the module at most once until the GUI side has refreshed it.
    virtual void request_gui_refresh() = 0;
};
