// Messages for the user shown in the editor instead of modal boxes: each message posted (from
// any thread but the audio thread) waits in a queue; the idle step shows the first one in a box
// with "OK", and the next one once it is closed. GUI thread, except Post.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "gui/menus/dialog_box_popup.h"

namespace vl::gui {

class Notices {
public:
    // Messages waiting at most; older ones are dropped (the message sink keeps them all).
    static constexpr size_t kLongestQueue = 50;

    // Where posted messages wait. A poster on another thread may hold it past the notices'
    // end: what it posts then is dropped with the inbox.
    class Inbox {
    public:
        void Post(const std::string& text);
        bool Take(std::string& text);
        size_t Size() const;

    private:
        mutable std::mutex mutex_;
        std::deque<std::string> waiting_;
    };

    explicit Notices(PopupPresenter& presenter)
        : presenter_(presenter), inbox_(std::make_shared<Inbox>()) {}

    void Post(const std::string& text) { inbox_->Post(text); }
    const std::shared_ptr<Inbox>& inbox() const { return inbox_; }
    void Idle();
    bool IsShowing() const { return box_ != nullptr; }
    const DialogBoxPopup* Box() const { return box_.get(); }
    size_t Waiting() const;
    // The box's layout for a text: wide enough for a few words, tall enough for the text.
    static DialogBoxPopup::Template Layout(const std::string& text);

private:
    PopupPresenter& presenter_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<DialogBoxPopup> box_;
};

}  // namespace vl::gui
