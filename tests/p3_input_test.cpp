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

// What one reading of an input gives, with the samples split into three planes of one length.
// Width and height are kept as the header wrote them, sign and all, so "-2 -3" is stored as such
// although its six pixels are read.
struct Image {
  std::string magic;
  std::int32_t width, height, maxval;
  std::vector<std::int32_t> red, green, blue;
  // Members are compared in the order they are declared and vectors by length and content, so a
  // plane that is too long or too short fails as surely as a wrong sample.
  bool operator==(const Image&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both sides of a failed comparison
// with it. The example image prints as "P3" 2x1 255 (255,0,0) (0,255,255), the samples put back
// into pixels.
std::ostream& operator<<(std::ostream& os, const Image& image) {
  os << '"' << image.magic << "\" " << image.width << 'x' << image.height << ' ' << image.maxval;
  // The length of red bounds the indexing of all three planes, so green and blue have to be at
  // least as long. Both makers of an Image in these tests, parse and outcome_of, give the three
  // one length.
  for (std::size_t k = 0; k < image.red.size(); ++k) {
    os << " (" << image.red[k] << ',' << image.green[k] << ',' << image.blue[k] << ')';
  }
  return os;
}

// A window of 1 byte puts an edge between any two neighbouring bytes of the input, the small ones
// cut tokens at varying places, and 65536 bytes hold any of the table cases whole, so one case
// takes both the refilling and the uninterrupted way through the tokenizer.
const std::size_t kWindows[] = {1, 2, 3, 4, 7, 16, 1 << 16};

// Reads header and pixels in the order the tokenizer needs, since both calls draw on the same
// input position. Nothing is caught here: a refusal of an input that should be read leaves the
// function as an exception, which GoogleTest reports as a failure of the running test.
Image parse(const std::string& text, std::size_t window_size, const kernel::Kernel& kernel) {
  // The window is declared before the tokenizer that works in it, so it is destroyed after it.
  std::vector<char> window = testing::dirty_window(window_size);
  Tokenizer input(text, window, kernel);
  const Header header = read_header(input);
  // The pixel count is a signed product: "-2 3" gives -6, "0 5" gives 0 and "-2 -3" gives 6. A
  // negative count turned straight into std::size_t would become an enormous length and the
  // resizes below would throw, so anything below 1 becomes an empty plane.
  const std::size_t n = header.pixels > 0 ? static_cast<std::size_t>(header.pixels) : 0;
  Image image{header.magic, header.width, header.height, header.maxval, {}, {}, {}};
  image.red.resize(n);
  image.green.resize(n);
  image.blue.resize(n);
  // The count goes in as the header has it, not as the clamped n, so read_pixels is also tested
  // with zero and negative counts. For those the planes are empty and their pointers must not be
  // written through.
  read_pixels(input, header, image.red.data(), image.green.data(), image.blue.data(),
              header.pixels);
  return image;
}

// The message for an input that is refused, as the reader reports it.
std::string refusal(const std::string& text, std::size_t window_size,
                    const kernel::Kernel& kernel) {
  std::vector<char> window = testing::dirty_window(window_size);
  Tokenizer input(text, window, kernel);
  // The header lives outside the try block and is filled in place, because a header returned by
  // value would be lost when reading throws. The handler needs the part read so far: for "P3 2x2
  // 255" the message names the width 2 that the 'x' is glued to.
  Header header;
  try {
    read_header(input, header);
    const std::int32_t pixels = header.pixels;
    // One buffer holds the three planes end to end: for 2 pixels red starts at 0, green at 2 and
    // blue at 4, six samples in all. The factor 3 is applied in std::size_t, and the factor 2
    // below in std::ptrdiff_t, so that neither product can overflow 32 bits for a large count.
    std::vector<std::int32_t> samples(3 * static_cast<std::size_t>(std::max(pixels, 0)));
    read_pixels(input, header, samples.data(), samples.data() + pixels,
                samples.data() + 2 * std::ptrdiff_t{pixels}, pixels);
  } catch (const ReadError& error) {
    // A ReadError becomes text here, from the error itself, the count of numbers read and the
    // header so far. The count is what tells a width from a maximum, or the red sample of pixel 2
    // from the green one.
    return describe(error, input.numbers_read(), header);
  } catch (const Failure& failure) {
    // A Failure already carries its finished text. Its file name is left out, as these inputs come
    // from memory; outcome_of, which reads real files, puts the name in front.
    return failure.what;
  }
  // No case expects this text, so an input that should be refused but is read to its end fails its
  // comparison, and the failure shows plainly what happened.
  return "(read whole)";
}

// Every case runs under each kernel.
class P3Input : public p3::testing::EveryKernel {};
P3_FOR_EVERY_KERNEL(P3Input);

// The planes are the columns of the file's triples: "255 0 0 0 255 255" is the pixels (255,0,0)
// and (0,255,255), so red takes the samples 1 and 4, green 2 and 5, and blue 3 and 6.
const Image kExample{"P3", 2, 1, 255, {255, 0}, {0, 255}, {0, 255}};

struct ReadCase {
  // The name appears in the failure trace, and the team test also looks it up in its list of
  // inputs that the team must read itself. Renaming a case that is listed there would quietly drop
  // that check.
  const char* name;
  // A std::string rather than a pointer, because some inputs hold zero bytes. Such a literal has
  // to be given with its length: converted without one, it would end at its first zero byte.
  std::string text;
  Image expected;
};

struct RefusalCase {
  const char* name;
  std::string text;
  // The whole message, compared byte for byte, so a change of wording in the reader has to be made
  // in these tables too. Lines, columns and pixels count from 1.
  std::string message;
};

// What a case gives through a window of `window` bytes, and what it should give: the image it
// holds, or the refusal it earns.
Image outcome(const ReadCase& c, std::size_t window, const kernel::Kernel& kernel) {
  return parse(c.text, window, kernel);
}
// Overloads of outcome and expected, chosen by the case's type, let one loop serve both kinds of
// table. A new kind of case needs its own pair, and what the two return must be comparable with
// each other and printable.
const Image& expected(const ReadCase& c) {
  return c.expected;
}
std::string outcome(const RefusalCase& c, std::size_t window, const kernel::Kernel& kernel) {
  return refusal(c.text, window, kernel);
}
const std::string& expected(const RefusalCase& c) {
  return c.message;
}

// Each case read through windows of every size.
template <class Case>
void expect_through_every_window(const std::vector<Case>& cases, const kernel::Kernel& kernel) {
  for (const Case& c : cases) {
    for (const std::size_t window : kWindows) {
      // The case and the window are named in any failure below, which otherwise would show just
      // the two values.
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      // EXPECT rather than ASSERT, so that one wrong case does not hide the others: the pattern of
      // windows that fail tells whether the grammar or the handling of a window's edge is at
      // fault.
      EXPECT_EQ(outcome(c, window, kernel), expected(c));
    }
  }
}

// Plain inputs that are to be read, and what they hold. The team test runs the same table, so a
// case added here has to give the same result through readfile and team_readfile as well.
std::vector<ReadCase> read_cases() {
  // Some rules the rows fix: a number ends where a sign begins, so "1-2-3" is 1, -2 and -3.
  // Overflow is judged by the value and not by the count of digits, so -000002147483648 is still
  // the smallest 32-bit integer. The magic is two bytes, taken as text up to a zero byte: 'P' and
  // zero give "P". With no pixel to read, as for "0 5", the numbers after the maximum are not
  // looked at.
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
  expect_through_every_window(read_cases(), kernel());
}

// Comments stand wherever whitespace may and read as whitespace; the windows of every size cut
// them, and the numbers around them, somewhere.
std::vector<ReadCase> comment_cases() {
  // With its '#' and newline the comment is 3002 bytes long: it outlasts every window but the
  // largest, so the state of being inside a comment has to survive many refills, while the window
  // of 65536 bytes holds it whole.
  const std::string long_comment = "#" + std::string(3000, 'c') + "\n";
  // A comment ends at a newline or a carriage return, or with the input; tabs, vertical tabs, form
  // feeds and zero bytes inside it do not end it. It also ends a number it is glued to, so "0#red"
  // is the sample 0. The length 48 counts the zero byte and leaves out the literal's own
  // terminator; it has to follow any change to that text.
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
  expect_through_every_window(comment_cases(), kernel());
}

// Plain inputs that are to be refused. The position is that of the byte that cannot be used, or of
// the start of a number that is too large or a sign without digits. In "P3 1 1 255 12a 3 4" the 12
// stands in columns 12 and 13 and is accepted, so the 'a' is reported at column 14, against the
// green sample that was due next.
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
       "line 6, column 7: expected the red sample of pixel 2 of 2, found 'x'"},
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
      {"a pixel count beyond 32 bits, told where the width starts", "P3 70000 70000 255",
       "line 1, column 4: the pixel count 70000 times 70000 does not fit a signed 32-bit "
       "integer"},
      {"a negative pixel count beyond 32 bits", "P3\n# w\n -70000 70000 255",
       "line 3, column 2: the pixel count -70000 times 70000 does not fit a signed 32-bit "
       "integer"},
      {"lines ended by a carriage return alone", "P3\r1 1\r255\r1 2 x",
       "line 4, column 5: expected the blue sample of pixel 1 of 1, found 'x'"},
      {"lines ended by both, one line end a pair", "P3\r\n1 1\r\n255\r\n1 2 x",
       "line 4, column 5: expected the blue sample of pixel 1 of 1, found 'x'"},
      {"every line end in one header", "P3\n\r\n\r# c\r1 1 255 x",
       "line 5, column 9: expected the red sample of pixel 1 of 1, found 'x'"},
      {"a carriage return twice is two line ends", "P3\r\r1 1 255\n\n\r1x",
       "line 6, column 2: expected the green sample of pixel 1 of 1, found 'x' right after the "
       "red sample 1"},
      {"another magic is read as the plain colour form", "Q6 1 1 255 x",
       "line 1, column 12: expected the red sample "
       "of pixel 1 of 1, found 'x'"},
  };
}

