#pragma once

// One raw sample put together from its bytes, for the kernels and the raw reader alike. Internal
// linkage, as everything the kernels share (parts.h): each kernel builds it with its own
// instruction set.

#include <cstddef>
#include <cstdint>

namespace p3::kernel {
namespace {

// A sample of `kWidth` bytes (1 or 2) put together by a shift, the first byte the high one, so
// that its value does not depend on this processor's byte order.
template <std::size_t kWidth>
std::int32_t sample(const unsigned char* at) {
  if constexpr (kWidth == 1) {
    return at[0];
  } else {
    return at[0] << 8 | at[1];
  }
}

}  // namespace
}  // namespace p3::kernel
