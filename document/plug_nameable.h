// A plug with a name of its own (pins that take the name of what they are wired to). Renaming
// tells the plug's listeners (code 10), the container (through the module) and the linked plug
// on the other side of a container boundary, which takes the same name.
//
// Archive record ("CPlugNameable", schema 1): the CPlug2 record, then the name.
#pragma once

#include <string>
#include <string_view>

#include "document/plug2.h"

class CPlugNameable : public CPlug2 {
public:
    CPlugNameable() = default;
    // Named as the pin at first.
    CPlugNameable(CUG* owner, int pin_index);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // When the name differs: stores it, notifies 10 with it, tells the module its plugs changed,
    // marks the document modified and renames the linked plug.
    void SetName(std::string_view name) override;
    std::string get_name() const override { return name_; }

protected:
    // For records that read the name at another place (old boundary plugs).
    std::string& name_field() { return name_; }

private:
    std::string name_;
};