// This holds the reader to two things at once, that it refuses and that it gives the same position
// for every window. A line or column that was lost or counted twice at a refill would show as a
// message that differs between window sizes.
TEST_P(P3Input, RefusesWhatCannotBeReadWholeAndSaysWhere) {
  expect_through_every_window(refusal_cases(), kernel());
}

// The raw form: "P6", the header as in the plain form, one whitespace byte, then the samples as
// bytes, one each below a maximum of 256 and two (the most significant first) from 256 on.
using testing::raw_text;

// Raw inputs that are to be read. The header is written as text and the raster as a list of byte
// values, which raw_text puts together, so samples of 0 need no string lengths counted by hand.
std::vector<ReadCase> raw_cases() {
  // Exactly one whitespace byte parts the header from the raster, and from there on no byte is
  // whitespace or a comment: after "255\r" a newline is the sample 10, although in the plain form
  // the two would be one line end. Two-byte samples are 256 times the first byte plus the second:
  // 1, 0 is 256 and 0x80, 0x01 is 32769. The width goes from one byte to two between the maxima
  // 255 and 256, and both are here.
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
  expect_through_every_window(raw_cases(), kernel());
}

// Raw images of every length around the kernels' steps (8 and 16 pixels), one and two bytes a
// sample, read through windows that cut pixels and samples anywhere (sizes prime to 3 and 6), read
// as the samples they were made of: the vector steps, the pixels left after them and those cut by
// the window's end all give the bytes' values.
TEST_P(P3Input, ReadsEveryRawLengthAsTheSamplesItHolds) {
  // None of these sizes is a multiple of 3, so a full window does not end on a pixel's edge when
  // it starts on one. Five bytes hold one pixel of one-byte samples and two bytes more, and cannot
  // hold a whole pixel of two-byte samples, which takes six.
  const std::size_t windows[] = {5, 64, 100, 1001, 1 << 16};
  for (const int maxval : {255, 65535}) {
    // The lengths stand just below, at and just above multiples of 8 and 16, where a loop over
    // whole steps hands over to the one for the rest. With 20000 pixels the raster is 60000 bytes
    // or 120000, so the wider one outgrows even the largest window.
    for (const int pixels : {1, 7, 8, 9, 15, 16, 17, 31, 33, 47, 48, 49, 100, 1000, 20000}) {
      const testing::ImagePair image = testing::random_image({.width = pixels,
                                                              .height = 1,
                                                              .seed = 20261219u + pixels,
                                                              .maxval = maxval,
                                                              .form = testing::Form::raw});
      // The expected planes are those the builder made the file from, not ones read back by
      // another reader, so an error that several readers share would still be seen.
      const Image expected{"P6", pixels, 1, maxval, image.red, image.green, image.blue};
      for (const std::size_t window : windows) {
        SCOPED_TRACE("maximum " + std::to_string(maxval) + ", " + std::to_string(pixels) +
                     " pixels, window " + std::to_string(window));
        // ASSERT ends the test at the first mismatch, since a failure prints every pixel of both
        // images, up to 20000 of them.
        ASSERT_EQ(parse(image.colour, window, kernel()), expected);
      }
    }
  }
}

