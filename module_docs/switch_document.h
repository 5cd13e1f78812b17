// CSwitch: the module of "Switch (1->Many)" and "Switch (Many->1)". Its routes are the spare
// plugs that take the name of what they are wired to; the names of the wired routes, in plug
// order, are the choices of its "Choice" input, so a list control wired there offers the routes
// by name. Whenever the routes change, "Choice" asks the module feeding it to read its choices
// again.
//
// Archive record ("CSwitch", schema 1, base "CUG"): the CUG record only.
//
// GUI thread.
#pragma once

#include <memory>
#include <string>

#include "document/cug.h"

class CSwitch : public CUG {
public:
    // Shown when no route is wired.
    static constexpr const char* kNoRoutes = "<none>";

    explicit CSwitch(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // For every plug: the names of the wired nameable plugs joined by ",", or "<none>".
    std::string PlugChoiceList(CPlug2* plug, const std::string& list_text) override;
    // The base operation, then "Choice" tells its source that its choices changed.
    void RemovePlug(CPlug2* plug) override;
    void PlugsChanged(int argument) override;

private:
    void AnnounceChoices();
};
