/*
 * Starts the spectrum display silent, lends its two decibel arrays to the analyser when a unit is
 * made, and formats axis labels. The analyser gets bare pointers into this object, so the arrays
 * must stay in place while it writes to them.
 */
#include "module_docs/displays/ctl_freq_an.h"

#include "platform/archive.h"
#include "platform/text_number.h"

Ctl_FreqAn::Ctl_FreqAn(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDatatype(DT_ENUM);
    MirrorPlugSettings();
    linear_.fill(kSilentLevel);
    // The bands start silent too, so a display shown before the first analysis draws nothing.
    log_.fill(kSilentLevel);
}

std::unique_ptr<CDocOb> Ctl_FreqAn::Create(Module_Info* type) {
    return std::make_unique<Ctl_FreqAn>(type);
}

const vl::ArchiveClass& Ctl_FreqAn::archive_class() {
    static const vl::ArchiveClass record("Ctl_FreqAn", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_FreqAn>());
    return record;
}

std::unique_ptr<ug_base> Ctl_FreqAn::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = Ctl_SelfDrawing::CreateUnit(master);
    if (auto* analyser = dynamic_cast<ug_freq_anal*>(unit.get()))
        analyser->set_display_arrays(linear_.data(), log_.data());
    return unit;
}

std::string Ctl_FreqAn::FormatFrequency(double hertz) {
    // The limit is 999 rather than 1000 because rounding could reach four digits: 999.5 becomes
    // "1.0", loses its ".0" and reads "1k". 1500 gives "1.5k".
    if (hertz > 999.0) {
        std::string text = vl::format_fixed(hertz / 1000.0, 1);
        if (text.size() >= 2 && text.ends_with(".0"))
            text.resize(text.size() - 2);
        return text + "k";
    }
    return vl::format_fixed(hertz, 0);
}
