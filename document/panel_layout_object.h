// The common part of the document objects that lay out a container's panel without being
// modules (panel groups, sub-panels, tabbed boxes, free controls): a rectangle in the panel view
// only, a few settings offered as parameters, and the notifications their visuals follow. GUI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/doc_ob.h"
#include "document/doc_rect.h"
#include "document/generic_parameter.h"

class panel_layout_object : public CDocOb {
public:
    static constexpr DocRect kInitialPanelRect{0, 0, 200, 150};
    // Files up to this version stored panel groups and tabbed boxes without a CDocOb record.
    static constexpr int32_t kLastVersionWithoutDocObPart = 40;

    // Tells the container (16) before the parameters go.
    ~panel_layout_object() override;

    // The panel rectangle for view 128, an empty rectangle for other views.
    // The installed view factory's visual; none without a GUI.
    CVisualOb* CreateVisual(int view) override;
    DocRect GetRect(int view) override;
    // View 128 and a different rectangle: stores it and notifies 35 with 128.
    void SetRect(int view, const DocRect& rect) override;
    // The object's settings, in the order they were added.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override;

    const std::vector<std::unique_ptr<generic_parameter>>& Parameters() const {
        return parameters_;
    }

protected:
    explicit panel_layout_object(Module_Info* type, DocRect initial = kInitialPanelRect)
        : CDocOb(type), panel_rect_(initial) {}

    const DocRect& PanelRect() const { return panel_rect_; }

    generic_parameter* AddParameter(std::unique_ptr<generic_parameter> parameter);
    void NotifyContainer(int32_t code, intptr_t argument);
    // The panel rectangle's 16 bytes, by the archive's direction.
    void SerializePanelRect(vl::Archive& ar);
    // Storing and newer files: the CDocOb record. Older files have none; their objects take the
    // type of the given id.
    void SerializeDocObPartSince40(vl::Archive& ar, const char* old_type_id);

private:
    DocRect panel_rect_ = kInitialPanelRect;
    std::vector<std::unique_ptr<generic_parameter>> parameters_;
};
