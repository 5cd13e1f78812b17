// One host parameter bound to one project parameter: the normalised value the host last saw,
// whether a host value waits for the document, and a guard that marks changes the plug-in itself
// makes, so that they are not reported back to the host as automation.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/notifiable.h"

class VlVst;
class generic_parameter;

class param_info : public Notifiable {
public:
    param_info() = default;
    // Stops listening to the parameter while it is still bound.
    ~param_info() override;
    param_info(const param_info&) = delete;
    param_info& operator=(const param_info&) = delete;

    // GUI thread, at start-up: listens to the parameter and takes its normalised value.
    void bind(VlVst* plugin, generic_parameter* parameter, int32_t index);

    // GUI thread: code 8 forgets a parameter that ends; code 31 takes the parameter's new value
    // and reports it to the host when it is automatable and neither the host nor a program
    // change made it.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;

    // Host thread: a value from the host. False when it equals the cached one (nothing to do).
    bool take_host_value(float value);
    // GUI thread: sets the parameter from the cached value, marked as the plug-in's own change.
    void apply_to_parameter();
    // A host value that arrived off the GUI thread waits for the next GUI-side call.
    void defer_to_idle() { deferred_.store(true, std::memory_order_release); }
    bool take_deferred() { return deferred_.exchange(false, std::memory_order_acq_rel); }

    float cached() const { return cached_.load(std::memory_order_acquire); }
    generic_parameter* parameter() const { return parameter_; }
    int32_t index() const { return index_; }

private:
    int32_t index_ = 0;
    generic_parameter* parameter_ = nullptr;
    std::atomic<float> cached_{0.0f};
    VlVst* plugin_ = nullptr;
    bool host_guard_ = false;
    std::atomic<bool> deferred_{false};
};
