// CPlug2: the document side of one pin of a module. It names its pin by index into its module
// type's pin descriptors, keeps the value text the engine uses while no wire feeds it, and the
// list of wires that end at it (the wires belong to the container). Every plug is also a
// generic_parameter, so widgets, the properties page and the iterators treat plugs like any
// other parameter. Variants: CPlugNameable (a name of its own), CPlugIO2 (a container boundary
// plug paired with the plug on the other side), CPlugControled (own direction and data type).
//
// Archive record ("CPlug2", schema 2, versionable): 16-bit pin index, value text, then (files
// after version 35) the wire list as object references.
//
// GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_rect.h"
#include "document/generic_parameter.h"
#include "document/plug_value_holder.h"
#include "engine/interface_object.h"
#include "platform/archive_object.h"

class CDocOb;
class CLine2;
class CUG;
class CVisualOb;
class UPlug;

// Texts shown when a connection is refused.
inline constexpr const char* kRefusedSameDirection =
    "Can't connect same direction plugs (plugs on the left = Inputs, right = Outputs";
inline constexpr const char* kRefusedDifferentTypes =
    "Can't connect different plug types (eg you can't connect a voltage p_to a filename)";
inline constexpr const char* kRefusedSecondInput = "This type of plug only accepts only one input";
inline constexpr const char* kRefusedIncompatibleChoices =
    "The choices in this listbox are not compatible with that plug";
inline constexpr const char* kRefusedWrongListbox = "This is the wrong type of listbox";
inline constexpr const char* kRefusedAlreadyConnected = "These two plugs are already connected";

class CPlug2 : public vl::CObject, public generic_parameter {
public:
    // Empty: the archive reads the pin index; the module that reads the plug becomes its owner.
    CPlug2();
    // A plug of the owner's pin, starting with the pin's default text.
    CPlug2(CUG* owner, int pin_index);
    // Deletes its wires, tells the owner's listeners (code 16 with the plug) and then its own
    // (code 8).
    ~CPlug2() override;
    CPlug2(const CPlug2&) = delete;
    CPlug2& operator=(const CPlug2&) = delete;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // ---- Primary operations, in slot order --------------------------------------------------
    // The paired plug on the other side of a container boundary; none for plain plugs.
    virtual CPlug2* LinkedPlug() const { return nullptr; }
    virtual int Direction() const;
    // Largest and smallest value of the describing plug's choice list.
    virtual int ListMaximum() const;
    virtual int ListMinimum() const;
    // The four-number range of the describing plug's pin.
    virtual PinRange GetPinRange() const;
    virtual int Datatype() const;
    // A message travelling upstream: an input passes it to the source end of each of its wires;
    // any other plug hands it to its module (CUG::OnPlugMessage).
    virtual void ForwardToSource(CPlug2* plug, int code);
    // The plug whose pin gives this one its data type, choices and description: itself.
    virtual CPlug2* DescribingPlug() const { return const_cast<CPlug2*>(this); }
    virtual void AddWire(CLine2* wire);
    virtual void SetName(std::string_view) {}
    // After a project is read: drops wire entries that do not name this plug, and detaches
    // wires that name it without being in its list (a damaged file).
    virtual void RepairLinksAfterLoad();

    // ---- generic_parameter ------------------------------------------------------------------
    std::string get_text() const override { return value_text_; }
    // SetValueText, then code 31 (by an edit).
    void set_text(std::string_view text) override;
    std::string get_name() const override;
    void set_name(std::string_view name) override { SetName(name); }
    int datatype() const override;
    // The describing plug's pin list, as the describing plug's module supplies it.
    std::string choice_list() const override;
    std::string description() const override;
    std::string unit_label() const override;
    std::string file_extension() const override;
    bool is_file_name() const override;
    bool is_exposed() const override;
    bool is_editable() const override;
    bool is_per_program() const override { return false; }

    // ---- Value ------------------------------------------------------------------------------
    // When the text differs: stores it, updates the value holder, lets the module pass it to its
    // engine unit, marks the document modified.
    void SetValueText(std::string_view text);
    // The value the engine and the modules use: the stored text, or the value holder's (a
    // DT_AUDIO holder gives volts with three decimals; other types with a holder give "").
    std::string ValueText() const;
    void CreateValueHolder();
    PlugValueHolder* ValueHolder() const { return value_holder_.get(); }

