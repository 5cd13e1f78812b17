// CControlPlugs: the module of "Control Plugs", which brings values of the running patch to free
// panel controls. Each plug after its own pin's is a mirrored plug (CPlugControled) with its own
// direction and data type and a live value holder; the holders are the features panel controls
// bind to. Its engine unit keeps an average per audio input and posts texts as they arrive; the
// module applies both to the holders on the GUI side's refresh, and the bound controls follow.
//
// Archive record ("CControlPlugs", schema 1, base "CUG"): the CUG record; the mirrored plugs are
// plugs of that record.
//
// GUI thread, except PostText (audio thread), which touches only a text record's pending flag
// and its guarded text.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/cug.h"
#include "engine/thread_safe_string.h"
#include "engine/ug_control_plugs.h"

class CControlPlugs : public CUG, public control_plugs_text_target {
public:
    explicit CControlPlugs(Module_Info* type = nullptr) : CUG(type) {}
    ~CControlPlugs() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // A mirrored plug named "Input", "Output" or "Parameter" by its direction (any other: no
    // name), on the module's own pin, appended with a filled value holder.
    CPlug2* AddMirroredPlug(int direction, int data_type, std::string_view file_extension);

    // Feature n is the value holder of the plug at list position n + 1, named as that plug.
    bool GetFeature(int index, std::string& name, generic_feature*& feature) override;
    // One text record per text input, holding that input's value until the unit posts another.
    // Texts posted to the records of an earlier engine are gone with them.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // The engine's values that changed reach the holders; a holder that already shows a value
    // is not set again.
    void Refresh() override;

    // Audio thread: every text record of that plug position takes the text and is marked.
    void PostText(int plug_index, std::string_view text) override;

    size_t TextRecordCount() const { return text_records_.size(); }

private:
    struct text_record {
        int plug_index = 0;
        std::atomic<bool> pending{false};
        MyThreadSafeString text;
    };

    std::vector<std::unique_ptr<text_record>> text_records_;
};
