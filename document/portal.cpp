/*
 * Keeps the title of the sibling module whose panel is shown, together with a scroll-bar mode, and
 * offers both as parameters. The constructor ties each parameter to a setter and a getter through
 * callbacks. ComputeSubPanelChoices has to run before the sub-panel value is read or set, because
 * both look it up in the list stored there. Either setter reports a change through ContentChanged.
 */
#include "document/portal.h"

#include "document/container.h"
#include "document/it_enum_list.h"
#include "document/notification_codes.h"
#include "document/parameter_cug_xtra2.h"
#include "platform/archive.h"

namespace {

constexpr const char* kNoSubPanel = "<none>";
constexpr const char* kHostedPluginClass = "Ctl_VST_Plugin";

// Classes derived from CContainer count too, while a hosted plug-in is recognised only by the
// exact name of its runtime class.
bool shows_a_panel(CUG& module) {
    return dynamic_cast<CContainer*>(&module) != nullptr ||
           module.GetRuntimeClass().name() == kHostedPluginClass;
}

}  // namespace

CPortal::CPortal(Module_Info* type) : panel_layout_object(type) {
    AddParameter(parameter_cug_xtra2::IntWithList(
        this, "Sub Panel", [this](int value) { SetSubPanelValue(value); },
        [this] { return SubPanelValue(); }, [this] { return ComputeSubPanelChoices(); }));
    AddParameter(parameter_cug_xtra2::Int(
        this, "Scroll Bars", [this](int value) { SetScrollBarsMode(value); },
        [this] { return static_cast<int>(scroll_mode_); }, "Auto,None,Enable"));
}

std::unique_ptr<CDocOb> CPortal::Create(Module_Info* type) {
    return std::make_unique<CPortal>(type);
}

const vl::ArchiveClass& CPortal::archive_class() {
    static const vl::ArchiveClass record("CPortal", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(), vl::archive_factory<CPortal>());
    return record;
}

void CPortal::Serialize(vl::Archive& ar) {
    CDocOb::Serialize(ar);
    ar.io(shown_module_);
    SerializePanelRect(ar);
    if (ar.is_storing() || ar.file_version() >= kFirstVersionWithScrollMode)
        ar.io(scroll_mode_);
    else
        scroll_mode_ = kScrollOld;
}

void CPortal::DeleteObject() {
    // Listeners receive this pointer, so they are told while the object is still whole.
    Notify(NC_OBJECT_DELETED, reinterpret_cast<intptr_t>(this));
    CDocOb::DeleteObject();
}

CUG* CPortal::FindShownModule() const {
    auto* container = GetContainer<CContainer>();
    if (container == nullptr)
        return nullptr;
    // The link is a title looked up anew on each call, so no pointer is kept that could outlive
    // the module.
    for (CUG* module : container->ChildModules()) {
        if (module->GetTitle() == shown_module_)
            return module;
    }
    return nullptr;
}

std::string CPortal::ComputeSubPanelChoices() {
    std::string list = kNoSubPanel;
    if (auto* container = GetContainer<CContainer>()) {
        for (CUG* module : container->ChildModules()) {
            if (shows_a_panel(*module))
                list += "," + module->GetTitle();
        }
    }
    // Keeps the very list that was offered, so a number chosen from it still means the same title
    // if modules are added or renamed meanwhile.
    choices_ = list;
    return list;
}

int CPortal::SubPanelValue() const {
    it_enum_list entries(choices_);
    for (entries.first(); !entries.is_done(); entries.next()) {
        if (entries.current()->name == shown_module_)
            return entries.current()->value;
    }
    // A title that is not in the stored list reads as 0.
    return 0;
}

void CPortal::SetSubPanelValue(int value) {
    it_enum_list entries(choices_);
    for (entries.first(); !entries.is_done(); entries.next()) {
        if (entries.current()->value == value) {
            // The leading entry for no panel is stored like any other, as its own text. A value
            // the list does not contain changes nothing and notifies nobody.
            shown_module_ = entries.current()->name;
            ContentChanged();
            return;
        }
    }
}

void CPortal::SetScrollBarsMode(int mode) {
    scroll_mode_ = mode;
    ContentChanged();
}

void CPortal::ContentChanged() {
    Notify(NC_SUBPANEL_CHANGED, reinterpret_cast<intptr_t>(this));
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}
