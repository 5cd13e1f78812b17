// The graphic objects of the oldest project files, kept only so that such files can be read:
// "CGraphicObject", the wire "CLine" (files before version 45) and the panel box "CPanelBox"
// (files before version 10). Containers convert them while they read (CLine2 wires and "Panel
// Group" modules); nothing else makes them.
//
// Records (schema 1 each): CGraphicObject: a 32-bit id (files of version 8 on; -1 before), a
// reference to the enclosing container, read and dropped, and the 16-byte rectangle. CLine adds
// the from and to plugs (CPlug2 references); CPanelBox adds its title text. Writing produces the
// same fields (tests build old files with it).
#pragma once

#include <cstdint>
#include <string>

#include "document/doc_rect.h"
#include "platform/archive_object.h"

class CPlug2;

class CGraphicObject : public vl::CObject {
public:
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    int32_t Id() const { return id_; }
    const DocRect& Rect() const { return rect_; }
    void SetRect(const DocRect& rect) { rect_ = rect; }
    void SetId(int32_t id) { id_ = id; }

private:
    int32_t id_ = -1;
    DocRect rect_;
};

class CLine : public CGraphicObject {
public:
    CLine() = default;
    CLine(CPlug2* from, CPlug2* to) : from_(from), to_(to) {}

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    CPlug2* From() const { return from_; }
    CPlug2* To() const { return to_; }

private:
    CPlug2* from_ = nullptr;  // not owned
    CPlug2* to_ = nullptr;
};

class CPanelBox : public CGraphicObject {
public:
    CPanelBox() = default;
    explicit CPanelBox(std::string title) : title_(std::move(title)) {}

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    const std::string& Title() const { return title_; }

private:
    std::string title_;
};
