// A plug of a container boundary: on the container's outside or on its IO module inside. Its
// first wire pairs it with the spare plug on the other side of the boundary; from then on it
// takes direction, data type, choices and description from whatever module plug the chain of
// boundary plugs finally reaches, and messages travelling upstream cross over to the partner.
//
// Archive record ("CPlugIO2", schema 1): the CPlugNameable record, the direction (16 bits) and
// the partner (object reference). Files before version 29 hold the CPlug2 record, the
// direction, the name and then the partner.
#pragma once

#include <cstdint>

#include "document/plug_nameable.h"

class CPlugIO2 : public CPlugNameable {
public:
    CPlugIO2() = default;
    // Starts with its pin's direction (the container-IO direction) and no partner.
    CPlugIO2(CUG* owner, int pin_index);
    // Clears the partner's link to it first.
    ~CPlugIO2() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    CPlug2* LinkedPlug() const override { return partner_; }
    int Direction() const override { return direction_; }
    // Inputs as every plug; otherwise the message crosses to the partner.
    void ForwardToSource(CPlug2* plug, int code) override;
    // The plug the chain of boundary plugs reaches (TraceSource).
    CPlug2* DescribingPlug() const override;
    // The first wire pairs the plug with the spare plug across the boundary and sets both
    // directions; then the wire is added as on every plug.
    void AddWire(CLine2* wire) override;

    CPlugIO2* Partner() const { return partner_; }
    // Links both plugs to each other, unlinking whatever either was paired with before (none
    // only unlinks). Links are always mutual.
    void PairWith(CPlugIO2* partner);
    void SetDirection(int direction) { direction_ = direction; }

private:
    CPlugIO2* partner_ = nullptr;
    int32_t direction_ = 2;
};
