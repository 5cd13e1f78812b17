// The plug-in's editor inside a host's X11 window, on an X server of the tests' own: the window
// shows the panel exactly as the headless surface holds it (with shared memory and without),
// clicks and keys given to the server reach the panel, the host's key calls reach it too, a
// menu taller than the editor shows in an override-redirect window of its own, and a bad host
// window is refused without harm.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/container.h"
#include "document/module_registry.h"
#include "gui/menus/editor_overlays.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "hosting/ctl_vst_plugin.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "platform/ui/virtual_keys.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_key_codes.h"
#include "platform/x11/host/x11_host_window.h"
#include "platform/x11/x11_error_trap.h"
#include "plugin/document_engine_builder.h"
#include "plugin/editor/control_client_vst2.h"
#include "plugin/editor/editor_driver.h"
#include "plugin/editor/vl_vst_editor.h"
#include "plugin/editor/vst_editor_frame.h"
#include "plugin/editor/x11_panel_presenter.h"
#include "plugin/editor/x11_popup_presenter.h"
#include "plugin/project_header.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"
#include "tests/plugin/editor_test_project.h"
#include "tests/plugin/plugin_test_support.h"
#include "tests/support/xvfb_server.h"

// After the test framework, whose names the X headers take as macros.
#include <X11/Xutil.h>

namespace {

using namespace plugin_test;

// A hosted plug-in with an editor of 50 x 30 that records what its host asks of the editor.
struct EditorRecorder {
    intptr_t window = 0;
    int opens = 0;
    int idles = 0;
    int closes = 0;
    std::function<void()> on_close;
    vl::ERect rect{0, 0, 30, 50};
    vl::AEffect effect{};
};
EditorRecorder recorder_plugin;

intptr_t recorder_dispatch(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    EditorRecorder& r = recorder_plugin;
    switch (opcode) {
        case vl::PLUG_EDIT_GET_RECT:
            *static_cast<vl::ERect**>(ptr) = &r.rect;
            return 1;
        case vl::PLUG_EDIT_OPEN:
            r.window = reinterpret_cast<intptr_t>(ptr);
            ++r.opens;
            return 1;
        case vl::PLUG_EDIT_IDLE:
            ++r.idles;
            return 0;
        case vl::PLUG_EDIT_CLOSE:
            ++r.closes;
            if (r.on_close)
                r.on_close();
            return 0;
        default:
            return 0;
    }
}

void recorder_process(vl::AEffect*, float**, float** outputs, int32_t frames) {
    for (int c = 0; c < 2; ++c)
        std::fill(outputs[c], outputs[c] + frames, 0.f);
}

vl::AEffect* recorder_entry(vl::HostCallback) {
    recorder_plugin = EditorRecorder{};
    vl::AEffect& e = recorder_plugin.effect;
    e.magic = vl::kEffectMagic;
    e.dispatcher = &recorder_dispatch;
    e.numPrograms = 1;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = vl::EFFECT_HAS_EDITOR | vl::EFFECT_CAN_REPLACE;
    e.uniqueID = 0x52656364;
    e.processReplacing = &recorder_process;
    return &e;
}

// Stands where a panel object with the keyboard stands: records what reaches it.
struct KeyRecorder : CVisualOb {
    void Draw(DC&) override {}
    Rect GetBounds() override { return {}; }
    void OnKeyDown(int key, int, int flags) override { downs.push_back({key, flags}); }
    void OnKeyUp(int key, int, int flags) override { ups.push_back({key, flags}); }
    void OnChar(int code, int, int) override { characters.push_back(code); }
    void OnMouseWheel(int, int delta, int, int) override { wheel.push_back(delta); }
    struct Key {
        int key, flags;
    };
    std::vector<Key> downs, ups;
    std::vector<int> characters;
    std::vector<int> wheel;
};

// Stands where the object a menu was opened for stands: records the commands it gets.
struct CommandRecorder : CVisualOb {
    void Draw(DC&) override {}
    Rect GetBounds() override { return {}; }
    void OnCommand(int id, int, int) override { commands.push_back(id); }
    std::vector<int> commands;
};

class EditorInX11 : public ::testing::Test {
protected:
    static constexpr int kWidth = 72;
    static constexpr int kHeight = 40;

