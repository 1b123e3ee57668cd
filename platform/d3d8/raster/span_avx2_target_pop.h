// Closes the AVX2 target region that span_avx2_target_push.h opened.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
