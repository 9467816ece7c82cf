// The P3 grammar through the tokenizer: what a header and pixel data read as, and where and how an
// input that cannot be read whole is refused. Every case runs through windows of several sizes, so
// that numbers, signs, whitespace runs and the magic are cut by the window's edge somewhere.
#include "p3_input.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dirty_window.h"
#include "every_kernel.h"
#include "failure.h"
#include "image_record.h"
#include "random_image.h"
#include "readfile.h"
#include "record_reset.h"
#include "team_io.h"
#include "temp_dir.h"
#include "tokenizer.h"

namespace p3 {
namespace {

struct Image {
  std::string magic;
  std::int32_t width, height, maxval;
  std::vector<std::int32_t> red, green, blue;
  bool operator==(const Image&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Image& image) {
  os << '"' << image.magic << "\" " << image.width << 'x' << image.height << ' ' << image.maxval;
  for (std::size_t k = 0; k < image.red.size(); ++k) {
    os << " (" << image.red[k] << ',' << image.green[k] << ',' << image.blue[k] << ')';
  }
  return os;
}

const std::size_t kWindows[] = {1, 2, 3, 4, 7, 16, 1 << 16};

Image parse(const std::string& text, std::size_t window_size, const kernel::Kernel& kernel) {
  std::vector<char> window = testing::dirty_window(window_size);
  Tokenizer input(text, window, kernel);
  const Header header = read_header(input);
  const std::size_t n = header.pixels > 0 ? static_cast<std::size_t>(header.pixels) : 0;
  Image image{header.magic, header.width, header.height, header.maxval, {}, {}, {}};
  image.red.resize(n);
  image.green.resize(n);
  image.blue.resize(n);
  read_pixels(input, header, image.red.data(), image.green.data(), image.blue.data(),
              header.pixels);
  return image;
}

// The message for an input that is refused, as the reader reports it.
std::string refusal(const std::string& text, std::size_t window_size,
                    const kernel::Kernel& kernel) {
  std::vector<char> window = testing::dirty_window(window_size);
  Tokenizer input(text, window, kernel);
  Header header;
  try {
    read_header(input, header);
    const std::int32_t pixels = header.pixels;
    std::vector<std::int32_t> samples(3 * static_cast<std::size_t>(std::max(pixels, 0)));
    read_pixels(input, header, samples.data(), samples.data() + pixels,
                samples.data() + 2 * std::ptrdiff_t{pixels}, pixels);
  } catch (const ReadError& error) {
    return describe(error, input.numbers_read(), header);
  } catch (const Failure& failure) {
    return failure.what;
  }
  return "(read whole)";
}

// Every case runs under each kernel.
class P3Input : public p3::testing::EveryKernel {};
P3_FOR_EVERY_KERNEL(P3Input);

const Image kExample{"P3", 2, 1, 255, {255, 0}, {0, 255}, {0, 255}};

struct ReadCase {
  const char* name;
  std::string text;
  Image expected;
};

std::vector<ReadCase> read_cases() {
  return {
      {"the example image", "P3\n2 1\n255\n255 0 0 0 255 255\n", kExample},
      {"every number on a line", "P3\n2\n1\n255\n255\n0\n0\n0\n255\n255\n", kExample},
      {"CR-LF line ends", "P3\r\n2 1\r\n255\r\n255 0 0 0 255 255\r\n", kExample},
      {"one line", "P3 2 1 255 255 0 0 0 255 255", kExample},
      {"all six whitespace bytes", "P3\t2\v1\f255\r255 \n 0  0\t\t0 255 255", kExample},
      {"surplus triples and bytes after the last pixel are never read",
       "P3\n2 1\n255\n255 0 0 0 255 255 7 7 7 # x", kExample},
      {"a byte glued to the last sample is never read, as nothing after it",
       "P3 1 1 255 1 2 3a",
       {"P3", 1, 1, 255, {1}, {2}, {3}}},
      {"any magic, verbatim", "XY 1 1 9 1 2 3", {"XY", 1, 1, 9, {1}, {2}, {3}}},
      {"a magic with a zero byte ends there",
       std::string("P\0 1 1 9 1 2 3", 14),
       {"P", 1, 1, 9, {1}, {2}, {3}}},
      {"signs, and samples beyond the maximum",
       "P3 1 2 255 -5 +7 300 +0 -0 2147483647",
       {"P3", 1, 2, 255, {-5, 0}, {7, 0}, {300, 2147483647}}},
      {"a signed number may follow without whitespace",
       "P3 1 1 255 1-2-3",
       {"P3", 1, 1, 255, {1}, {-2}, {-3}}},
      {"leading zeros are decimal and no overflow",
       "P3 1 1 0255 00000000000000000009 010 -0000008",
       {"P3", 1, 1, 255, {9}, {10}, {-8}}},
      {"wide samples, signed and with leading zeros",
       "P3 2 1 65535 65535 0 +4095 -1023 0065535 -0000065535",
       {"P3", 2, 1, 65535, {65535, -1023}, {0, 65535}, {4095, -65535}}},
      {"six to ten digits",
       "P3 2 1 1 123456 -1234567 12345678 +123456789 -2147483647 1000000000",
       {"P3", 2, 1, 1, {123456, 123456789}, {-1234567, -2147483647}, {12345678, 1000000000}}},
      {"the 32-bit extremes",
       "P3 1 1 1 -2147483648 2147483647 -000002147483648",
       {"P3", 1, 1, 1, {INT32_MIN}, {INT32_MAX}, {INT32_MIN}}},
      {"width 0", "P3 0 5 255 1 2 3", {"P3", 0, 5, 255, {}, {}, {}}},
      {"height 0", "P3 5 0 255", {"P3", 5, 0, 255, {}, {}, {}}},
      {"one negative dimension", "P3 -2 3 255 1 2 3", {"P3", -2, 3, 255, {}, {}, {}}},
      {"two negative dimensions",
       "P3 -2 -3 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
       {"P3", -2, -3, 1, {1, 4, 7, 10, 13, 16}, {2, 5, 8, 11, 14, 17}, {3, 6, 9, 12, 15, 18}}},
  };
}

TEST_P(P3Input, ReadsWhatTheInputSays) {
  for (const ReadCase& c : read_cases()) {
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      EXPECT_EQ(parse(c.text, window, kernel()), c.expected);
    }
  }
}

// Comments stand wherever whitespace may and read as whitespace; the windows of every size cut
// them, and the numbers around them, somewhere.
std::vector<ReadCase> comment_cases() {
  const std::string long_comment = "#" + std::string(3000, 'c') + "\n";
  return {
      {"after the magic", "P3\n# Created by an editor\n2 1\n255\n255 0 0 0 255 255\n", kExample},
      {"glued to the magic", "P3# plain\n2 1 255 255 0 0 0 255 255", kExample},
      {"before the maximum", "P3\n2 1\n# the maximum:\n255\n255 0 0 0 255 255", kExample},
      {"among the samples", "P3 2 1 255 255 0 # pixel 0 ends\n0 0 # pixel 1\n255 255", kExample},
      {"right after a number", "P3 2 1 255#max\n255 0 0#red\n0 255 255", kExample},
      {"ended by a carriage return", "P3\r# one\r2 1\r255\r# two\r\n255 0 0 0 255 255", kExample},
      {"empty", "P3 #\n2 1 #\n255\n#\n255 0 0 0 255 255", kExample},
      {"several in a row", "P3\n# a\n#b\n  # c\n2 1 255 255 0 0 0 255 255", kExample},
      {"holding digits, signs, '#' and odd bytes",
       std::string("P3 2 1 # 9 -8 +7 ## \0\x7f\xff\t\v\f\n255 255 0 0 0 255 255", 48), kExample},
      {"longer than a window", "P3 2 1 255 255 " + long_comment + "0 0 0 255 255", kExample},
      {"in the surplus, never read", "P3 2 1 255 255 0 0 0 255 255 # x", kExample},
      {"after the last sample, to the end of the file", "P3 2 1 255 255 0 0 0 255 255#", kExample},
  };
}

TEST_P(P3Input, ReadsCommentsAsWhitespace) {
  for (const ReadCase& c : comment_cases()) {
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      EXPECT_EQ(parse(c.text, window, kernel()), c.expected);
    }
  }
}

struct RefusalCase {
  const char* name;
  std::string text;
  std::string message;
};

std::vector<RefusalCase> refusal_cases() {
  return {
      {"an empty file", "",
       "line 1, column 1: expected the magic number (two bytes), found the end of the file"},
      {"a newline alone", "\n",
       "line 2, column 1: expected the magic number (two bytes), found the end of the file"},
      {"one byte", "P",
       "line 1, column 2: expected the magic number (two bytes), found the end of the file"},
      {"the magic alone", "P3\n",
       "line 2, column 1: expected the width (first header number), found the end of the file"},
      {"a comment where the width should be", "P3\n# made by hand\n",
       "line 3, column 1: expected the width (first header number), found the end of the file"},
      {"a comment running to the end of the file", "P3 1 1 255 1 2 # 3",
       "line 1, column 19: expected the blue sample of pixel 1 of 1, found the end of the file"},
      {"a sign before a comment", "P3 1 1 255 1 2 -# 3\n",
       "line 1, column 16: expected the blue sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by '#')"},
      {"an error after comments", "P3 # a\n# b\r# c\n2 1 255\n# d\n1 2 3 x",
       "line 5, column 7: expected the red sample of pixel 2 of 2, found 'x'"},
      {"the height missing", "P3 2",
       "line 1, column 5: expected the height (second header number), "
       "found the end of the file"},
      {"the maximum value missing", "P3 2 1\n",
       "line 2, column 1: expected the maximum sample value, found the end of the file"},
      {"a maximum value that is not a number", "P3 2 1 max 1 2 3",
       "line 1, column 8: expected the maximum sample value, found 'm'"},
      {"a maximum value beyond 32 bits", "P3 2 1 4294967296",
       "line 1, column 8: the maximum sample value does not fit a signed 32-bit integer"},
      {"pixel data cut short", "P3\n2 2\n255\n1 2 3\n",
       "line 5, column 1: expected the red sample of pixel 2 of 4, found the end of the file"},
      {"a triple cut short", "P3\n2 1\n255\n1 2 3 4",
       "line 4, column 8: expected the green sample of pixel 2 of 2, found the end of the file"},
      {"hexadecimal", "P3\n1 1\n255\n0x1F 0 0\n",
       "line 4, column 2: expected the green sample of pixel 1 of 1, found 'x' right after the red "
       "sample 0"},
      {"a letter glued to a number", "P3 1 1 255 12a 3 4",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found 'a' right after the "
       "red "
       "sample 12"},
      {"a letter glued to the last sample of a pixel", "P3 2 1 255 1 2 3x 4 5 6",
       "line 1, column 17: expected the red sample of pixel 2 of 2, found 'x' right after the blue "
       "sample 3"},
      {"a letter glued to a signed number with leading zeros", "P3 1 1 255 1 -007z 3",
       "line 1, column 18: expected the blue sample of pixel 1 of 1, found 'z' right after the "
       "green sample -7"},
      {"a letter glued to the width", "P3 2x2 255",
       "line 1, column 5: expected the height (second header number), found 'x' right after the "
       "width 2"},
      {"a letter glued to the height", "P3 2 2y 255",
       "line 1, column 7: expected the maximum sample value, found 'y' right after the height 2"},
      {"a decimal point in the maximum value", "P3 1 1 2.5e2 1 2 3",
       "line 1, column 9: expected the red sample of pixel 1 of 1, found '.' right after the "
       "maximum sample value 2"},
      {"a zero byte glued to a number", std::string("P3 1 1 255 1 2\0", 15),
       "line 1, column 15: expected the blue sample of pixel 1 of 1, found byte 0x00 right after "
       "the green sample 2"},
      {"a letter after a comment, which parts it from the number", "P3 1 1 255 1#c\nx 2 3",
       "line 2, column 1: expected the green sample of pixel 1 of 1, found 'x'"},
      {"a letter glued to the magic, which is no number", "P3x 1 1 255",
       "line 1, column 3: expected the width (first header number), found 'x'"},
      {"a binary byte", "P3 1 1 255 1 \x01 3",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found byte 0x01"},
      {"a zero byte", std::string("P3 1 1 255 1 2 \0", 16),
       "line 1, column 16: expected the blue sample of pixel 1 of 1, found byte 0x00"},
      // The bytes just outside the digits and the whitespace ranges, beside digits: a kernel whose
      // range were one byte too wide would read each as part of a number or as whitespace. Each
      // stands before the last number, which the careful path reads. (In octal, \016 is 0x0E and
      // \037 is 0x1F.)
      {"'/' right after digits", "P3 1 1 255 12/ 3 4",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found '/'"
       " right after the red sample 12"},
      {"':' right after digits", "P3 1 1 255 12: 3 4",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found ':'"
       " right after the red sample 12"},
      {"'/' right before digits", "P3 1 1 255 1 /2 3",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found '/'"},
      {"':' right before digits", "P3 1 1 255 :1 2 3",
       "line 1, column 12: expected the red sample of pixel 1 of 1, found ':'"},
      {"'/' right after a 16-bit sample", "P3 1 1 65535 65535/ 3 4",
       "line 1, column 19: expected the green sample of pixel 1 of 1, found '/'"
       " right after the red sample 65535"},
      {"':' right after a signed 12-bit sample", "P3 1 1 4095 1 -4095: 4",
       "line 1, column 20: expected the blue sample of pixel 1 of 1, found ':'"
       " right after the green sample -4095"},
      {"':' right before a 10-bit sample", "P3 1 1 1023 1023 :1023 3",
       "line 1, column 18: expected the green sample of pixel 1 of 1, found ':'"},
      {"byte 0x08 between digits", "P3 1 1 255 1\b2 3",
       "line 1, column 13: expected the green sample of pixel 1 of 1, found byte 0x08"
       " right after the red sample 1"},
      {"byte 0x0E between digits", "P3 1 1 255 1\0162 3",
       "line 1, column 13: expected the green sample of pixel 1 of 1, found byte 0x0E"
       " right after the red sample 1"},
      {"byte 0x1F between digits", "P3 1 1 255 7\0378 9",
       "line 1, column 13: expected the green sample of pixel 1 of 1, found byte 0x1F"
       " right after the red sample 7"},
      {"'!' between digits", "P3 1 1 255 7!8 9",
       "line 1, column 13: expected the green sample of pixel 1 of 1, found '!'"
       " right after the red sample 7"},
      {"a sign without digits", "P3 1 1 255 - 1 2",
       "line 1, column 12: expected the red sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by a blank)"},
      {"a sign before a newline", "P3 1 1 255 1 -\n2 3",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by a newline)"},
      {"a sign before a carriage return", "P3 1 1 255 +\r\n1 2 3",
       "line 1, column 12: expected the red sample of pixel 1 of 1, found a sign without digits "
       "('+' followed by a carriage return)"},
      {"a sign before a tab", "P3 1 1 255 1 2 -\t3",
       "line 1, column 16: expected the blue sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by a tab)"},
      {"a sign before a vertical tab", "P3 1 1 255 1 -\v2 3",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by a vertical tab)"},
      {"a sign before a form feed", "P3 1 1 255 +\f1 2 3",
       "line 1, column 12: expected the red sample of pixel 1 of 1, found a sign without digits "
       "('+' followed by a form feed)"},
      {"a sign at the end", "P3 1 1 255 1 2 +",
       "line 1, column 16: expected the blue sample of pixel 1 of 1, found a sign without digits "
       "('+' at the end of the file)"},
      {"a sign before a sign", "P3 1 1 255 +-1 2 3",
       "line 1, column 12: expected the red sample of pixel 1 of 1, found a sign without digits "
       "('+' followed by '-')"},
      {"a sign without digits right after a number, which a sign may follow", "P3 1 1 255 12-x 3",
       "line 1, column 14: expected the green sample of pixel 1 of 1, found a sign without digits "
       "('-' followed by 'x')"},
      {"a sign without digits in the header", "P3 1 -\n255",
       "line 1, column 6: expected the height (second header number), found a sign without digits "
       "('-' followed by a newline)"},
      {"a sample beyond 32 bits", "P3\n1 1\n255\n1 2147483648 3",
       "line 4, column 3: the green sample of pixel 1 of 1 does not fit a signed 32-bit integer"},
      {"a negative sample beyond 32 bits", "P3 1 1 255 -2147483649 0 0",
       "line 1, column 12: the red sample of pixel 1 of 1 does not fit a signed 32-bit integer"},
      {"a ten-digit sample beyond 32 bits", "P3 1 1 65535 4294967295 0 0",
       "line 1, column 14: the red sample of pixel 1 of 1 does not fit a signed 32-bit integer"},
      {"a width beyond 32 bits", "P3 99999999999 1 255",
       "line 1, column 4: the width (first header number) does not fit a signed 32-bit integer"},
      {"a pixel count beyond 32 bits", "P3 70000 70000 255",
       "the pixel count 70000 times 70000 does not fit a signed 32-bit integer"},
      {"a negative pixel count beyond 32 bits", "P3 -70000 70000 255",
       "the pixel count -70000 times 70000 does not fit a signed 32-bit integer"},
      {"a plain gray image", "P2 2 1 255 7 8",
       "line 1, column 15: expected the blue sample of pixel 1 of 2, found the end of the file "
       "(the magic \"P2\" marks a plain gray image; these programs read the colour forms \"P3\" "
       "and \"P6\"; netpbm's ppmtoppm makes \"P6\" of it, as does ImageMagick's 'convert FILE "
       "ppm:-')"},
      {"a binary gray image", "P5 2 1 255\n\x07\x08",
       "line 2, column 1: expected the red sample of pixel 1 of 2, found byte 0x07 (the magic "
       "\"P5\" marks a binary gray image; these programs read the colour forms \"P3\" and "
       "\"P6\"; netpbm's ppmtoppm makes \"P6\" of it, as does ImageMagick's 'convert FILE "
       "ppm:-')"},
      {"a PAM image", "P7\nWIDTH 2\n",
       "line 2, column 1: expected the width (first header number), found 'W' (the magic \"P7\" "
       "marks a PAM image; these programs read the colour forms \"P3\" and \"P6\"; netpbm's "
       "pamtopnm | ppmtoppm makes \"P6\" of it, as does ImageMagick's 'convert FILE ppm:-')"},
      {"no hint for another magic", "Q6 1 1 255 x",
       "line 1, column 12: expected the red sample "
       "of pixel 1 of 1, found 'x'"},
  };
}

TEST_P(P3Input, RefusesWhatCannotBeReadWholeAndSaysWhere) {
  for (const RefusalCase& c : refusal_cases()) {
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      EXPECT_EQ(refusal(c.text, window, kernel()), c.message);
    }
  }
}

// The raw form: "P6", the header as in the plain form, one whitespace byte, then the samples as
// bytes, one each below a maximum of 256 and two (the most significant first) from 256 on.
using testing::raw_text;

std::vector<ReadCase> raw_cases() {
  return {
      {"the example image",
       raw_text("P6\n2 1\n255\n", {255, 0, 0, 0, 255, 255}),
       {"P6", 2, 1, 255, {255, 0}, {0, 255}, {0, 255}}},
      {"netpbm's own layout, one line",
       raw_text("P6 2 1 255 ", {1, 2, 3, 4, 5, 6}),
       {"P6", 2, 1, 255, {1, 4}, {2, 5}, {3, 6}}},
      {"comments in the header",
       raw_text("P6# raw\n2 # w\n1\n#m\n255\n", {1, 2, 3, 4, 5, 6}),
       {"P6", 2, 1, 255, {1, 4}, {2, 5}, {3, 6}}},
      {"a whitespace byte that is a sample's too",
       raw_text("P6 1 1 255\n", {'\n', ' ', '#'}),
       {"P6", 1, 1, 255, {'\n'}, {' '}, {'#'}}},
      {"each whitespace byte ends the header",
       raw_text("P6 1 1 255\t", {'\r', '\v', '\f'}),
       {"P6", 1, 1, 255, {'\r'}, {'\v'}, {'\f'}}},
      {"a carriage return ends it; the newline after it is a sample",
       raw_text("P6 1 1 255\r", {'\n', 0, 9}),
       {"P6", 1, 1, 255, {'\n'}, {0}, {9}}},
      {"samples beyond a small maximum",
       raw_text("P6 1 1 1\n", {0, 1, 255}),
       {"P6", 1, 1, 1, {0}, {1}, {255}}},
      {"two bytes a sample from 256 on, the first the high one",
       raw_text("P6 2 1 256\n", {0, 1, 1, 0, 255, 255, 0x12, 0x34, 0, 0, 0x80, 0x01}),
       {"P6", 2, 1, 256, {1, 0x1234}, {256, 0}, {65535, 0x8001}}},
      {"the largest maximum",
       raw_text("P6 1 1 65535\n", {0xFF, 0xFE, 0x00, 0xFF, 0x01, 0x00}),
       {"P6", 1, 1, 65535, {0xFFFE}, {0xFF}, {0x100}}},
      {"the last one-byte maximum",
       raw_text("P6 1 1 255\n", {0xFF, 0xFE, 0x00}),
       {"P6", 1, 1, 255, {0xFF}, {0xFE}, {0}}},
      {"leading zeros and a sign in the header",
       raw_text("P6 +02 01 000255 ", {1, 2, 3, 4, 5, 6}),
       {"P6", 2, 1, 255, {1, 4}, {2, 5}, {3, 6}}},
      {"bytes after the last sample are never read",
       raw_text("P6 1 1 255\n", {7, 8, 9, 'x', 0}),
       {"P6", 1, 1, 255, {7}, {8}, {9}}},
      {"no pixel: nothing after the whitespace byte is read",
       "P6 0 5 255\nxyz",
       {"P6", 0, 5, 255, {}, {}, {}}},
      {"one negative dimension", "P6 -2 3 255 ", {"P6", -2, 3, 255, {}, {}, {}}},
      {"two negative dimensions, a positive count",
       raw_text("P6 -1 -1 255 ", {1, 2, 3}),
       {"P6", -1, -1, 255, {1}, {2}, {3}}},
  };
}

TEST_P(P3Input, ReadsTheRawForm) {
  for (const ReadCase& c : raw_cases()) {
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      EXPECT_EQ(parse(c.text, window, kernel()), c.expected);
    }
  }
}

// Raw images of every length around the kernels' steps (8 and 16 pixels), one and two bytes a
// sample, read through windows that cut pixels and samples anywhere (sizes prime to 3 and 6), read
// as the samples they were made of: the vector steps, the pixels left after them and those cut by
// the window's end all give the bytes' values.
TEST_P(P3Input, ReadsEveryRawLengthAsTheSamplesItHolds) {
  const std::size_t windows[] = {5, 64, 100, 1001, 1 << 16};
  for (const int maxval : {255, 65535}) {
    for (const int pixels : {1, 7, 8, 9, 15, 16, 17, 31, 33, 47, 48, 49, 100, 1000, 20000}) {
      const testing::ImagePair image = testing::random_image({.width = pixels,
                                                              .height = 1,
                                                              .seed = 20261219u + pixels,
                                                              .maxval = maxval,
                                                              .form = testing::Form::raw});
      const Image expected{"P6", pixels, 1, maxval, image.red, image.green, image.blue};
      for (const std::size_t window : windows) {
        SCOPED_TRACE("maximum " + std::to_string(maxval) + ", " + std::to_string(pixels) +
                     " pixels, window " + std::to_string(window));
        ASSERT_EQ(parse(image.colour, window, kernel()), expected);
      }
    }
  }
}

// A raw image is refused where its header is not numbers or not complete, where its maximum is out
// of range or no whitespace byte follows it, and where the raster ends before its last sample.
std::vector<RefusalCase> raw_refusal_cases() {
  return {
      {"the magic alone", "P6",
       "line 1, column 3: expected the width (first header number), found the end of the file"},
      {"no maximum", "P6\n2 1\n",
       "line 3, column 1: expected the maximum sample value, found the end of the file"},
      {"a header that is not numbers", "P6 2 x 255\n",
       "line 1, column 6: expected the height (second header number), found 'x'"},
      {"a maximum of 0", "P6\n2 1\n0\n\x01",
       "line 3, column 1: the maximum sample value 0 of a raw image is not from 1 to 65535"},
      {"a maximum above 65535", "P6 2 1 0065536 \x01",
       "line 1, column 8: the maximum sample value 65536 of a raw image is not from 1 to 65535"},
      {"a negative maximum", "P6 2 1 -255 ",
       "line 1, column 8: the maximum sample value -255 of a raw image is not from 1 to 65535"},
      {"a pixel count beyond 32 bits", "P6\n70000 70000 255\n",
       "line 2, column 1: the pixel count 70000 times 70000 does not fit a signed 32-bit integer"},
      {"nothing after the maximum", "P6 1 1 255",
       "line 1, column 11: expected one whitespace byte after the maximum sample value, found the "
       "end of the file"},
      {"a comment right after the maximum", "P6 1 1 255#c\n\x01\x02\x03",
       "line 1, column 11: expected one whitespace byte after the maximum sample value, found "
       "'#'"},
      {"a byte glued to the maximum", std::string("P6 1 1 255\0\x01\x02\x03", 14),
       "line 1, column 11: expected one whitespace byte after the maximum sample value, found "
       "byte 0x00"},
      {"no sample", "P6\n2 1\n255\n",
       "byte offset 11: expected 6 samples of one byte each, found the end of the file after 0"},
      {"a raster cut short", raw_text("P6\n2 1\n255\n", {255, 0, 0, 7}),
       "byte offset 15: expected 6 samples of one byte each, found the end of the file after 4"},
      {"a two-byte sample cut in half", raw_text("P6 1 1 1023\n", {1, 2, 3}),
       "byte offset 15: expected 3 samples of two bytes each, found the end of the file after 1 "
       "and one byte"},
      {"many pixels announced, few there", raw_text("P6 1000 1000 65535\n", {1, 2, 3, 4}),
       "byte offset 23: expected 3000000 samples of two bytes each, found the end of the file "
       "after 2"},
  };
}

TEST_P(P3Input, RefusesARawImageThatCannotBeReadWholeAndSaysWhere) {
  for (const RefusalCase& c : raw_refusal_cases()) {
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      EXPECT_EQ(refusal(c.text, window, kernel()), c.message);
    }
  }
}

