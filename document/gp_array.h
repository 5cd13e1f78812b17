// The values of one parameter for a number of programs or population members: what the patch
// evolver randomises, breeds and applies back to the parameter. Storage by data type: DT_ENUM
// 16-bit integers, DT_TEXT texts, DT_DOUBLE doubles, DT_BOOL bytes, DT_AUDIO floats; other
// types keep nothing. Entries start at 0 (texts empty). Indices outside the array are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random15.h"

class generic_parameter;

class gp_array {
public:
    // The owner is not owned; it must outlive the array.
    gp_array(generic_parameter* owner, int count, int data_type);

    generic_parameter* owner() const { return owner_; }
    int count() const { return count_; }
    int datatype() const { return data_type_; }

    // Asks the owner to randomise the array (generic_parameter::randomise).
    void randomise();
    // Stores a value at an index: cut to a 16-bit integer for DT_ENUM, as it is for DT_DOUBLE;
    // other types ignore it.
    void set_value(int index, double value);
    // The child entry becomes parent A's or parent B's with equal chance. DT_ENUM: then, one time
    // in 4096, a random value in the owner's range instead. DT_DOUBLE: moved by at most 0.0025.
    void breed(int child, int parent_a, int parent_b);
    // Sets the entry into the owner as its value text: "%d" for DT_ENUM, "%f" for DT_DOUBLE;
    // other types do nothing.
    void apply_entry(int index);

    int16_t enum_value(int index) const;
    double double_value(int index) const;
    bool bool_value(int index) const;
    float audio_value(int index) const;
    const std::string& text_value(int index) const;
    void set_bool_value(int index, bool value);
    void set_audio_value(int index, float value);
    void set_text_value(int index, std::string_view text);

    // The generator that randomise and breed draw from (values 0..32767). Each array has its
    // own, seeded 1, so a population is reproducible; reseed it for another one.
    vl::Random15& random() { return random_; }
    // A fresh draw divided by 32767 (0 to 1).
    double random_unit() { return random_.next() / static_cast<double>(vl::Random15::kMax); }
    // A random choice value: lowest when both bounds are equal, else the draw scaled to the
    // range and truncated toward zero after adding 0.5 (so a range from -1 never gives -1).
    int random_enum_value(int lowest, int highest);

private:
    bool valid(int index) const { return index >= 0 && index < count_; }

    generic_parameter* owner_;
    int count_;
    int data_type_;
    std::vector<int16_t> enums_;
    std::vector<std::string> texts_;
    std::vector<double> doubles_;
    std::vector<uint8_t> bools_;
    std::vector<float> audio_;
    vl::Random15 random_;
};
