/*
 * Turns a seed into a test image: the encoded text of the requested form, a P3 twin of the same
 * levels, the levels themselves and their gray images. random_image writes the header first, then
 * a SampleWriter appends each encoded sample to the same string and returns its level, which goes
 * into the twin and the lists that the gray images are computed from. Every draw advances one
 * generator, so adding, dropping or reordering draws changes the image that a seed gives.
 */
#include "random_image.h"

#include <random>

#include "gray_text.h"

namespace p3::testing {

namespace {

// For PAM the prefix decides, so RGB_ALPHA is colour too and any other tuple type, even an empty
// one, counts as gray.
bool gray_form(const ImageParams& params) {
  return params.form == Form::plain_gray || params.form == Form::raw_gray ||
         params.form == Form::plain_bits || params.form == Form::raw_bits ||
         (params.form == Form::pam && params.tuple_type.find("RGB") != 0);
}

bool bit_form(const ImageParams& params) {
  return params.form == Form::plain_bits || params.form == Form::raw_bits ||
         (params.form == Form::pam && params.tuple_type.find("BLACKANDWHITE") == 0);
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

// The header of the image in its form.
std::string header_of(const ImageParams& params, int maxval, int depth) {
  // Appended rather than "P3\n" + std::string, which GCC 12 for s390x flags with a false
  // -Wrestrict.
  std::string header = magic_of(params.form);
  header += "\n";
  if (params.form == Form::pam) {
    header += "WIDTH " + std::to_string(params.width) + "\nHEIGHT " +
              std::to_string(params.height) + "\nDEPTH " + std::to_string(depth) + "\nMAXVAL " +
              std::to_string(maxval) + "\nTUPLTYPE " + params.tuple_type + "\nENDHDR\n";
  } else {
    header += std::to_string(params.width) + " " + std::to_string(params.height) + "\n";
    if (params.form != Form::plain_bits && params.form != Form::raw_bits) {
      header += std::to_string(maxval) + "\n";
    }
  }
  return header;
}

// Draws the samples of an image and writes them in its form, one at a time.
class SampleWriter {
 public:
  // Keeps references to `params` and `text`, so both must outlive the writer.
  SampleWriter(const ImageParams& params, int maxval, std::string& text)
      : params_(params), random_(params.seed), top_(static_cast<unsigned>(maxval)), text_(text) {}

  // The next sample, of pixel `pixel`; a bitmap's is its level.
  int next(int pixel) {
    switch (params_.form) {
      case Form::plain_bits:
        return plain_bit();
      case Form::raw_bits:
        return packed_bit(pixel);
      case Form::plain:
      case Form::plain_gray:
        return plain_sample();
      case Form::raw:
      case Form::raw_gray:
      case Form::pam:
        break;
    }
    // PAM's black-and-white samples come here too: with a maximum of 1 the byte is the level
    // itself, not inverted as in P1 and P4.
    return binary_sample();
  }

  // An alpha sample, random.
  void alpha() { put_binary(static_cast<int>(random_() % (top_ + 1))); }

 private:
  void put_binary(int sample) {
    // Under a maximum of 1023 the sample 1023 becomes the bytes 0x03 0xFF, and the sample 5 still
    // takes two, 0x00 0x05.
    if (top_ > 255) text_ += static_cast<char>(sample >> 8);
    text_ += static_cast<char>(sample & 0xFF);
  }

  int binary_sample() {
    const auto sample = static_cast<int>(random_() % (top_ + 1));
    put_binary(sample);
    return sample;
  }

  int plain_sample() {
    const char* const separators[] = {" ", "\n", "\t", "\r\n", "  "};
    const auto odd_span = 2 * static_cast<std::uint32_t>(params_.odd_range);
    // The test for 0 comes first, which avoids a remainder by zero and also spends no draw.
    const bool odd = params_.odd_every != 0 && random_() % params_.odd_every == 0;
    // The cast precedes the subtraction to keep it signed: with an `odd_range` of 1000 a draw of 0
    // to 1999 becomes -1000 to 999.
    const int sample = odd ? static_cast<int>(random_() % odd_span) - params_.odd_range
                           : static_cast<int>(random_() % (top_ + 1));
    // A 7 may be written as "+07"; a negative sample keeps its bare sign, since "+0-7" is no
    // number.
    text_ += (random_() % 9 == 0 && sample >= 0 ? "+0" : "") + std::to_string(sample);
    text_ += separators[random_() % 5];
    return sample;
  }

  int plain_bit() {
    // The comment entry carries its own newline, without which it would swallow the bits after it.
    const char* const between[] = {"", "", " ", "\n", "\r\n", "# bits\n", "\t"};
    const bool black = random_() % 2 == 0;
    text_ += black ? '1' : '0';
    text_ += between[random_() % 7];
    return black ? 0 : 1;
  }

  int packed_bit(int pixel) {
    const bool black = random_() % 2 == 0;
    const int column = pixel % params_.width;
    // The leftmost pixel takes the highest bit: column 10 lands in bit 5 of its row's second byte.
    packed_ |= (black ? 1u : 0u) << (7 - column % 8);
    // A byte goes out when full or at the row's end, so pixels must come in row order. At width 61
    // the last column, 60, fills bit 3, and the mask 7 covers the three bits below.
    if (column % 8 == 7 || column == params_.width - 1) {
      // The row's unused bits are random: they are not read.
      if (column == params_.width - 1) packed_ |= random_() & ((1u << (7 - column % 8)) - 1);
      text_ += static_cast<char>(packed_);
      packed_ = 0;
    }
    return black ? 0 : 1;
  }

  const ImageParams& params_;
  std::mt19937 random_;
  unsigned top_;
  std::string& text_;
  unsigned packed_ = 0;  // the bits of a raw bitmap's byte so far
};

}  // namespace

ImagePair random_image(const ImageParams& params) {
  const bool gray = gray_form(params);
  const int maxval = bit_form(params) ? 1 : params.maxval;
  const bool alpha =
      params.form == Form::pam && params.tuple_type.find("_ALPHA") != std::string::npos;
  ImagePair pair;
  pair.colour = header_of(params, maxval, (gray ? 1 : 3) + (alpha ? 1 : 0));
  pair.twin = "P3\n";
  pair.twin += std::to_string(params.width) + " " + std::to_string(params.height) + "\n" +
               std::to_string(maxval) + "\n";
  SampleWriter writer(params, maxval, pair.colour);
  for (int pixel = 0; pixel < params.width * params.height; ++pixel) {
    int samples[3] = {0, 0, 0};
    for (int channel = 0; channel < (gray ? 1 : 3); ++channel)
      samples[channel] = writer.next(pixel);
    if (alpha) writer.alpha();
    // A gray level stands in all three channels, so the twin and the lists have the same shape for
    // every form.
    if (gray) samples[1] = samples[2] = samples[0];
    pair.red.push_back(samples[0]);
    pair.green.push_back(samples[1]);
    pair.blue.push_back(samples[2]);
    for (const int sample : samples) pair.twin += std::to_string(sample) + " ";
  }
  pair.gray = reference::gray_text("P3", params.width, params.height, maxval, pair.red, pair.green,
                                   pair.blue, 3);
  pair.pgm = reference::gray_text("P2", params.width, params.height, maxval, pair.red, pair.green,
                                  pair.blue, 1);
  return pair;
}

ImagePair random_image(int width, int height, unsigned seed, int maxval, int odd_every) {
  return random_image(ImageParams{
      .width = width, .height = height, .seed = seed, .maxval = maxval, .odd_every = odd_every});
}

std::string raw_text(std::string_view header, std::initializer_list<int> bytes) {
  std::string text(header);
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

}  // namespace p3::testing
