// A wire from an output plug to an input plug. It sits in the connector lists of both plugs
// and is freed by whichever side removes it.
#pragma once

class UPlug;

struct connector {
    UPlug* from = nullptr;  // an output, a parameter or a boundary plug
    UPlug* to = nullptr;    // an input

    // Makes a wire and enters it in both plugs' lists.
    static connector* make(UPlug* from, UPlug* to);
    // Removes the wire from both plugs (with their bookkeeping) and frees it.
    static void disconnect(connector* wire);
};
