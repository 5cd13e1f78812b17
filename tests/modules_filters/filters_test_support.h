// Helpers of the filter-family tests beyond the shared filter rig: a sine fit that also gives
// the phase, a bench with probes on chosen outputs of a many-output unit (the state-variable
// filter decides its routines from which outputs are wired), and a document module that hands
// the wave shaper its curves.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/test_units.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/wave_shape_curve_source.h"

namespace filters_test {

using filter_test::kPi;
using filter_test::kVolt;

// Gain and phase (radians, output against input) of the component at hz in [from, to) of y,
// where the input was sin(2 pi hz n / SR) x amplitude from sample 0 on.
struct fitted_sine {
    double gain;
    double phase;
};
inline fitted_sine fit_sine(const std::vector<float>& y, size_t from, size_t to, double hz,
                            double rate, double amplitude) {
    // Least squares for a sin + b cos + offset; a = G cos(phi), b = G sin(phi).
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    const double w = 2.0 * kPi * hz / rate;
    for (size_t i = from; i < to; ++i) {
        const double s = std::sin(w * static_cast<double>(i));
        const double c = std::cos(w * static_cast<double>(i));
        const double v = y[i];
        ss += s * s;
        sc += s * c;
        s1 += s;
        cc += c * c;
        c1 += c;
        n += 1.0;
        ys += v * s;
        yc += v * c;
        y1 += v;
    }
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3(ss, sc, s1, sc, cc, c1, s1, c1, n);
    const double a = det3(ys, sc, s1, yc, cc, c1, y1, c1, n) / d;
    const double b = det3(ss, ys, s1, sc, yc, c1, s1, y1, n) / d;
    return {std::hypot(a, b) / amplitude, std::atan2(b, a)};
}

// The difference of two phases folded into (-pi, pi].
inline double phase_difference(double a, double b) {
    return std::remainder(a - b, 2.0 * kPi);
}

inline std::complex<double> unit_delay(double hz, double rate) {
    return std::polar(1.0, -2.0 * kPi * hz / rate);
}

// One unit of type Unit with a scripted source on "Signal" and probes on the outputs a test
// names (only those are wired), on a running engine with the named tables.
template <class Unit>
class multi_output_bench {
public:
    multi_output_bench(std::vector<int> probed_outputs, double rate = 44100.0, int host_block = 64)
        : engine_(host_block), host_block_(host_block) {
        engine_.master().SetSampleRate(rate);
        engine_.master().SetLookupTables(&tables_);
        unit_ = engine_.add<Unit>();
        signal_ = engine_.add<filter_test::scripted_source>();
        engine_test::test_engine::wire(signal_, 0, unit_, Unit::kSignalPlug);
        for (int plug : probed_outputs) {
            auto* probe = engine_.add<filter_test::output_probe>();
            engine_test::test_engine::wire(unit_, plug, probe, 0);
            probes_.emplace_back(plug, probe);
        }
    }
    bool set(int plug, std::string_view text) {
        return unit_->get_plug(plug)->SetValueFromText(text);
    }
    filter_test::scripted_source* drive(int plug) {
        auto* source = engine_.add<filter_test::scripted_source>();
        engine_test::test_engine::wire(source, 0, unit_, plug);
        return source;
    }
    void start() { engine_.start(); }
    void run_until(sample_time t) {
        while (engine_.master().Clock() < t) {
            engine_.run(host_block_);
        }
    }
    sample_time clock() { return engine_.master().Clock(); }
    int block() { return engine_.master().BlockSize(); }

    Unit& unit() { return *unit_; }
    filter_test::scripted_source& signal() { return *signal_; }
    LookupTableRegistry& tables() { return tables_; }
    const filter_test::output_probe& probe(int plug) const {
        for (const auto& [p, probe] : probes_) {
            if (p == plug) {
                return *probe;
            }
        }
        throw std::out_of_range("no probe on that output");
    }
    const std::vector<float>& out(int plug) const { return probe(plug).samples_; }
    // States announced on that output after the probe's own first look.
    std::vector<std::pair<sample_time, int>> announced(int plug) const {
        std::vector<std::pair<sample_time, int>> found = probe(plug).states_;
        if (!found.empty()) {
            found.erase(found.begin());
        }
        return found;
    }

private:
    LookupTableRegistry tables_;
    engine_test::test_engine engine_;
    int host_block_;
    Unit* unit_ = nullptr;
    filter_test::scripted_source* signal_ = nullptr;
    std::vector<std::pair<int, filter_test::output_probe*>> probes_;
};

// The document module of a wave shaper as the unit sees it: it writes a curve per program
// (program p: entry i = the identity curve x (p + 1)) and counts its fills.
class curve_module : public engine_test::test_module_link, public wave_shape_curve_source {
public:
    struct fill {
        int program;
    };
    std::vector<fill> fills_;

    curve_module() { fills_.reserve(64); }
    // Entry i is the input value it stands for: i / 512 - 0.5.
    static float identity_entry(int i) { return static_cast<float>(i) / 512.0f - 0.5f; }
    static void write_scaled_identity(ULookup& table, float scale) {
        for (int i = 0; i <= 512; ++i) {
            table.data()[i] = identity_entry(i) * scale;
        }
    }
    void fill_curve_table(ULookup& table, int program) override {
        if (fills_.size() < fills_.capacity()) {
            fills_.push_back({program});
        }
        const int p = program < 0 ? current_program_ : program;
        write_scaled_identity(table, static_cast<float>(p + 1));
    }
    int current_program_ = 0;
};

}  // namespace filters_test