// A raw image is refused where its header is not numbers or not complete, where its maximum is out
// of range or no whitespace byte follows it, and where the raster ends before its last sample.
std::vector<RefusalCase> raw_refusal_cases() {
  // Faults of the header are told by line and column, a raster that is too short by its byte
  // offset, as a raster has no lines. The offset is where the input ends: "P6 1 1 1023\n" is 12
  // bytes and three more follow, so it is 15, and those three bytes are one sample of two bytes
  // and half of another. The maximum is judged by its value, so 0065536 is refused as 65536.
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
  expect_through_every_window(raw_refusal_cases(), kernel());
}

// The gray forms (P2, P5), the bitmaps (P1, P4) and PAM (P7): a gray sample is each of the
// pixel's three, a bitmap's 1 is black (level 0) and its 0 white (level 1) under the maximum 1,
// and PAM's alpha is read and left out.
std::vector<ReadCase> form_cases() {
  // Two pixels of four samples each, so the raster is eight bytes. Of 1 2 3 255 4 5 6 0 the fourth
  // and eighth are alpha and are skipped, which leaves (1,2,3) and (4,5,6).
  const std::string pam_rgb_alpha =
      "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  // In P4 each row starts on a new byte: 0xA0 is 1010 0000, of which a row of three takes 1, 0, 1
  // and gives the levels 0, 1, 0. 0xBF begins with the same three bits and must give the same row,
  // which shows that the unused five are ignored. Nine pixels take two bytes a row, so 0x01 and
  // 0x80 are seven 0 bits and two 1 bits. PAM's black and white is not inverted: its 0 stays level
  // 0, unlike the 1 of a bitmap.
  return {
      {"plain gray", "P2\n3 1\n9\n1 5 9\n", {"P2", 3, 1, 9, {1, 5, 9}, {1, 5, 9}, {1, 5, 9}}},
      {"plain gray: signs, samples beyond the maximum, comments, carriage returns",
       "P2\r# c\r2 2\r9\r-3 +12\r0\r# d\r\n7",
       {"P2", 2, 2, 9, {-3, 12, 0, 7}, {-3, 12, 0, 7}, {-3, 12, 0, 7}}},
      {"plain gray: a byte glued to the last sample is never read",
       "P2 1 1 9 4x",
       {"P2", 1, 1, 9, {4}, {4}, {4}}},
      {"raw gray, one byte a sample",
       raw_text("P5\n3 1\n255\n", {0, 128, 255}),
       {"P5", 3, 1, 255, {0, 128, 255}, {0, 128, 255}, {0, 128, 255}}},
      {"raw gray, two bytes a sample, the first the high one",
       raw_text("P5 2 1 65535\n", {0x12, 0x34, 0xFF, 0xFE}),
       {"P5", 2, 1, 65535, {0x1234, 0xFFFE}, {0x1234, 0xFFFE}, {0x1234, 0xFFFE}}},
      {"raw gray: a carriage return ends the header; the newline after it is a sample",
       raw_text("P5 1 1 255\r", {'\n'}),
       {"P5", 1, 1, 255, {'\n'}, {'\n'}, {'\n'}}},
      {"plain bitmap",
       "P1\n3 2\n1 0 1\n0 1 1\n",
       {"P1", 3, 2, 1, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}}},
      {"plain bitmap: no whitespace between pixels",
       "P1 3 2\n101011",
       {"P1", 3, 2, 1, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}}},
      {"plain bitmap: comments between pixels, and every whitespace byte",
       "P1 2 2 1#c\r0\t\v\f#d\n11",
       {"P1", 2, 2, 1, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}},
      {"plain bitmap: bytes after the last pixel are never read",
       "P1 1 1 0x",
       {"P1", 1, 1, 1, {1}, {1}, {1}}},
      {"raw bitmap, the first pixel the most significant bit",
       raw_text("P4\n3 2\n", {0xA0, 0x60}),
       {"P4", 3, 2, 1, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}}},
      {"raw bitmap: a row's unused bits are not read",
       raw_text("P4 3 2 ", {0xBF, 0x7F}),
       {"P4", 3, 2, 1, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}}},
      {"raw bitmap: rows of two bytes",
       raw_text("P4 9 1\n", {0x01, 0x80}),
       {"P4",
        9,
        1,
        1,
        {1, 1, 1, 1, 1, 1, 1, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, 0, 0}}},
      {"raw bitmap: no pixel, nothing after the whitespace byte is read",
       "P4 0 3\nxyz",
       {"P4", 0, 3, 1, {}, {}, {}}},
      {"PAM colour",
       raw_text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                {1, 2, 3, 4, 5, 6}),
       {"P7", 2, 1, 255, {1, 4}, {2, 5}, {3, 6}}},
      {"PAM colour with alpha, which is left out",
       raw_text(pam_rgb_alpha, {1, 2, 3, 255, 4, 5, 6, 0}),
       {"P7", 2, 1, 255, {1, 4}, {2, 5}, {3, 6}}},
      {"PAM gray of two bytes a sample",
       raw_text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1023\nTUPLTYPE GRAYSCALE\nENDHDR\n",
                {0x03, 0xFF, 0x00, 0x01}),
       {"P7", 2, 1, 1023, {1023, 1}, {1023, 1}, {1023, 1}}},
      {"PAM gray with alpha",
       raw_text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n",
                {7, 255, 9, 0}),
       {"P7", 2, 1, 255, {7, 9}, {7, 9}, {7, 9}}},
      {"PAM black and white, whose 0 is black",
       raw_text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n",
                {0, 1}),
       {"P7", 2, 1, 1, {0, 1}, {0, 1}, {0, 1}}},
      {"PAM black and white with alpha",
       raw_text("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\nENDHDR\n",
                {1, 0, 0, 1}),
       {"P7", 1, 2, 1, {1, 0}, {1, 0}, {1, 0}}},
      {"PAM: lines in any order, comments, blank lines, blanks around values",
       raw_text("P7\n# made by hand\n\nTUPLTYPE  GRAYSCALE \n  MAXVAL\t9\nDEPTH 1\nHEIGHT 1\n"
                "WIDTH 01\n   \nENDHDR\n",
                {9}),
       {"P7", 1, 1, 9, {9}, {9}, {9}}},
      {"PAM: bytes after the last sample are never read",
       raw_text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                {1, 2, 3, 'x'}),
       {"P7", 1, 1, 255, {1}, {2}, {3}}},
  };
}

