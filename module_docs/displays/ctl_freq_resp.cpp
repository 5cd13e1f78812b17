/*
 * Sets up the response display as an enum control that mirrors its plug settings from construction
 * on, and supplies its factory and an archive record chained to the base's.
 */
#include "module_docs/displays/ctl_freq_resp.h"

#include "platform/archive.h"

Ctl_FreqResp::Ctl_FreqResp(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDatatype(DT_ENUM);
    MirrorPlugSettings();
}

std::unique_ptr<CDocOb> Ctl_FreqResp::Create(Module_Info* type) {
    return std::make_unique<Ctl_FreqResp>(type);
}

const vl::ArchiveClass& Ctl_FreqResp::archive_class() {
    static const vl::ArchiveClass record("Ctl_FreqResp", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_FreqResp>());
    return record;
}
