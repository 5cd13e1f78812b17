/*
 * Adapts getter and setter callbacks to the text interface of generic_parameter, so the value
 * stays where the callbacks keep it. Each factory fills the callbacks of one value type and leaves
 * the others empty. There is no kind field: set_text and get_text test which callback is filled
 * and convert accordingly. The callbacks are kept for the parameter's lifetime, so whatever they
 * capture must live as long.
 */
#include "document/parameter_cug_xtra2.h"

#include <climits>
#include <utility>

#include "engine/plug_types.h"
#include "platform/text_number.h"

std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2::Float(CDocOb* object, std::string name,
                                                                FloatSetter setter,
                                                                FloatGetter getter) {
    // The constructor is private, which rules out make_unique here and leaves the factories as the
    // way to make one.
    std::unique_ptr<parameter_cug_xtra2> p(new parameter_cug_xtra2(object, std::move(name)));
    p->float_setter_ = std::move(setter);
    p->float_getter_ = std::move(getter);
    return p;
}

std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2::Int(CDocOb* object, std::string name,
                                                              IntSetter setter, IntGetter getter,
                                                              std::string choice_list) {
    std::unique_ptr<parameter_cug_xtra2> p(new parameter_cug_xtra2(object, std::move(name)));
    p->int_setter_ = std::move(setter);
    p->int_getter_ = std::move(getter);
    p->fixed_list_ = std::move(choice_list);
    return p;
}

std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2::IntWithList(
    CDocOb* object, std::string name, IntSetter setter, IntGetter getter, ListGetter list_getter) {
    // Int leaves fixed_list_ empty here; the list getter set next supplies the choices and makes
    // the datatype DT_ENUM.
    std::unique_ptr<parameter_cug_xtra2> p =
        Int(object, std::move(name), std::move(setter), std::move(getter));
    p->list_getter_ = std::move(list_getter);
    return p;
}

std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2::Text(CDocOb* object, std::string name,
                                                               TextSetter setter, TextGetter getter,
                                                               bool is_file_name,
                                                               std::string file_extension) {
    std::unique_ptr<parameter_cug_xtra2> p(new parameter_cug_xtra2(object, std::move(name)));
    p->text_setter_ = std::move(setter);
    p->text_getter_ = std::move(getter);
    p->is_file_name_ = is_file_name;
    p->file_extension_ = std::move(file_extension);
    return p;
}

void parameter_cug_xtra2::set_text(std::string_view text) {
    if (float_setter_) {
        float_setter_(static_cast<float>(vl::parse_double(text)));
    } else if (text_setter_) {
        text_setter_(text);
    } else if (int_setter_) {
        // Values outside int are clamped before the setter sees them: "-3000000000" arrives as
        // INT_MIN.
        const long long value = vl::parse_int(text);
        int_setter_(value < INT_MIN ? INT_MIN
                                    : (value > INT_MAX ? INT_MAX : static_cast<int>(value)));
    }
    // Sent after the setter has run, so listeners that read back get the new value. It also goes
    // out when the value did not change.
    notify_value_changed();
}

std::string parameter_cug_xtra2::get_text() const {
    if (float_getter_)
        return vl::format_fixed(float_getter_(), 6);
    if (text_getter_)
        return text_getter_();
    if (int_getter_)
        return vl::format_int(int_getter_());
    return {};
}

int parameter_cug_xtra2::datatype() const {
    return !fixed_list_.empty() || list_getter_ ? DT_ENUM : DT_TEXT;
}

std::string parameter_cug_xtra2::choice_list() const {
    // A computed list is asked for on every call and so can follow the object's state; a fixed
    // list was stored at creation.
    return list_getter_ ? list_getter_() : fixed_list_;
}
