#pragma once

namespace p3::testing {

// Puts the image record back as it is at program start: the arrays released, the magic, the header
// numbers and the shared index zero, so that the next case fills it from nothing.
void reset_record();

}  // namespace p3::testing
