// CTabBox: the "Tabbed Box", a frame on a container's panel with tabs, whose tagged children are
// shown one tab at a time. The tabs come from the tab list (a value list, "TAB1,TAB2" at first),
// each as wide as its text in the skin's "tabbox" font plus 6 pixels.
//
// Archive record ("CTabBox", schema 1, base "CDocOb"): the CDocOb record (files of version 40
// and older have none and get the type "Panel Group"), the tab list, the 16-byte panel
// rectangle, then per tagged child an object reference and its tab index (32 bits), ended by a
// null reference. The tagged objects belong to the container.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/panel_layout_object.h"

struct tab_info {
    int32_t width_pixels = 0;
    std::string text;
};

struct tagedDocObject {
    CDocOb* object = nullptr;  // not owned
    int32_t tab = 0;
};

class CTabBox : public panel_layout_object {
public:
    static constexpr const char* kOldTypeId = "Panel Group";
    static constexpr int kTabPaddingPixels = 6;
    // Measures a text in the "tabbox" font of the container's skin; the panel GUI installs it.
    using TextMeasure = std::function<int(const CTabBox&, std::string_view)>;
    // Without a measure (headless), a text is this wide per character.
    static constexpr int kHeadlessCharWidthPixels = 6;

    explicit CTabBox(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // Tells its listeners (43) and lets its tagged entries go before it goes.
    void DeleteObject() override;

    // Rebuilds the tabs from the tab list, moves children tagged past the last tab onto it (-1
    // without tabs) and tells the container (14).
    void UpdateTabs();
    tagedDocObject* FindTaggedChild(const CDocOb* object);
    void AddTaggedChild(CDocOb* object, int32_t tab);
    void RemoveTaggedChild(const CDocOb* object);

    const std::string& TabList() const { return tab_list_; }
    void SetTabList(std::string_view list);
    const std::vector<tab_info>& Tabs() const { return tabs_; }
    const std::vector<tagedDocObject>& TaggedChildren() const { return tagged_; }

    static void SetTextMeasure(TextMeasure measure);

private:
    std::vector<tab_info> tabs_;
    std::string tab_list_ = "TAB1,TAB2";
    std::vector<tagedDocObject> tagged_;
};
