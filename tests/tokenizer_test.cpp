// The tokenizer under each kernel against a plain reading of its grammar, one byte at a time, and
// against the portable kernel, on random texts: short ones made of the bytes that matter (digits,
// every whitespace byte, signs, letters, zero bytes, comments), so that numbers of every length,
// glued signs, comments, overflows and errors fall on block and window edges; and large ones in
// the shapes of images, through real windows, so that the kernels' batches, their hand-overs to
// the careful path and the newlines they count are checked over many windows. Every window holds
// blanks and digits before the tokenizer is made (dirty_window.h), so that none of it is taken.
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dirty_window.h"
#include "every_kernel.h"
#include "plain_numbers.h"

namespace p3 {
namespace {

// What reading numbers until the first error gives.
struct Outcome {
  std::vector<std::int32_t> numbers;
  std::optional<ReadError::Kind> error;
  std::uint64_t offset = 0, line = 0, column = 0;
  std::string detail;
  std::optional<std::int32_t> after;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << o.numbers.size() << " numbers";
  if (!o.numbers.empty()) os << " (last " << o.numbers.back() << ")";
  if (o.error) {
    os << ", error " << static_cast<int>(*o.error) << " at " << o.offset << " (" << o.line << ":"
       << o.column << "): " << o.detail;
    if (o.after) os << ", after " << *o.after;
  }
  return os;
}

// The reference's reading of the plain grammar, up to `limit` numbers or the first error.
Outcome plain_reading(const std::string& text, std::size_t limit) {
  Outcome outcome;
  reference::PlainNumbers numbers(text);
  while (outcome.numbers.size() < limit) {
    const reference::Token token = numbers.next();
    if (token.kind == reference::Token::Kind::number) {
      outcome.numbers.push_back(token.value);
      continue;
    }
    const bool too_large = token.kind == reference::Token::Kind::too_large;
    outcome.error = too_large ? ReadError::Kind::too_large : ReadError::Kind::unexpected;
    outcome.offset = token.offset;
    const reference::Place place = reference::place(text, token.offset);
    outcome.line = place.line;
    outcome.column = place.column;
    outcome.detail = token.found;
    if (token.glued) outcome.after = outcome.numbers.back();
    break;
  }
  return outcome;
}

Outcome tokenized(const std::string& text, std::size_t window_size, std::size_t limit,
                  bool in_triples, const kernel::Kernel& kernel) {
  std::vector<char> window = testing::dirty_window(window_size);
  Tokenizer input(text, window, kernel);
  Outcome outcome;
  std::vector<std::int32_t> a(limit);
  std::vector<std::int32_t> b(limit);
  std::vector<std::int32_t> c(limit);
  try {
    if (in_triples) {
      const auto count = static_cast<std::int32_t>(limit / 3);
      input.triples(a.data(), b.data(), c.data(), count);
      for (std::int32_t k = 0; k < count; ++k)
        outcome.numbers.insert(outcome.numbers.end(), {a[k], b[k], c[k]});
    } else {
      while (outcome.numbers.size() < limit) outcome.numbers.push_back(input.number());
    }
  } catch (const ReadError& error) {
    // Triples store what they read before the error; the count says how far that went.
    if (in_triples) {
      for (std::uint64_t k = 0; k < input.numbers_read(); ++k) {
        const std::int32_t* channel[] = {a.data(), b.data(), c.data()};
        outcome.numbers.push_back(channel[k % 3][k / 3]);
      }
    }
    outcome.error = error.kind;
    outcome.offset = error.at.offset;
    outcome.line = error.at.line;
    outcome.column = error.at.column;
    outcome.detail = error.detail;
    outcome.after = error.after;
  }
  return outcome;
}

std::string random_text(std::mt19937& random) {
  // Mostly the shapes of real images; now and then the bytes that end or break a number, among
  // them those just outside the digits and the whitespace ranges ('/' and ':'; 0x08 and 0x0E
  // beside tab to carriage return; 0x1F and '!' beside the blank), which a kernel whose range
  // were one byte too wide would take; half of them glued to the number before.
  using namespace std::literals;
  static const std::string kRare = "+-+-x##\0\x7f\xff\t\v\f\r/:\x08\x0e\x1f!"s;
  std::string text;
  const std::size_t length = 100 + random() % 1500;
  while (text.size() < length) {
    const unsigned pick = random() % 100;
    if (pick < 70) {
      // Numbers of one to five digits (the vector paths' lengths), now and then one of six to
      // eleven (taken one at a time, or by the careful path) or one far longer, often signed.
      const unsigned length = random() % 25;
      const auto digits = static_cast<int>(length == 0  ? 12 + random() % 10
                                           : length < 5 ? 6 + random() % 6
                                                        : 1 + random() % 5);
      if (random() % 8 == 0) text += "+-"[random() % 2];
      for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
      // Now and then nothing ends the number but what comes next (a rare byte right after it).
      text += std::array{"\n", " ", " ", " ", " ", " ", " ", ""}[random() % 8];
    } else if (pick < 97) {
      text += " \n"[random() % 2];
    } else {
      if (random() % 2 == 0 && !text.empty()) text.pop_back();
      text += kRare[random() % kRare.size()];
    }
  }
  return text;
}

// Every case runs under each kernel. (Not named Tokenizer, which would hide the class under test.)
class TokenizerTest : public p3::testing::EveryKernel {};
P3_FOR_EVERY_KERNEL(TokenizerTest);

TEST_P(TokenizerTest, ReadsAsThePlainGrammarDoes) {
  std::mt19937 random(20261218);
  const std::size_t windows[] = {1, 2, 3, 5, 8, 13, 64, 65, 100, 1 << 12};
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_text(random);
    const std::size_t limit = 3 * (1 + random() % 200);
    const Outcome expected = plain_reading(text, limit);
    for (const std::size_t window : windows) {
      for (const bool in_triples : {false, true}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(window) +
                     (in_triples ? ", triples" : ", one by one"));
        ASSERT_EQ(tokenized(text, window, limit, in_triples, kernel()), expected);
      }
    }
  }
}

