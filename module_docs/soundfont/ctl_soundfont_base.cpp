/*
 * Turns the value text into a loaded bank and a table of channel selections, and turns later
 * choices back into that text. A value change runs OnValueChanged, which loads the file, applies
 * the channel part and only then announces the bank to the units. Menu and plug choices meet in
 * OnCommand, which records the selection and has the plug updaters rebuild the text. Selections
 * made by the engine come back through RefreshFromUnit. file_name_ and last_channel_text_ remember
 * what was last applied, so the same path or channel part is not processed twice.
 */
#include "module_docs/soundfont/ctl_soundfont_base.h"

#include <algorithm>
#include <cstdio>

#include "document/module_registry.h"
#include "document/notification_codes.h"
#include "document/plug2.h"
#include "engine/ug_base.h"
#include "platform/riff_chunk_reader.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "modules/signal/soundfont/ug_soundfont_user.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace {

constexpr std::string_view kBankPlug = "Bank";
constexpr std::string_view kPatchPlug = "Patch";
constexpr std::string_view kNone = "<none>";
// The channel part a value carries when it holds all 16 items (8 characters each).
constexpr size_t kShortestFullChannelText = 128;
constexpr size_t kItemLength = 8;
constexpr int kPercussionChannel = 9;
constexpr int kPercussionBank = 128;
// Results of GetPresetStatus: the lists offer only presets with this first one, and the display
// has its own texts for the other two.
constexpr int kPlayable = 0;
constexpr int kPresetEmpty = 1;
constexpr int kPresetRomOnly = 2;

// Preset goes in bits 0 to 7, bank in bits 8 to 15 and spare in bits 16 to 23: preset 5 in bank
// 128 gives 0x8005. unpack must mirror this layout.
uint32_t pack(const Ctl_Soundfont_base::channel_choice& choice) {
    return static_cast<uint32_t>(choice.preset) | (static_cast<uint32_t>(choice.bank) << 8) |
           (static_cast<uint32_t>(choice.spare) << 16);
}

Ctl_Soundfont_base::channel_choice unpack(uint32_t word) {
    return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>((word >> 8) & 0xFF),
            static_cast<uint8_t>((word >> 16) & 0xFF)};
}

std::string printf_text(const char* format, int a) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

std::string printf_text(const char* format, int a, int b) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// "%3d - %s": the preset as people count it, then its name.
std::string preset_item(int preset, const std::string& name) {
    return printf_text("%3d - ", preset + 1) + name;
}

// The integer of up to three characters of the channel part (blanks before the digits).
int item_number(const std::string& text, size_t offset) {
    // substr throws when the offset lies past the end, so the caller checks the length of the text
    // first.
    return static_cast<int>(vl::parse_int(text.substr(offset, 3)));
}

// The registry the program installed (a test's own one), else the process one.
Module_Registry* file_registry() {
    // The cast gives null both when nothing is installed and when the installed lookup is of
    // another type; either way the process registry is used.
    if (auto* installed = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed()))
        return installed;
    return Module_Registry::Instance();
}

std::unique_ptr<OpenedFile> open_bank_file(const std::string& path) {
    if (Module_Registry* registry = file_registry())
        return registry->OpenFile(path, "sf2");
    return DiskFile::Open(path);
}

}  // namespace

Ctl_Soundfont_base::Ctl_Soundfont_base(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetProgramCount(1);
    SetDatatype(DT_TEXT);
    // Relaxed order is enough for these words, since each one holds the complete selection of its
    // channel.
    for (auto& word : choices_)
        word.store(pack({}), std::memory_order_relaxed);
}

// Drops the counts at once instead of parking them as ReleaseBank may, so no unit may still be
// reading this object.
Ctl_Soundfont_base::~Ctl_Soundfont_base() {
    if (SoundfontBank* bank = bank_.exchange(nullptr))
        bank->Release();
    ReleaseHeldBanks();
}

const vl::ArchiveClass& Ctl_Soundfont_base::archive_class() {
    static const vl::ArchiveClass record("Ctl_Soundfont_base", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_Soundfont_base>());
    return record;
}

// ---- Selection table ------------------------------------------------------------------------