TEST_P(P3Input, ReadsTheGrayAndBitmapFormsAndPam) {
  expect_through_every_window(form_cases(), kernel());
}

// Images of every form but P3 and P6 from the tests' builder, of lengths around the kernels'
// steps and rows around a byte of bits, one and two bytes a sample, through windows that cut
// pixels, samples and header lines anywhere, read as the samples they were made of.
TEST_P(P3Input, ReadsEveryFormAsTheSamplesItHolds) {
  struct Kind {
    testing::Form form;
    // The TUPLTYPE to build, which matters for the PAM rows; the other forms have no such line.
    const char* tuple_type;
  };
  const Kind kinds[] = {
      {testing::Form::plain_gray, ""},       {testing::Form::raw_gray, ""},
      {testing::Form::plain_bits, ""},       {testing::Form::raw_bits, ""},
      {testing::Form::pam, "RGB"},           {testing::Form::pam, "RGB_ALPHA"},
      {testing::Form::pam, "GRAYSCALE"},     {testing::Form::pam, "GRAYSCALE_ALPHA"},
      {testing::Form::pam, "BLACKANDWHITE"}, {testing::Form::pam, "BLACKANDWHITE_ALPHA"},
  };
  // Five bytes are fewer than the six of "ENDHDR", so with the smallest window that keyword has to
  // be put together across a refill, as do longer ones such as HEIGHT with its value.
  const std::size_t windows[] = {5, 64, 1001, 1 << 16};
  for (const Kind& kind : kinds) {
    for (const int maxval : {255, 65535}) {
      // For a raw bitmap the widths 1, 7 and 8 fill one byte a row, 9 takes two, 17 three, 33 five
      // and 100 thirteen. The height of 3 makes the reader go from one row's unused bits to the
      // next row's first byte more than once.
      for (const int width : {1, 7, 8, 9, 17, 33, 100, 2000}) {
        const testing::ImagePair image = testing::random_image({.width = width,
                                                                .height = 3,
                                                                .seed = 20270101u + width,
                                                                .maxval = maxval,
                                                                .form = kind.form,
                                                                .tuple_type = kind.tuple_type});
        // The builder chooses the magic from the form, so it is taken from the text it made
        // instead of being kept in a second table here.
        const std::string magic = image.colour.substr(0, 2);
        // Bitmaps and PAM's black and white have the maximum 1 whatever maxval was asked for, so
        // both rounds of the loop over maxval expect 1 for them. The prefix test also covers
        // BLACKANDWHITE_ALPHA.
        const bool bits = kind.form == testing::Form::plain_bits ||
                          kind.form == testing::Form::raw_bits ||
                          std::string_view(kind.tuple_type).starts_with("BLACKANDWHITE");
        const Image expected{magic,     width,       3,         bits ? 1 : maxval,
                             image.red, image.green, image.blue};
        for (const std::size_t window : windows) {
          SCOPED_TRACE(magic + " " + kind.tuple_type + ", maximum " + std::to_string(maxval) +
                       ", width " + std::to_string(width) + ", window " + std::to_string(window));
          ASSERT_EQ(parse(image.colour, window, kernel()), expected);
        }
      }
    }
  }
}

