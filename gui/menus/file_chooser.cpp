/*
 * Runs a modal box for picking a file name and reports the result through a callback. ChooseFile
 * creates the Box, which reads the start folder, lays itself out and shows itself through the
 * presenter. Presses and keys then change the folder, the highlighted row or the name until
 * Confirm or a cancel calls Finish. Finish destroys the Box before it answers, so code in the Box
 * must not touch its members after that call. The chooser's accessors read from the open Box and
 * give empty values when there is none.
 */
#include "gui/menus/file_chooser.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "gui/menus/dialog_box_popup.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_look.h"

namespace vl::gui {

namespace fs = std::filesystem;
namespace look = widget_look;

namespace {

constexpr int kMargin = 6;
constexpr int kLine = 16;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 20;
constexpr const char* kParentEntry = "..";

bool less_without_case(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool has_extension(const fs::path& path, const std::string& extension) {
    // The path's extension carries its dot and the requested one does not: ".WAV" has four
    // characters against three for "wav", and the comparison starts after the dot. An empty
    // request matches no file, so only folders are listed.
    const std::string own = path.extension().string();
    return !extension.empty() && own.size() == extension.size() + 1 &&
           strcasecmp(own.c_str() + 1, extension.c_str()) == 0;
}

// The folder a request starts in: that of its path when it names one that exists (relative
// paths from the current folder), else the current folder.
std::string start_folder(const std::string& path) {
    std::error_code error;
    // Backslashes become slashes first, because the file system library does not split at them
    // here. "C:\snd\a.wav" gives the folder "C:/snd", which counts as relative, is looked for
    // below the current folder and, when not found there, falls back to the current folder.
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path folder = fs::path(name).parent_path();
    if (folder.empty() || folder.is_relative())
        folder = fs::current_path(error) / folder;
    if (!fs::is_directory(folder, error))
        folder = fs::current_path(error);
    return fs::weakly_canonical(folder, error).string();
}

std::string file_name_of(const std::string& path) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    return fs::path(name).filename().string();
}

}  // namespace

std::vector<FileChooser::Entry> FileChooser::ListFolder(const std::string& folder,
                                                        const std::string& extension) {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code error;
    // The error code forms keep a missing or unreadable folder from throwing; the list then just
    // ends early, possibly with nothing but the parent entry.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The limit counts folders and matching files in the order the system returns them, before
        // sorting, so a larger folder shows an arbitrary part of its contents. The parent entry
        // comes on top of the limit.
        if (folders.size() + files.size() >= kMostEntries)
            break;
        // A separate error code, so that one entry whose kind cannot be read is skipped without
        // ending the loop.
        std::error_code kind_error;
        const std::string name = it->path().filename().string();
        if (it->is_directory(kind_error))
            folders.push_back(name);
        else if (has_extension(it->path(), extension) && it->is_regular_file(kind_error))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), less_without_case);
    std::sort(files.begin(), files.end(), less_without_case);
    std::vector<Entry> entries;
    // "/home" has a part after the root and gets the parent entry; "/" has none and does not.
    if (fs::path(folder).has_relative_path())
        entries.push_back({kParentEntry, true});
    for (std::string& name : folders)
        entries.push_back({std::move(name), true});
    for (std::string& name : files)
        entries.push_back({std::move(name), false});
    return entries;
}

// The open request: its state, its layout and its input. It lives from ChooseFile to Finish and is
// the client of the popup it shows.
class FileChooser::Box : public PopupClient {
public:
    Box(FileChooser& chooser, const FileRequest& request, Done done)
        : chooser_(chooser),
          request_(request),
          done_(std::move(done)),
          font_(dialog_font()),
          folder_(start_folder(request.path)),
          name_(file_name_of(request.path)) {
        view_.set_font(font_);
        view_.set_bounds(ListRect());
        // Fills the list before the popup exists, so the first paint already has its rows; Repaint
        // copes with the missing surface.
        Load();
        const ui::Rect editor = chooser.presenter_.editor_rect();
        // Centred over the editor when it fits, else over the screen area. In a 400 by 300 editor
        // the 300 by 240 box starts at (50, 30).
        const bool fits = kWidth <= editor.width() && kHeight <= editor.height();
        const ui::Rect area = fits ? editor : chooser.presenter_.screen_rect();
        const int x = area.left + (area.width() - kWidth) / 2;
        const int y = area.top + (area.height() - kHeight) / 2;
        surface_ = chooser.presenter_.Show({x, y, x + kWidth, y + kHeight},
                                           PopupPresenter::Input::modal, *this);
    }

