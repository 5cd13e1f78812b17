// The side-by-side loops of lane_kernels.h, written once over a lane vector type V
// (lane_vector_sse2.h, lane_vector_avx2.h). Each translation unit that includes this defines
// LANE_KERNELS_NAMESPACE first, so the code built for one instruction set never stands in for the
// other's at link time; and it calls nothing outside that namespace that is not inlined.
//
// Every loop is its unit's own routine with each scalar float operation replaced by the lane-wise
// one, in the same order: see the routine named above each loop.
#pragma once

#include <cstdint>

#include "modules/signal/lanes/lane_kernels.h"

#if !defined(LANE_KERNELS_NAMESPACE)
#error "define LANE_KERNELS_NAMESPACE before including lane_kernels_impl.h"
#endif

namespace LANE_KERNELS_NAMESPACE {

using lane_kernels::ladder_lanes;
using lane_kernels::one_pole_lanes;
using lane_kernels::sv_lanes;
using lane_kernels::vca_lanes;

constexpr float kDenormalBias = 1e-18f;
constexpr float kSoftClipCubic = 0.16666667f;
constexpr float kTableStepsPerUnit = 512.0f;
constexpr float kHighestTablePitch = 1.0f;

template <class V>
[[gnu::always_inline]] inline void scatter(float* const* out, int index, int lanes,
                                           typename V::f v) {
    alignas(32) float values[V::kWidth];
    V::store(values, v);
    for (int l = 0; l < lanes; ++l) {
        out[l][index] = values[l];
    }
}

// Whether every lane reads one table (the usual case: the voices share the table of a rate).
template <class V>
inline bool one_table(const float* const* tables) {
    for (int l = 1; l < V::kWidth; ++l) {
        if (tables[l] != tables[0]) {
            return false;
        }
    }
    return true;
}

// Linear interpolation of each lane's table at its position (0 or more, at most the table's last
// start), as ULookup::Interpolate reads once its position is clamped.
template <class V>
[[gnu::always_inline]] inline typename V::f read_tables(const float* const* tables, bool shared,
                                                        typename V::f position) {
    using f = typename V::f;
    const typename V::i whole = V::truncate(position);
    const f fraction = V::sub(position, V::to_float(whole));
    alignas(32) int32_t index[V::kWidth];
    V::store_int(index, whole);
    f a;
    f b;
    if (shared) {
        // Each entry with the next, in one load per lane.
        V::read_pairs(tables[0], index, a, b);
    } else {
        a = V::build([&](int l) __attribute__((always_inline)) { return tables[l][index[l]]; });
        b = V::build([&](int l) __attribute__((always_inline)) { return tables[l][index[l] + 1]; });
    }
    return V::add(a, V::mul(fraction, V::sub(b, a)));
}

// Runs sample(i, inputs...) -> output over the span, four samples at a time where it can: the
// inputs of four samples are loaded and the outputs stored lane by lane and transposed, the rest
// one sample at a time. `inputs` are the lanes' input buffers, in the order sample takes them.
template <class V, int Inputs, class Sample>
[[gnu::always_inline]] inline void over_span(const float* const* const (&inputs)[Inputs],
                                             float* const* outputs, int lanes, int start_offset,
                                             int sample_count, Sample&& sample) {
    using f = typename V::f;
    const int end = start_offset + sample_count;
    int i = start_offset;
    // The transposed inputs and the outputs wait in memory, not in registers: the registers are
    // for the lanes' state, whose chain of operations sets the pace.
    alignas(32) float rows[Inputs][4][V::kWidth];
    alignas(32) float results[4][V::kWidth];
    for (; i + 4 <= end; i += 4) {
        for (int n = 0; n < Inputs; ++n) {
            f in[4];
            V::gather4(inputs[n], i, in);
            for (int j = 0; j < 4; ++j) {
                V::store(rows[n][j], in[j]);
            }
        }
        for (int j = 0; j < 4; ++j) {
            f x[Inputs];
            for (int n = 0; n < Inputs; ++n) {
                x[n] = V::load(rows[n][j]);
            }
            V::store(results[j], sample(x));
        }
        const f out[4] = {V::load(results[0]), V::load(results[1]), V::load(results[2]),
                          V::load(results[3])};
        V::scatter4(outputs, i, lanes, out);
    }
    for (; i < end; ++i) {
        f x[Inputs];
        for (int n = 0; n < Inputs; ++n) {
            x[n] = V::gather(inputs[n], i);
        }
        scatter<V>(outputs, i, lanes, sample(x));
    }
}

// --- the ladder: ug_filter_biquad::step ---

template <class V>
struct ladder_state {
    // y1, y2 and y3 serve as the stages' memories too (see ladder_lanes).
    typename V::f w0, y1, y2, y3, y4;

    explicit ladder_state(const ladder_lanes& l)
        : w0(V::load(l.w0)),
          y1(V::load(l.y1)),
          y2(V::load(l.y2)),
          y3(V::load(l.y3)),
          y4(V::load(l.y4)) {}
    void store(ladder_lanes& l) const {
        V::store(l.w0, w0);
        V::store(l.y1, y1);
        V::store(l.y2, y2);
        V::store(l.y3, y3);
        V::store(l.y4, y4);
    }

