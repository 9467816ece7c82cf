#include "record_reset.h"

#include <cstring>

#include "image_record.h"

namespace p3::testing {

void reset_record() {
  release_record();
  std::memset(valor, 0, sizeof valor);
  fil = col = res = 0;
  i = 0;
}

}  // namespace p3::testing
