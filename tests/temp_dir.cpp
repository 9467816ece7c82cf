/*
 * Ties a folder's life to an object and moves texts through files in binary mode, byte for byte.
 */
#include "temp_dir.h"

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX's, not <cstdlib>'s

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace p3::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "p3test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern names the real folder only after this
  // succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view content) const {
  std::filesystem::path file = path_ / name;
  // The unnamed stream closes as this statement ends, so the content is flushed before the path is
  // returned.
  std::ofstream(file, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace p3::testing
