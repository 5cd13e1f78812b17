/*
 * Creates a plug-in through the factory and returns its record to the host, turning a refusal or
 * an exception into null so that nothing is thrown into the host.
 */
#include "platform/vst2/plugin_entry.h"

#include <exception>

#include "platform/vst2/audio_effect.h"
#include "platform/vst2/opcodes.h"

namespace vl {

AEffect* run_plugin_entry(HostCallback host, EffectFactory factory) {
    if (host == nullptr || factory == nullptr)
        return nullptr;
    // Asked with a null effect, as none exists yet; 0 ends here before the factory runs.
    if (host(nullptr, HOST_VERSION, 0, 0, nullptr, 0.f) == 0)
        return nullptr;
    try {
        AudioEffect* effect = factory(host);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vl