    template <bool Bias>
    [[gnu::always_inline]] typename V::f step(typename V::f input, typename V::f feedback,
                                              typename V::f p, typename V::f k) {
        using f = typename V::f;
        const f w = V::sub(input, V::mul(feedback, y4));
        const f n1 = V::sub(V::mul(V::add(w, w0), p), V::mul(k, y1));
        const f n2 = V::sub(V::mul(V::add(n1, y1), p), V::mul(k, y2));
        const f n3 = V::sub(V::mul(V::add(n2, y2), p), V::mul(k, y3));
        const f v = V::sub(V::mul(V::add(n3, y3), p), V::mul(k, y4));
        f n4 = V::sub(v, V::mul(V::mul(V::mul(v, v), v), V::set1(kSoftClipCubic)));
        // Beyond the square root of 6 the cubic folds the value over; the stage then gives 0.
        n4 = V::clear_where(V::signs_differ(n4, v), n4);
        w0 = w;
        y1 = n1;
        y2 = n2;
        y3 = n3;
        if constexpr (Bias) {
            const f bias = V::set1(kDenormalBias);
            y4 = V::sub(V::add(n4, bias), bias);
        } else {
            y4 = n4;
        }
        return y4;
    }
};

// ug_filter_biquad::run_static
template <class V, bool Bias>
void ladder_static(ladder_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    const f feedback = V::load(l.feedback);
    const f p = V::load(l.p);
    const f k = V::load(l.k);
    ladder_state<V> s(l);
    const float* const* const inputs[1] = {l.signal};
    over_span<V>(
        inputs, l.output, l.lanes, start_offset,
        sample_count, [&](const f* x) __attribute__((always_inline)) {
            return s.template step<Bias>(x[0], feedback, p, k);
        });
    s.store(l);
}

// ug_filter_biquad::run_modulated with the tables (every pitch of the span 0 or more, or NaN).
template <class V, bool Bias>
void ladder_modulated(ladder_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    const f one = V::set1(1.0f);
    const f steps = V::set1(kTableStepsPerUnit);
    const f highest = V::set1(kHighestTablePitch);
    const f half = V::set1(0.5f);
    const f last = V::load(l.table_last);
    f feedback = V::load(l.feedback);
    f p = V::load(l.p);
    f k = V::load(l.k);
    f scale = V::load(l.scale);
    ladder_state<V> s(l);
    const bool shared_kp = one_table<V>(l.kp_table);
    const bool shared_scale = one_table<V>(l.scale_table);
    const float* const* const inputs[3] = {l.signal, l.pitch, l.resonance};
    over_span<V>(
        inputs, l.output, l.lanes, start_offset,
        sample_count, [&](const f* x) __attribute__((always_inline)) {
            const f q = V::zero_nan(x[1]);
            const f position = V::min(V::mul(V::min(q, highest), steps), last);
            k = read_tables<V>(l.kp_table, shared_kp, position);
            p = V::mul(V::add(k, one), half);
            scale = read_tables<V>(l.scale_table, shared_scale, position);
            feedback = V::mul(V::zero_nan(x[2]), scale);
            return s.template step<Bias>(x[0], feedback, p, k);
        });
    s.store(l);
    V::store(l.feedback, feedback);
    V::store(l.p, p);
    V::store(l.k, k);
    V::store(l.scale, scale);
}

// --- the one-pole filters ---

// ug_filter_1pole::run_static: the state in double within the call.
template <class V, bool Lowpass>
void one_pole_static(one_pole_lanes& l, int start_offset, int sample_count) {
    using d = typename V::d;
    constexpr int kHalves = V::kWidth / V::kDoubleWidth;
    alignas(32) double pole[V::kWidth];
    alignas(32) double state[V::kWidth];
    for (int lane = 0; lane < V::kWidth; ++lane) {
        pole[lane] = l.pole[lane];
        state[lane] = l.y[lane];
    }
    d a[kHalves];
    d y[kHalves];
    for (int h = 0; h < kHalves; ++h) {
        a[h] = V::dload(pole + h * V::kDoubleWidth);
        y[h] = V::dload(state + h * V::kDoubleWidth);
    }
    const d bias = V::dset1(kDenormalBias);
    alignas(32) double out[V::kWidth];
    const int end = start_offset + sample_count;
    for (int i = start_offset; i < end; ++i) {
        for (int h = 0; h < kHalves; ++h) {
            const d s = V::dgather(l.signal, i, h * V::kDoubleWidth);
            y[h] = V::dadd(s, V::dmul(a[h], V::dsub(y[h], s)));
            y[h] = V::dsub(V::dadd(y[h], bias), bias);
            V::dstore(out + h * V::kDoubleWidth, Lowpass ? y[h] : V::dsub(s, y[h]));
        }
        for (int lane = 0; lane < l.lanes; ++lane) {
            l.output[lane][i] = static_cast<float>(out[lane]);
        }
    }
    for (int h = 0; h < kHalves; ++h) {
        V::dstore(state + h * V::kDoubleWidth, y[h]);
    }
    for (int lane = 0; lane < V::kWidth; ++lane) {
        l.y[lane] = static_cast<float>(state[lane]);
    }
}

// ug_filter_1pole::run_modulated with the table (every pitch of the span 0 or more, or NaN).
template <class V, bool Lowpass>
void one_pole_modulated(one_pole_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    const f zero = V::set1(0.0f);
    const f highest = V::set1(kHighestTablePitch);
    const f steps = V::set1(kTableStepsPerUnit);
    const f bias = V::set1(kDenormalBias);
    const f last = V::load(l.table_last);
    f a = V::load(l.pole);
    f y = V::load(l.y);
    const bool shared = one_table<V>(l.table);
    const float* const* const inputs[2] = {l.signal, l.pitch};
    over_span<V>(
        inputs, l.output, l.lanes, start_offset,
        sample_count, [&](const f* x) __attribute__((always_inline)) {
            // ug_filter_1pole::pole_for_pitch, then ULookup::Interpolate.
            const f pitch = V::min(V::zero_nan(x[1]), highest);
            f position = V::mul(pitch, steps);
            position = V::bits_and(V::greater(position, zero), position);
            position = V::min(position, last);
            a = read_tables<V>(l.table, shared, position);
            const f s = x[0];
            y = V::sub(V::add(V::add(s, V::mul(a, V::sub(y, s))), bias), bias);
            return Lowpass ? y : V::sub(s, y);
        });
    V::store(l.pole, a);
    V::store(l.y, y);
}

// --- the state-variable filter: ug_filter_sv's sv_step ---

template <class V, bool Lowpass>
void sv_static(sv_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    const f bias = V::set1(kDenormalBias);
    const f c = V::load(l.c);
    const f q = V::load(l.q);
    f low = V::load(l.low);
    f band = V::load(l.band);
    const float* const* const inputs[1] = {l.signal};
    over_span<V>(
        inputs, l.output, l.lanes, start_offset,
        sample_count, [&](const f* x) __attribute__((always_inline)) {
            low = V::add(low, V::mul(c, band));
            const f high = V::sub(V::sub(x[0], V::mul(q, band)), low);
            band = V::sub(V::add(V::add(V::mul(c, high), band), bias), bias);
            return Lowpass ? low : high;
        });
    V::store(l.low, low);
    V::store(l.band, band);
}

// ug_filter_sv::process_lowpass_modulated with the table (every pitch of the span 0 or more, or
// NaN): ug_filter_sv::read_cutoff_table, then the limit.
template <class V>
void sv_lowpass_modulated(sv_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    constexpr float kTopEntry = 512.0f;
    const f zero = V::set1(0.0f);
    const f steps = V::set1(kTableStepsPerUnit);
    const f top = V::set1(kTopEntry);
    const f bias = V::set1(kDenormalBias);
    const bool shared = one_table<V>(l.cutoff_table);
    const f top_entry = V::build([&](int lane) { return l.cutoff_table[lane][512]; });
    const f limit = V::load(l.limit);
    const f q = V::load(l.q);
    f c = V::load(l.c);
    f low = V::load(l.low);
    f band = V::load(l.band);
    const float* const* const inputs[2] = {l.signal, l.pitch};
    over_span<V>(inputs, l.output, l.lanes, start_offset, sample_count, [&](const f* x) {
        const f pitch = V::zero_nan(x[1]);
        const f position = V::mul(steps, V::bits_and(V::greater(pitch, zero), pitch));
        // At or past the top entry the table gives that entry; below it, the interpolation.
        const f read = read_tables<V>(l.cutoff_table, shared, V::min(position, top));
        c = V::min(V::select(V::not_less(position, top), top_entry, read), limit);
        low = V::add(low, V::mul(c, band));
        const f high = V::sub(V::sub(x[0], V::mul(q, band)), low);
        band = V::sub(V::add(V::add(V::mul(c, high), band), bias), bias);
        return low;
    });
    V::store(l.c, c);
    V::store(l.low, low);
    V::store(l.band, band);
}

// --- the VCA: ug_vca::sub_process_table (every volume of the span at most 10 V, or NaN) ---

template <class V>
void vca_table(vca_lanes& l, int start_offset, int sample_count) {
    using f = typename V::f;
    const f zero = V::set1(0.0f);
    const f steps = V::set1(kTableStepsPerUnit);
    const f last = V::load(l.table_last);
    const bool shared = one_table<V>(l.table);
    const float* const* const inputs[2] = {l.signal, l.volume};
    over_span<V>(
        inputs, l.output, l.lanes, start_offset,
        sample_count, [&](const f* x) __attribute__((always_inline)) {
            f position = V::mul(x[1], steps);
            position = V::bits_and(V::greater(position, zero), position);
            position = V::min(position, last);
            return V::mul(read_tables<V>(l.table, shared, position), x[0]);
        });
}

}  // namespace LANE_KERNELS_NAMESPACE