    void SetUp() override { vl::MessageSink::instance().set_echo(false); }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        host.reset();
        vl::MessageSink::instance().set_echo(true);
    }
    void start(int width = kWidth, int height = kHeight) {
        write_bytes(scratch.Path("Test.dat"), gradient_panel_project(width, height));
        vl::AudioEffect* made = make_plugin_with_editor(scratch, "Test");
        ASSERT_NE(made, nullptr);
        plugin = static_cast<VlVst*>(made);
        effect = made->getAeffect();
    }
    void open_host_window(int width = kWidth, int height = kHeight,
                          test_x11::XvfbServer& server = test_x11::XvfbServer::instance()) {
        std::string error;
        host = vl::x11::X11HostWindow::Open(server.name(), width, height, error);
        ASSERT_NE(host, nullptr) << error;
    }
    // The editor's window against the headless surface, pixel for pixel.
    void expect_window_shows_headless_panel() {
        for (int i = 0; i < 5; ++i)
            dispatch(vl::PLUG_EDIT_IDLE);
        host->Sync();
        const std::optional<vl::ui::PixelSurface> grabbed = host->Grab();
        ASSERT_TRUE(grabbed.has_value());
        const vl::ui::PixelSurface expected = headless_picture();
        ASSERT_EQ(expected.width(), kWidth);
        ASSERT_EQ(expected.height(), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(grabbed->colour_at(x, y), expected.colour_at(x, y)) << x << "," << y;
                ASSERT_EQ(expected.colour_at(x, y), gradient_background_at(x % 16, y % 16))
                    << x << "," << y;
            }
    }
    // A "VST Plugin" module in the shown container; its library is loaded by the caller.
    Ctl_VST_Plugin* add_vst_module() {
        if (module_services == nullptr)
            module_services = make_test_services();
        std::unique_ptr<CDocOb> object =
            module_services->Registry().CreateEditorObject("VST Plugin");
        auto* module = dynamic_cast<Ctl_VST_Plugin*>(object.get());
        if (module == nullptr)
            return nullptr;
        top()->AddChild(std::move(object));
        return module;
    }
    // The editor open in the host's window with the recording plug-in's module added and its
    // panel view asked for.
    Ctl_VST_Plugin* open_recorder_editor() {
        start();
        open_host_window();
        EXPECT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
        Ctl_VST_Plugin* module = add_vst_module();
        EXPECT_NE(module, nullptr);
        if (module == nullptr || !module->LoadEntry(&recorder_entry, "recorder.so"))
            return nullptr;
        module->OpenPanelView();  // "Panel Edit..."
        return module;
    }
    std::vector<Window> children_of(Window window) {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned count = 0;
        std::vector<Window> children;
        vl::x11::X11ErrorTrap trap(host->display());
        if (XQueryTree(host->display(), window, &root, &parent, &list, &count) != 0 &&
            list != nullptr)
            children.assign(list, list + count);
        if (list != nullptr)
            XFree(list);
        return children;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    vl_vst_editor& editor() { return *dynamic_cast<vl_vst_editor*>(plugin->getEditor()); }
    CContainer* top() {
        return dynamic_cast<CContainer*>(&plugin->TopContainer()->DocumentObject());
    }
    // Idle calls, as a host makes them, until the condition holds (at most two seconds).
    bool idle_until(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            host->Sync();
            dispatch(vl::PLUG_EDIT_IDLE);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The top-level windows of the screen that no window manager may touch, with their areas.
    std::vector<std::pair<Window, vl::ui::Rect>> override_redirect_windows() {
        std::vector<std::pair<Window, vl::ui::Rect>> found;
        for (Window w : children_of(DefaultRootWindow(host->display()))) {
            vl::x11::X11ErrorTrap trap(host->display());
            XWindowAttributes a{};
            if (XGetWindowAttributes(host->display(), w, &a) != 0 && !trap.failed() &&
                a.override_redirect && a.map_state == IsViewable)
                found.push_back({w, {a.x, a.y, a.x + a.width, a.y + a.height}});
        }
        return found;
    }
    // A window's content as the server shows it.
    std::optional<vl::ui::PixelSurface> grab_window(Window window, int width, int height) {
        vl::x11::X11ErrorTrap trap(host->display());
        XImage* image = XGetImage(host->display(), window, 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr || trap.failed())
            return std::nullopt;
        vl::ui::PixelSurface out(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.row(y)[x] =
                    vl::ui::Pixel(XGetPixel(image, x, y) & 0xFFFFFF) | ~vl::ui::kPixelColourMask;
        XDestroyImage(image);
        return out;
    }
    vl::ui::PixelSurface headless_picture() {
        const std::string png = scratch.Path("headless.png");
        EXPECT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                           vl::EDITOR_DRIVER_WRITE_PNG, const_cast<char*>(png.c_str())),
                  1);
        std::optional<vl::ui::PixelSurface> picture = vl::ui::read_png(png);
        return picture ? std::move(*picture) : vl::ui::PixelSurface();
    }

    // Holds the module types of the modules the tests add; outlives the plug-in.
    std::unique_ptr<DocumentProjectServices> module_services;
    Scratch scratch;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
    std::unique_ptr<vl::x11::X11HostWindow> host;
};

TEST_F(EditorInX11, TheWindowShowsTheHeadlessPanelPixelForPixel) {
    REQUIRE_XVFB();
    for (const bool shared_memory : {true, false}) {
        SCOPED_TRACE(shared_memory ? "shared memory" : "pixels over the connection");
        start();
        open_host_window();
        editor().set_shared_memory_allowed(shared_memory);
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
        ASSERT_NE(editor().presenter(), nullptr);
        // The tests' server is local: shared memory works when it is allowed.
        EXPECT_EQ(editor().presenter()->window().uses_shared_memory(), shared_memory);
        expect_window_shows_headless_panel();
        dispatch(vl::PLUG_EDIT_CLOSE);
        EXPECT_EQ(editor().presenter(), nullptr);
        dispatch(vl::PLUG_CLOSE);
        effect = nullptr;
        host.reset();
    }
}

// Hidden and shown again, the window has lost its pixels: the server says so and the window
// shows the surface again, though nothing of the panel was painted anew.
TEST_F(EditorInX11, WhatTheServerLostIsShownAgain) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    expect_window_shows_headless_panel();
    XUnmapWindow(host->display(), host->window());
    host->Sync();
    XMapWindow(host->display(), host->window());
    host->Sync();
    const std::optional<vl::ui::PixelSurface> lost = host->Grab();
    ASSERT_TRUE(lost.has_value());
    EXPECT_NE(lost->colour_at(1, 1), gradient_background_at(1, 1));
    expect_window_shows_headless_panel();
}

