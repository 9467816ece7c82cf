#pragma once

// Tests that run once under each of the reader's kernels: every name is instantiated, and a kernel
// that this build or processor lacks skips with the reason.

#include <gtest/gtest.h>

#include <string>

#include "kernel_choice.h"
#include "kernels/kernel.h"

namespace p3::testing {

// Every kernel's name, whether this build has it or not.
inline constexpr auto& kKernelNames = kernel::kNames;

class EveryKernel : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* why = "";
    kernel_ = kernel::choose(GetParam(), &why);
    if (kernel_ == nullptr) GTEST_SKIP() << GetParam() << ": " << why;
  }
  const kernel::Kernel& kernel() const { return *kernel_; }

 private:
  const kernel::Kernel* kernel_ = nullptr;
};

inline std::string kernel_name(const ::testing::TestParamInfo<const char*>& info) {
  return info.param;
}

}  // namespace p3::testing

// Runs the TEST_P cases of `suite`, a subclass of EveryKernel, under every kernel.
#define P3_FOR_EVERY_KERNEL(suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(Kernel, suite, ::testing::ValuesIn(p3::testing::kKernelNames), \
                           p3::testing::kernel_name)
