// CLine2: a wire from a source plug (an output, or a boundary plug) to a destination plug. Wires
// belong to the container that holds the modules they join (at the tail of its child list);
// each is in the wire list of both its plugs for as long as both ends are set. Wires are made
// only through CPlug2::Connect or by a container.
//
// Archive record ("CLine2", schema 1): the CDocOb record (files after version 36; files up to
// version 50 may carry no type, which then is "Line"), then the from and to plugs as object
// references. Files of version 36 and older hold the two references alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_ob.h"

class CPlug2;

class CLine2 : public CDocOb {
public:
    // An empty wire of the "Line" type (the archive fills it).
    CLine2();
    // Orders the ends (an output is always the from end) and enters the wire in both plugs'
    // lists, from end first.
    CLine2(CPlug2* a, CPlug2* b);
    // A wire taken over from the legacy wire class of old files: the ends as given, not entered
    // in the plugs' lists.
    static CLine2* FromLegacy(CPlug2* from, CPlug2* to);
    // Enters the wire in the lists of both its ends (once): for files whose plugs carry no wire
    // lists (version 35 and older), where the container's wires are the only record of them.
    void EnterInPlugLists();
    // Leaves the container's child list, leaves the plugs' lists (from end first, so that a
    // module may drop a spare plug that lost its last wire), then the document object goes.
    ~CLine2() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    // The structure view shows wires: the installed view factory's visual; none without a GUI.
    CVisualOb* CreateVisual(int view) override;
    // The destructor does the container's part.
    void DeleteObject() override;
    std::string GetTitle() override { return "Line"; }
    // The container is selected, or both modules the wire joins are.
    bool IsEffectivelySelected() override;

    // Marks the wire (a feedback path) and tells its listeners (35, then 36).
    void Highlight();
    bool IsHighlighted() const { return highlight_ != 0; }
    // Detaches the plug from the wire: clears the end that is the plug and takes the wire out of
    // the plug's list (a plug about to delete its wires).
    void Unlink(CPlug2* plug);
    // True when the plug is the from or the to end.
    bool Names(const CPlug2* plug) const {
        return plug != nullptr && (from_ == plug || to_ == plug);
    }

    CPlug2* From() const { return from_; }
    CPlug2* To() const { return to_; }
    // The end that is not this plug; none when the plug is not an end.
    CPlug2* OtherEnd(const CPlug2* plug) const;

    // From a and b: from = a and to = b when a is not an input and b is not an output,
    // else the other way round.
    static void OrderEnds(CPlug2*& a, CPlug2*& b);

private:
    friend class CPlug2;
    void TakeLineType(const vl::Archive* ar);
    // An end read from a file (or taken from a legacy wire): the plug learns that this wire
    // names it, so that whichever of the two goes first detaches the other.
    void SetEndFromFile(CPlug2*& end, CPlug2* plug);

    CPlug2* from_ = nullptr;
    CPlug2* to_ = nullptr;
    uint8_t highlight_ = 0;
    // Every plug whose wire list holds this wire (normally its two ends).
    std::vector<CPlug2*> listers_;
};