TEST_F(EditorInX11, AServerWithoutSharedMemoryGetsThePixelsOverTheConnection) {
    test_x11::XvfbServer& server = test_x11::XvfbServer::without_shared_memory();
    if (!server.running())
        GTEST_SKIP() << "no X server for this test: " << server.reason();
    ::setenv("DISPLAY", server.name().c_str(), 1);
    start();
    open_host_window(kWidth, kHeight, server);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    EXPECT_FALSE(editor().presenter()->window().uses_shared_memory());
    expect_window_shows_headless_panel();
}

TEST_F(EditorInX11, ClosingLeavesNoWindowInTheHostsWindow) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    auto children = [&] { return children_of(host->window()).size(); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
        host->Sync();
        EXPECT_EQ(children(), 1u);
        dispatch(vl::PLUG_EDIT_CLOSE);
        host->Sync();
        EXPECT_EQ(children(), 0u);
    }
}

TEST_F(EditorInX11, AClickInTheWindowReachesThePanel) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_TRUE(host->can_inject());
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    ASSERT_FALSE(top()->IsSelected());
    // The locked panel: a click selects the shown container, a second one soon after asks for
    // the about box.
    host->Click(10, 10);
    ASSERT_TRUE(idle_until([&] { return top()->IsSelected(); }));
    EXPECT_EQ(CVisualOb::focusObject, editor().panel());
    host->Click(12, 11);
    EXPECT_TRUE(idle_until([&] { return editor().panel()->AboutRequests() == 1; }));
    // The about box it opened takes the input until Enter, typed in the window, closes it.
    ASSERT_NE(editor().overlays(), nullptr);
    vl::EditorDriverOverlays shown;
    ASSERT_EQ(dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS,
                       &shown),
              1);
    EXPECT_EQ(shown.about_open, 1);
    ASSERT_TRUE(host->KeyDown("Return"));
    ASSERT_TRUE(host->KeyUp("Return"));
    EXPECT_TRUE(idle_until([&] {
        dispatch(vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex, vl::EDITOR_DRIVER_OVERLAYS,
                 &shown);
        return shown.about_open == 0;
    }));
    // A right click opens the panel's menu.
    host->Click(20, 20, 3);
    EXPECT_TRUE(idle_until([&] { return editor().view().Menu().has_value(); }));
}

