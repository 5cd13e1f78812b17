/*
 * Turns each program's text of curve points into display pixels for the editor and into lookup
 * table entries for the audio unit. On the GUI thread a changed or loaded text is parsed into the
 * point list, which is then mirrored into atomics. On the audio thread FillCurveTable fetches the
 * text itself, parses it over a copy of the mirrored points and draws the segments into the table.
 * The two threads share the mirror but not the point list, so each change to the list must be
 * followed by MirrorPoints.
 */
#include "module_docs/waveshaper/ctl_wave_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/lookup_table.h"
#include "engine/ug_control.h"
#include "modules/signal/filters/ug_wave_shaper.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

// Room the audio thread keeps for curve texts, so copying a text of ordinary length there
// does not allocate.
constexpr size_t kCurveTextRoom = 1024;
constexpr double kTableStepsPerPixel = 5.12;  // 512 entries over 100 pixels

// Truncation toward zero that stays defined for any value user text can produce.
int32_t truncate_to_int32(double value) {
    // Only NaN differs from itself. It and the out-of-range values are caught first because
    // converting them to an integer is undefined.
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Puts x in the high half and y in the low half, so one atomic load always yields an x and y that
// belong together. The casts through uint32_t keep a negative y from spreading its sign bits over
// x.
int64_t pack(Ctl_WaveShape::Point p) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) |
                                static_cast<uint32_t>(p.y));
}

Ctl_WaveShape::Point unpack(int64_t packed) {
    const auto bits = static_cast<uint64_t>(packed);
    return {static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
            static_cast<int32_t>(static_cast<uint32_t>(bits))};
}

}  // namespace

