// Opens the AVX2 target region of a span_fast_avx2*.cpp file: every function defined from
// here to span_avx2_target_pop.h is built for AVX2, the rest of the binary stays baseline
// x86-64. Included once per file, in pairs, so no include guard.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