Ctl_Soundfont_base::channel_choice Ctl_Soundfont_base::Choice(int channel) const {
    // A channel outside 0 to 15 reads as bank 0, preset 0, and SetChoice ignores it, so neither
    // reaches past the table.
    if (channel < 0 || channel >= kChannels)
        return {};
    return unpack(choices_[static_cast<size_t>(channel)].load(std::memory_order_relaxed));
}

void Ctl_Soundfont_base::SetChoice(int channel, channel_choice choice) {
    if (channel >= 0 && channel < kChannels)
        choices_[static_cast<size_t>(channel)].store(pack(choice), std::memory_order_relaxed);
}

soundfont_editor_link::selection Ctl_Soundfont_base::soundfont_selection(int channel) const {
    const channel_choice choice = Choice(channel);
    return {choice.preset, choice.bank, choice.spare};
}

void Ctl_Soundfont_base::SetCurrentChannel(int channel) {
    // An out of range channel is clamped, not refused: 20 becomes 15. CurrentChannel is therefore
    // a valid index for the other methods.
    current_channel_.store(std::clamp(channel, 0, kChannels - 1), std::memory_order_relaxed);
}

// ---- Bank holding ---------------------------------------------------------------------------

void Ctl_Soundfont_base::ReleaseBank() {
    // The exchange takes the pointer out before its count is dropped or parked, so later readers
    // get null and the same count cannot be released twice.
    SoundfontBank* bank = bank_.exchange(nullptr, std::memory_order_acq_rel);
    if (bank == nullptr)
        return;
    if (Unit() != nullptr) {
        HoldUntilEngineStops(bank);
    } else {
        bank->Release();
    }
}

void Ctl_Soundfont_base::HoldUntilEngineStops(SoundfontBank* bank) {
    // A unit may have read the pointer and not yet counted itself: keep our count until no
    // unit can be doing so.
    held_for_engine_.push_back(bank);
}

// Call this only when no unit can still be taking a bank, as its two callers do.
void Ctl_Soundfont_base::ReleaseHeldBanks() {
    for (SoundfontBank* bank : held_for_engine_)
        bank->Release();
    held_for_engine_.clear();
}

// While a unit exists, the test is whether it was told of this bank. A fresh bank that is loaded
// but not yet announced therefore still counts as ours.
bool Ctl_Soundfont_base::BankIsOurs() const {
    return Unit() == nullptr || Bank() != units_bank_;
}

std::unique_ptr<ug_base> Ctl_Soundfont_base::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = Ctl_SelfDrawing::CreateUnit(master);
    // The units take the bank held now when they open.
    units_bank_ = unit != nullptr ? Bank() : nullptr;
    return unit;
}

// The base goes first: held banks may be released only after the unit has been dropped, since
// until then it could be taking one of them.
void Ctl_Soundfont_base::ForgetUnit() {
    Ctl_SelfDrawing::ForgetUnit();
    units_bank_ = nullptr;
    ReleaseHeldBanks();
}

// ---- Loading --------------------------------------------------------------------------------

bool Ctl_Soundfont_base::LoadBank(const std::string& path) {
    // A value change that touches only the channel part keeps the loaded bank and does not read
    // the file again.
    if (path == file_name_)
        return false;
    // Stays empty until the load succeeds, so after a failure the same path is tried again rather
    // than taken as loaded.
    file_name_.clear();
    last_channel_text_ = "x";  // whatever channel part follows is applied again
    ReleaseBank();
    auto* fresh = new SoundfontBank;
    // This object's count is taken before loading, so a single Release gives the bank up if the
    // load fails.
    fresh->Acquire();
    std::unique_ptr<OpenedFile> file = open_bank_file(path);
    bool loaded = false;
    if (file != nullptr) {
        RiffFileInput<OpenedFile> input(*file);
        loaded = fresh->LoadSf2(input) == SoundfontBank::kLoaded;
    }
    if (!loaded) {
        vl::post_message("Can't load file: " + path);
        fresh->Release();
    } else {
        // Stored only once the bank is filled. Release order pairs with the acquire in Bank(), so
        // a unit that sees the pointer also sees the loaded contents.
        bank_.store(fresh, std::memory_order_release);
        file_name_ = path;
        // Only noted here, because the channel selections may still have to be written into the
        // new bank.
        announce_pending_ = true;
    }
    file.reset();
    CDocOb::Notify(NC_CONTENT_CHANGED, 0);
    return loaded;
}