Ctl_WaveShape::Ctl_WaveShape(Module_Info* type) : Ctl_SelfDrawing(type) {
    last_curve_text_.reserve(kCurveTextRoom);
    curve_text_.reserve(kCurveTextRoom);
    MirrorPoints();
    SetDatatype(DT_TEXT);
    // Stores the default points for the current program (the others get theirs when they
    // become current).
    Ctl_WaveShape::OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_WaveShape::Create(Module_Info* type) {
    return std::make_unique<Ctl_WaveShape>(type);
}

const vl::ArchiveClass& Ctl_WaveShape::archive_class() {
    static const vl::ArchiveClass record("Ctl_WaveShape", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_WaveShape>());
    return record;
}

void Ctl_WaveShape::Serialize(vl::Archive& ar) {
    Ctl_SelfDrawing::Serialize(ar);
    // The points are derived from the text, so storing needs nothing more.
    if (ar.is_loading())
        ParsePoints();
}

std::unique_ptr<ug_base> Ctl_WaveShape::CreateUnit(VlAudioMaster* master) {
    MirrorPlugSettings();
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    if (unit == nullptr)
        return unit;
    // The table is attached before the recall message goes out, because a recall makes the unit
    // ask for its curve.
    if (auto* shaper = dynamic_cast<ug_wave_shaper*>(unit.get()))
        shaper->attach_curve_table();
    PrepareUnit(*unit);
    SendToClones(ug_control::kNotifyRecall, 0);
    return unit;
}

void Ctl_WaveShape::SendValueToUnit() {
    if (Unit() != nullptr)
        SendToClones(ug_control::kNotifyRecallAndReport, 0);
}

void Ctl_WaveShape::OnValueChanged(bool edited) {
    // An empty text is never parsed here: the default text is stored in its place and this call
    // ends.
    if (FormatProgramValue(-1).empty()) {
        SetProgramText(-1, kDefaultPointText);
        return;
    }
    ParsePoints();
    CControl::OnValueChanged(edited);
    RedrawDisplay();
}

void Ctl_WaveShape::ParsePoints() {
    // Parsing writes over the existing points, so a text with only three items changes the first
    // three and keeps the other eight.
    ParsePointText(FormatProgramValue(-1), points_);
    MirrorPoints();
}

void Ctl_WaveShape::MirrorPoints() {
    for (int i = 0; i < kPointCount; ++i)
        published_points_[static_cast<size_t>(i)].store(pack(points_[static_cast<size_t>(i)]),
                                                        std::memory_order_relaxed);
}

// Reads one item per closing bracket, converting volts to pixels at 10 per volt with y turned
// downwards: "(1.0,2.0)" gives x = (1 + 5) * 10 = 60 and y = (5 - 2) * 10 = 30. It stops at the
// eleventh item, when no closing bracket is left, or when the rest begins with one.
void Ctl_WaveShape::ParsePointText(std::string_view text, PointList& points) {
    int read = 0;
    while (!text.empty() && read < kPointCount) {
        const size_t close = text.find(')');
        if (close == std::string_view::npos || close == 0)
            break;
        // Items with their brackets or comma missing or misplaced read what lies inside the
        // item; a missing part reads as 0.
        size_t open = text.find('(');
        // An opening bracket beyond the closing one belongs to a later item, so this item is read
        // from its first character: "1,2)" reads like "(1,2)".
        if (open == std::string_view::npos || open > close)
            open = std::string_view::npos;
        const size_t x_begin = open == std::string_view::npos ? 0 : open + 1;
        size_t comma = text.find(',', x_begin);
        // A comma from a later item is refused in the same way. "(3)" then has no Y part and
        // becomes x = 80, y = 50, the pixel row of 0 V.
        if (comma == std::string_view::npos || comma > close)
            comma = close;
        const double x_volts = vl::parse_double(text.substr(x_begin, comma - x_begin));
        const double y_volts =
            comma < close ? vl::parse_double(text.substr(comma + 1, close - comma - 1)) : 0.0;
        Point& point = points[static_cast<size_t>(read++)];
        point.x = truncate_to_int32((x_volts + 5.0) * 10.0);
        point.y = truncate_to_int32((5.0 - y_volts) * 10.0);
        text.remove_prefix(close + 1);
    }
}

std::string Ctl_WaveShape::FormatPointText(const PointList& points) {
    std::string text;
    char item[64];
    for (const Point& p : points) {
        std::snprintf(item, sizeof item, "(%3.1f,%3.1f)", p.x * 0.1 - 5.0, 5.0 - p.y * 0.1);
        text += item;
    }
    return text;
}

// Writes (50 - y) / 100 for each entry, so pixel rows 100 to 0 become -0.5 to 0.5. The first
// segment starts at entry 0 whatever the x of the first point.
void Ctl_WaveShape::FillFromPoints(const PointList& points, ULookup& table) {
    constexpr int kTop = ug_wave_shaper::kTopCurveEntry;
    double start = 0.0;
    for (int k = 1; k < kPointCount; ++k) {
        const Point& from = points[static_cast<size_t>(k - 1)];
        const Point& to = points[static_cast<size_t>(k)];
        const double end = to.x * kTableStepsPerPixel;
        // Points are not clamped: only entries inside the table are visited.
        for (double i = std::max(start, 0.0); i < end && i <= kTop; i += 1.0) {
            const double y = from.y + (i - start) / (end - start) * (to.y - from.y);
            table.SetValue(static_cast<int32_t>(i), static_cast<float>((50.0 - y) * 0.01));
        }
        // Whole starts keep i on whole entries. With x = 10 the segment ends at 51.2 and the next
        // one starts at 51, rewriting that entry with the exact height of the shared point.
        start = std::trunc(end);
    }
    const float* data = table.data();
    // A last point at x = 100 ends at 512, which the loop excludes, so the top entry continues the
    // line through the two entries before it.
    if (table.size() > kTop)
        table.SetValue(kTop, 2.0f * data[kTop - 1] - data[kTop - 2]);
}

// Returning true records the text and table as done, so the caller must then fill the table;
// otherwise the next call with the same text would skip it.
bool Ctl_WaveShape::TakeCurveText(ULookup& table, int program) {
    program_text(program, curve_text_);
    // A table this object did not fill last (a new engine's tables) is filled whatever the text.
    if (curve_text_ == last_curve_text_ && table.data() == last_curve_table_)
        return false;
    last_curve_text_.assign(curve_text_);
    last_curve_table_ = table.data();
    return true;
}

void Ctl_WaveShape::FillCurveTable(ULookup& table, int program) {
    // The size is tested first, so a table that is too small is not recorded as filled.
    if (table.size() < ug_wave_shaper::kCurveTableSize || !TakeCurveText(table, program))
        return;
    // These starting values matter only for points the text does not reach. Relaxed loads are
    // enough, since each packed point is complete in itself.
    PointList points;
    for (int i = 0; i < kPointCount; ++i)
        points[static_cast<size_t>(i)] =
            unpack(published_points_[static_cast<size_t>(i)].load(std::memory_order_relaxed));
    ParsePointText(curve_text_, points);
    FillFromPoints(points, table);
}
