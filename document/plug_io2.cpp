/*
 * Pairs the plugs on the two sides of a container boundary and keeps each pair linked both ways
 * through saving, loading and deletion. A plug starts unpaired; its first wire finds the free plug
 * across the boundary, links the two and gives them opposite directions. After that, names and
 * upstream messages cross over the partner link. Every change of that link goes through PairWith,
 * so neither side is left pointing at a plug that has gone.
 */
#include "document/plug_io2.h"

#include "document/cug.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_table.h"
#include "document/wire_container.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

constexpr int32_t kFirstVersionWithNameablePart = 29;

// The spare plug of a module's boundary: its last container-IO plug, when it is free.
CPlugIO2* spare_boundary_plug(const CUG& module) {
    // Searches from the end, and the first container-IO plug met decides the answer: if it already
    // has a partner the result is none, and earlier plugs are not tried.
    for (auto it = module.Plugs().rbegin(); it != module.Plugs().rend(); ++it) {
        if ((*it)->Direction() != DR_CONTAINER_IO)
            continue;
        auto* plug = dynamic_cast<CPlugIO2*>(it->get());
        return plug != nullptr && plug->Partner() == nullptr ? plug : nullptr;
    }
    return nullptr;
}

// The module on the other side of the boundary from a module's plug: the container for its IO
// module, the IO module for the container.
CUG* other_side_of(CUG* owner) {
    if (owner == nullptr)
        return nullptr;
    if (owner->Type() != nullptr && owner->Type()->HasFlag(MI_IO_MODULE))
        return dynamic_cast<CUG*>(owner->GetParent());
    // Asking from the container side may create the IO module, so this lookup can change the
    // document.
    if (auto* container = dynamic_cast<WireContainer*>(owner))
        return container->FindOrCreateIoModule();
    return nullptr;
}

}  // namespace

CPlugIO2::CPlugIO2(CUG* owner, int pin_index) : CPlugNameable(owner, pin_index) {
    direction_ = PinInfo().Direction();
}

CPlugIO2::~CPlugIO2() {
    PairWith(nullptr);
}

const vl::ArchiveClass& CPlugIO2::archive_class() {
    static const vl::ArchiveClass record("CPlugIO2", 1, vl::SchemaRule::exact,
                                         &CPlugNameable::archive_class(),
                                         vl::archive_factory<CPlugIO2>());
    return record;
}

void CPlugIO2::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        CPlugNameable::Serialize(ar);
        ar.write_u16(static_cast<uint16_t>(direction_));
        ar.write_object(partner_);
        return;
    }
    const int32_t version = ar.file_version();
    if (version >= kFirstVersionWithNameablePart) {
        CPlugNameable::Serialize(ar);
    } else {
        CPlug2::Serialize(ar);
    }
    const uint16_t direction = ar.read_u16();
    // The value is unsigned, so checking the upper bound is enough.
    if (direction > DR_PARAMETER) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "Boundary plug with direction " + vl::format_int(direction),
                               direction);
    }
    direction_ = direction;
    if (version < kFirstVersionWithNameablePart)
        ar.read_text(name_field());
    // Partner links are kept mutual at every moment, even while records refer to each other
    // half-read: a plug that goes always finds the one plug that points at it.
    CPlugIO2* partner = ar.read_reference<CPlugIO2>();
    // Whichever record of a pair is read first links both plugs, so the second finds its partner
    // already set and has nothing to do. A partner that is already paired with a third plug keeps
    // that pairing, and this plug stays unpaired.
    if (partner != partner_) {
        PairWith(nullptr);
        if (partner != nullptr && partner != this && partner->partner_ == nullptr)
            PairWith(partner);
    }
}

void CPlugIO2::PairWith(CPlugIO2* partner) {
    if (partner_ != nullptr)
        partner_->partner_ = nullptr;
    partner_ = nullptr;
    // Both old partners end up free: with A-B and C-D paired, A.PairWith(C) leaves A-C, and B and
    // D without a partner.
    if (partner == nullptr || partner == this)
        return;
    if (partner->partner_ != nullptr)
        partner->partner_->partner_ = nullptr;
    partner->partner_ = this;
    partner_ = partner;
}

void CPlugIO2::ForwardToSource(CPlug2* plug, int code) {
    if (Direction() == DR_IN) {
        CPlug2::ForwardToSource(plug, code);
        return;
    }
    const ForwardDepth depth;
    // The partner faces the other way, so if it is an input it sends the message on along its own
    // wires. The depth guard ends the trip when boundary plugs form a loop.
    if (!depth.exceeded() && partner_ != nullptr)
        partner_->ForwardToSource(plug, code);
}

CPlug2* CPlugIO2::DescribingPlug() const {
    return TraceSource();
}

void CPlugIO2::AddWire(CLine2* wire) {
    CPlugIO2* paired_now = nullptr;
    if (partner_ == nullptr) {
        CPlug2* far = FarEnd(wire);
        CUG* other_side = other_side_of(Owner());
        CPlugIO2* spare = other_side != nullptr ? spare_boundary_plug(*other_side) : nullptr;
        if (far != nullptr && spare != nullptr && spare != this) {
            PairWith(spare);
            paired_now = spare;
            // Wired to an input, this plug has to feed it, so it becomes an output and the spare
            // an input that takes over the far input's value text. Any other far direction makes
            // this plug the input and the spare the output.
            if (far->Direction() == DR_IN) {
                direction_ = DR_OUT;
                spare->direction_ = DR_IN;
                spare->SetValueText(far->ValueText());
            } else {
                direction_ = DR_IN;
                spare->direction_ = DR_OUT;
            }
            SetName(far->get_name());
        }
    }
    CPlug2::AddWire(wire);
    // SetName passes a name to the partner only when it changes. If this plug already bore the far
    // plug's name, the call above returned early, and the spare gets its name here.
    if (paired_now != nullptr)
        paired_now->SetName(get_name());
}
