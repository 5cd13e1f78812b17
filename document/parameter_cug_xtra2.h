// A parameter whose value lives in a document object and is reached through that object's own
// operations, a getter and a setter: a float, an integer (with a fixed choice list or one the
// object computes) or a text (possibly a file name). Modules, panel controls, panel groups,
// sub-panels and tabbed boxes show their settings through it ("Title", "Show Title On Panel",
// "Sub Panel", "Tab List"). The object owns the parameter.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "document/generic_parameter.h"

class CDocOb;

class parameter_cug_xtra2 : public generic_parameter {
public:
    using FloatSetter = std::function<void(float)>;
    using FloatGetter = std::function<float()>;
    using IntSetter = std::function<void(int)>;
    using IntGetter = std::function<int()>;
    using TextSetter = std::function<void(std::string_view)>;
    using TextGetter = std::function<std::string()>;
    using ListGetter = std::function<std::string()>;

    static std::unique_ptr<parameter_cug_xtra2> Float(CDocOb* object, std::string name,
                                                      FloatSetter setter, FloatGetter getter);
    static std::unique_ptr<parameter_cug_xtra2> Int(CDocOb* object, std::string name,
                                                    IntSetter setter, IntGetter getter,
                                                    std::string choice_list = {});
    static std::unique_ptr<parameter_cug_xtra2> IntWithList(CDocOb* object, std::string name,
                                                            IntSetter setter, IntGetter getter,
                                                            ListGetter list_getter);
    static std::unique_ptr<parameter_cug_xtra2> Text(CDocOb* object, std::string name,
                                                     TextSetter setter, TextGetter getter,
                                                     bool is_file_name = false,
                                                     std::string file_extension = {});

    // Float: the text read as a number; integer: read as a decimal integer; text: as it is.
    // Then code 31 (by an edit).
    void set_text(std::string_view text) override;
    // Float "%f", integer "%d", text as the getter gives it.
    std::string get_text() const override;
    // DT_ENUM with a fixed or computed choice list, else DT_TEXT.
    int datatype() const override;
    std::string choice_list() const override;
    std::string get_name() const override { return name_; }
    void set_name(std::string_view) override {}
    bool is_file_name() const override { return is_file_name_; }
    std::string file_extension() const override { return file_extension_; }
    float get_normalised() const override { return 0.0f; }
    int maximum() const override { return 0; }
    bool is_editable() const override { return true; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return false; }
    std::string unit_label() const override { return {}; }
    std::string description() const override { return {}; }

    CDocOb* Object() const { return object_; }

private:
    parameter_cug_xtra2(CDocOb* object, std::string name)
        : object_(object), name_(std::move(name)) {}

    FloatSetter float_setter_;
    FloatGetter float_getter_;
    IntSetter int_setter_;
    IntGetter int_getter_;
    TextSetter text_setter_;
    TextGetter text_getter_;
    ListGetter list_getter_;
    CDocOb* object_;
    std::string name_;
    std::string fixed_list_;
    bool is_file_name_ = false;
    std::string file_extension_;
};