TEST_F(EditorInX11, TheWheelInTheWindowReachesThePanelANotchAt120) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_TRUE(host->can_inject());
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    KeyRecorder recorder;
    CVisualOb::captureOwner = &recorder;  // where the wheel goes in the middle of a drag
    host->Click(30, 20, 4);               // away from the user
    host->Click(30, 20, 5);
    host->Click(30, 20, 5);
    EXPECT_TRUE(idle_until([&] { return recorder.wheel.size() == 3; }));
    EXPECT_EQ(recorder.wheel, (std::vector<int>{120, -120, -120}));
    CVisualOb::captureOwner = nullptr;
}

TEST_F(EditorInX11, KeysInTheWindowReachTheFocusedObjectWithRepeatsMarked) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_TRUE(host->can_inject());
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    host->Click(5, 5);  // the panel takes the keyboard
    ASSERT_TRUE(idle_until([&] { return top()->IsSelected(); }));
    KeyRecorder recorder;
    CVisualOb::focusObject = &recorder;
    host->MoveTo(30, 20);
    // Held past the server's repeat delay: it repeats the key until it is let go.
    ASSERT_TRUE(host->KeyDown("a"));
    ASSERT_TRUE(idle_until([&] { return recorder.downs.size() >= 3; }));
    ASSERT_TRUE(host->KeyUp("a"));
    ASSERT_TRUE(host->KeyDown("Left"));
    ASSERT_TRUE(host->KeyUp("Left"));
    ASSERT_TRUE(idle_until([&] { return recorder.ups.size() == 2; }));
    const size_t repeats = recorder.downs.size() - 2;
    ASSERT_GE(repeats, 2u);
    for (size_t i = 0; i <= repeats; ++i) {
        EXPECT_EQ(recorder.downs[i].key, 'A');
        EXPECT_EQ((recorder.downs[i].flags & vl::ui::vk::kKeyRepeat) != 0, i > 0) << i;
    }
    EXPECT_EQ(recorder.downs.back().key, vl::ui::vk::kLeft);
    EXPECT_EQ(recorder.downs.back().flags & vl::ui::vk::kKeyRepeat, 0);
    // One release each, none between the repeats.
    EXPECT_EQ(recorder.ups[0].key, 'A');
    EXPECT_EQ(recorder.ups[1].key, vl::ui::vk::kLeft);
    EXPECT_EQ(recorder.characters, std::vector<int>(repeats + 1, 'a'));
    CVisualOb::focusObject = nullptr;
}

TEST_F(EditorInX11, AHostWindowThatIsNotThereIsRefusedAndTheEditorStaysClosed) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    // An id no window has, and one of the server's that is gone.
    Window gone = XCreateSimpleWindow(host->display(), host->window(), 0, 0, 4, 4, 0, 0, 0);
    XDestroyWindow(host->display(), gone);
    host->Sync();
    for (uintptr_t bad : {uintptr_t(0x7fffff01), uintptr_t(gone)}) {
        EXPECT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, reinterpret_cast<void*>(bad)), 0);
        EXPECT_FALSE(editor().is_view_open());
        EXPECT_EQ(editor().presenter(), nullptr);
        dispatch(vl::PLUG_EDIT_IDLE);
    }
    EXPECT_NE(vl::MessageSink::instance().last().find("cannot open in the host's window"),
              std::string::npos);
    // A good window afterwards works.
    EXPECT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
}

TEST_F(EditorInX11, AHostThatDestroysItsWindowFirstCanStillCloseTheEditor) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    XDestroyWindow(host->display(), host->window());
    host->Sync();
    dispatch(vl::PLUG_EDIT_IDLE);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_FALSE(editor().presenter()->window().alive());
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_FALSE(editor().is_view_open());
}