// Each form's own refusals, each saying where.
std::vector<RefusalCase> form_refusal_cases() {
  const std::string pam_start = "P7\nWIDTH 2\nHEIGHT 1\n";
  // The list of types ends several messages, and its order and punctuation are part of what is
  // compared.
  const std::string kTypes =
      "RGB, RGB_ALPHA, GRAYSCALE, GRAYSCALE_ALPHA, BLACKANDWHITE and BLACKANDWHITE_ALPHA";
  return {
      {"plain gray cut short", "P2 2 1 255 7",
       "line 1, column 13: expected the gray sample of pixel 2 of 2, found the end of the file"},
      {"plain gray: a byte glued to a sample", "P2 2 1 255 7x 8",
       "line 1, column 13: expected the gray sample of pixel 2 of 2, found 'x' right after the "
       "gray sample 7"},
      {"plain gray: a sample beyond 32 bits", "P2 1 1 255\n99999999999",
       "line 2, column 1: the gray sample of pixel 1 of 1 does not fit a signed 32-bit integer"},
      {"raw gray: a maximum of 0", "P5 1 1 0\n",
       "line 1, column 8: the maximum sample value 0 of a raw image is not from 1 to 65535"},
      {"raw gray: no whitespace byte after the maximum", "P5 1 1 255#\n\x01",
       "line 1, column 11: expected one whitespace byte after the maximum sample value, found "
       "'#'"},
      {"raw gray cut short", raw_text("P5 3 1 255\n", {1, 2}),
       "byte offset 13: expected 3 samples of one byte each, found the end of the file after 2"},
      {"raw gray: a two-byte sample cut in half", raw_text("P5 1 1 256\n", {1}),
       "byte offset 12: expected 1 samples of two bytes each, found the end of the file after 0 "
       "and one byte"},
      {"plain bitmap: a byte that is no bit", "P1 2 1 1 2",
       "line 1, column 10: expected the bit ('0' or '1') of pixel 2 of 2, found '2'"},
      {"plain bitmap: a sign", "P1 2 1\n-1",
       "line 2, column 1: expected the bit ('0' or '1') of pixel 1 of 2, found '-'"},
      {"plain bitmap cut short", "P1 2 2 1 0\n1",
       "line 2, column 2: expected the bit ('0' or '1') of pixel 4 of 4, found the end of the "
       "file"},
      {"plain bitmap: a comment to the end of the file", "P1 1 1 # 1",
       "line 1, column 11: expected the bit ('0' or '1') of pixel 1 of 1, found the end of the "
       "file"},
      {"plain bitmap: no height", "P1 2\n",
       "line 2, column 1: expected the height (second header number), found the end of the "
       "file"},
      {"plain bitmap: a pixel count beyond 32 bits", "P1 70000 70000 1",
       "line 1, column 4: the pixel count 70000 times 70000 does not fit a signed 32-bit "
       "integer"},
      {"raw bitmap cut short", raw_text("P4 9 2\n", {1, 2, 3}),
       "byte offset 10: expected 4 bytes of bits (2 rows of 2), found the end of the file after "
       "3"},
      {"raw bitmap: no whitespace byte after the height", "P4 1 1x",
       "line 1, column 7: expected one whitespace byte after the height, found 'x'"},
      {"raw bitmap: negative dimensions", "P4 -8 -1 \x01",
       "line 1, column 4: the dimensions -8 and -1 of a raw bitmap are negative: it has no rows "
       "to read"},
      {"PAM: no newline after the magic", "P7 WIDTH 1\n",
       "line 1, column 3: expected a newline after the magic \"P7\", found a blank"},
      {"PAM: an unknown header line", "P7\nWIDTH 1\nCOLOURS 3\n",
       "line 3, column 1: an unknown PAM header line 'COLOURS'; the lines are WIDTH, HEIGHT, "
       "DEPTH, MAXVAL, TUPLTYPE and ENDHDR"},
      {"PAM: a value that is not a number", "P7\nWIDTH 2x\n",
       "line 2, column 8: expected a digit of the number after WIDTH, found 'x'"},
      {"PAM: a signed value", "P7\nWIDTH +2\n",
       "line 2, column 7: expected a digit of the number after WIDTH, found '+'"},
      {"PAM: no value", "P7\nHEIGHT \n",
       "line 2, column 8: expected a number after HEIGHT, found the end of the line"},
      {"PAM: more after the value", "P7\nDEPTH 3 4\n",
       "line 2, column 9: expected the end of the line after DEPTH 3, found '4'"},
      {"PAM: a value beyond 32 bits", "P7\nWIDTH 99999999999\n",
       "line 2, column 7: the value of WIDTH does not fit a signed 32-bit integer"},
      {"PAM: a line twice", "P7\nWIDTH 1\n WIDTH 2\n",
       "line 3, column 2: a second WIDTH line in the PAM header"},
      {"PAM: more after ENDHDR", pam_start + "ENDHDR x\n",
       "line 4, column 8: expected the end of the line after ENDHDR, found 'x'"},
      {"PAM: no ENDHDR", pam_start,
       "line 4, column 1: expected a PAM header line, found the end of the file before ENDHDR"},
      {"PAM: a line that never ends", "P7\n# " + std::string(300, 'x'),
       "line 2, column 1: a PAM header line longer than 256 bytes"},
      {"PAM: no DEPTH", pam_start + "MAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
       "line 6, column 1: the PAM header has no DEPTH line"},
      {"PAM: no MAXVAL", pam_start + "DEPTH 3\nTUPLTYPE RGB\nENDHDR\n",
       "line 6, column 1: the PAM header has no MAXVAL line"},
      {"PAM: no TUPLTYPE", pam_start + "DEPTH 3\nMAXVAL 255\nENDHDR\n",
       "line 6, column 1: the PAM header has no TUPLTYPE line; these programs read " + kTypes},
      {"PAM: an unknown tuple type", pam_start + "DEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n",
       "line 6, column 10: the tuple type 'CMYK' is not one these programs read: " + kTypes},
      {"PAM: two TUPLTYPE lines make one tuple type",
       pam_start + "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nTUPLTYPE _ALPHA\nENDHDR\n",
       "line 6, column 10: the tuple type 'RGB _ALPHA' is not one these programs read: " + kTypes},
      {"PAM: a TUPLTYPE line without a type", pam_start + "TUPLTYPE \t\n",
       "line 4, column 11: expected a tuple type after TUPLTYPE, found the end of the line"},
      {"PAM: a depth that the tuple type does not have",
       pam_start + "DEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n",
       "line 4, column 7: the depth 3 does not match the tuple type GRAYSCALE, whose depth is 1"},
      {"PAM: a maximum of 0", pam_start + "DEPTH 3\nMAXVAL 0\nTUPLTYPE RGB\nENDHDR\n",
       "line 5, column 8: the maximum sample value 0 of a PAM image is not from 1 to 65535"},
      {"PAM: a maximum above 65535", pam_start + "DEPTH 3\nMAXVAL 65536\nTUPLTYPE RGB\nENDHDR\n",
       "line 5, column 8: the maximum sample value 65536 of a PAM image is not from 1 to 65535"},
      {"PAM: black and white of a maximum other than 1",
       pam_start + "DEPTH 1\nMAXVAL 255\nTUPLTYPE BLACKANDWHITE\nENDHDR\n",
       "line 5, column 8: the maximum sample value 255 of a BLACKANDWHITE image is not 1"},
      {"PAM: a pixel count beyond 32 bits",
       "P7\nWIDTH 70000\nHEIGHT 70000\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
       "line 2, column 7: the pixel count 70000 times 70000 does not fit a signed 32-bit "
       "integer"},
      {"PAM: a raster cut short",
       raw_text(pam_start + "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", {1, 2, 3, 4, 5}),
       "byte offset 70: expected 8 samples of one byte each, found the end of the file after 5"},
  };
}