TEST_P(P3Input, CountsLinesAcrossWindows) {
  std::string text = "P3\n3 2\n255\n";
  for (int line = 0; line < 5; ++line) text += "1 2 3\n";
  text += "4 5 ?";
  for (const std::size_t window : kWindows) {
    SCOPED_TRACE("window " + std::to_string(window));
    EXPECT_EQ(refusal(text, window, kernel()),
              "line 9, column 5: expected the blue sample of pixel 6 of 6, found '?'");
  }
}

// The team's reader (--parallel-io) against the serial one, on every case above: the same record,
// or the same message, for teams of several sizes and with stretches of 1 byte and more, so that a
// stretch's edge falls at every byte of the smaller cases: in a number, between a sign and its
// digits, at a carriage return before its newline, at a comment's '#' and inside it, in the
// header, in a raw raster and inside a two-byte sample.
struct Outcome {
  std::string message;  // empty when the input was read
  Image image;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  return outcome.message.empty() ? os << outcome.image : os << outcome.message;
}

template <class Read>
Outcome outcome_of(Read read) {
  testing::reset_record();
  try {
    read();
  } catch (const Failure& failure) {
    return {failure.file + ": " + failure.what, {}};
  }
  const std::size_t n = pixel_count() > 0 ? static_cast<std::size_t>(pixel_count()) : 0;
  Outcome outcome{"", {valor, fil, col, res, {R, R + n}, {G, G + n}, {B, B + n}}};
  testing::reset_record();
  return outcome;
}