TEST_F(EditorInX11, AHostedPluginsEditorOpensInAChildWindowIsIdledAndClosesWithThePanel) {
    REQUIRE_XVFB();
    Ctl_VST_Plugin* module = open_recorder_editor();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(editor().HostedEditors().size(), 1u);
    ASSERT_EQ(recorder_plugin.opens, 1);
    // The plug-in's window is a window of the server inside ours, sized from its rectangle.
    const std::vector<Window> ours = children_of(host->window());
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(children_of(ours[0]), std::vector<Window>{Window(recorder_plugin.window)});
    Window root = 0;
    int x = -1, y = -1;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_NE(XGetGeometry(host->display(), Window(recorder_plugin.window), &root, &x, &y, &width,
                           &height, &border, &depth),
              0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 50u);
    EXPECT_EQ(height, 30u);
    // Our idle calls give its editor idle calls.
    for (int i = 0; i < 3; ++i)
        dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_GE(recorder_plugin.idles, 3);
    module->OpenPanelView();
    EXPECT_EQ(vl::MessageSink::instance().last(), "Can't open VST Panel twice");
    EXPECT_EQ(recorder_plugin.opens, 1);
    // Closing our editor closes the plug-in's first, while its window is still there.
    bool window_there_at_close = false;
    recorder_plugin.on_close = [&] { window_there_at_close = children_of(ours[0]).size() == 1; };
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(recorder_plugin.closes, 1);
    EXPECT_TRUE(window_there_at_close);
    EXPECT_TRUE(editor().HostedEditors().empty());
    host->Sync();
    EXPECT_TRUE(children_of(host->window()).empty());
    recorder_plugin.on_close = nullptr;
}

TEST_F(EditorInX11, AHostedPluginRemovedWhileItsEditorShowsIsNotCalledAgain) {
    REQUIRE_XVFB();
    Ctl_VST_Plugin* module = open_recorder_editor();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(editor().HostedEditors().size(), 1u);
    top()->RemoveChild(module);
    delete module;  // unloading closes its editor
    EXPECT_EQ(recorder_plugin.closes, 1);
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(editor().HostedEditors().empty());
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_EQ(recorder_plugin.closes, 1);
    host->Sync();
    EXPECT_TRUE(children_of(host->window()).empty());
}

TEST_F(EditorInX11, AHeadlessEditorOpensNoHostedEditor) {
    start();
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    Ctl_VST_Plugin* module = add_vst_module();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->LoadEntry(&recorder_entry, "recorder.so"));
    module->OpenPanelView();
    EXPECT_TRUE(editor().HostedEditors().empty());
    EXPECT_EQ(recorder_plugin.opens, 0);
    // The page's size is the plug-in's rectangle, 20 x 20 when it gives none.
    CControlClient_vst2 client(&module->Wrapper());
    EXPECT_EQ(client.GetPreferredSize(), (vl::ui::Size{50, 30}));
    recorder_plugin.rect = {0, 0, 0, 0};
    EXPECT_EQ(client.GetPreferredSize(), (vl::ui::Size{20, 20}));
}

// Set by a test that ran a GL-drawing plug-in's editor in this process. The software GL
// driver's worker threads are still there at exit, and the leak checker, stopping every thread
// to look for leaks, does not always survive them (it dies with "Tracer caught signal 11"): such
// a process skips the exit check. The plug-in's own cycle is checked without GL elsewhere.
bool gl_driver_threads_left = false;

