// CPortal: the "Sub Panel", a window on a container's panel onto the panel of a sibling
// container or hosted plug-in module, named by that module's title.
//
// Archive record ("CPortal", schema 1, base "CDocOb"): the CDocOb record, the shown module's
// title, the 16-byte panel rectangle, the scroll-bar mode (32 bits; files before version 68 have
// none and get mode 3, the behaviour of sub-panels of those files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/panel_layout_object.h"

class CUG;

class CPortal : public panel_layout_object {
public:
    enum ScrollBars : int32_t {
        kScrollAuto = 0,
        kScrollNone = 1,
        kScrollEnable = 2,
        kScrollOld = 3
    };
    static constexpr int32_t kFirstVersionWithScrollMode = 68;

    explicit CPortal(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // The shown module's title.
    std::string GetTitle() override { return shown_module_; }
    // Tells its own listeners (18) before it goes.
    void DeleteObject() override;

    // The first child module of the container whose title is the shown module's.
    CUG* FindShownModule() const;
    int32_t ScrollBarsMode() const { return scroll_mode_; }
    const std::string& ShownModule() const { return shown_module_; }

    // "<none>", then the title of each child container or hosted plug-in module; kept as the
    // stored choices that the "Sub Panel" value is read and set against.
    std::string ComputeSubPanelChoices();
    int SubPanelValue() const;
    void SetSubPanelValue(int value);
    void SetScrollBarsMode(int mode);

private:
    void ContentChanged();

    std::string shown_module_;
    int32_t scroll_mode_ = kScrollAuto;
    std::string choices_;
};
