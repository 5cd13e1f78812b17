/*
 * Derives the numeric and display views of a parameter from its value text, data type and choice
 * list, and writes normalised values back as text. Nothing is cached: each call reads the text or
 * the list again through the subclass's virtual methods. Widgets come from the installed view
 * factory, and random values go into a gp_array, not into the parameter itself.
 */
#include "document/generic_parameter.h"

#include <cmath>

#include "document/default_control_choice.h"
#include "document/document_view_factory.h"
#include "document/gp_array.h"
#include "engine/plug_types.h"
#include "engine/value_list.h"
#include "platform/text_number.h"

namespace {

// A text of exactly "1" is true; "true", "01" or "2" are not.
bool text_is_true(std::string_view text) {
    return text == "1";
}

int text_to_int(std::string_view text) {
    const long long v = vl::parse_int(text);
    // Values beyond the int range stick at its ends, so 3000000000 gives 2147483647 where a plain
    // cast would wrap.
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int>(v));
}

}  // namespace

generic_parameter::~generic_parameter() {
    // The subclass part is already destroyed here, so a listener may drop its pointer but must not
    // ask for the value or name.
    Notify(NC_OBJECT_DYING, 0);
}

CVisualOb* generic_parameter::create_default_control() {
    return create_control_shaped(default_control_choice(*this));
}

CVisualOb* generic_parameter::create_control_shaped(const DefaultControlChoice& shape) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || shape.kind == DefaultControlKind::none)
        return nullptr;
    return factory->CreateDefaultControl(*this, shape);
}

float generic_parameter::get_normalised() const {
    switch (datatype()) {
        case DT_ENUM: {
            int lowest = 0;
            int highest = 0;
            enum_list_range(choice_list(), lowest, highest);
            // With a range of 1 to 5, the text "3" gives (3 - 1) / (5 - 1) = 0.5.
            return static_cast<float>(
                normalise_enum_value(vl::parse_double(get_text()), lowest, highest));
        }
        case DT_DOUBLE:
            // The scale takes 10 as full, so "7.5" gives 0.75; larger values are not cut to 1.
            return static_cast<float>(vl::parse_double(get_text()) * 0.1);
        case DT_BOOL:
            return text_is_true(get_text()) ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

void generic_parameter::set_normalised(float normalised) {
    switch (datatype()) {
        case DT_ENUM: {
            int lowest = 0;
            int highest = 0;
            enum_list_range(choice_list(), lowest, highest);
            // The inverse of the enum case in get_normalised: 0.5 in a range of 1 to 5 gives
            // floor(4 * 0.5 + 1 + 0.5) = 3.
            set_text(vl::format_int(denormalise_enum_value(normalised, lowest, highest)));
            break;
        }
        case DT_BOOL:
            set_text(normalised > 0.5f ? "1" : "0");
            break;
        default:
            break;
    }
}

std::string generic_parameter::get_display_text() const {
    switch (datatype()) {
        case DT_ENUM:
            return enum_list_text(choice_list(), text_to_int(get_text()));
        case DT_BOOL:
            return text_is_true(get_text()) ? "true" : "false";
        default:
            return get_text();
    }
}

int generic_parameter::minimum() const {
    int lowest = 0;
    int highest = 0;
    enum_list_range(choice_list(), lowest, highest);
    return lowest;
}

int generic_parameter::maximum() const {
    int lowest = 0;
    int highest = 0;
    enum_list_range(choice_list(), lowest, highest);
    return highest;
}

std::unique_ptr<gp_array> generic_parameter::create_value_array(int count) {
    return std::make_unique<gp_array>(this, count, datatype());
}

void generic_parameter::randomise(gp_array& values) {
    // The array's type decides, not the parameter's, because it determines which storage the array
    // has.
    switch (values.datatype()) {
        case DT_ENUM: {
            // Read once before the loop, as each call works out the range from the choice list
            // again.
            const int lowest = minimum();
            const int highest = maximum();
            for (int i = 0; i < values.count(); ++i)
                values.set_value(i, values.random_enum_value(lowest, highest));
            break;
        }
        case DT_DOUBLE:
            // Draws from 0 to 10, the span that get_normalised maps to 0 to 1.
            for (int i = 0; i < values.count(); ++i)
                values.set_value(i, values.random_unit() * 10.0);
            break;
        default:
            break;
    }
}
