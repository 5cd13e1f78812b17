// What plugs and wires ask of the container that holds their modules: it owns the wires (at
// the tail of its child list) and knows its IO module, the inside face of its boundary plugs.
// The container module implements it; plugs reach it through their module's parent.
#pragma once

class CLine2;
class CPlug2;
class CUG;

class WireContainer {
public:
    virtual ~WireContainer() = default;
    // Makes a wire between the two plugs (CLine2(a, b)), enters it in the child list after every
    // other object and answers it.
    virtual CLine2* AddWire(CPlug2* a, CPlug2* b) = 0;
    // The container's IO module, made when it has none.
    virtual CUG* FindOrCreateIoModule() = 0;
};
