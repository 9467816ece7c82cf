#pragma once

namespace p3 {

// Before main, the parallel converters set OMP_WAIT_POLICY=passive and OMP_STACKSIZE=256K where
// the user has chosen no wait policy or stack size (team_defaults.cpp says why and how). Called
// first in main: has the OpenMP runtime read its settings, then takes out of the environment the
// variables set for it, so that the rest of the program sees the environment as the user gave it.
void settle_team_environment();

}  // namespace p3
