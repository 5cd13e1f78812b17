// CMyBrowseButton: the small open-folder button beside a file-name parameter's edit field. A
// press asks for a file of the parameter's type, starting from its current text, and writes the
// chosen path into the parameter. The button keeps no pushed look.
#pragma once

#include <memory>
#include <string>

#include "gui/widgets/widget_window.h"

class CMyBrowseButton : public WidgetWindow {
public:
    CMyBrowseButton();

    // Binds, and takes the parameter's file extension.
    void Watch(generic_parameter* parameter);
    void OnValueChanged() override;
    void Open() override;
    Size GetPreferredSize() override { return {20, 20}; }
    void PaintWidget(DC& dc, const Rect& client) override;
    void OnWidgetMouse(vl::gui::MouseMessage message, int flags, Point point, int delta) override;

    const std::string& FileExtension() const { return file_extension_; }
    const std::string& FileName() const { return file_name_; }

private:
    std::string file_extension_ = "wav";
    std::string file_name_;
    // Answers that arrive after the button is gone are dropped.
    std::shared_ptr<CMyBrowseButton*> alive_;
};

namespace vl::gui {
// The button's 21 x 21 open-folder picture on white.
const ui::PixelSurface& browse_button_picture();
}  // namespace vl::gui