    // ---- Pin --------------------------------------------------------------------------------
    // The owner type's descriptor of the pin; a plug whose pin its type does not describe (a
    // damaged file, a type whose unit is not built) reads as a hidden input without a value.
    const InterfaceObject& PinInfo() const;
    bool HasPin() const;
    bool PinHasFlag(uint32_t flag) const { return PinInfo().HasFlag(flag); }
    int PinIndex() const { return pin_index_; }
    void SetPinIndex(int pin_index) { pin_index_ = static_cast<uint16_t>(pin_index); }

    // ---- Wires ------------------------------------------------------------------------------
    const std::vector<CLine2*>& Wires() const { return wires_; }
    size_t WireCount() const { return wires_.size(); }
    bool HasWires() const { return !wires_.empty(); }
    // The far end of the first wire, or none.
    CPlug2* ConnectedPlug() const;
    // Wires whose far module is not disabled.
    int EnabledWireCount() const;
    bool IsConnectedTo(const CPlug2* other) const;
    // The end of the chain of boundary plugs that starts here (see the .cpp).
    CPlug2* TraceSource() const;
    // Takes the wire out of the list and lets the module drop a spare plug that lost its last.
    void RemoveWire(CLine2* wire);
    // Deletes every wire that a container holds (as document objects); wires outside any
    // container (the archive holds them while it reads) are only detached.
    void DisconnectAll();
    // The other plug's wires made again on this plug, through the container.
    void TakeOverWires(CPlug2& other);
    void NotifyWires(int32_t code, intptr_t argument);
    // Checks the connection rules and, when they pass, has the container make the wire. A
    // refusal shows its message and answers none.
    CLine2* Connect(CPlug2* other);
    // The message that refuses the connection, "" when it is allowed. Connecting a plug to
    // itself is refused without a message (refused is set, the message is empty).
    std::string ConnectionRefusal(CPlug2* other, bool& refused);

    // ---- Structure --------------------------------------------------------------------------
    // Shown in the structure view: not a parameter plug, not hidden, and not an unwired plug of
    // a pin that hides unwired plugs.
    bool IsShown() const;
    // An input or parameter with no enabled wire, or an output that keeps its own value.
    bool UsesOwnValue() const;
    // The unwired spare of an auto-duplicating pin (its linked plug unwired too): no unit plug.
    bool IsSpareAutoPlug() const;
    void SetPosition(int32_t x, int32_t y);
    DocPoint Position() const { return position_; }
    void SetHidden(bool hidden) { hidden_ = hidden ? 1 : 0; }
    bool IsHidden() const { return hidden_ != 0; }
    CUG* Owner() const { return owner_; }
    void SetOwner(CUG* owner) { owner_ = owner; }
    // The owner's container.
    CDocOb* Container() const;
    // The engine plug that stands for this plug while the engine is built.
    UPlug* DspPlug() const;
    // The plug's visual in a view; none without a GUI.
    CVisualOb* CreateVisual(int view);

    // Colour (0x00BBGGRR) of wires and plugs of a data type.
    static uint32_t Colour(int data_type, bool highlighted);

    // While a selection is copied, plugs write only the wires that belong to the selection.
    class SelectionCopyScope {
    public:
        SelectionCopyScope();
        ~SelectionCopyScope();
        SelectionCopyScope(const SelectionCopyScope&) = delete;
        SelectionCopyScope& operator=(const SelectionCopyScope&) = delete;
    };

    // Code of the message an enum input sends upstream when it gets a wire: the module that feeds
    // it (a list control) announces its choices again.
    static constexpr int kChoicesMessage = 27;

protected:
    // Bounds messages that travel upstream through chains of boundary plugs (a damaged file can
    // make a chain a loop).
    class ForwardDepth {
    public:
        ForwardDepth();
        ~ForwardDepth();
        bool exceeded() const { return exceeded_; }

    private:
        bool exceeded_;
    };

    // The far end of a wire from this plug.
    CPlug2* FarEnd(const CLine2* wire) const;

private:
    friend class CLine2;
    // Enters the wire in the list (once) and makes the wire know this plug lists it.
    void ListWire(CLine2* wire);

    uint16_t pin_index_ = 0;
    CUG* owner_ = nullptr;
    std::string value_text_;
    std::vector<CLine2*> wires_;
    // Wires read from a file that name this plug as an end, until the load is checked; a plug
    // that goes detaches them too, so a half-read project never leaves a wire pointing at it.
    std::vector<CLine2*> naming_wires_;
    uint8_t hidden_ = 0;
    DocPoint position_;
    std::unique_ptr<PlugValueHolder> value_holder_;
};