TEST_P(P3Input, RefusesTheGrayAndBitmapFormsAndPamAndSaysWhere) {
  expect_through_every_window(form_refusal_cases(), kernel());
}

// A line ends at a newline, a carriage return or the pair of both, whichever way the lines of one
// input end and wherever a window's end cuts a pair; long enough that the kernels find the numbers
// of most lines.
TEST_P(P3Input, CountsLinesAcrossWindows) {
  for (const char* const line_end : {"\n", "\r", "\r\n"}) {
    std::string text = std::string("P3") + line_end + "3 20" + line_end + "255" + line_end;
    for (int line = 0; line < 59; ++line) text += std::string("1 2 3") + line_end;
    text += "4 5 ?";
    for (const std::size_t window : kWindows) {
      // Line ends do not show in a trace, so they are named. Reading the second character is
      // within bounds for the one-character strings too, as their terminator stands there.
      SCOPED_TRACE(std::string(line_end[1] != 0      ? "CR-LF"
                               : line_end[0] == '\r' ? "CR"
                                                     : "LF") +
                   ", window " + std::to_string(window));
      EXPECT_EQ(refusal(text, window, kernel()),
                "line 63, column 5: expected the blue sample of pixel 60 of 60, found '?'");
    }
  }
}

// The team's reader (--parallel-io) against the serial one, on every case above: the same record,
// or the same message, for teams of several sizes and with stretches of 1 byte and more, so that a
// stretch's edge falls at every byte of the smaller cases: in a number, between a sign and its
// digits, at a carriage return before its newline, at a comment's '#' and inside it, in the
// header, in a raw raster and inside a two-byte sample.
struct Outcome {
  std::string message;  // empty when the input was read
  // Left value-initialised when the input was refused, so two refusals are equal exactly when
  // their messages are.
  Image image;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  return outcome.message.empty() ? os << outcome.image : os << outcome.message;
}

// Runs a reader that leaves its result in the program's global record, and takes that result out
// as a value, so that two readers run one after the other can be compared. What the reader returns
// is dropped; a caller that wants it stores it inside the lambda.
template <class Read>
Outcome outcome_of(Read read) {
  // The record is reset first so that nothing an earlier reader left can pass for this one's work.
  // It also makes up for the refusal path below, which returns without the reset at the end.
  testing::reset_record();
  try {
    read();
  } catch (const Failure& failure) {
    // The file name is part of the message here, so two readers compare equal only if they are
    // given the same path and both report it alike.
    return {failure.file + ": " + failure.what, {}};
  }
  // The count is clamped as in parse, because header cases with a product such as -6 come through
  // here too and would otherwise make a range that ends before it begins.
  const std::size_t n = pixel_count() > 0 ? static_cast<std::size_t>(pixel_count()) : 0;
  // The record's variables stand in the order of Image's members, so fil is compared as the width
  // and col as the height. The samples are copied into vectors of the Outcome's own, which has to
  // happen before the reset below.
  Outcome outcome{"", {valor, fil, col, res, {R, R + n}, {G, G + n}, {B, B + n}}};
  testing::reset_record();
  return outcome;
}