void Ctl_Soundfont_base::AnnounceBank() {
    if (!announce_pending_)
        return;
    announce_pending_ = false;
    // Without a unit there is nobody to tell; CreateUnit records the bank when a unit is made.
    if (Unit() != nullptr) {
        // Set before the message goes out: from here on BankIsOurs is false and selections reach
        // the bank through the units.
        units_bank_ = Bank();
        SendToClones(kBankReplaced, 0);
    }
}

void Ctl_Soundfont_base::LoadFile(const std::string& path) {
    LoadBank(path);
    AnnounceBank();
}

// Cuts the value at its first comma, so "a.sf2,  0   5" gives "a.sf2". A value without a comma, or
// with one at the very start, comes back whole.
std::string Ctl_Soundfont_base::PathPart() const {
    const std::string value = FormatProgramValue(0);
    const size_t comma = value.find(',');
    return comma == std::string::npos || comma == 0 ? value : value.substr(0, comma);
}

// Sends the value just read through the same steps as a value change, which loads the bank it
// names; false says that nobody edited it.
void Ctl_Soundfont_base::AfterLoad() {
    Ctl_SelfDrawing::AfterLoad();
    OnValueChanged(false);
}

void Ctl_Soundfont_base::OnValueChanged(bool edited) {
    Ctl_SelfDrawing::OnValueChanged(edited);
    const std::string value = FormatProgramValue(0);
    const size_t comma = value.find(',');
    std::string path = value;
    std::string channels;
    // The channel part keeps its leading comma, because the offsets in ApplyChannelText count from
    // it.
    if (comma != std::string::npos && comma != 0) {
        path = value.substr(0, comma);
        channels = value.substr(comma);
    }
    // An empty path leaves the bank and the selections as they are; unloading is a command of its
    // own.
    if (path.empty())
        return;
    LoadBank(path);
    ApplyChannelText(channels);
    // Only now may the units take a fresh bank: until here this object wrote its channel table.
    AnnounceBank();
}

void Ctl_Soundfont_base::ApplyChannelText(const std::string& text) {
    SoundfontBank* bank = Bank();
    // BuildValueText leaves its own channel part in last_channel_text_, so a value change that
    // brings that text back ends here. Without a bank the text is not remembered and can still be
    // applied later.
    if (text == last_channel_text_ || bank == nullptr)
        return;
    last_channel_text_ = text;
    // The last number starts at 5 + 8 * 15 = 125 and ends at 127, so 128 characters keep each read
    // inside the text. A shorter channel part is treated as absent.
    const bool full = text.size() >= kShortestFullChannelText;
    for (int k = 0; k < kChannels; ++k) {
        channel_choice choice;
        if (full) {
            const size_t at = kItemLength * static_cast<size_t>(k);
            // In ",  0   5,128  12" channel index 1 has its bank at offset 9, giving 128, and its
            // preset at 13, giving 12. A preset of -1 is stored as 255.
            choice.bank = static_cast<uint8_t>(item_number(text, 1 + at));
            choice.preset = static_cast<uint8_t>(item_number(text, 5 + at));
        }
        SetChoice(k, choice);
    }
    // Without a full channel part the channels start at bank 0, preset 0, except index 9 (MIDI
    // channel 10), which gets the percussion bank.
    if (!full)
        SetChoice(kPercussionChannel, {0, static_cast<uint8_t>(kPercussionBank), 0});
    // A bank the units do not have yet is written directly, so it already carries these selections
    // when they take it.
    if (BankIsOurs()) {
        for (int k = 0; k < kChannels; ++k) {
            const channel_choice choice = Choice(k);
            bank->SetChannelBank(k, choice.bank);
            bank->SetChannelProgram(k, choice.preset);
        }
        if (!full) {
            bank->SetChannelBank(kPercussionChannel, kPercussionBank);
            SyncFromBank();
        }
    } else {
        // Running units play from this bank: they copy the table into it themselves.
        SendToClones(kSelectionChanged, 0);
    }
    UpdateBankPlug();
    UpdatePatchPlug();
}

