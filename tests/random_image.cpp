#include "random_image.h"

#include <random>

#include "gray_text.h"

namespace p3::testing {

namespace {

// The samples of one pixel in a binary raster, one byte each or two, the high one first.
void put_binary(std::string& text, int sample, int maxval) {
  if (maxval > 255) text += static_cast<char>(sample >> 8);
  text += static_cast<char>(sample & 0xFF);
}

bool gray_form(const ImageSpec& spec) {
  return spec.form == Form::plain_gray || spec.form == Form::raw_gray ||
         spec.form == Form::plain_bits || spec.form == Form::raw_bits ||
         (spec.form == Form::pam && spec.tuple_type.find("RGB") != 0);
}

bool bit_form(const ImageSpec& spec) {
  return spec.form == Form::plain_bits || spec.form == Form::raw_bits ||
         (spec.form == Form::pam && spec.tuple_type.find("BLACKANDWHITE") == 0);
}

const char* magic_of(Form form) {
  switch (form) {
    case Form::plain:
      return "P3";
    case Form::raw:
      return "P6";
    case Form::plain_gray:
      return "P2";
    case Form::raw_gray:
      return "P5";
    case Form::plain_bits:
      return "P1";
    case Form::raw_bits:
      return "P4";
    case Form::pam:
      break;
  }
  return "P7";
}

}  // namespace

ImagePair random_image(const ImageSpec& spec) {
  std::mt19937 random(spec.seed);
  const char* const separators[] = {" ", "\n", "\t", "\r\n", "  "};
  const bool text = spec.form == Form::plain || spec.form == Form::plain_gray;
  const bool gray = gray_form(spec);
  const bool bits = bit_form(spec);
  const int maxval = bits ? 1 : spec.maxval;
  const bool alpha = spec.form == Form::pam && spec.tuple_type.find("_ALPHA") != std::string::npos;
  const int depth = (gray ? 1 : 3) + (alpha ? 1 : 0);
  ImagePair pair;
  // Appended rather than "P3\n" + std::string, which GCC 12 for s390x flags with a false
  // -Wrestrict.
  pair.colour = magic_of(spec.form);
  pair.colour += "\n";
  if (spec.form == Form::pam) {
    pair.colour += "WIDTH " + std::to_string(spec.width) + "\nHEIGHT " +
                   std::to_string(spec.height) + "\nDEPTH " + std::to_string(depth) + "\nMAXVAL " +
                   std::to_string(maxval) + "\nTUPLTYPE " + spec.tuple_type + "\nENDHDR\n";
  } else {
    pair.colour += std::to_string(spec.width) + " " + std::to_string(spec.height) + "\n";
    if (!bits) pair.colour += std::to_string(maxval) + "\n";
  }
  pair.twin = "P3\n";
  pair.twin += std::to_string(spec.width) + " " + std::to_string(spec.height) + "\n" +
               std::to_string(maxval) + "\n";
  const auto top = static_cast<unsigned>(maxval);
  const auto odd_span = 2 * static_cast<std::uint32_t>(spec.odd_range);
  const int channels = gray ? 1 : 3;
  unsigned packed = 0;  // the bits of a raw bitmap's byte so far
  for (int pixel = 0; pixel < spec.width * spec.height; ++pixel) {
    int samples[3] = {0, 0, 0};
    for (int channel = 0; channel < channels; ++channel) {
      int sample = 0;
      if (spec.form == Form::plain_bits) {
        const bool black = random() % 2 == 0;
        sample = black ? 0 : 1;
        pair.colour += black ? '1' : '0';
        const char* const between[] = {"", "", " ", "\n", "\r\n", "# bits\n", "\t"};
        pair.colour += between[random() % 7];
      } else if (spec.form == Form::raw_bits) {
        const bool black = random() % 2 == 0;
        sample = black ? 0 : 1;
        const int column = pixel % spec.width;
        packed |= (black ? 1u : 0u) << (7 - column % 8);
        if (column % 8 == 7 || column == spec.width - 1) {
          // The row's unused bits are random: they are not read.
          if (column == spec.width - 1) packed |= random() & ((1u << (7 - column % 8)) - 1);
          pair.colour += static_cast<char>(packed);
          packed = 0;
        }
      } else if (!text) {
        sample = static_cast<int>(random() % (top + 1));
        put_binary(pair.colour, sample, maxval);
      } else {
        const bool odd = spec.odd_every != 0 && random() % spec.odd_every == 0;
        sample = odd ? static_cast<int>(random() % odd_span) - spec.odd_range
                     : static_cast<int>(random() % (top + 1));
        pair.colour += (random() % 9 == 0 && sample >= 0 ? "+0" : "") + std::to_string(sample);
        pair.colour += separators[random() % 5];
      }
      samples[channel] = sample;
    }
    if (alpha) put_binary(pair.colour, static_cast<int>(random() % (top + 1)), maxval);
    if (gray) samples[1] = samples[2] = samples[0];
    pair.red.push_back(samples[0]);
    pair.green.push_back(samples[1]);
    pair.blue.push_back(samples[2]);
    for (const int sample : samples) pair.twin += std::to_string(sample) + " ";
  }
  pair.gray = reference::gray_text("P3", spec.width, spec.height, maxval, pair.red, pair.green,
                                   pair.blue, 3);
  pair.pgm = reference::gray_text("P2", spec.width, spec.height, maxval, pair.red, pair.green,
                                  pair.blue, 1);
  return pair;
}

ImagePair random_image(int width, int height, unsigned seed, int maxval, int odd_every) {
  return random_image(ImageSpec{
      .width = width, .height = height, .seed = seed, .maxval = maxval, .odd_every = odd_every});
}

std::string raw_text(std::string_view header, std::initializer_list<int> bytes) {
  std::string text(header);
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

}  // namespace p3::testing