TEST_F(EditorInX11, ADebianPluginsEditorShowsInsideThePanel) {
    REQUIRE_XVFB();
    constexpr const char* kPath = "/usr/lib/vst/3BandEQ-vst.so";
    ASSERT_TRUE(std::filesystem::exists(kPath)) << "dpf-plugins-vst is not installed";
    // The software GL driver its editor draws with stays loaded, as in a host that draws with GL
    // itself: unloaded with the plug-in, what it keeps would be reported as leaks of unknown code.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    start(400, 400);
    open_host_window(400, 400);
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    Ctl_VST_Plugin* module = add_vst_module();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->LoadDll(kPath));
    module->OpenPanelView();
    ASSERT_EQ(editor().HostedEditors().size(), 1u);
    const vl::ui::Size size = editor().HostedEditors()[0]->Client()->GetPreferredSize();
    EXPECT_GT(size.width, 100);
    EXPECT_GT(size.height, 100);
    // Idle calls until the plug-in has drawn its face (dark, many colours) in its rectangle; a
    // loaded machine may take a while.
    std::optional<vl::ui::PixelSurface> grabbed;
    std::set<vl::ui::ColourRef> colours;
    int dark = 0;
    for (int round = 0; round < 100 && colours.size() <= 200; ++round) {
        for (int i = 0; i < 5; ++i) {
            host->Sync();
            dispatch(vl::PLUG_EDIT_IDLE);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        host->Sync();
        grabbed = host->Grab();
        ASSERT_TRUE(grabbed.has_value());
        colours.clear();
        dark = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const vl::ui::ColourRef c = grabbed->colour_at(x, y);
                colours.insert(c);
                dark += (vl::ui::red_of(c) + vl::ui::green_of(c) + vl::ui::blue_of(c)) / 3 < 64;
            }
    }
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(dark, size.width * size.height / 2);
    for (int y = size.height; y < 400; y += 7)
        for (int x = size.width; x < 400; x += 7)
            ASSERT_EQ(grabbed->colour_at(x, y), gradient_background_at(x % 16, y % 16))
                << x << "," << y;
    dispatch(vl::PLUG_EDIT_CLOSE);
    EXPECT_FALSE(module->Wrapper().EditorOpen());
    gl_driver_threads_left = true;
}

// Hosts that keep the keyboard pass keys through the editor's key calls.
TEST_F(EditorInX11, TheHostsKeyCallsReachThePanelAsVirtualKeys) {
    start();
    auto call = [&](int32_t opcode, int32_t index, intptr_t value, float opt) {
        return effect->dispatcher(effect, opcode, index, value, nullptr, opt);
    };
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 'a', 0, 0), 0);  // closed
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN), 1);
    KeyRecorder recorder;
    // Nothing of the panel asked for keys: the host may use them itself.
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 0, vl::VST_KEY_LEFT, 0), 0);
    CVisualOb::focusObject = &recorder;
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 'q', 0, vl::VST_MODIFIER_SHIFT), 1);
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_UP, 'q', 0, vl::VST_MODIFIER_SHIFT), 1);
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 0, vl::VST_KEY_RETURN, vl::VST_MODIFIER_CONTROL), 1);
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 0, vl::VST_KEY_F1 + 4, 0), 1);
    EXPECT_EQ(call(vl::PLUG_EDIT_KEY_DOWN, 0, 999, 0), 0);  // no such key
    ASSERT_EQ(recorder.downs.size(), 3u);
    EXPECT_EQ(recorder.downs[0].key, 'Q');
    EXPECT_NE(recorder.downs[0].flags & vl::ui::vk::kMouseShift, 0);
    EXPECT_EQ(recorder.downs[1].key, vl::ui::vk::kReturn);
    EXPECT_NE(recorder.downs[1].flags & vl::ui::vk::kMouseControl, 0);
    EXPECT_EQ(recorder.downs[2].key, vl::ui::vk::kF1 + 4);
    ASSERT_EQ(recorder.ups.size(), 1u);
    EXPECT_EQ(recorder.ups[0].key, 'Q');
    EXPECT_EQ(recorder.characters, (std::vector<int>{'q', 13}));
    CVisualOb::focusObject = nullptr;
}

}  // namespace

// Asked by the leak checker at exit, where the tests run under it.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off() {
    return gl_driver_threads_left ? 1 : 0;
}