// ---- Plugs ----------------------------------------------------------------------------------

void Ctl_Soundfont_base::UpdateBankPlug() {
    // Puts the current channel's bank into its plug and passes it upstream. The patch plug's
    // source is sent the choices message too, since another bank holds other presets.
    const channel_choice choice = Choice(CurrentChannel());
    if (CPlug2* bank = FindPlug(kBankPlug)) {
        bank->SetValueText(vl::format_int(choice.bank));
        bank->ForwardToSource(bank, kTakeValueMessage);
    }
    if (CPlug2* patch = FindPlug(kPatchPlug))
        patch->ForwardToSource(patch, kChoicesMessage);
    BuildValueText();
}

void Ctl_Soundfont_base::UpdatePatchPlug() {
    const channel_choice choice = Choice(CurrentChannel());
    if (CPlug2* patch = FindPlug(kPatchPlug)) {
        // The cast turns a stored 255 back into -1, as in the value text.
        patch->SetValueText(vl::format_int(static_cast<int8_t>(choice.preset)));
        patch->ForwardToSource(patch, kTakeValueMessage);
    }
    BuildValueText();
}

void Ctl_Soundfont_base::BuildValueText() {
    // The channel part is complete before SetProgramText runs, so if that call leads back to
    // OnValueChanged, ApplyChannelText finds nothing new. With an empty path it stays cleared and
    // the value is left alone.
    last_channel_text_.clear();
    const std::string path = PathPart();
    if (path.empty())
        return;
    for (int k = 0; k < kChannels; ++k) {
        const channel_choice choice = Choice(k);
        // Bank 128 with preset 5 becomes ",128   5", the eight characters that ApplyChannelText
        // steps by.
        last_channel_text_ +=
            printf_text(",%3d %3d", choice.bank, static_cast<int8_t>(choice.preset));
    }
    SetProgramText(0, path + last_channel_text_);
}

// Turns an edit of either plug into the matching menu command, so both ways share one handler:
// "12" on the patch plug becomes 34927 + 12 = 34939.
void Ctl_Soundfont_base::PlugValueChanged(CPlug2* plug) {
    Ctl_SelfDrawing::PlugValueChanged(plug);
    const std::string name = plug->get_name();
    if (name != kBankPlug && name != kPatchPlug)
        return;
    // OnCommand learns the row from pending_ alone, so it has to be set before the call.
    pending_ = name == kBankPlug ? Pending::bank : Pending::patch;
    const long long value = vl::parse_int(plug->ValueText());
    // Far-off numbers are no choice at all (they must not wrap into the choice ids).
    if (value < -1 || value > kLastChoice - kFirstChoice)
        return;
    OnCommand(0, kFirstChoice + static_cast<int>(value));
}

// Returns text=value pairs separated by commas, such as "Bank   0=0,Bank 128=128". Every plug but
// the bank one, null included, gets the list of presets.
std::string Ctl_Soundfont_base::PlugChoiceList(CPlug2* plug, const std::string&) {
    SoundfontBank* bank = Bank();
    if (bank == nullptr || FormatProgramValue(0).empty())
        return std::string(kNone);
    std::string list;
    const auto add = [&list](const std::string& item) {
        if (!list.empty())
            list += ',';
        list += item;
    };
    if (plug != nullptr && plug->get_name() == kBankPlug) {
        for (int number = 0; number <= kHighestListedBank; ++number) {
            if (!bank->IsBankEmpty(number))
                add(printf_text("Bank %3d=%d", number, number));
        }
        return list.empty() ? std::string("Bank 0") : list;
    }
    // Presets are listed for the bank in the shared table, which can differ from choices_ until
    // running units have copied a new selection.
    const int listed_bank = bank->channel(CurrentChannel()).bank;
    for (int preset = 0; preset < kPresetsPerBank; ++preset) {
        if (bank->GetPresetStatus(listed_bank, preset) == kPlayable)
            add(preset_item(preset, bank->GetPresetName(listed_bank, preset)) + "=" +
                vl::format_int(preset));
    }
    return list.empty() ? std::string(kNone) : list;
}

