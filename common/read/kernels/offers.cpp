// The reader's kernels that this build has, and which of them this processor runs.
#include "kernel.h"

namespace p3::kernel {
namespace {

#if defined(P3GRAY_X86_KERNELS)
bool runs_avx512() {
  __builtin_cpu_init();  // the choice may be made before the library has asked the processor
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}
bool runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
bool runs_sse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
#endif
// The portable kernel, and on AArch64 the NEON one: Advanced SIMD is part of every AArch64
// processor, so there is nothing to ask.
bool runs_anywhere() {
  return true;
}

const Offer kOffers[] = {
#if defined(P3GRAY_X86_KERNELS)
    {&kAvx512, "this processor lacks AVX-512 BW/VBMI/VBMI2", runs_avx512},
    {&kAvx2, "this processor lacks AVX2 (with BMI1, BMI2 and POPCNT)", runs_avx2},
    {&kSse2, "this processor lacks SSE2", runs_sse2},
#endif
#if defined(P3GRAY_NEON_KERNEL)
    {&kNeon, "", runs_anywhere},
#endif
    {&kPortable, "", runs_anywhere},
};

}  // namespace

std::span<const Offer> offers() {
  return kOffers;
}

}  // namespace p3::kernel
