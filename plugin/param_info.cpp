/*
 * Carries one normalised value between host and parameter, with cached_ as the meeting point. A
 * host value enters through take_host_value and reaches the parameter in apply_to_parameter; a
 * change on the parameter's side arrives in OnNotify. Both ways drop a value equal to the cached
 * one, which ends echoes.
 */
#include "plugin/param_info.h"

#include "document/generic_parameter.h"
#include "document/notification_codes.h"
#include "plugin/vl_vst.h"

param_info::~param_info() {
    if (parameter_ != nullptr)
        parameter_->RemoveListener(this);
}

void param_info::bind(VlVst* plugin, generic_parameter* parameter, int32_t index) {
    plugin_ = plugin;
    parameter_ = parameter;
    index_ = index;
    if (parameter_ != nullptr) {
        parameter_->AddListener(this);
        cached_.store(parameter_->get_normalised());
    }
}

void param_info::OnNotify(Notifier* sender, int32_t code, intptr_t argument) {
    if (code == NC_OBJECT_DYING) {
        // Once cleared, the destructor no longer calls RemoveListener on an ended parameter.
        if (parameter_ != nullptr && sender == static_cast<Notifier*>(parameter_))
            parameter_ = nullptr;
        return;
    }
    if (code != NC_VALUE_CHANGED || parameter_ == nullptr)
        return;
    const float value = parameter_->get_normalised();
    if (value == cached())
        return;
    // Stored before the next test, so program changes and guarded changes refresh the cache too;
    // only the host report is skipped.
    cached_.store(value);
    if (argument == NC_VALUE_BY_PROGRAM_CHANGE || host_guard_)
        return;
    if (parameter_->can_be_automated() && plugin_ != nullptr)
        plugin_->setParameterAutomated(index_, value);
}

bool param_info::take_host_value(float value) {
    if (value == cached())
        return false;
    cached_.store(value);
    return true;
}

void param_info::apply_to_parameter() {
    if (parameter_ == nullptr)
        return;
    // If the parameter settles on a different value and notifies during this call, OnNotify caches
    // that value without reporting it.
    host_guard_ = true;
    parameter_->set_normalised(cached());
    host_guard_ = false;
}
