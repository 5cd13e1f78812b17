// Ctl_FreqResp: the display of "Freq Response Test": ten response curves drawn from a buffer of
// its own, 102 points of 12 ints, ints 0 to 9 of a point being the curves' heights in pixels
// above the bottom edge. Nothing in this system fills the buffer; it starts at zero (ten flat
// lines along the bottom).
//
// Archive record ("Ctl_FreqResp", schema 1, base "Ctl_SelfDrawing"): the base record; the
// buffer is not stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "module_docs/controls/ctl_self_drawing.h"

class Ctl_FreqResp : public Ctl_SelfDrawing {
public:
    static constexpr int kPoints = 102;
    static constexpr int kIntsPerPoint = 12;
    static constexpr int kCurves = 10;
    static constexpr int kDrawnPoints = 100;

    explicit Ctl_FreqResp(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // Height of curve c at point j.
    int32_t Height(int point, int curve) const {
        return responses_[static_cast<size_t>(point * kIntsPerPoint + curve)];
    }
    int32_t* ResponseBuffer() { return responses_.data(); }

private:
    std::array<int32_t, kPoints * kIntsPerPoint> responses_{};
};