TEST_P(P3Input, TheTeamReadsEveryInputAsTheSerialReader) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const auto& cases : {read_cases(), comment_cases(), raw_cases()}) {
    for (const ReadCase& c : cases) inputs.emplace_back(c.name, c.text);
  }
  for (const auto& cases : {refusal_cases(), raw_refusal_cases()}) {
    for (const RefusalCase& c : cases) inputs.emplace_back(c.name, c.text);
  }
  // Larger images, whose stretches hold many numbers: comments, CR-LF pairs and wide samples among
  // them, and a surplus number, a long number and a stray byte at the end, which the serial reader
  // must judge.
  const testing::ImagePair plain =
      testing::random_image({.width = 37, .height = 5, .seed = 31, .odd_every = 5});
  std::string commented = plain.colour;
  for (std::size_t at = 40; at < commented.size(); at += 97) {
    commented.insert(commented.find(' ', at), at % 2 == 0 ? " # a 1 2 #\r\n" : "\n#x\n\r");
  }
  inputs.emplace_back("a random image", plain.colour);
  inputs.emplace_back("a random image with comments and CR-LF pairs", commented);
  inputs.emplace_back("a surplus number", plain.colour + " 7");
  inputs.emplace_back("a number too long for the fast path", plain.colour + " 000000000001");
  inputs.emplace_back("a stray byte after the last sample", plain.colour + "x");
  inputs.emplace_back("a stray byte among the samples", "P3 2 1 255 1 2 3 4 5 6x 7");
  for (const int maxval : {255, 65535}) {
    const testing::ImagePair raw = testing::random_image(
        {.width = 29, .height = 3, .seed = 7, .maxval = maxval, .form = testing::Form::raw});
    inputs.emplace_back("a random raw image of maximum " + std::to_string(maxval), raw.colour);
    inputs.emplace_back("a raw image cut short, maximum " + std::to_string(maxval),
                        raw.colour.substr(0, raw.colour.size() - 3));
  }
  // Those that the team reads itself, rather than hand to the serial reader.
  const std::set<std::string> by_team = {
      "the example image", "a random image", "a random image with comments and CR-LF pairs",
      "a random raw image of maximum 255", "a random raw image of maximum 65535"};
  const testing::TempDir dir;
  for (const auto& [name, text] : inputs) {
    const std::string path = dir.write("input.ppm", text).string();
    const Outcome serial = outcome_of([&] { readfile(path.c_str()); });
    for (const int team : {1, 2, 3, 7, 16, 64}) {
      omp_set_num_threads(team);
      for (const std::size_t stretch : {std::size_t{1}, std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE(name + ", team " + std::to_string(team) + ", stretch " +
                     std::to_string(stretch));
        bool read_by_team = false;
        EXPECT_EQ(outcome_of([&] {
                    read_by_team = team_readfile(path.c_str(), stretch, nullptr, &kernel());
                  }),
                  serial);
        EXPECT_TRUE(read_by_team || !by_team.contains(name)) << "the serial reader read it";
      }
    }
  }
}

}  // namespace
}  // namespace p3
