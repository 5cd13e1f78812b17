// Ctl_Soundfont_base: the editor object of the modules that play SoundFont 2 banks. It loads the
// bank file its value names into a shared SoundfontBank (it counts itself as one holder), keeps
// which bank and preset each MIDI channel plays, gives the module's "Bank" and "Patch" plugs
// their choice lists, and tells the engine units when the file (code 9) or a selection (code 1)
// changes.
//
// The value is one text, the same in every program: the bank file's path, followed, once a bank
// is loaded, by 16 items ",%3d %3d" (bank 0-255, preset as a signed byte, -1 = none), one per
// MIDI channel. Channel k's bank is at offset 1 + 8k, its preset at 5 + 8k of the channel part.
//
// While no engine unit exists the selections go straight into the bank's channel table; while
// one runs, they go only into this object's selection table, which the units copy into the bank
// on the audio thread (code 1). The units read the bank pointer, the panel channel and the
// selection table on the audio thread, so those are kept in atomics. A bank handed to running
// units is not let go by this object until the engine stops, so a unit that is about to take it
// never finds it freed.
//
// The display, its mouse handling and the pop-up menus are the panel GUI's (gui/displays): the
// texts and menu items they show are offered here as data (DisplayLines, MenuItems).
//
// Archive record ("Ctl_Soundfont_base", schema 1, base "Ctl_SelfDrawing"): that of the base.
// GUI thread, except the soundfont_editor_link reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/signal/soundfont/soundfont_editor_link.h"

class SoundfontBank;

class Ctl_Soundfont_base : public Ctl_SelfDrawing, public soundfont_editor_link {
public:
    static constexpr int kChannels = 16;
    // Menu commands: a choice n of the pending selection is kFirstChoice + n.
    static constexpr int kFirstChoice = 34927;
    static constexpr int kLastChoice = 35126;
    static constexpr int kUnloadCommand = 34924;
    // Requests that travel upstream from the "Bank" and "Patch" plugs.
    static constexpr int kTakeValueMessage = 47;
    static constexpr int kChoicesMessage = 27;
    // The highest bank number the lists offer (128: percussion).
    static constexpr int kHighestListedBank = 128;
    static constexpr int kPresetsPerBank = 128;
    static constexpr int kDisplayWidth = 100;
    static constexpr int kDisplayHeight = 56;
    // Status copied from the engine unit.
    static constexpr int kStatusNormal = 0;
    static constexpr int kStatusEmptyPatch = 3;

    enum class Pending : int { channel = 0, bank = 1, patch = 2 };

    // One channel of the selection table.
    struct channel_choice {
        uint8_t preset = 0;  // signed byte in the value text: 255 is written as -1
        uint8_t bank = 0;
        uint8_t spare = 0;
    };

    explicit Ctl_Soundfont_base(Module_Info* type = nullptr);
    ~Ctl_Soundfont_base() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    void AfterLoad() override;
    void OnCommand(int hint, int command_id) override;
    std::string PlugChoiceList(CPlug2* plug, const std::string& list_text) override;
    void PlugValueChanged(CPlug2* plug) override;
    void OnValueChanged(bool edited) override;
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void ForgetUnit() override;
    // Whether the display offers a channel row (the player's 16 channels).
    virtual bool HasChannelSelector() const { return false; }
    // Takes the channel selections the engine made (MIDI bank select, program change) back
    // from the bank.
    virtual void SyncFromBank() {}

    // ---- Loading and selection --------------------------------------------------------------
    // Loads the file as the new bank (nothing when it is the file loaded now) and tells the
    // units to take it.
    void LoadFile(const std::string& path);
    void ApplyChannelText(const std::string& text);
    void UpdateBankPlug();
    void UpdatePatchPlug();
    void BuildValueText();
    // Runs a menu choice for one of the rows (what the pop-up menus do).
    void Choose(Pending row, int choice);
    // The current channel's enabled flag in the bank's channel table (the "[ON ]" switch).
    void ToggleChannelEnabled();

    SoundfontBank* Bank() const { return bank_.load(std::memory_order_acquire); }
    const std::string& FileName() const { return file_name_; }
    int Status() const { return status_; }
    int CurrentChannel() const { return current_channel_.load(std::memory_order_relaxed); }
    Pending PendingSelection() const { return pending_; }
    const std::string& LastChannelText() const { return last_channel_text_; }
    channel_choice Choice(int channel) const;

    // ---- What the display shows (data only) -------------------------------------------------
    // The y of each arrow row, with the selection it sets.
    std::vector<std::pair<int, Pending>> SelectorRows() const;
    // The texts of the display: "NOT LOADED" without a bank, else the channel, on/off, bank,
    // preset and status texts; "[LOAD]" always last.
    std::vector<std::string> DisplayLines() const;
    // The items of a row's pop-up menu: {command id, text}.
    std::vector<std::pair<int, std::string>> MenuItems(Pending row) const;
    // The module's context-menu additions: {command id, text}.
    std::vector<std::pair<int, std::string>> ContextMenuItems() const;

    // ---- soundfont_editor_link (audio thread) -----------------------------------------------
    SoundfontBank* soundfont_bank() const override { return Bank(); }
    int soundfont_channel() const override { return CurrentChannel(); }
    selection soundfont_selection(int channel) const override;

protected:
    void SetStatus(int status) { status_ = status; }
    void SetChoice(int channel, channel_choice choice);
    // The engine unit whose ROM flag gives the status; none without an engine.
    int UnitRomFlag() const;
    // The common part of SyncFromBank of both module classes.
    void CopySelectionsFromBank();

    // What the engine asked for (Refresh of both module classes): the status from the unit's
    // ROM flag, then the selections from the bank.
    void RefreshFromUnit();

private:
    bool LoadBank(const std::string& path);
    void AnnounceBank();
    void ReleaseBank();
    void HoldUntilEngineStops(SoundfontBank* bank);
    void ReleaseHeldBanks();
    // True while the bank's channel table may be written here: no unit plays from it.
    bool BankIsOurs() const;
    void SetCurrentChannel(int channel);
    std::string PathPart() const;

    std::atomic<SoundfontBank*> bank_{nullptr};
    int status_ = kStatusNormal;
    std::atomic<int> current_channel_{0};
    Pending pending_ = Pending::channel;
    std::string file_name_;
    std::string last_channel_text_;
    // {preset, bank, spare} per channel, packed in one word so the units read it whole.
    std::array<std::atomic<uint32_t>, kChannels> choices_{};
    // The bank the units hold (taken at open or on code 9); writing its channel table from here
    // while the engine runs would race with the units.
    SoundfontBank* units_bank_ = nullptr;
    // A bank loaded by a value change is announced (code 9) once its channel text is applied.
    bool announce_pending_ = false;
    std::vector<SoundfontBank*> held_for_engine_;
};
