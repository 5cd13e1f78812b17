// Sample values and whole volts for "Ceil" and "Floor" (1.0 stands for 10 V).
#pragma once

// The input in volts, formed in single precision: a sample written as a whole volt (4 V is
// 0.4f, a little above 0.4) must stay that whole volt, which the wider product would not.
inline float volts_of(float sample) {
    return sample * 10.0f;
}

// A whole number of volts in extended precision times the single-precision 0.1.
inline float whole_volts_to_sample(long double volts) {
    return static_cast<float>(volts * static_cast<long double>(0.1f));
}
