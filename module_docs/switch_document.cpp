/*
 * Lists a switch's wired, renameable plugs as its choice text, and after a plug is removed or the
 * plugs change, sends a choices message from the "Choice" plug towards its source.
 */
#include "module_docs/switch_document.h"

#include "engine/interface_object.h"
#include "platform/archive.h"

namespace {

constexpr const char* kChoicePlug = "Choice";

}  // namespace

std::unique_ptr<CDocOb> CSwitch::Create(Module_Info* type) {
    return std::make_unique<CSwitch>(type);
}

const vl::ArchiveClass& CSwitch::archive_class() {
    static const vl::ArchiveClass record("CSwitch", 1, vl::SchemaRule::exact, &CUG::archive_class(),
                                         vl::archive_factory<CSwitch>());
    return record;
}

std::string CSwitch::PlugChoiceList(CPlug2*, const std::string&) {
    std::string names;
    for (const std::unique_ptr<CPlug2>& plug : Plugs()) {
        // A plug that fails either test leaves no empty entry: A, an unwired plug and B give
        // "A,B".
        if (!plug->PinHasFlag(IO_RENAME) || !plug->HasWires())
            continue;
        if (!names.empty())
            names += ",";
        names += plug->get_name();
    }
    return names.empty() ? std::string(kNoRoutes) : names;
}

void CSwitch::RemovePlug(CPlug2* plug) {
    // The base goes first, so a list read in answer to the message already lacks the plug.
    CUG::RemovePlug(plug);
    AnnounceChoices();
}

void CSwitch::PlugsChanged(int argument) {
    CUG::PlugsChanged(argument);
    AnnounceChoices();
}

void CSwitch::AnnounceChoices() {
    if (CPlug2* choice = FindPlug(kChoicePlug))
        choice->ForwardToSource(choice, CPlug2::kChoicesMessage);
}
