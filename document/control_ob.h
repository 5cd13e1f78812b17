// control_ob: the "Free Control", a document object that puts one skinned widget on the panel
// and binds the widget's properties to features of a module (its values or its events), each
// binding directly or through a mapper. control_group_ob: the "Control Group", a free control
// that holds other free controls and moves them as one. Neither has an engine unit.
//
// Archive records (schema 1 each): control_ob ("control_ob", base "CDocOb"): the CDocOb record,
// the 16-byte panel rectangle, the object type (32 bits), the module (an object reference, may
// be none), then per binding its feature index, property id and mapper kind (32 bits each),
// ended by a feature index of -1. control_group_ob ("control_group_ob", base "control_ob"): the
// control_ob record, then each member as an object reference, ended by a null reference.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/control_mapper.h"
#include "document/panel_layout_object.h"

class control_ob;

struct control_binding {
    CDocOb* module = nullptr;  // not owned
    int32_t feature_index = 0;
    control_ob* owner = nullptr;
    int32_t property_id = 0;
    int32_t mapper_kind = kMapperDirectLink;
};

class control_ob : public panel_layout_object {
public:
    enum ObjectType : int32_t { kBitmap = 0, kButton = 1, kTintedBitmap = 2 };
    // Room for the selection frame around a selected control.
    static constexpr int kSelectionMarginPixels = 8;
    static constexpr int kCommandNothing = 34922;
    static constexpr int32_t kEndOfBindings = -1;

    explicit control_ob(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    void OnCommand(int hint, int command_id) override;
    // The panel rectangle, grown by 8 on every side while selected.
    DocRect GetRect(int view) override;
    // While selected the rectangle is first shrunk by 8 on every side.
    void SetRect(int view, const DocRect& rect) override;

    int32_t object_type() const { return object_type_; }
    // Stores it and tells the container (14): the panel is rebuilt with the new widget.
    void set_object_type(int32_t type);
    // Replaces every binding of the property with the new one and tells the container (14).
    void add_binding(int32_t property_id, CDocOb* module, int32_t feature_index, int32_t kind);
    const std::vector<control_binding>& bindings() const { return bindings_; }
    CDocOb* module() const { return module_; }
    void set_module(CDocOb* module) { module_ = module; }

    // Binds the widget's controls to the bindings' features in binding order: directly, or
    // through a mapper, which is handed to `mappers` (the widget owns it). Bindings whose
    // feature or control is missing, or whose mapper refuses, are skipped.
    void BindWidget(has_control_properties& widget,
                    std::vector<std::unique_ptr<control_mapper_base>>& mappers);

private:
    // Whether the project still holds the module: one deleted since it was chosen is neither
    // written nor bound.
    bool InProject(const CDocOb* module) const;

    std::vector<control_binding> bindings_;
    int32_t object_type_ = kBitmap;
    CDocOb* module_ = nullptr;  // not owned
};

class control_group_ob : public control_ob {
public:
    explicit control_group_ob(Module_Info* type = nullptr) : control_ob(type) {}
    // Deletes every member, after telling the container (16).
    ~control_group_ob() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    // Stores the container and gives it to every member.
    void SetContainer(CDocOb* container) override;

    void add_member(std::unique_ptr<control_ob> member);
    // The union of the members' panel rectangles becomes the group's, the members' become
    // relative to its top-left corner.
    void fit_to_members();
    // Hands every member back to the container, selected, at its place on the panel.
    void dissolve(class CContainer& container);
    const std::vector<std::unique_ptr<control_ob>>& members() const { return members_; }

private:
    std::vector<std::unique_ptr<control_ob>> members_;
};
