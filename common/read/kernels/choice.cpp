// The one chooser of the reader's kernels: which are built in, which this processor runs, and
// which the program takes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "failure.h"
#include "kernel.h"
#include "quoted_name.h"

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

// Every name a request may give, built into this program or not.
const char* const kNames[] = {"avx512", "avx2", "sse2", "neon", "portable"};

// What a request for a known kernel that this build left out is told.
#if defined(P3GRAY_X86_KERNELS)
constexpr const char* kBuilt = "this build has only the avx512, avx2, sse2 and portable kernels";
#elif defined(P3GRAY_NEON_KERNEL)
constexpr const char* kBuilt = "this build has only the neon and portable kernels";
#else
constexpr const char* kBuilt = "this build has only the portable kernel";
#endif

}  // namespace

std::span<const Offer> offers() {
  return kOffers;
}

const Kernel* choose(const char* request, const char** why) {
  if (request == nullptr) request = "";
  if (*request == '\0') {
    for (const Offer& offer : kOffers) {
      if (offer.runs()) return offer.kernel;
    }
  }
  for (const Offer& offer : kOffers) {
    if (std::strcmp(request, offer.kernel->name) != 0) continue;
    if (offer.runs()) return offer.kernel;
    *why = offer.lacks;
    return nullptr;
  }
  bool known = false;
  for (const char* name : kNames) known = known || std::strcmp(request, name) == 0;
  *why = known ? kBuilt : "no such kernel; the kernels are avx512, avx2, sse2, neon and portable";
  return nullptr;
}

const Kernel& chosen() {
  static const Kernel* const kernel = [] {
    const char* const request = std::getenv("P3GRAY_KERNEL");
    const char* why = "";
    const Kernel* const found = choose(request, &why);
    if (found == nullptr)
      throw Failure{"P3GRAY_KERNEL=" + quoted_name(request != nullptr ? request : ""), why};
    return found;
  }();
  return *kernel;
}

}  // namespace p3::kernel
