// Stand-ins for the classes around the document object base: a module registry view, a project
// document that records what it is told, a container that keeps its children in a list, a
// parameter that stores its text, and a listener that records its notifications.
#pragma once

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "document/module_type_lookup.h"
#include "document/notifiable.h"
#include "document/project_document.h"
#include "platform/text_number.h"

namespace doc_test {

// Module types as tokens: the document base never looks inside a Module_Info, it only hands the
// pointer to the registry view.
class FakeModuleTypes : public ModuleTypeLookup {
public:
    // A row's position in the vector is the index of its module type, which need not match
    // numeric_id.
    struct Type {
        int numeric_id;
        std::string display_name;
        uint32_t flags;
    };

    // Makes one token byte per type. The size is read from types_, not from the parameter, which
    // is already moved from by then.
    explicit FakeModuleTypes(std::vector<Type> types)
        : types_(std::move(types)), tokens_(types_.size()) {}

    // The token for a type is the address of its byte in tokens_, so type(2) is tokens_.data() +
    // 2. The index is not checked and must be in range. The result is an address to pass around or
    // compare; reading through it as a Module_Info would be invalid.
    Module_Info* type(int index) {
        return reinterpret_cast<Module_Info*>(&tokens_[static_cast<size_t>(index)]);
    }

    std::string IdText(const Module_Info& type) const override {
        return "BI" + vl::format_int(types_[index_of(type)].numeric_id);
    }
    // Compares the whole text, so numeric id 7 is found as "BI7" but not as "7". With duplicate
    // numeric ids the first row wins, and an unknown text gives -1.
    int IndexOfIdText(std::string_view id_text) const override {
        for (size_t i = 0; i < types_.size(); ++i) {
            if ("BI" + vl::format_int(types_[i].numeric_id) == id_text)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Unlike type(), this checks the range, so the -1 from IndexOfIdText becomes a null pointer.
    Module_Info* TypeAt(int index) const override {
        if (index < 0 || static_cast<size_t>(index) >= types_.size())
            return nullptr;
        // The cast drops const because this method is const while the interface hands out a
        // mutable pointer; the byte itself is not changed.
        return reinterpret_cast<Module_Info*>(
            const_cast<char*>(&tokens_[static_cast<size_t>(index)]));
    }
    int NumericId(const Module_Info& type) const override {
        return types_[index_of(type)].numeric_id;
    }
    std::string DisplayName(const Module_Info& type) const override {
        return types_[index_of(type)].display_name;
    }
    uint32_t Flags(const Module_Info& type) const override { return types_[index_of(type)].flags; }
    // Goes from text to index to token and builds a plain CDocOb on that token. Unknown text gives
    // null instead of an object without a type.
    std::unique_ptr<CDocOb> CreateDocumentObject(std::string_view id_text) const override {
        const int index = IndexOfIdText(id_text);
        if (index < 0)
            return nullptr;
        return std::make_unique<CDocOb>(TypeAt(index));
    }

private:
    // Reverses type() by taking the distance from the start of tokens_. This holds just for tokens
    // of this same object; a reference from elsewhere gives a meaningless index, and nothing
    // checks for it.
    size_t index_of(const Module_Info& type) const {
        return static_cast<size_t>(reinterpret_cast<const char*>(&type) - tokens_.data());
    }

    // Must stay declared before tokens_, because members are initialised in this order and tokens_
    // takes its size from here.
    std::vector<Type> types_;
    std::vector<char> tokens_;
};

class FakeDocument : public ProjectDocument {
public:
    // Adds to both logs at once, so the nth "notify" entry in events belongs to the nth pointer in
    // notified.
    void OnObjectNotification(int32_t code, CDocOb* object) override {
        events.push_back("notify " + vl::format_int(code));
        notified.push_back(object);
    }
    void SetModified() override { events.push_back("modified"); }
    bool IsEditable() const override { return editable; }
    void OpenObjectView(CDocOb&, int view, const std::string& title) override {
        events.push_back("view " + vl::format_int(view) + " " + title);
    }
    void ShowHelp(const std::string& topic) override { events.push_back("help " + topic); }
    void RequestIdle(CDocOb&) override { events.push_back("idle"); }
    void CancelIdle(CDocOb&) override { events.push_back("cancel idle"); }
    const vl::ArchiveClassRegistry* ArchiveClasses() const override { return classes; }

    bool editable = true;
    // What pasted objects are read with; none: nothing pastes.
    const vl::ArchiveClassRegistry* classes = nullptr;
    // One log for several kinds of call, so a test can check their order relative to one another.
    std::vector<std::string> events;
    // Not owned, and possibly dangling once the object is deleted.
    std::vector<CDocOb*> notified;
};

// A container of the simplest kind: children in a list, wires not distinguished.
class FakeContainer : public CDocOb {
public:
    explicit FakeContainer(FakeDocument* document = nullptr) : document_(document) {}
    // Deletes what is still in the list, so children must come from new and must not be deleted
    // elsewhere while listed.
    ~FakeContainer() override {
        for (CDocOb* child : children)
            delete child;
    }

    ProjectDocument* GetDocument() override {
        return document_ ? document_ : CDocOb::GetDocument();
    }
    bool IsEditable() override {
        return document_ ? document_->IsEditable() : CDocOb::IsEditable();
    }
    // The child passed as except keeps its state; with null, no child is skipped.
    void SetChildrenSelected(bool state, CDocOb* except) override {
        for (CDocOb* child : children) {
            if (child != except)
                child->SetSelected(state, false);
        }
    }
    // Unlinks without deleting, so from here on the container's destructor no longer frees this
    // child.
    void RemoveChild(CDocOb* child) override {
        events.push_back("remove");
        children.remove(child);
    }
    // Moves the child to the front of the list. One that was not listed is added, and is then
    // deleted with the container.
    void ReattachChild(CDocOb* child) override {
        children.remove(child);
        children.push_front(child);
    }
    // Takes ownership and returns the same pointer. Adopting a child twice would list it twice and
    // delete it twice.
    CDocOb* adopt(CDocOb* child) {
        child->SetContainer(this);
        children.push_back(child);
        return child;
    }

    std::list<CDocOb*> children;
    std::vector<std::string> events;

private:
    FakeDocument* document_;
};

// A parameter that stores its value text.
class TestParameter : public generic_parameter {
public:
    TestParameter(std::string name, int data_type, std::string choices = {}, std::string text = {})
        : name_(std::move(name)),
          data_type_(data_type),
          choices_(std::move(choices)),
          text_(std::move(text)) {}

    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return per_program; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return editable; }
    std::string get_text() const override { return text_; }
    // Counts a call even when the text stays the same, so sets shows how often the parameter was
    // written, not how often it changed.
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        ++sets;
    }
    std::string get_name() const override { return name_; }
    void set_name(std::string_view name) override { name_ = std::string(name); }
    int datatype() const override { return data_type_; }
    std::string choice_list() const override { return choices_; }
    std::string description() const override { return "hint"; }
    std::string file_extension() const override { return file_name ? "wav" : ""; }
    bool is_file_name() const override { return file_name; }

    bool per_program = false;
    bool editable = true;
    bool file_name = false;
    int sets = 0;

private:
    std::string name_;
    int data_type_;
    std::string choices_;
    std::string text_;
};

// Records (sender, code, argument) of every notification it gets.
class RecordingListener : public Notifiable {
public:
    struct Call {
        Notifier* sender;
        int32_t code;
        intptr_t argument;
    };
    // The log is borrowed and must outlive the listener. Several listeners can share one, with the
    // name telling them apart.
    explicit RecordingListener(std::vector<std::string>* log = nullptr, std::string name = {})
        : log_(log), name_(std::move(name)) {}

    // With the name "a", code 5 is logged as "a:5". In a shared log these entries show which
    // listener was told first.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override {
        calls.push_back({sender, code, argument});
        if (log_)
            log_->push_back(name_ + ":" + vl::format_int(code));
    }

    std::vector<Call> calls;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

}  // namespace doc_test
