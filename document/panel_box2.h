// CPanelBox2: the "Panel Group", a titled frame on a container's panel.
//
// Archive record ("CPanelBox2", schema 1, base "CDocOb"): the CDocOb record (files of version 40
// and older have none and get the type "Panel Group"), the title, the 16-byte panel rectangle.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/panel_layout_object.h"

class CPanelBox2 : public panel_layout_object {
public:
    static constexpr const char* kTypeId = "Panel Group";

    explicit CPanelBox2(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    std::string GetTitle() override { return title_; }
    // Stores the title and notifies 10 (0).
    void SetTitle(std::string_view title) override;
    const std::string& Title() const { return title_; }

private:
    std::string title_ = "Group";
};
