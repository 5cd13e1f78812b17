// The SoundFont editor objects without an engine: choosing a file loads the bank and writes the
// channel setup into the value, selections reach the bank and the plugs, the "Bank" and "Patch"
// plugs list what the bank holds, files that cannot be read say so, and the value survives the
// archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/doc_rect.h"
#include "document/imbedded_file.h"
#include "modules_soundfont/sf2_builder.h"
#include "soundfont_editor_rig.h"

namespace sf_editor_test {
namespace {

// Works on the editor objects alone, with no engine built. Most tests set a path with set_text()
// and then compare three places that have to agree: the control's value text, the channels of the
// loaded bank, and the "Bank" and "Patch" plugs.
class SoundfontDocument : public SoundfontProject {
protected:
    Ctl_SamplePlay2* Player() { return Add<Ctl_SamplePlay2>("Soundfont Player", "Player"); }
    // The single value holds everything that is saved: the path, followed by the channel part once
    // a bank has been loaded.
    std::string Value(CControl* control) { return control->FormatProgramValue(0); }
    // Hands the registry a file under this name, and ownership with it. It has to be there before
    // a control is given the name, since setting the text loads at once.
    void Embed(const std::string& name, std::vector<uint8_t> bytes) {
        std::vector<std::unique_ptr<imbedded_file>> files;
        files.push_back(std::make_unique<imbedded_file>(name, std::move(bytes)));
        registry_.AdoptEmbeddedFiles(std::move(files));
    }
};

TEST_F(SoundfontDocument, BothTypesAreMadeWithOneTextValueAndTheirSelectorRows) {
    auto* player = Player();
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(osc, nullptr);
    // The casts give both pointers one type, which a braced list in a range loop needs.
    for (Ctl_Soundfont_base* control :
         {static_cast<Ctl_Soundfont_base*>(player), static_cast<Ctl_Soundfont_base*>(osc)}) {
        EXPECT_EQ(control->ProgramCount(), 1);
        EXPECT_EQ(control->datatype(), DT_TEXT);
        EXPECT_EQ(Value(control), "");
        EXPECT_EQ(control->Bank(), nullptr);
        EXPECT_EQ(control->CurrentChannel(), 0);
        // Without a bank there are two lines; with one loaded there are five, from the channel
        // down to the load button.
        EXPECT_EQ(control->DisplayLines(), (std::vector<std::string>{"NOT LOADED", "[LOAD]"}));
        EXPECT_TRUE(control->ContextMenuItems().empty());
        EXPECT_EQ(Plug(control, "Bank")->choice_list(), "<none>");
        EXPECT_EQ(Plug(control, "Patch")->choice_list(), "<none>");
    }
    // The oscillator plays one channel: no channel row.
    using Rows = std::vector<std::pair<int, Ctl_Soundfont_base::Pending>>;
    // Bank and patch keep the numbers 15 and 27 they have on the player; nothing moves up into the
    // place at 3.
    EXPECT_EQ(osc->SelectorRows(), (Rows{{15, Ctl_Soundfont_base::Pending::bank},
                                         {27, Ctl_Soundfont_base::Pending::patch}}));
    EXPECT_EQ(player->SelectorRows(), (Rows{{3, Ctl_Soundfont_base::Pending::channel},
                                            {15, Ctl_Soundfont_base::Pending::bank},
                                            {27, Ctl_Soundfont_base::Pending::patch}}));
}

TEST_F(SoundfontDocument, ChoosingAFileLoadsItAndWritesTheDefaultChannelSetup) {
    auto* player = Player();
    Heard heard;
    static_cast<CDocOb*>(player)->AddListener(&heard);
    player->set_text(kBankPath);
    // The listener is a local and must not stay registered on a control that lives as long as the
    // fixture.
    static_cast<CDocOb*>(player)->RemoveListener(&heard);
    // A bare path gets the default setup added: sixteen entries of eight characters, 128 in all.
    EXPECT_EQ(Value(player), kBankPath + default_channel_text());
    EXPECT_EQ(player->LastChannelText(), default_channel_text());
    EXPECT_EQ(player->FileName(), kBankPath);
    EXPECT_GE(heard.Count(NC_CONTENT_CHANGED), 1);
    SoundfontBank* bank = player->Bank();
    ASSERT_NE(bank, nullptr);
    // The player is the only holder of the bank.
    EXPECT_EQ(bank->reference_count(), 1);
    EXPECT_GT(bank->preset_count(), 128);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // Channels count from 0 here, so 9 is MIDI channel 10, the percussion channel, which
        // starts on bank 128.
        const int expected_bank = k == 9 ? 128 : 0;
        EXPECT_EQ(bank->channel(k).bank, expected_bank);
        EXPECT_EQ(bank->channel(k).program, 0);
        EXPECT_EQ(player->Choice(k).bank, expected_bank);
        EXPECT_EQ(player->Choice(k).preset, 0);
    }
    EXPECT_EQ(Plug(player, "Bank")->ValueText(), "0");
    EXPECT_EQ(Plug(player, "Patch")->ValueText(), "0");
    const std::string piano = bank->GetPresetName(0, 0);
    ASSERT_FALSE(piano.empty());
    // The display counts channels and presets from 1, the bank from 0: channel 0 with preset 0
    // shows as CH  1 and 1.
    EXPECT_EQ(player->DisplayLines(),
              (std::vector<std::string>{"CH  1", "[ON ]", "BNK   0", "1 - " + piano, "[LOAD]"}));
    // The same path again loads nothing.
    player->LoadFile(kBankPath);
    EXPECT_EQ(player->Bank(), bank);
    EXPECT_TRUE(messages_.all().empty());
}

TEST_F(SoundfontDocument, AFullChannelPartIsAppliedAndAShortOneGivesTheDefaults) {
    auto* player = Player();
    // Channel 1 plays preset 24, channel 4 none (written " -1"), channel 10 bank 128 preset 0.
    std::string channels;
    // Each entry is a comma, the bank in three places and the preset in four, eight characters
    // together. The width must be kept, because a channel's entry is found at 8 times its index.
    for (int k = 0; k < 16; ++k)
        channels += k == 0 ? ",  0  24" : k == 3 ? ",  0  -1" : k == 9 ? ",128   0" : ",  0   5";
    player->set_text(kBankPath + channels);
    SoundfontBank* bank = player->Bank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(Value(player), kBankPath + channels);
    EXPECT_EQ(bank->channel(0).program, 24);
    // No preset is -1 in the text but 255 in the bank and in the control's choice.
    EXPECT_EQ(bank->channel(3).program, 255);
    EXPECT_EQ(bank->channel(4).program, 5);
    EXPECT_EQ(bank->channel(9).bank, 128);
    EXPECT_EQ(player->Choice(3).preset, 255);
    EXPECT_EQ(Plug(player, "Patch")->ValueText(), "24");
    EXPECT_NE(bank->FindZone(0, 60, 100), nullptr);
    // A channel part of 127 characters or fewer is not read: every channel gets the defaults.
    player->set_text(kBankPath + channels.substr(0, 127));
    // Only the channel setup is read anew; the path has not changed, so the bank object stays.
    EXPECT_EQ(player->Bank(), bank);  // the same file stays loaded
    EXPECT_EQ(Value(player), kBankPath + default_channel_text());
    // Channels 0 and 3 held 24 and 255 before, so a zero shows that the defaults have overwritten
    // the earlier choices. They reach the bank itself and not only the text.
    EXPECT_EQ(bank->channel(0).program, 0);
    EXPECT_EQ(bank->channel(3).program, 0);
}

TEST_F(SoundfontDocument, SelectionsReachTheBankThePlugsAndTheValue) {
    auto* player = Player();
    player->set_text(kBankPath);
    SoundfontBank* bank = player->Bank();
    ASSERT_NE(bank, nullptr);
    // The channel comes first: bank and patch choices that follow apply to the current channel.
    player->Choose(Ctl_Soundfont_base::Pending::channel, 2);  // channel 3
    EXPECT_EQ(player->CurrentChannel(), 2);
    player->Choose(Ctl_Soundfont_base::Pending::patch, 40);
    EXPECT_EQ(bank->channel(2).program, 40);
    EXPECT_EQ(player->Choice(2).preset, 40);
    EXPECT_EQ(Plug(player, "Patch")->ValueText(), "40");
    std::string expected = default_channel_text();
    // Channel index 2 has its entry at characters 16 to 23 of the channel part; the other fifteen
    // must stay untouched.
    expected.replace(8 * 2, 8, ",  0  40");
    EXPECT_EQ(Value(player), kBankPath + expected);
    // A value set on the "Bank" plug selects that bank for the current channel.
    Plug(player, "Bank")->SetValueText("8");
    // A value arriving at the plug takes the same way as a choice from the menu, and leaves the
    // bank as the pending selection.
    EXPECT_EQ(player->PendingSelection(), Ctl_Soundfont_base::Pending::bank);
    EXPECT_EQ(bank->channel(2).bank, 8);
    // Changing the bank keeps the preset number, so 40 stays beside the new bank 8.
    expected.replace(8 * 2, 8, ",  8  40");
    EXPECT_EQ(Value(player), kBankPath + expected);
    EXPECT_EQ(player->DisplayLines()[0], "CH  3");
    EXPECT_EQ(player->DisplayLines()[2], "BNK   8");
    // The enabled switch of the current channel.
    player->ToggleChannelEnabled();
    // The switch takes no channel and acts on the current one, index 2 since the choice above.
    EXPECT_FALSE(bank->channel_enabled(2));
    EXPECT_EQ(player->DisplayLines()[1], "[OFF]");
    player->ToggleChannelEnabled();
    EXPECT_TRUE(bank->channel_enabled(2));
}

TEST_F(SoundfontDocument, UnloadEmptiesTheValueAndShowsNotLoaded) {
    auto* player = Player();
    player->set_text(kBankPath);
    ASSERT_NE(player->Bank(), nullptr);
    // The entry is offered only while a bank is loaded; the menu of a new control is empty.
    EXPECT_EQ(player->ContextMenuItems(),
              (std::vector<std::pair<int, std::string>>{{34924, "Unload Soundfont"}}));
    player->OnCommand(0, Ctl_Soundfont_base::kUnloadCommand);
    // The channel setup goes together with the path, so nothing of the old selection is saved.
    EXPECT_EQ(Value(player), "");
    EXPECT_EQ(player->Bank(), nullptr);
    EXPECT_EQ(player->FileName(), "");
    EXPECT_EQ(player->DisplayLines(), (std::vector<std::string>{"NOT LOADED", "[LOAD]"}));
    EXPECT_EQ(Plug(player, "Patch")->choice_list(), "<none>");
    // Loading again after an unload reads the file anew.
    player->set_text(kBankPath);
    // Setting the path of a loaded bank again does not load it, but the unload has cleared the
    // file name, so here the same path must load.
    EXPECT_NE(player->Bank(), nullptr);
}

TEST_F(SoundfontDocument, ThePlugsListTheBanksAndThePlayablePresets) {
    auto* player = Player();
    player->set_text(kBankPath);
    SoundfontBank* bank = player->Bank();
    ASSERT_NE(bank, nullptr);
    const std::string banks = Plug(player, "Bank")->choice_list();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the list.
    EXPECT_EQ(banks.rfind("Bank   0=0,", 0), 0u) << banks;
    EXPECT_NE(banks.find(",Bank 128=128"), std::string::npos) << banks;
    std::string expected_banks;
    // Builds the expected list from the bank itself: banks 0 to 128, leaving out the empty ones.
    // The number is padded to three places in the label and plain after the equals sign, as in
    // "Bank   8=8", and only the first item goes without a comma.
    for (int b = 0; b <= 128; ++b) {
        if (!bank->IsBankEmpty(b)) {
            char item[32];
            std::snprintf(item, sizeof item, "%sBank %3d=%d", expected_banks.empty() ? "" : ",", b,
                          b);
            expected_banks += item;
        }
    }
    EXPECT_EQ(banks, expected_banks);
    const std::string patches = Plug(player, "Patch")->choice_list();
    // The label counts from 1 and the value behind the equals sign from 0, so preset 0 is listed
    // as 1.
    const std::string first = "  1 - " + bank->GetPresetName(0, 0) + "=0,  2 - ";
    EXPECT_EQ(patches.rfind(first, 0), 0u) << patches;
    EXPECT_NE(patches.find(" - " + bank->GetPresetName(0, 127) + "=127"), std::string::npos);
    // The menus offer the same, without the values.
    const auto channel_items = player->MenuItems(Ctl_Soundfont_base::Pending::channel);
    ASSERT_EQ(channel_items.size(), 16u);
    // Command numbers start at 34927 for the first channel and run on without a gap: channel 16
    // has 34927 + 15 = 34942.
    EXPECT_EQ(channel_items[0], (std::pair<int, std::string>{34927, "Chan  1"}));
    EXPECT_EQ(channel_items[15], (std::pair<int, std::string>{34942, "Chan 16"}));
    const auto bank_items = player->MenuItems(Ctl_Soundfont_base::Pending::bank);
    ASSERT_FALSE(bank_items.empty());
    EXPECT_EQ(bank_items.front(), (std::pair<int, std::string>{34927, "Bank   0"}));
    // A bank's command is offset by the bank number and not by its place in the menu. Empty banks
    // are left out, so the two differ, and counting places would select the wrong bank.
    EXPECT_EQ(bank_items.back(), (std::pair<int, std::string>{34927 + 128, "Bank 128"}));
    const auto patch_items = player->MenuItems(Ctl_Soundfont_base::Pending::patch);
    // Bank 0 of this file has all 128 presets playable; in a bank with gaps the list would be
    // shorter.
    ASSERT_EQ(patch_items.size(), 128u);
    EXPECT_EQ(patch_items[0].second, "  1 - " + bank->GetPresetName(0, 0));
    // Channel 10 lists the percussion bank's kits.
    player->Choose(Ctl_Soundfont_base::Pending::channel, 9);
    const std::string kits = Plug(player, "Patch")->choice_list();
    EXPECT_EQ(kits.rfind("  1 - " + bank->GetPresetName(128, 0) + "=0", 0), 0u) << kits;
}

TEST_F(SoundfontDocument, ABankOfOnlyRomSamplesOffersBankZeroAndNoPatch) {
    using namespace sf2_test;
    sample rom{"Rom", sine(100, 10, 1000.0)};
    // The SoundFont type of a mono sample held in ROM: its data lies in a sound card's memory and
    // not in the file, so there is nothing to play.
    rom.type = 0x8001;
    Embed("rom.sf2", one_instrument({zone{{sample_id(0)}}}, {rom}).build());
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    osc->set_text("rom.sf2");  // not on disk: the project's embedded copy
    ASSERT_NE(osc->Bank(), nullptr);
    // With no playable bank to list, a single entry for bank 0 remains, without padding and
    // without a value.
    EXPECT_EQ(Plug(osc, "Bank")->choice_list(), "Bank 0");
    EXPECT_EQ(Plug(osc, "Patch")->choice_list(), "<none>");
    // The preset is still selected, so the display has a line for it, with this text in place of
    // the preset's name.
    EXPECT_EQ(osc->DisplayLines()[3], "1 - ROM SAMPLE NA");
    EXPECT_TRUE(osc->MenuItems(Ctl_Soundfont_base::Pending::patch).empty());
}

TEST_F(SoundfontDocument, AFileThatCannotBeReadSaysSoAndKeepsThePath) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string truncated = (folder / "vl_sf_truncated.sf2").string();
    const std::string wave = (folder / "vl_sf_wave.sf2").string();
    {
        std::vector<uint8_t> bytes = file_bytes(kBankPath);
        bytes.resize(4096);  // the chunks claim far more than the file holds
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a player opens it.
        std::ofstream(truncated, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A well-formed RIFF header of the wrong kind: the size 4 covers just the form name WAVE.
        // Twelve bytes are written, which leaves out the literal's closing zero.
        const char riff_wave[] = "RIFF\x04\0\0\0WAVE";
        std::ofstream(wave, std::ios::binary).write(riff_wave, 12);
    }
    // Three ways to fail: no file at all, one that ends too early, and one that holds something
    // other than a bank.
    for (const std::string& path :
         {std::string("/nonexistent/folder/missing.sf2"), truncated, wave}) {
        SCOPED_TRACE(path);
        // Each pass expects exactly one message, so those of the pass before have to go.
        messages_.clear();
        auto* player = Player();
        player->set_text(path);
        EXPECT_EQ(messages_.all(), (std::vector<std::string>{"Can't load file: " + path}));
        EXPECT_EQ(player->Bank(), nullptr);
        EXPECT_EQ(player->FileName(), "");
        // The value keeps the path as it was given, without a channel part, while the name of the
        // loaded file stays empty.
        EXPECT_EQ(Value(player), path);
        EXPECT_EQ(player->DisplayLines()[0], "NOT LOADED");
    }
    std::filesystem::remove(truncated);
    std::filesystem::remove(wave);
}

// A FIFO named as a bank would hold the GUI thread until a writer comes; a folder or a device
// is no bank either. Each is refused at once, by name.
TEST_F(SoundfontDocument, FifosFoldersAndDevicesAreRefusedWithoutWaiting) {
    // The process number keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vl_sf_fifo_" + std::to_string(getpid()));
    // Clears what a broken-off run with the same number may have left; mkfifo() fails if the name
    // exists already.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "folder.sf2");
    const std::string fifo = (folder / "pipe.sf2").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening the FIFO would wait for a writer, and reading /dev/zero would never come to an end,
    // so neither may be treated as a plain file.
    for (const std::string& path :
         {fifo, (folder / "folder.sf2").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        messages_.clear();
        auto* player = Player();
        player->set_text(path);
        EXPECT_EQ(messages_.all(), (std::vector<std::string>{"Can't load file: " + path}));
        EXPECT_EQ(player->Bank(), nullptr);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SoundfontDocument, TheValueSurvivesTheProjectArchiveAndLoadsTheBankAgain) {
    auto* player = Player();
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    player->set_text(kBankPath);
    player->Choose(Ctl_Soundfont_base::Pending::channel, 5);
    player->Choose(Ctl_Soundfont_base::Pending::patch, 33);
    osc->set_text(kBankPath);
    osc->Choose(Ctl_Soundfont_base::Pending::patch, 71);
    // Kept as copies for the comparison, since the modules are looked up again after Reload().
    const std::string player_value = Value(player);
    const std::string osc_value = Value(osc);
    Reload();
    // Searched by type, through nested containers too; the project holds one of each, so the first
    // found is the right one.
    auto* player2 = FirstOf<Ctl_SamplePlay2>(root());
    auto* osc2 = FirstOf<Cosc_sf>(root());
    ASSERT_NE(player2, nullptr);
    ASSERT_NE(osc2, nullptr);
    EXPECT_EQ(Value(player2), player_value);
    EXPECT_EQ(Value(osc2), osc_value);
    // Nothing has set a text since the reload, so the bank must have come from the saved value
    // alone.
    ASSERT_NE(player2->Bank(), nullptr);
    ASSERT_NE(osc2->Bank(), nullptr);
    EXPECT_NE(player2->Bank(), osc2->Bank());  // each module loads its own
    EXPECT_EQ(player2->Bank()->channel(5).program, 33);
    EXPECT_EQ(player2->Choice(5).preset, 33);
    // The oscillator has only channel 0, so its patch choice is found there.
    EXPECT_EQ(osc2->Bank()->channel(0).program, 71);
    EXPECT_EQ(Plug(osc2, "Patch")->ValueText(), "71");
}

TEST_F(SoundfontDocument, RecordsByFileVersion) {
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    auto* player = Player();
    osc->set_text("bank.sf2,x");
    player->set_text("bank.sf2,x");
    // The made-up bank name may have caused messages that do not belong to this test.
    messages_.clear();
    const std::vector<uint8_t> osc_record = RecordOf(*osc);
    const std::vector<uint8_t> player_record = RecordOf(*player);
    // Starts at a number other than 0, so a count that was never written cannot pass for a record
    // read to its end.
    size_t left = 99;
    // The current layout: the control record after the module record.
    std::unique_ptr<Cosc_sf> osc_now = ReadRecord<Cosc_sf>(osc_record, 94790, &left);
    ASSERT_NE(osc_now, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(osc_now->FormatProgramValue(0), "bank.sf2,x");
    std::unique_ptr<Ctl_SamplePlay2> player_now =
        ReadRecord<Ctl_SamplePlay2>(player_record, 94730, &left);
    ASSERT_NE(player_now, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(player_now->FormatProgramValue(0), "bank.sf2,x");
    // An oscillator of a file up to version 94729 holds the module record only.
    std::unique_ptr<Cosc_sf> osc_old = ReadRecord<Cosc_sf>(osc_record, 94729, &left);
    ASSERT_NE(osc_old, nullptr);
    // The same bytes are read as an older file: reading stops after the module part, and the
    // control part is left over. The title belongs to the module part and arrives, the value does
    // not.
    EXPECT_GT(left, 0u);
    EXPECT_EQ(osc_old->FormatProgramValue(0), "");
    EXPECT_EQ(osc_old->GetTitle(), "Osc");
}

TEST_F(SoundfontDocument, ModulesWiredIntoBankAndPatchAreAskedToFollow) {
    auto* player = Player();
    auto* banks = Add<RequestProbe>("List Entry", "Banks");
    auto* patches = Add<RequestProbe>("List Entry", "Patches");
    Wire(banks, "Choice", player, "Bank");
    Wire(patches, "Choice", player, "Patch");
    // Forgets what the wiring itself may have sent, so that only the loading is counted.
    banks->requests.clear();
    patches->requests.clear();
    player->set_text(kBankPath);
    // A new bank selection: the bank's source takes the value, the patch's re-reads its list.
    EXPECT_GE(banks->Count("Bank", Ctl_Soundfont_base::kTakeValueMessage), 1);
    EXPECT_GE(patches->Count("Patch", Ctl_Soundfont_base::kChoicesMessage), 1);
    EXPECT_GE(patches->Count("Patch", Ctl_Soundfont_base::kTakeValueMessage), 1);
    patches->requests.clear();
    banks->requests.clear();
    player->Choose(Ctl_Soundfont_base::Pending::patch, 12);
    // A new patch asks its source once to take the value, and the source of the bank hears
    // nothing.
    EXPECT_EQ(patches->Count("Patch", Ctl_Soundfont_base::kTakeValueMessage), 1);
    EXPECT_TRUE(banks->requests.empty());
    EXPECT_EQ(Plug(player, "Patch")->ValueText(), "12");
}

// A player's record as files of versions before 94730 laid it out: before 79 the module part
// carried a registry index and no plugs; before 84 the control had no id; before 76 the values
// were integers and the file name followed the record as one more text; up to 60 no hint.
class OldPlayer : public Ctl_SamplePlay2 {
public:
    using Ctl_SamplePlay2::Ctl_SamplePlay2;
    int32_t version = 80;
    std::string path;

    // Writes only; the tests read the result back as a plain Ctl_SamplePlay2. The fields have no
    // marks between them, so their order and the version limits must match what the reader
    // expects.
    void Serialize(vl::Archive& ar) override {
        if (version >= 79) {
            CUG::Serialize(ar);
        } else {
            // Stands in place of the type record of later files and must name the same type the
            // test creates the writer with.
            ar.write_i32(86);  // the registry index of "Soundfont Player"
            ar.write_count(0);
            ar.write_text("Old player");
            ar.write_u16(0);
            DocRect structure{0, 0, 20, 20};
            archive_rect(ar, structure);
        }
        if (version > CControl::kLastVersionWithoutControlId)
            ar.write_i32(3);
        ar.write_i32(1);  // one value
        // A text value holds the path itself. Older files have an integer here, written as 0, and
        // bring the path at the very end of the record.
        if (version >= Ctl_SamplePlay2::kFirstVersionWithTextValues) {
            ar.write_text_array(std::vector<std::string>{path});
        } else {
            ar.write_i32(0);
        }
        // The same rectangle is expected after reading; it sits between optional fields, so a
        // field read too many or too few would shift it.
        DocRect panel{5, 6, 105, 62};
        archive_rect(ar, panel);
        if (version > CControl::kLastVersionWithoutHint)
            ar.write_text("hint");
        if (version < Ctl_SamplePlay2::kFirstVersionWithTextValues)
            ar.write_text(path);
    }
};

TEST_F(SoundfontDocument, OlderPlayerRecordsGiveTheFileNameAndLoadItAfterReading) {
    // The versions lie at the layout changes: 75 is the last with integer values and 76 the first
    // with texts, 80 has the later module part but no control id, 84 has the id, and 94729 is the
    // last before the present layout.
    for (const int32_t version : {60, 75, 76, 80, 84, 94729}) {
        SCOPED_TRACE(version);
        messages_.clear();
        OldPlayer writer(registry_.TypeAtPosition(86));
        writer.version = version;
        writer.path = kBankPath;
        size_t left = 99;
        std::unique_ptr<Ctl_SamplePlay2> read;
        // The version given to the reader has to be the one the writer used, or the two would
        // disagree on which fields are there.
        ASSERT_NO_THROW(read = ReadRecord<Ctl_SamplePlay2>(RecordOf(writer), version, &left));
        ASSERT_NE(read, nullptr);
        // Nothing left over means that each optional field was taken or skipped as it was written.
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(read->datatype(), DT_TEXT);
        EXPECT_EQ(read->FormatProgramValue(0), kBankPath);
        EXPECT_EQ(read->GetRect(CControl::kPanelView), (DocRect{5, 6, 105, 62}));
        // The writer stores 3 where the layout has an id; without one the control reports -1.
        EXPECT_EQ(read->control_id(), version > CControl::kLastVersionWithoutControlId ? 3 : -1);
        // Reading only stores the path. The bank is loaded by AfterLoad(), which also adds the
        // default channel part to the value.
        EXPECT_EQ(read->Bank(), nullptr);
        read->AfterLoad();
        ASSERT_NE(read->Bank(), nullptr);
        EXPECT_EQ(read->FormatProgramValue(0), kBankPath + default_channel_text());
        EXPECT_TRUE(messages_.all().empty());
    }
}

}  // namespace
}  // namespace sf_editor_test
