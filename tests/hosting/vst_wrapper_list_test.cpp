// Routing of host callbacks to the wrapper of the calling plug-in, also while other threads
// call back and plug-ins load and unload.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "hosting/vst_wrapper.h"
#include "hosting/vst_wrapper_list.h"
#include "hosting_test_support.h"
#include "platform/vst2/opcodes.h"

namespace {

using namespace vl;

// The effects passed here belong to no listed wrapper, so the callback has to answer by itself.
// The buffer is filled with X first so that a write past the text and its terminator would show.
TEST(VstWrapperList, WithoutAWrapperTheHostsGeneralAnswersAreGiven) {
    AEffect stranger{};
    char text[64];
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(vst_host_callback(&stranger, HOST_VERSION, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(vst_host_callback(&stranger, HOST_GET_VENDOR_STRING, 0, 0, text, 0), 0);
    EXPECT_STREQ(text, "Orbelion");
    // Eight characters and the terminator fill indexes 0 to 8, so index 9 must still hold the
    // filler.
    EXPECT_EQ(text[9], 'X') << "9 bytes, no more";
    vst_host_callback(nullptr, HOST_GET_PRODUCT_STRING, 0, 0, text, 0);
    EXPECT_STREQ(text, "Velostrum");
    EXPECT_EQ(vst_host_callback(nullptr, HOST_GET_LANGUAGE, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(vst_host_callback(nullptr, HOST_GET_VENDOR_VERSION, 0, 0, nullptr, 0), 1);
    // The rate is the owner's to give, so with no wrapper to ask the answer is 0.
    EXPECT_EQ(vst_host_callback(nullptr, HOST_GET_SAMPLE_RATE, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(vst_host_callback(nullptr, HOST_GET_VENDOR_STRING, 0, 0, nullptr, 0), 0)
        << "a null buffer is not written";
}

TEST(VstWrapperList, HostCanDoAnswersWhatThisHostDoes) {
    // Names are matched whole: one extra letter at the end of a supported name turns 1 into 0.
    const std::pair<const char*, intptr_t> cases[] = {
        {"sendVstEvents", 1},     {"sendVstMidiEvent", 1},
        {"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1},
        {"sendVstTimeInfo", 1},   {"sizeWindow", 0},
        {"sendVstMidiEventX", 0}, {"", 0},
    };
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(vst_host_callback(nullptr, HOST_CAN_DO, 0, 0, const_cast<char*>(text), 0), answer)
            << text;
    EXPECT_EQ(vst_host_callback(nullptr, HOST_CAN_DO, 0, 0, nullptr, 0), 0);
}

// The two owners have different sample rates, so the rate that comes back tells which wrapper
// answered. The order of the steps matters: a wrapper stands in for unknown effects only until
// SetEffect gives it one, so the fallback moves from a to b and then to nothing.
TEST(VstWrapperList, RoutesByEffectThenToTheWrapperStillLoading) {
    test::RecordingOwner owner_a, owner_b;
    owner_a.sample_rate = 11025;
    owner_b.sample_rate = 22050;
    VST_Wrapper a(&owner_a), b(&owner_b);
    AEffect effect_a{}, effect_b{};
    auto& list = VST_Wrapper_List::instance();
    list.Append(&a);
    list.Append(&b);
    EXPECT_EQ(list.Find(&effect_a), &a) << "no effect known yet: the first one loading";
    list.SetEffect(&a, &effect_a);
    EXPECT_EQ(list.Find(&effect_a), &a);
    EXPECT_EQ(list.Find(&effect_b), &b) << "b is the one without an effect";
    list.SetEffect(&b, &effect_b);
    EXPECT_EQ(vst_host_callback(&effect_b, HOST_GET_SAMPLE_RATE, 0, 0, nullptr, 0), 22050);
    EXPECT_EQ(vst_host_callback(&effect_a, HOST_GET_SAMPLE_RATE, 0, 0, nullptr, 0), 11025);
    AEffect stranger{};
    EXPECT_EQ(list.Find(&stranger), nullptr);
    // Removing takes out that wrapper, not the last one.
    list.Remove(&a);
    EXPECT_FALSE(list.Contains(&a));
    EXPECT_TRUE(list.Contains(&b));
    EXPECT_EQ(list.Find(&effect_a), nullptr);
    list.Remove(&b);
    // The list is shared by the whole process, so a wrapper left in it would change what later
    // tests find.
    EXPECT_EQ(list.Count(), 0u);
}

TEST(VstWrapperList, ThreadLoadingAPluginGetsItsCallbacks) {
    test::RecordingOwner first_owner, loading_owner;
    first_owner.block_size = 64;
    loading_owner.block_size = 997;
    VST_Wrapper first(&first_owner), loading(&loading_owner);
    auto& list = VST_Wrapper_List::instance();
    list.Append(&first);  // also without an effect, and earlier in the list
    list.Append(&loading);
    // The mark belongs to the calling thread and outranks the list order, so loading answers with
    // 997 although first stands ahead of it.
    VST_Wrapper_List::SetLoadingOnThisThread(&loading);
    AEffect unknown{};
    EXPECT_EQ(vst_host_callback(&unknown, HOST_GET_BLOCK_SIZE, 0, 0, nullptr, 0), 997);
    intptr_t other_thread = 0;
    std::thread([&] {
        other_thread = vst_host_callback(&unknown, HOST_GET_BLOCK_SIZE, 0, 0, nullptr, 0);
    }).join();
    EXPECT_EQ(other_thread, 64) << "elsewhere the first wrapper without an effect answers";
    VST_Wrapper_List::SetLoadingOnThisThread(nullptr);
    list.Remove(&first);
    list.Remove(&loading);
}

// Four threads keep asking for one listed effect's rate while this thread adds and removes 50
// short-lived wrappers. A lookup that met a half-changed list could miss the steady wrapper, and
// its answer would count as wrong.
TEST(VstWrapperList, CallbacksFromManyThreadsWhileWrappersComeAndGo) {
    test::RecordingOwner owner;
    owner.sample_rate = 96000;
    VST_Wrapper steady(&owner);
    AEffect steady_effect{};
    auto& list = VST_Wrapper_List::instance();
    list.Append(&steady);
    list.SetEffect(&steady, &steady_effect);

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            while (!stop.load())
                if (vst_host_callback(&steady_effect, HOST_GET_SAMPLE_RATE, 0, 0, nullptr, 0) !=
                    96000)
                    ++wrong;
        });
    std::vector<AEffect> effects(50);
    for (int round = 0; round < 50; ++round) {
        test::RecordingOwner passing_owner;
        VST_Wrapper passing(&passing_owner);
        list.Append(&passing);
        list.SetEffect(&passing, &effects[static_cast<size_t>(round)]);
        // Removed before passing goes out of scope, so the list is not left pointing to a
        // destroyed wrapper.
        list.Remove(&passing);
    }
    // The callers loop until this is set, so it must come before join, and the count is read once
    // they have ended.
    stop = true;
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
    list.Remove(&steady);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
