// A plug with a direction, data type and file extension of its own and a live value holder:
// the plugs of the parameter-mirroring module, which copy the kind of the parameter they
// mirror.
//
// Archive record ("CPlugControled", schema 1): the CPlugNameable record, direction (32 bits),
// data type (32 bits), file extension; the value holder is made again after reading.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "document/plug_nameable.h"

class CPlugControled : public CPlugNameable {
public:
    // An input of DT_AUDIO without a file extension.
    CPlugControled() = default;
    CPlugControled(CUG* owner, int pin_index);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    int Direction() const override { return direction_; }
    int Datatype() const override { return data_type_; }
    std::string file_extension() const override { return file_extension_; }
    bool is_file_name() const override { return !file_extension_.empty(); }

    void SetDirection(int direction) { direction_ = direction; }
    void SetDatatype(int data_type) { data_type_ = data_type; }
    void SetFileExtension(std::string extension) { file_extension_ = std::move(extension); }

private:
    int32_t direction_ = DR_IN;
    int32_t data_type_ = DT_AUDIO;
    std::string file_extension_;
};