// A sign alone or a comment, which the images' texts hold now and then.
void append_rare(std::string& text, std::mt19937& random) {
  if (random() % 2 == 0) {
    text += "+-"[random() % 2];
    return;
  }
  text += '#';
  for (unsigned k = random() % 40; k > 0; --k) {
    const char c = static_cast<char>(random() % 256);
    text += c == '\n' || c == '\r' ? '.' : c;
  }
  text += "\n\r"[random() % 2];
}

// A sample up to `maximum` as writers print it, or with no maximum (0) one of up to `widest` digits
// of any value.
void append_number(std::string& text, std::mt19937& random, unsigned maximum, unsigned widest) {
  if (maximum != 0) {
    text += std::to_string(random() % (maximum + 1));
    return;
  }
  for (unsigned k = 1 + random() % widest; k > 0; --k) {
    text += static_cast<char>('0' + random() % 10);
  }
}

// A large text in the shape of an image, each text of its own kind: samples up to a maximum of
// 255, 1023, 4095 or 65535 as writers print them, or of up to eleven digits of any value; now and
// then or often signed or with leading zeros; parted by single bytes or by runs of whitespace
// short or long (numbers far apart); now and then a sign alone or a comment; and at the end
// nothing or an error.
std::string image_text(std::mt19937& random) {
  const unsigned maximum = std::array{255u, 1023u, 4095u, 65535u, 0u}[random() % 5];
  const unsigned widest = std::array{3u, 5u, 7u, 9u, 11u}[random() % 5];
  const unsigned longest_gap = std::array{1u, 3u, 200u}[random() % 3];
  const unsigned rare_odds = std::array{0u, 20000u, 500u}[random() % 3];
  const unsigned sign_odds = std::array{0u, 1000u, 3u}[random() % 3];
  const unsigned zeros_odds = std::array{0u, 1000u, 5u}[random() % 3];
  const std::size_t length = 50000 + random() % 1000000;
  static const char kGap[] = "  \n\n \t\r\v\f";
  std::string text;
  while (text.size() < length) {
    if (rare_odds != 0 && random() % rare_odds == 0) append_rare(text, random);
    if (sign_odds != 0 && random() % sign_odds == 0) text += "+-"[random() % 2];
    if (zeros_odds != 0 && random() % zeros_odds == 0) text.append(1 + random() % 6, '0');
    append_number(text, random, maximum, widest);
    for (unsigned k = 1 + random() % longest_gap; k > 0; --k) {
      text += kGap[random() % (sizeof kGap - 1)];
    }
  }
  text += std::array{"", "x", "-", "99999999999", "\xff"}[random() % 5];
  return text;
}

TEST_P(TokenizerTest, ReadsImagesAsThePortableKernelAndThePlainGrammarDo) {
  std::mt19937 random(20261219);
  const std::size_t windows[] = {64, 1000, 4099, 1 << 16, 1 << 18};
  for (int round = 0; round < 30; ++round) {
    const std::string text = image_text(random);
    const std::size_t limit = 3 * (text.size() / 6 + 1);  // more than the text can hold
    const Outcome expected = plain_reading(text, limit);
    for (const std::size_t window : windows) {
      SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(window));
      const Outcome portable = tokenized(text, window, limit, true, kernel::kPortable);
      ASSERT_EQ(portable, expected);
      if (&kernel() != &kernel::kPortable) {
        ASSERT_EQ(tokenized(text, window, limit, true, kernel()), portable);
      }
    }
  }
}

// A default view has no bytes behind it at all; it reads as an empty input (found by fuzzing: the
// first refill copied from its null pointer).
TEST_P(TokenizerTest, ReadsAnEmptyViewAsAnEmptyInput) {
  std::vector<char> window = testing::dirty_window(16);
  Tokenizer input(std::string_view(), window, kernel());
  char magic[2];
  EXPECT_EQ(input.bytes(magic, 2), 0u);
  try {
    input.number();
    ADD_FAILURE() << "a number read from nothing";
  } catch (const ReadError& error) {
    EXPECT_EQ(error.kind, ReadError::Kind::unexpected);
    EXPECT_EQ(error.at.offset, 0u);
    EXPECT_EQ(error.detail, "the end of the file");
  }
}

}  // namespace
}  // namespace p3
