// The three parameters every container publishes: its skin ("Skin"), its current program
// ("Program") and the name of its current program ("Program Name"). They hold no value of their
// own: each reads and writes the container's settings. They notify nothing when set; the
// container notifies when its program changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/generic_parameter.h"

// What the three parameters read and write; the container implements it.
class ContainerSettings {
public:
    static constexpr int kProgramCount = 128;

    virtual ~ContainerSettings() = default;
    // Skin names in list order, and the position of the container's skin among them.
    virtual std::vector<std::string> SkinNames() const = 0;
    virtual int SkinIndex() const = 0;
    // Takes the skin at a position; a position outside the list gives the skin "default".
    virtual void SelectSkinAt(int position) = 0;
    virtual int CurrentProgram() const = 0;
    virtual void SetCurrentProgram(int program) = 0;
    virtual std::string ProgramName(int program) const = 0;
    virtual void SetProgramName(int program, std::string_view name) = 0;
};

enum parameter_cug_xtra_kind : int32_t {
    XTRA_SKIN = 0,
    XTRA_PROGRAM = 1,
    XTRA_PROGRAM_NAME = 2,
};

class parameter_cug_xtra : public generic_parameter {
public:
    parameter_cug_xtra(ContainerSettings* owner, int32_t kind) : owner_(owner), kind_(kind) {}

    // "Skin", "Program", "Program Name"; "error" for any other kind.
    std::string get_name() const override;
    // Skin: its position "%d"; Program: the current program "%d"; Program Name: its name.
    std::string get_text() const override;
    // Skin: the skin at the position read; Program: the program read, when it is one of the
    // container's (0..127; others are ignored); Program Name: the current program's new name.
    void set_text(std::string_view text) override;
    int datatype() const override;
    // Skin: the skin names joined by ","; Program Name: "<name 0>=0" then ",<name n>" for the
    // programs 1..127; Program: empty.
    std::string choice_list() const override;
    // Skin: the skin count minus 1; the two program kinds: 127.
    int maximum() const override;
    float get_normalised() const override { return 0.0f; }
    bool is_editable() const override { return true; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return false; }
    bool is_file_name() const override { return false; }
    std::string unit_label() const override { return {}; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    void set_name(std::string_view) override {}

    int32_t kind() const { return kind_; }

private:
    ContainerSettings* owner_;
    int32_t kind_;
};
