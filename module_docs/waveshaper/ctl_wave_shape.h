// Ctl_WaveShape: the document side of "WaveShaper", a transfer curve given as 11 points joined
// by straight lines. Each program's curve is its text value, "(X,Y)" eleven times in volts
// ("%3.1f"); the points are kept in display pixels (0 to 100, y downwards) for the editor. The
// curve reaches the unit through a 514-entry table shared by name: the unit asks this object to
// fill it whenever it recalls a program. The display and its mouse editing are the panel GUI's
// (gui/displays).
//
// Archive record ("Ctl_WaveShape", schema 1, base "Ctl_SelfDrawing"): no fields of its own;
// after loading the current program's text is parsed into the points.
//
// GUI thread, except FillCurveTable (audio thread): it reads the program's published text and
// parses it into points of its own, so it never shares the editor's point list.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/signal/filters/wave_shape_curve_source.h"

class ULookup;

class Ctl_WaveShape : public Ctl_SelfDrawing, public wave_shape_curve_source {
public:
    static constexpr int kPointCount = 11;
    static constexpr int kDisplaySize = 100;
    static constexpr std::string_view kDefaultPointText =
        "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)"
        "(3.0,3.0)(4.0,4.0)(5.0,5.0)";

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    using PointList = std::array<Point, kPointCount>;

    explicit Ctl_WaveShape(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // The unit, bound to this object's curve table, then told to take the current curve.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void OnValueChanged(bool edited) override;
    void SendValueToUnit() override;
    // Audio thread: writes the curve of a program (-1: the current one) unless the table
    // already holds it.
    virtual void FillCurveTable(ULookup& table, int program);
    void fill_curve_table(ULookup& table, int program) override { FillCurveTable(table, program); }

    const PointList& Points() const { return points_; }
    int SelectedPoint() const { return selected_point_; }
    // The current program's text parsed into the points.
    void ParsePoints();

    // Reads up to 11 "(X,Y)" items into points; points the text does not reach are left.
    static void ParsePointText(std::string_view text, PointList& points);
    // The points as the program text stores them.
    static std::string FormatPointText(const PointList& points);
    // Entries 0 to 512 of a curve table from points (straight segments).
    static void FillFromPoints(const PointList& points, ULookup& table);

protected:
    // Audio thread: the text a fill starts from, read without allocating for texts of common
    // length; returns false when the table already holds that text's curve.
    bool TakeCurveText(ULookup& table, int program);
    const std::string& CurveText() const { return curve_text_; }

private:
    void MirrorPoints();

    PointList points_{};
    // The points as the audio thread starts from them (texts with fewer than 11 items leave the
    // rest), published point by point.
    std::array<std::atomic<int64_t>, kPointCount> published_points_{};
    int selected_point_ = -1;
    // Audio thread only: the text last written into the table, and which table it was.
    std::string last_curve_text_;
    const float* last_curve_table_ = nullptr;
    std::string curve_text_;
};