    // Moves the callback out so that it can outlive the box; the box cannot answer after this.
    Done TakeDone() { return std::move(done_); }
    const std::string& folder() const { return folder_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::string& name() const { return name_; }
    const ItemListView& view() const { return view_; }
    ui::Rect rect() const { return surface_->rect(); }

    static ui::Rect ListRect() {
        // Two text lines above, the name line and the buttons below, with margins between: top 6 +
        // 32 = 38, bottom 240 - 6 - 20 - 6 - 16 - 6 = 186.
        return {kMargin, kMargin + 2 * kLine, kWidth - kMargin,
                kHeight - kMargin - kButtonHeight - kMargin - kLine - kMargin};
    }
    static ui::Rect NameRect() {
        // Hangs from the bottom of the list, so it follows when the list's height changes: 186 + 6
        // gives 192 to 208. The 40 pixels on the left are for the caption.
        const int top = ListRect().bottom + kMargin;
        return {kMargin + 40, top, kWidth - kMargin, top + kLine};
    }
    static ui::Rect OkRect() {
        const int top = kHeight - kMargin - kButtonHeight;
        // Counted from the right edge, leaving room for "Cancel": 300 - 2 * 66 = 168 to 300 - 12 -
        // 60 = 228, one margin before "Cancel" starts at 234.
        return {kWidth - 2 * (kMargin + kButtonWidth), top, kWidth - 2 * kMargin - kButtonWidth,
                top + kButtonHeight};
    }
    static ui::Rect CancelRect() {
        const int top = kHeight - kMargin - kButtonHeight;
        return {kWidth - kMargin - kButtonWidth, top, kWidth - kMargin, top + kButtonHeight};
    }

    void PaintPopup(ui::DeviceContext& dc, ui::Size size) override {
        const ui::Rect all{0, 0, size.width, size.height};
        dc.fill_solid_rect(all, look::face());
        look::draw_border(dc, all);
        const int level = dc.save();
        dc.select_font(font_);
        // The type's filter as the platform's dialog shows it: "Wave Files (*.wav)".
        std::string filter;
        if (!request_.extension.empty())
            filter = (request_.description.empty() ? "" : request_.description + " ") + "(*." +
                     request_.extension + ")";
        const std::string title =
            std::string(request_.open ? "Open" : "Save As") + (filter.empty() ? "" : " " + filter);
        look::draw_text_line(dc, {kMargin, kMargin, kWidth - kMargin, kMargin + kLine}, kMargin,
                             title, look::window_text());
        // The folder's end is what tells folders apart: a long one shows its right part.
        const ui::Rect folder_line{kMargin, kMargin + kLine, kWidth - kMargin, kMargin + 2 * kLine};
        const int folder_width = dc.text_extent(folder_).width;
        look::draw_text_line(dc, folder_line,
                             std::min(folder_line.left, folder_line.right - folder_width), folder_,
                             look::grey_text());
        // The list is painted outside both saved states, so the font selected for the texts does
        // not carry over to it.
        dc.restore(level);
        view_.paint(dc);
        const int name_level = dc.save();
        dc.select_font(font_);
        const ui::Rect field = NameRect();
        look::draw_text_line(dc, {kMargin, field.top, field.left, field.bottom}, kMargin,
                             "Name:", look::window_text());
        dc.fill_solid_rect(field, look::window_background());
        look::draw_border(dc, field);
        look::draw_text_line(dc, {field.left + 2, field.top, field.right - 2, field.bottom},
                             field.left + 2, name_ + "|", look::window_text());
        for (const auto& [rect, caption] : {std::pair{OkRect(), "OK"}, {CancelRect(), "Cancel"}}) {
            dc.fill_solid_rect(rect, look::face());
            look::draw_button_edge(dc, rect, false);
            look::draw_centred_text(dc, rect, caption, look::window_text());
        }
        dc.restore(name_level);
    }

    void PopupMouse(MouseMessage message, int, ui::Point point, int delta) override {
        using Kind = ItemListView::Hit::Kind;
        if (message == MouseMessage::wheel) {
            // Three rows per wheel message whatever the size of delta; a positive one moves
            // towards the top.
            view_.scroll_by(delta > 0 ? -3 : 3);
            Repaint();
            return;
        }
        if (message != MouseMessage::press)
            return;
        if (OkRect().contains(point)) {
            // Confirm may destroy the box, so nothing may follow but the return.
            Confirm();
            return;
        }
        if (CancelRect().contains(point)) {
            chooser_.Finish(false, {});
            return;
        }
        const ItemListView::Hit hit = view_.hit_test(point);
        if (hit.kind == Kind::item) {
            // Read before Highlight changes it, or the first press would already count as the
            // second. Opening a folder clears the highlight, so a third press at the same spot
            // only highlights the new row there.
            const bool again = hit.item == view_.highlighted();
            Highlight(hit.item);
            if (again)
                Open(hit.item);
            return;
        }
        // A press that is not on a row is left to the list, which decides whether it scrolls.
        view_.scroll_for(hit);
        Repaint();
    }

    void PopupKey(KeyMessage message, int key, int) override {
        if (message == KeyMessage::character) {
            if (key == keys::kBackspace) {
                if (!name_.empty())
                    name_.pop_back();
            } else if (key >= 32 && key < 256) {
                name_.push_back(char(key));
            }
            Repaint();
            return;
        }
        if (message != KeyMessage::down)
            return;
        // This is -1 for an empty list; Down then asks for row -1, which Highlight refuses. With
        // nothing highlighted, Up and Down both go to row 0.
        const int last = int(entries_.size()) - 1;
        switch (key) {
            case keys::kUp:
                Highlight(std::max(0, view_.highlighted() - 1));
                break;
            case keys::kDown:
                Highlight(std::min(last, view_.highlighted() + 1));
                break;
            case keys::kEscape:
                chooser_.Finish(false, {});
                break;
            case '\r': {
                const int hot = view_.highlighted();
                // Enter opens a highlighted folder only while the name is empty. With "kick" typed
                // and a folder highlighted, it confirms "kick" in the folder shown.
                if (hot >= 0 && entries_[size_t(hot)].folder && name_.empty())
                    Open(hot);
                else
                    Confirm();
                break;
            }
            default:
                break;
        }
    }

private:
    void Repaint() {
        // The constructor calls Load before it has a surface.
        if (surface_ != nullptr)
            surface_->invalidate();
    }

    // Keeps entries_ and the view's rows in step, index for index; the brackets round folder names
    // exist only in the view. The highlight and the scroll position are reset because they
    // belonged to the previous folder's rows.
    void Load() {
        entries_ = ListFolder(folder_, request_.extension);
        std::vector<std::string> texts;
        for (const Entry& entry : entries_)
            texts.push_back(entry.folder ? "[" + entry.name + "]" : entry.name);
        view_.set_items(std::move(texts));
        view_.set_highlighted(-1);
        view_.set_top(0);
        Repaint();
    }

    // An index outside the list changes nothing. A highlighted folder leaves the name alone, so a
    // name typed for saving survives moving through folders.
    void Highlight(int item) {
        if (item < 0 || item >= int(entries_.size()))
            return;
        view_.set_highlighted(item);
        view_.ensure_visible(item);
        if (!entries_[size_t(item)].folder)
            name_ = entries_[size_t(item)].name;
        Repaint();
    }

    // The index must be valid; both callers take it from a row of the list.
    void Open(int item) {
        const Entry& entry = entries_[size_t(item)];
        if (!entry.folder) {
            Confirm();
            return;
        }
        std::error_code error;
        // Worked out before Load, which replaces the entries that the reference points into.
        const fs::path next = entry.name == kParentEntry ? fs::path(folder_).parent_path()
                                                         : fs::path(folder_) / entry.name;
        // Resolves links and dots, so the parent entry later leads to the folder above the real
        // one, not back through a link.
        folder_ = fs::weakly_canonical(next, error).string();
        Load();
    }

    // An empty name is ignored and the box stays open. In "/data/snd" with type "wav", the name
    // "../kick" becomes "/data/snd/../kick", gains ".wav" and ends as "/data/kick.wav". A name
    // with an extension of its own keeps it, and an absolute name replaces the folder. Whether the
    // file exists is not checked.
    void Confirm() {
        if (name_.empty())
            return;
        std::string name = name_;
        std::replace(name.begin(), name.end(), '\\', '/');
        fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(folder_) / name;
        if (!path.has_extension() && !request_.extension.empty())
            path += "." + request_.extension;
        chooser_.Finish(true, path.lexically_normal().string());
    }

    FileChooser& chooser_;
    FileRequest request_;
    Done done_;
    std::shared_ptr<ui::Font> font_;
    std::string folder_;
    std::string name_;
    std::vector<Entry> entries_;
    ItemListView view_;
    // Declared last so that it is destroyed first: the popup refers to this box as its client and
    // must be gone before the other members.
    std::unique_ptr<PopupSurface> surface_;
};

FileChooser::FileChooser(PopupPresenter& presenter) : presenter_(presenter) {}

FileChooser::~FileChooser() {
    Finish(false, {});
}

void FileChooser::ChooseFile(CVisualOb&, const FileRequest& request, Done done) {
    // The refused request is answered before this call returns, and the open box is left as it
    // was.
    if (box_ != nullptr) {
        done(false, request.path);
        return;
    }
    box_ = std::make_unique<Box>(*this, request, std::move(done));
}

void FileChooser::Finish(bool chosen, const std::string& path) {
    // Makes a second call harmless, as when the destructor runs with no request open.
    if (box_ == nullptr)
        return;
    // The box goes first; the answer is the last thing done, and may start a new request.
    Done done = box_->TakeDone();
    // This destroys the Box whose method may be calling. The path must not be a reference into it;
    // Confirm passes a temporary that lives until its call ends.
    box_.reset();
    if (done)
        done(chosen, path);
}

const std::string& FileChooser::Folder() const {
    // Returned by reference, so the empty value has to outlast the call.
    static const std::string none;
    return box_ != nullptr ? box_->folder() : none;
}

const std::vector<FileChooser::Entry>& FileChooser::Entries() const {
    static const std::vector<Entry> none;
    return box_ != nullptr ? box_->entries() : none;
}

const std::string& FileChooser::Name() const {
    static const std::string none;
    return box_ != nullptr ? box_->name() : none;
}

ui::Rect FileChooser::BoxRect() const {
    return box_ != nullptr ? box_->rect() : ui::Rect{};
}

// The layout is fixed, so this and the two button rectangles are valid even with no box open. They
// are in the box's coordinates, unlike BoxRect.
ui::Rect FileChooser::ListRect() const {
    return Box::ListRect();
}

ui::Rect FileChooser::OkRect() const {
    return Box::OkRect();
}

ui::Rect FileChooser::CancelRect() const {
    return Box::CancelRect();
}

int FileChooser::ItemHeight() const {
    return box_ != nullptr ? box_->view().item_height() : 0;
}

int FileChooser::ListTop() const {
    return box_ != nullptr ? box_->view().top() : 0;
}

}  // namespace vl::gui