namespace {

// Commands the editor's root view hands to the object its menu was opened for.
constexpr int kFirstCommand = 34930;

// More items than the 40-pixel editor is tall.
CMenu long_menu() {
    CMenu menu;
    for (int i = 0; i < 12; ++i)
        menu.AppendMenu(kFirstCommand + i, "Item " + std::to_string(i));
    return menu;
}

TEST_F(EditorInX11, AMenuTallerThanTheEditorShowsInAWindowOfItsOwnAndTakesItsClick) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_TRUE(host->can_inject());
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    X11PopupPresenter* popups = editor().x11_popups();
    ASSERT_NE(popups, nullptr);
    CommandRecorder recorder;
    CVisualOb::contextObject = &recorder;
    editor().view().OpenMenu(long_menu(), {4, 4});
    const vl::gui::MenuSession* session = editor().overlays()->menus().Session();
    ASSERT_NE(session, nullptr);
    const vl::ui::Rect rect = session->LevelSurface(0).rect();
    ASSERT_GT(rect.height(), kHeight);
    ASSERT_TRUE(idle_until([&] { return popups->windows().size() == 1; }));
    for (int i = 0; i < 5; ++i)
        dispatch(vl::PLUG_EDIT_IDLE);
    host->Sync();
    // The host's window is at the screen's corner: the editor's coordinates are the screen's.
    const auto shown = override_redirect_windows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, popups->windows()[0]);
    EXPECT_EQ(shown[0].second, rect);
    // It shows the menu's items as the popup painted them.
    ASSERT_EQ(popups->headless().detached().size(), 1u);
    const vl::ui::PixelSurface& painted = popups->headless().detached()[0]->pixels();
    const std::optional<vl::ui::PixelSurface> grabbed =
        grab_window(shown[0].first, rect.width(), rect.height());
    ASSERT_TRUE(grabbed.has_value());
    vl::ui::write_png(*grabbed, scratch.Path("long_menu.png"));
    int text_pixels = 0;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            ASSERT_EQ(grabbed->colour_at(x, y), painted.colour_at(x, y)) << x << "," << y;
            text_pixels += painted.colour_at(x, y) != painted.colour_at(3, 3) ? 1 : 0;
        }
    EXPECT_GT(text_pixels, 100);  // the border and the items' texts
    // A click on the fourth item: the command comes after the menu closed, and its window went.
    const int row = session->LevelView(0).item_height();
    // The pointer over it, no button down, highlights the item under it.
    host->MoveTo(rect.left + 5, rect.top + 1 + 5 * row + row / 2);
    EXPECT_TRUE(idle_until([&] { return session->LevelView(0).highlighted() == 5; }));
    host->Click(rect.left + 5, rect.top + 1 + 3 * row + row / 2);
    ASSERT_TRUE(idle_until([&] { return editor().overlays()->menus().Session() == nullptr; }));
    EXPECT_TRUE(popups->windows().empty());
    EXPECT_TRUE(editor().overlays()->menus().HasPendingCommand());
    EXPECT_TRUE(recorder.commands.empty());
    dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_EQ(recorder.commands, std::vector<int>{kFirstCommand + 3});
    host->Sync();
    EXPECT_TRUE(override_redirect_windows().empty());
}

TEST_F(EditorInX11, AMenusWindowGoesWithAPressOutsideItWithEscapeAndWithTheEditor) {
    REQUIRE_XVFB();
    start();
    open_host_window();
    ASSERT_TRUE(host->can_inject());
    ASSERT_EQ(dispatch(vl::PLUG_EDIT_OPEN, 0, 0, host->window_pointer()), 1);
    CommandRecorder recorder;
    CVisualOb::contextObject = &recorder;
    editor().view().OpenMenu(long_menu(), {40, 4});
    ASSERT_TRUE(idle_until([&] { return override_redirect_windows().size() == 1; }));
    // A press in the editor beside the menu dismisses it without a command.
    const vl::ui::Rect rect = override_redirect_windows()[0].second;
    ASSERT_GT(rect.left, 10);
    host->Click(5, 20);
    ASSERT_TRUE(idle_until([&] { return override_redirect_windows().empty(); }));
    EXPECT_EQ(editor().overlays()->menus().Session(), nullptr);
    // The editor has the keyboard now: Escape typed in it closes the menu's window.
    editor().view().OpenMenu(long_menu(), {40, 4});
    ASSERT_TRUE(idle_until([&] { return override_redirect_windows().size() == 1; }));
    ASSERT_TRUE(host->KeyDown("Escape"));
    ASSERT_TRUE(host->KeyUp("Escape"));
    EXPECT_TRUE(idle_until([&] { return override_redirect_windows().empty(); }));
    // Closing the editor with a menu open leaves no window on the screen.
    CVisualOb::contextObject = &recorder;
    editor().view().OpenMenu(long_menu(), {4, 4});
    ASSERT_TRUE(idle_until([&] { return override_redirect_windows().size() == 1; }));
    dispatch(vl::PLUG_EDIT_CLOSE);
    host->Sync();
    EXPECT_TRUE(override_redirect_windows().empty());
    for (int i = 0; i < 3; ++i)
        dispatch(vl::PLUG_EDIT_IDLE);
    EXPECT_TRUE(recorder.commands.empty());
    CVisualOb::contextObject = nullptr;
}

}  // namespace
