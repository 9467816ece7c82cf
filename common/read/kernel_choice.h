#pragma once

#include <string>

#include "kernels/kernel.h"

namespace p3::kernel {

// The kernel asked for by `request` (a name, or null or empty for the fastest this processor
// runs), or null with the reason in `why`: an unknown name, a kernel this build lacks, or one
// this processor cannot run.
const Kernel* choose(const char* request, const char** why);

// The kernel the environment variable P3GRAY_KERNEL asks for, chosen once for the program: its
// name (one of `kNames`) forces one, and unset or empty leaves the choice to the processor. Throws
// a Failure, named after the variable and its value, when it cannot be had.
const Kernel& chosen();

// Every kernel's name in a sentence, the last after `last` ("avx512, avx2, sse2, neon or
// portable" for "or").
std::string name_list(const char* last);

}  // namespace p3::kernel