TEST_P(P3Input, TheTeamReadsEveryInputAsTheSerialReader) {
  std::vector<std::pair<std::string, std::string>> inputs;
  // The tables of cases that are read and those that are refused have different types, hence two
  // loops. Just the name and the text are kept: what the serial reader makes of an input is the
  // expectation here, not the tables' own expected values.
  for (const auto& cases : {read_cases(), comment_cases(), raw_cases(), form_cases()}) {
    for (const ReadCase& c : cases) inputs.emplace_back(c.name, c.text);
  }
  for (const auto& cases : {refusal_cases(), raw_refusal_cases(), form_refusal_cases()}) {
    for (const RefusalCase& c : cases) inputs.emplace_back(c.name, c.text);
  }
  // Larger images, whose stretches hold many numbers: comments, CR-LF pairs and wide samples among
  // them, and a surplus number, a long number and a stray byte at the end, which the serial reader
  // must judge.
  const testing::ImagePair plain =
      testing::random_image({.width = 37, .height = 5, .seed = 31, .odd_every = 5});
  std::string commented = plain.colour;
  // The step of 97 is odd, so even and odd positions alternate and with them the two kinds of
  // insertion: a comment that holds numbers and ends in CR-LF, and one between a newline and a
  // newline with a carriage return after it. Positions are taken in the text as it grows.
  for (std::size_t at = 40; at < commented.size(); at += 97) {
    // The insertion goes in front of a blank and itself starts with whitespace, so no number is
    // cut or glued to a '#'. A blank has to be left at or after each position: find would
    // otherwise give npos, for which insert throws std::out_of_range.
    commented.insert(commented.find(' ', at), at % 2 == 0 ? " # a 1 2 #\r\n" : "\n#x\n\r");
  }
  inputs.emplace_back("a random image", plain.colour);
  inputs.emplace_back("a random image with comments and CR-LF pairs", commented);
  inputs.emplace_back("a surplus number", plain.colour + " 7");
  inputs.emplace_back("a number too long for the fast path", plain.colour + " 000000000001");
  inputs.emplace_back("a stray byte after the last sample", plain.colour + "x");
  // Two pixels need six samples and the 6 is the last of them, so the 'x' and the 7 come after the
  // image's end. The serial reader does not look at them and reads the image whole; the team has
  // to come to the same result.
  inputs.emplace_back("a stray byte among the samples", "P3 2 1 255 1 2 3 4 5 6x 7");
  for (const int maxval : {255, 65535}) {
    const testing::ImagePair raw = testing::random_image(
        {.width = 29, .height = 3, .seed = 7, .maxval = maxval, .form = testing::Form::raw});
    inputs.emplace_back("a random raw image of maximum " + std::to_string(maxval), raw.colour);
    // Three bytes less is one whole pixel of one-byte samples, but one and a half samples of two
    // bytes, so with the maximum 65535 the file ends inside a sample.
    inputs.emplace_back("a raw image cut short, maximum " + std::to_string(maxval),
                        raw.colour.substr(0, raw.colour.size() - 3));
  }
  // The other binary forms, which the team reads too, and those it hands to the serial reader.
  struct Other {
    testing::Form form;
    const char* tuple_type;
    const char* name;
    // True where team_readfile must report that it read the whole image itself. The forms marked
    // false still have to give the serial reader's result.
    bool by_team;
  };
  const Other others[] = {
      {testing::Form::raw_gray, "", "a random P5 image", true},
      {testing::Form::pam, "RGB_ALPHA", "a random P7 image, RGB_ALPHA", true},
      {testing::Form::pam, "GRAYSCALE", "a random P7 image, GRAYSCALE", true},
      {testing::Form::plain_gray, "", "a random P2 image", false},
      {testing::Form::plain_bits, "", "a random P1 image", false},
      {testing::Form::raw_bits, "", "a random P4 image", false},
  };
  // Those that the team reads itself, rather than hand to the serial reader.
  std::set<std::string> by_team = {
      "the example image", "a random image", "a random image with comments and CR-LF pairs",
      "a random raw image of maximum 255", "a random raw image of maximum 65535"};
  for (const Other& other : others) {
    for (const int maxval : {255, 65535}) {
      // The name is built once and used for both the input and the set below; were the two spelled
      // apart and differed, the lookup would miss and the check would pass without checking.
      const std::string name = other.name + std::string(", maximum ") + std::to_string(maxval);
      const testing::ImagePair image = testing::random_image({.width = 29,
                                                              .height = 3,
                                                              .seed = 11,
                                                              .maxval = maxval,
                                                              .form = other.form,
                                                              .tuple_type = other.tuple_type});
      inputs.emplace_back(name, image.colour);
      // Three bytes less is in the plain forms a few digits or blanks, not necessarily a sample,
      // so no outcome is assumed. The shortened input is not entered in by_team, as it may be one
      // that is refused.
      inputs.emplace_back(name + ", cut short", image.colour.substr(0, image.colour.size() - 3));
      if (other.by_team) by_team.insert(name);
    }
  }
  const testing::TempDir dir;
  for (const auto& [name, text] : inputs) {
    // Both readers get the same path, which matters because outcome_of puts the failure's file
    // name in front of the message.
    const std::string path = dir.write("input.ppm", text).string();
    // The serial result is taken once for each input and is the reference for every team and
    // stretch. The kernel under test is handed to the team's reader alone.
    const Outcome serial = outcome_of([&] { readfile(path.c_str()); });
    // The empty file and inputs shorter than 64 bytes are among the cases, so teams larger than
    // the number of bytes to share out are covered, as is a team of one. The setting outlives the
    // test, so each test that depends on a team's size sets it anew.
    for (const int team : {1, 2, 3, 7, 16, 64}) {
      omp_set_num_threads(team);
      for (const std::size_t stretch : {std::size_t{1}, std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE(name + ", team " + std::to_string(team) + ", stretch " +
                     std::to_string(stretch));
        // Starts false for each run, since a refusal leaves team_readfile by an exception and no
        // value is assigned.
        bool read_by_team = false;
        EXPECT_EQ(outcome_of([&] {
                    read_by_team = team_readfile(path.c_str(), stretch, nullptr, &kernel());
                  }),
                  serial);
        // Checked in one direction: a listed name must have been read by the team, while any other
        // input may go either way as long as the result is right. Without this, a team reader that
        // handed everything to the serial one would pass. The name "the example image" stands in
        // both the plain and the raw table, so it holds both forms to this.
        EXPECT_TRUE(read_by_team || !by_team.contains(name)) << "the serial reader read it";
      }
    }
  }
}

// A file of a megabyte and more, which the team maps rather than copies: read as the serial
// reader reads it, whether its last byte ends a page or not, whether a number or a blank is last,
// plain and raw.
TEST_P(P3Input, TheTeamReadsAMappedFileAsTheSerialReader) {
  constexpr std::size_t kPage = 4096;
  const testing::ImagePair plain =
      testing::random_image({.width = 400, .height = 300, .seed = 3, .odd_every = 0});
  std::string glued = plain.colour;  // its last number at the end of a page
  // The builder's text may end in whitespace, which has to go before the last byte of the file can
  // be a digit.
  while (glued.back() == ' ' || glued.back() == '\n' || glued.back() == '\t' ||
         glued.back() == '\r') {
    glued.pop_back();
  }
  // One blank more than pad is inserted, so pad is reckoned from the size plus 1. For a size of
  // 1050000, 1050001 leaves 1425 over a multiple of 4096, pad is 2671, and the 2672 blanks bring
  // the text to 1052672, which is 257 pages. The outer remainder turns a pad of a whole page into
  // 0.
  const std::size_t pad = (kPage - (glued.size() + 1) % kPage) % kPage;
  // The blanks widen an existing gap near the end, so the numbers stay the same and the last one
  // still ends the text. A file that fills its last page has no zero bytes mapped after it, as a
  // shorter one has, so a scan that looked one byte past the final digit would leave the mapping.
  glued.insert(glued.rfind(' ') + 1, std::string(pad + 1, ' '));
  std::string blank_end = plain.colour;  // a blank at the end of a page
  // Newlines fill the last page, and none are added when the text already ends one: with 96 bytes
  // in the last page it takes 4000. Here the end of the mapping is met while skipping whitespace
  // instead of inside a number.
  blank_end.append((kPage - blank_end.size() % kPage) % kPage, '\n');
  // 450 by 400 pixels of three two-byte samples are 1080000 bytes, just over the 1048576 that the
  // check below asks for.
  const testing::ImagePair raw = testing::random_image(
      {.width = 450, .height = 400, .seed = 4, .maxval = 65535, .form = testing::Form::raw});
  // Its header lengthened by a comment, so that the raster ends a page.
  std::string raw_page = "P6\n#";
  // Padding after the raster would be surplus bytes and would not move the raster's end, so it
  // goes into a header comment. The new text is the old one without its first 3 bytes, plus the 4
  // of "P6\n#" and a newline, which is 2 bytes more before any 'x': hence the size plus 2.
  raw_page.append((kPage - (raw.colour.size() + 2) % kPage) % kPage, 'x');
  raw_page += '\n';
  // For a std::string the second argument is the position to start from, so this appends
  // everything after the magic and its newline, which raw_page already has.
  raw_page.append(raw.colour, 3);
  const std::pair<std::string, std::string> inputs[] = {
      {"plain", plain.colour},
      {"plain, its last number ending a page", glued},
      {"plain, a blank ending a page", blank_end},
      {"plain, cut in its last number", plain.colour.substr(0, plain.colour.size() - 2)},
      {"raw", raw.colour},
      {"raw, its raster ending a page", raw_page},
      {"raw, cut short", raw.colour.substr(0, raw.colour.size() - 1)},
  };
  const testing::TempDir dir;
  for (const auto& [name, text] : inputs) {
    // Guards the premise of the test: an image that came out smaller might be read without being
    // mapped, and the page-end cases would then pass without testing anything of the kind.
    ASSERT_GE(text.size(), std::size_t{1} << 20) << name;
    const std::string path = dir.write("input.ppm", text).string();
    const Outcome serial = outcome_of([&] { readfile(path.c_str()); });
    for (const int team : {2, 15}) {
      omp_set_num_threads(team);
      SCOPED_TRACE(name + ", team " + std::to_string(team));
      // Set anew for each team, so that a refusal, which throws before the assignment, counts as
      // not read by the team.
      bool read_by_team = false;
      EXPECT_EQ(
          outcome_of([&] { read_by_team = team_readfile(path.c_str(), 0, nullptr, &kernel()); }),
          serial);
      // Stricter than in the test before: here the team must have read each input that the serial
      // reader accepts, and must not claim one that is refused. Checking just the results would
      // not notice large files being left to the serial reader.
      EXPECT_EQ(read_by_team, serial.message.empty()) << "read by the team, or not";
    }
  }
  // The padding sums above are checked as well, since a slip in one would leave the comparisons
  // passing while no file ended on a page's edge.
  EXPECT_EQ(glued.size() % kPage, 0u);
  EXPECT_EQ(blank_end.size() % kPage, 0u);
  EXPECT_EQ(raw_page.size() % kPage, 0u);
}

}  // namespace
}  // namespace p3
