/*
 * Asks by dynamic cast whether the master's host is also an endpoint owner.
 */
#include "plugin/host_endpoint_owner.h"

#include "engine/engine_host.h"
#include "engine/vl_audio_master.h"

HostEndpointOwner* HostEndpointOwner::of(const VlAudioMaster* master) {
    return master != nullptr ? dynamic_cast<HostEndpointOwner*>(master->Host()) : nullptr;
}
