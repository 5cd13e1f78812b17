/*
 * Picks the feature controls bind to: text for DT_TEXT, otherwise the float.
 */
#include "document/plug_value_holder.h"

#include "engine/plug_types.h"

generic_variable* PlugValueHolder::feature() {
    if (data_type_ == DT_TEXT)
        return &text_;
    return &float_;
}
