/*
 * Enters a new wire in both plugs' lists, and takes it out of both before freeing it.
 */
#include "engine/connector.h"

#include "engine/uplug.h"

connector* connector::make(UPlug* from, UPlug* to) {
    auto* wire = new connector{from, to};
    from->add_connector(wire);
    to->add_connector(wire);
    return wire;
}

void connector::disconnect(connector* wire) {
    if (!wire) {
        return;
    }
    wire->from->RemoveConnector(wire);
    wire->to->RemoveConnector(wire);
    delete wire;
}
