#include "kernel_choice.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "failure.h"
#include "quoted_name.h"

namespace p3::kernel {
namespace {

// The names in a sentence: "a", "a and b", "a, b and c".
std::string sentence(std::span<const char* const> names, const char* last) {
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += k + 1 == names.size() ? std::string(" ") + last + " " : std::string(", ");
    text += names[k];
  }
  return text;
}

// What a request for a known kernel that this build left out is told.
const char* built_only() {
  static const std::string text = [] {
    std::vector<const char*> built;
    for (const Offer& offer : offers()) built.push_back(offer.kernel->name);
    return "this build has only the " + sentence(built, "and") +
           (built.size() == 1 ? " kernel" : " kernels");
  }();
  return text.c_str();
}

// What a request for a name that is no kernel's is told.
const char* unknown() {
  static const std::string text = "no such kernel; the kernels are " + name_list("and");
  return text.c_str();
}

}  // namespace

std::string name_list(const char* last) {
  return sentence(kNames, last);
}

const Kernel* choose(const char* request, const char** why) {
  if (request == nullptr) request = "";
  if (*request == '\0') {
    for (const Offer& offer : offers()) {
      if (offer.runs()) return offer.kernel;
    }
  }
  for (const Offer& offer : offers()) {
    if (std::strcmp(request, offer.kernel->name) != 0) continue;
    if (offer.runs()) return offer.kernel;
    *why = offer.lacks;
    return nullptr;
  }
  bool known = false;
  for (const char* name : kNames) known = known || std::strcmp(request, name) == 0;
  *why = known ? built_only() : unknown();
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