// ---- Commands -------------------------------------------------------------------------------

void Ctl_Soundfont_base::OnCommand(int hint, int command_id) {
    // One id range serves all three rows and pending_ tells them apart: 34930 is choice 3, meaning
    // channel index 3, bank 3 or preset 3.
    if (command_id >= kFirstChoice && command_id <= kLastChoice) {
        const int n = command_id - kFirstChoice;
        const int channel = CurrentChannel();
        channel_choice choice = Choice(channel);
        SoundfontBank* bank = Bank();
        switch (pending_) {
            case Pending::channel:
                SetCurrentChannel(n);
                CDocOb::Notify(NC_CONTENT_CHANGED, 0);
                break;
            case Pending::bank:
                // Compared as the byte that would be stored; an unchanged bank skips the plug
                // update and the rewriting of the value.
                if (choice.bank != static_cast<uint8_t>(n)) {
                    choice.bank = static_cast<uint8_t>(n);
                    SetChoice(channel, choice);
                    // When units play from this bank only choices_ changes here, and the message
                    // after the switch makes them copy it.
                    if (bank != nullptr && BankIsOurs())
                        bank->SetChannelBank(channel, choice.bank);
                    UpdateBankPlug();
                }
                break;
            case Pending::patch:
                if (choice.preset != static_cast<uint8_t>(n)) {
                    choice.preset = static_cast<uint8_t>(n);
                    SetChoice(channel, choice);
                    if (bank != nullptr && BankIsOurs())
                        bank->SetChannelProgram(channel, choice.preset);
                    UpdatePatchPlug();
                }
                break;
        }
        if (Unit() != nullptr) {
            SendToClones(kSelectionChanged, 0);
        } else {
            CDocOb::Notify(NC_CONTENT_CHANGED, 0);
        }
        return;
    }
    // This id, 34924, lies below kFirstChoice, so it cannot be mistaken for a choice.
    if (command_id == kUnloadCommand) {
        set_text({});
        ReleaseBank();
        // Without this, LoadBank would take the same path as still loaded and return early.
        file_name_.clear();
        CDocOb::Notify(NC_CONTENT_CHANGED, 0);
        UpdateBankPlug();
        UpdatePatchPlug();
        return;
    }
    Ctl_SelfDrawing::OnCommand(hint, command_id);
}

// Takes the plain number, not a command id: the bank row with 128 sends 35055.
void Ctl_Soundfont_base::Choose(Pending row, int choice) {
    pending_ = row;
    OnCommand(0, kFirstChoice + choice);
}

// The flag lives in the bank's table and has no field in channel_choice, so it is not part of the
// value text.
void Ctl_Soundfont_base::ToggleChannelEnabled() {
    SoundfontBank* bank = Bank();
    if (bank == nullptr)
        return;
    const int channel = CurrentChannel();
    bank->set_channel_enabled(channel, !bank->channel_enabled(channel));
    CDocOb::Notify(NC_CONTENT_CHANGED, 0);
}

// ---- Engine refresh -------------------------------------------------------------------------

int Ctl_Soundfont_base::UnitRomFlag() const {
    // The cast gives null for no unit and for a unit of another type; the 0 returned then equals
    // kStatusNormal.
    const auto* user = dynamic_cast<const ug_soundfont_user*>(Unit());
    return user != nullptr ? user->rom_flag() : 0;
}

// With no unit it changes nothing, so the last status stays.
void Ctl_Soundfont_base::RefreshFromUnit() {
    if (Unit() == nullptr)
        return;
    Ctl_SelfDrawing::Refresh();
    SetStatus(UnitRomFlag());
    SyncFromBank();
}

void Ctl_Soundfont_base::CopySelectionsFromBank() {
    SoundfontBank* bank = Bank();
    if (bank == nullptr)
        return;
    // The comparison must come before the loop, which overwrites the table and would make both
    // sides equal.
    const int current = CurrentChannel();
    const channel_choice before = Choice(current);
    const SoundfontBank::channel_entry now = bank->channel(current);
    const bool bank_differs = before.bank != now.bank;
    const bool preset_differs = before.preset != now.program;
    for (int k = 0; k < kChannels; ++k) {
        const SoundfontBank::channel_entry entry = bank->channel(k);
        // Starting from the stored entry keeps its spare byte.
        channel_choice choice = Choice(k);
        choice.bank = entry.bank;
        choice.preset = entry.program;
        SetChoice(k, choice);
    }
    // The plugs show the current channel alone, so changes on other channels do not update them.
    if (bank_differs)
        UpdateBankPlug();
    if (preset_differs)
        UpdatePatchPlug();
}

