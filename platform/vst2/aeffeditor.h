// Base of a plug-in's editor window: the host asks for its rectangle, opens it inside a window
// of its own (on Linux an X11 Window id), gives it idle time and closes it. All calls arrive on
// the host's GUI thread.
#pragma once

#include <cstdint>

#include "platform/vst2/vst_records.h"

namespace vl {

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Points *rect at the editor's rectangle, which stays valid while the editor lives.
    // Answers false when there is none to give.
    virtual bool getRect(ERect** rect) {
        *rect = &rect_;
        return true;
    }
    // parent is the host's window; answers true when the editor window now exists.
    virtual bool open(void* parent) {
        system_window_ = parent;
        open_ = true;
        return true;
    }
    virtual void close() {
        open_ = false;
        system_window_ = nullptr;
    }
    // Host idle while open: where an editor drains its window events.
    virtual void idle() {}
    // A key the host passes on while it keeps the keyboard itself (character, the interface's
    // key number and modifier bits, vst_key_codes.h). True when the editor used it.
    virtual bool keyDown(int32_t, intptr_t, int32_t) { return false; }
    virtual bool keyUp(int32_t, intptr_t, int32_t) { return false; }
    virtual void top() {}
    virtual void sleep() {}
    // A vendor-specific call the plug-in hands on; 0 when the editor does not know it.
    virtual intptr_t vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
    bool isOpen() const { return open_; }
    AudioEffect* effect() const { return effect_; }
    void* systemWindow() const { return system_window_; }

protected:
    AudioEffect* effect_;
    void* system_window_ = nullptr;
    bool open_ = false;
    ERect rect_{0, 0, 0, 0};
};

}  // namespace vl
