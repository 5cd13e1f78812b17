// A host-facing parameter of the interim container (see interim_container.h): a value of 0 to 10
// kept per program, shown as its number. Stands in for the panel controls until the document
// classes exist.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/generic_parameter.h"
#include "platform/archive_object.h"

class InterimParameter : public vl::CObject, public generic_parameter {
public:
    static constexpr int kProgramSlots = 128;

    InterimParameter();
    InterimParameter(std::string name, bool automatable, std::string label = {});

    // "VlInterimParameter", schema 1.
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // The program whose value the parameter shows; notifies 31 with argument 1.
    void LoadProgram(int program);
    int CurrentProgram() const { return current_; }
    const std::string& ValueOf(int program) const { return values_[static_cast<size_t>(program)]; }
    void SetValueOf(int program, std::string text) {
        values_[static_cast<size_t>(program)] = std::move(text);
    }

    // generic_parameter
    bool can_be_automated() const override { return automatable_; }
    void set_normalised(float normalised) override;
    std::string unit_label() const override { return label_; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return values_[static_cast<size_t>(current_)]; }
    // Stores the text for the current program and notifies 31 with argument 0.
    void set_text(std::string_view text) override;
    std::string get_name() const override { return name_; }
    void set_name(std::string_view name) override { name_ = name; }
    int datatype() const override { return DT_DOUBLE; }
    std::string choice_list() const override { return "100, 0, 10, 0"; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

private:
    std::string name_;
    std::string label_;
    bool automatable_ = false;
    int current_ = 0;
    std::vector<std::string> values_;
};