// ---- What the display shows -----------------------------------------------------------------

std::vector<std::pair<int, Ctl_Soundfont_base::Pending>> Ctl_Soundfont_base::SelectorRows() const {
    // Without the channel row the other two keep their positions.
    if (HasChannelSelector())
        return {{3, Pending::channel}, {15, Pending::bank}, {27, Pending::patch}};
    return {{15, Pending::bank}, {27, Pending::patch}};
}

std::vector<std::string> Ctl_Soundfont_base::DisplayLines() const {
    std::vector<std::string> lines;
    SoundfontBank* bank = Bank();
    if (bank == nullptr) {
        lines.emplace_back("NOT LOADED");
    } else {
        // These texts come from the bank's own table, so a choice sent to running units shows only
        // after they have copied it.
        const int channel = CurrentChannel();
        const SoundfontBank::channel_entry entry = bank->channel(channel);
        lines.push_back(printf_text("CH %2d", channel + 1));
        lines.emplace_back(entry.enabled != 0 ? "[ON ]" : "[OFF]");
        lines.push_back(printf_text("BNK %3d", entry.bank));
        // A program of 255 becomes -1 here and prints as 0, while program 0 prints as 1.
        const int preset = static_cast<int8_t>(entry.program);
        std::string patch = printf_text("%d - ", preset + 1);
        switch (bank->GetPresetStatus(entry.bank, preset)) {
            case kPresetEmpty:
                patch += "EMPTY";
                break;
            case kPresetRomOnly:
                patch += "ROM SAMPLE NA";
                break;
            default:
                patch += bank->GetPresetName(entry.bank, preset);
                break;
        }
        lines.push_back(patch);
        // Status 3 adds "EMPTY PATCH"; every other status that is not normal adds "ROM SAMPLE".
        if (status_ != kStatusNormal)
            lines.emplace_back(status_ == kStatusEmptyPatch ? "EMPTY PATCH" : "ROM SAMPLE");
    }
    lines.emplace_back("[LOAD]");
    return lines;
}

// The ids are ready for OnCommand once pending_ names the row: preset 127 has id 35054. Without a
// bank the list is empty.
std::vector<std::pair<int, std::string>> Ctl_Soundfont_base::MenuItems(Pending row) const {
    std::vector<std::pair<int, std::string>> items;
    SoundfontBank* bank = Bank();
    if (bank == nullptr)
        return items;
    switch (row) {
        case Pending::channel:
            for (int channel = 0; channel < kChannels; ++channel)
                items.emplace_back(kFirstChoice + channel, printf_text("Chan %2d", channel + 1));
            break;
        case Pending::bank:
            for (int number = 0; number <= kHighestListedBank; ++number) {
                if (!bank->IsBankEmpty(number))
                    items.emplace_back(kFirstChoice + number, printf_text("Bank %3d", number));
            }
            break;
        case Pending::patch: {
            // Presets that are empty or need ROM samples are left out, so item positions need not
            // match preset numbers; use the id.
            const int listed_bank = bank->channel(CurrentChannel()).bank;
            for (int preset = 0; preset < kPresetsPerBank; ++preset) {
                if (bank->GetPresetStatus(listed_bank, preset) == kPlayable)
                    items.emplace_back(
                        kFirstChoice + preset,
                        preset_item(preset, bank->GetPresetName(listed_bank, preset)));
            }
            break;
        }
    }
    return items;
}

std::vector<std::pair<int, std::string>> Ctl_Soundfont_base::ContextMenuItems() const {
    std::vector<std::pair<int, std::string>> items;
    if (Bank() != nullptr)
        items.emplace_back(kUnloadCommand, "Unload Soundfont");
    return items;
}
