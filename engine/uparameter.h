// A plug with a value of its own that feeds an otherwise unwired input, so that a value typed
// into the document takes effect at run time. Owned by the container's IO module.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "engine/interface_object.h"
#include "engine/uplug.h"

class UParameter : public UPlug {
public:
    // Build time: a parameter of owner, of the input's data type, holding the text's value.
    // It is not wired yet: connect it with ug_base::connect_plugs(parameter, input).
    UParameter(ug_base* owner, UPlug* input, std::string_view text);
    ~UParameter() override;

    UPlug* GetVariable() override { return input_; }
    // Build time (nothing reads the value concurrently): sets the value at once.
    void SetValue(std::string_view text);
    // GUI thread while the engine runs: the value waits until the audio thread takes it.
    void SetPendingText(std::string_view text);
    // Audio thread: moves a waiting value into the holder; false when the GUI side holds the
    // value just now (try again later). Never waits.
    bool TakePendingValue() override;

    const sVariable& value() const { return value_; }

private:
    sVariable value_;
    UPlug* input_;
    std::mutex pending_mutex_;
    std::string pending_text_;
    bool has_pending_ = false;
};
