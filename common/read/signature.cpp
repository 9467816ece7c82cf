/*
 * Tells files of other formats by comparing their first bytes with a fixed table, and builds the
 * message that gives the user a command to convert or unpack them. A match yields a pointer to the
 * table entry's format, whose pieces of text are then joined around the file's name.
 */
#include "signature.h"

#include <cstring>
#include <string_view>

#include "quoted_name.h"

namespace p3 {
namespace {

// A mask that is not empty must be as long as `bytes`, since both are read at the same index.
struct Signature {
  std::string_view bytes;  // the file's first bytes; '?' in `mask` marks one of any value
  std::string_view mask;
  ForeignFormat format;
};

using namespace std::string_view_literals;

// The pieces carry their own spaces, as foreign_message puts none next to the name: `before` ends
// with one, and an `after` that is not empty starts with one.
constexpr ForeignFormat kPng{"a PNG image, not a netpbm one", "convert", "pngtopnm ", ""};
constexpr ForeignFormat kJpeg{"a JPEG image, not a netpbm one", "convert", "jpegtopnm ", ""};
constexpr ForeignFormat kGif{"a GIF image, not a netpbm one", "convert", "giftopnm ", ""};
constexpr ForeignFormat kWebp{"a WebP image, not a netpbm one", "convert", "convert ", " ppm:-"};
constexpr ForeignFormat kTiff{"a TIFF image, not a netpbm one", "convert", "tifftopnm ", ""};
constexpr ForeignFormat kBmp{"a BMP image, not a netpbm one", "convert", "bmptopnm ", ""};
constexpr ForeignFormat kXml{"an SVG or XML document, not a netpbm image", "convert", "convert ",
                             " ppm:-"};
constexpr ForeignFormat kPdf{"a PDF document, not a netpbm image", "convert", "convert ", " ppm:-"};
constexpr ForeignFormat kGzip{"a gzip-compressed file, not a netpbm image", "uncompress", "zcat ",
                              ""};
constexpr ForeignFormat kZstd{"a zstd-compressed file, not a netpbm image", "uncompress",
                              "zstdcat ", ""};

// An empty mask compares every byte.
const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n"sv, ""sv, kPng},
    {"\xff\xd8\xff"sv, ""sv, kJpeg},
    {"GIF87a"sv, ""sv, kGif},
    {"GIF89a"sv, ""sv, kGif},
    {"RIFF????WEBP"sv, "    ????    "sv, kWebp},
    {"II*\0"sv, ""sv, kTiff},
    {"MM\0*"sv, ""sv, kTiff},
    {"BM"sv, ""sv, kBmp},
    {"<?xml"sv, ""sv, kXml},
    {"<svg"sv, ""sv, kXml},
    {"\xef\xbb\xbf<?xml"sv, ""sv, kXml},
    {"\xef\xbb\xbf<svg"sv, ""sv, kXml},
    {"%PDF-"sv, ""sv, kPdf},
    {"\x1f\x8b"sv, ""sv, kGzip},
    {"\x28\xb5\x2f\xfd"sv, ""sv, kZstd},
};

bool starts_with(std::span<const unsigned char> lead, const Signature& signature) {
  // A file shorter than the signature cannot match, and the loop below relies on this to stay
  // inside `lead`.
  if (lead.size() < signature.bytes.size()) return false;
  for (std::size_t k = 0; k < signature.bytes.size(); ++k) {
    // For WebP this passes over bytes 4 to 7, the size field, which differs from file to file.
    const bool any = !signature.mask.empty() && signature.mask[k] == '?';
    // Where plain char is signed, 0x89 would compare as -119 against 137 and never match without
    // the cast.
    if (!any && lead[k] != static_cast<unsigned char>(signature.bytes[k])) return false;
  }
  return true;
}

}  // namespace

const ForeignFormat* recognise(std::span<const unsigned char> lead) {
  // No two signatures fit the same bytes, so the table's order does not affect the result.
  for (const Signature& signature : kSignatures) {
    // The pointer leads into the static table, so it stays valid after `lead` is gone.
    if (starts_with(lead, signature)) return &signature.format;
  }
  return nullptr;
}

std::string foreign_message(const ForeignFormat& format, std::string_view name) {
  // The recipe is a shell command: a name of other bytes than these takes the shell's quotes, in
  // the form that messages quote names in.
  const bool bare = !name.empty() && name.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789._/+-,:@%=") == std::string_view::npos;
  // For WebP and the name a.webp the command reads "convert a.webp ppm:-"; an empty name is quoted
  // too, so that it still stands as an argument.
  return std::string(format.what) + "; " + format.verb + " it with " + format.before +
         (bare ? std::string(name) : quoted_value(name)) + format.after;
}

}  // namespace p3
