// How messages show names and values from the user: plain names as they are, every other in the
// shell's escaped form, which bash reads back as the same bytes.
#include "quoted_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

struct Case {
  const char* what;
  std::string name;
  std::string as_name;   // quoted_name
  std::string as_value;  // quoted_value
};

// The escaped forms are those that `ls --quoting-style=shell-escape` writes for these names,
// except for a single quote among bytes that need escaping, which ls opens with an extra ''.
const std::vector<Case> kCases = {
    {"a plain name", "gray.ppm", "gray.ppm", "'gray.ppm'"},
    {"the empty name", "", "''", "''"},
    {"blanks and shell characters are plain", "my photo $HOME *.ppm", "my photo $HOME *.ppm",
     "'my photo $HOME *.ppm'"},
    {"a single quote in a plain name", "it's", "it's", R"('it'\''s')"},
    {"UTF-8 text of two, three and four bytes", "\u00e9t\u00e9 \u20ac \U0001F600",
     "\u00e9t\u00e9 \u20ac \U0001F600", "'\u00e9t\u00e9 \u20ac \U0001F600'"},
    {"the highest code point", "\U0010FFFF", "\U0010FFFF", "'\U0010FFFF'"},
    {"a newline", "a\nb", R"('a'$'\n''b')", R"('a'$'\n''b')"},
    {"an escape sequence", "\x1b[31mred", R"(''$'\033''[31mred')", R"(''$'\033''[31mred')"},
    {"the named escapes in one run", "\a\b\t\n\v\f\r", R"(''$'\a\b\t\n\v\f\r')",
     R"(''$'\a\b\t\n\v\f\r')"},
    {"a control byte at the end", "name\x01", R"('name'$'\001')", R"('name'$'\001')"},
    {"DEL", "\x7f", R"(''$'\177')", R"(''$'\177')"},
    {"a C1 control character, U+009B", "\xc2\x9b", R"(''$'\302\233')", R"(''$'\302\233')"},
    {"the first character after the C1 controls, U+00A0", "\xc2\xa0", "\xc2\xa0", "'\xc2\xa0'"},
    {"a byte that is no UTF-8 text", "\xff", R"(''$'\377')", R"(''$'\377')"},
    {"Latin-1 text", "caf\xe9.ppm", R"('caf'$'\351''.ppm')", R"('caf'$'\351''.ppm')"},
    {"a sequence cut short by text", "\xe2\x82x", R"(''$'\342\202''x')", R"(''$'\342\202''x')"},
    {"a sequence cut short by the end", "a\xe2\x82", R"('a'$'\342\202')", R"('a'$'\342\202')"},
    {"a continuation byte alone", "\x80", R"(''$'\200')", R"(''$'\200')"},
    {"an overlong encoding of two bytes", "\xc1\xbf", R"(''$'\301\277')", R"(''$'\301\277')"},
    {"an overlong encoding of three bytes", "\xe0\x9f\xbf", R"(''$'\340\237\277')",
     R"(''$'\340\237\277')"},
    {"an overlong encoding of four bytes", "\xf0\x8f\xbf\xbf", R"(''$'\360\217\277\277')",
     R"(''$'\360\217\277\277')"},
    {"a surrogate", "\xed\xa0\x80", R"(''$'\355\240\200')", R"(''$'\355\240\200')"},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"(''$'\364\220\200\200')", R"(''$'\364\220\200\200')"},
    {"a single quote beside an escape", "it's\n", R"('it'\''s'$'\n')", R"('it'\''s'$'\n')"},
    {"text between escapes", "\ta\tb\t", R"(''$'\t''a'$'\t''b'$'\t')",
     R"(''$'\t''a'$'\t''b'$'\t')"},
    // A colon and a blank would read as the end of the name in `program: name: what`.
    {"a colon and a blank", "a: b.ppm", "'a: b.ppm'", "'a: b.ppm'"},
    {"a colon and a blank at the end", "a: ", "'a: '", "'a: '"},
    {"a colon and a blank beside a single quote", "it's: x", R"('it'\''s: x')", R"('it'\''s: x')"},
    {"a colon and a tab", "a:\tb", R"('a:'$'\t''b')", R"('a:'$'\t''b')"},
    {"a colon without a blank", "a:b.ppm", "a:b.ppm", "'a:b.ppm'"},
    {"a colon at the end", "a:", "a:", "'a:'"},
    {"a blank before a colon", "a :b", "a :b", "'a :b'"},
};

TEST(QuotedName, PlainNamesStandAndOthersAreEscaped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(p3::quoted_name(c.name), c.as_name);
    EXPECT_EQ(p3::quoted_value(c.name), c.as_value);
  }
}

// Whatever a message shows of a name is one line of text without a control byte.
TEST(QuotedName, EveryByteGivesOneLineWithoutControls) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string name = "x";
    name += static_cast<char>(byte);
    name += 'y';
    const std::string shown = p3::quoted_name(name);
    SCOPED_TRACE("byte " + std::to_string(byte) + ": " + shown);
    for (const char c : shown) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u < 0x7f) << "byte " << static_cast<int>(u) << " shown";
    }
  }
}

// bash reads the escaped form back as the name's own bytes, so that it can be pasted into a shell.
TEST(QuotedName, BashReadsTheEscapedFormBackAsTheName) {
  std::vector<std::string> names;
  names.reserve(kCases.size() + 1);
  for (const Case& c : kCases) names.push_back(c.name);
  std::string every_byte;
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  names.push_back(every_byte);
  const p3::testing::TempDir dir;
  for (const std::string& name : names) {
    const std::string quoted = p3::quoted_value(name);
    SCOPED_TRACE(quoted);
    p3::testing::RunOptions options;
    options.args = {"-c", "printf %s " + quoted};
    const auto run = p3::testing::run("/bin/bash", dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, name);
    options.args = {"-c", "printf %s " + p3::quoted_name(name)};
    if (!name.empty() && name.find_first_of(" $*'") == std::string::npos) {
      EXPECT_EQ(p3::testing::run("/bin/bash", dir.path(), options).out, name);
    }
  }
}

// Every message that names a file or a variable's value quotes it: an input, an output of -o (of a
// converter and of a generator) and P3GRAY_KERNEL's value, each holding ": ", so that the message
// still reads as `program: name: what`.
TEST(QuotedName, MessagesQuoteANameThatHoldsAColonAndABlank) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {"an input",
       "grayseq",
       {"a: b.ppm"},
       {},
       "grayseq: 'a: b.ppm': cannot open: No such file or directory\n"},
      {"a converter's output",
       "grayseq",
       {"-o", "no: folder/out.ppm", "-"},
       {},
       "grayseq: 'no: folder/out.ppm': cannot create a file in its folder: No such file or "
       "directory\n"},
      {"a generator's output",
       "noisegen",
       {"-o", "no: folder/out.ppm"},
       {},
       "noisegen: 'no: folder/out.ppm': cannot create a file in its folder: No such file or "
       "directory\n"},
      {"a kernel's name",
       "grayseq",
       {"-"},
       {"P3GRAY_KERNEL=a: b"},
       "grayseq: P3GRAY_KERNEL='a: b': no such kernel; the kernels are avx512, avx2, sse2, neon "
       "and portable\n"},
  };
  const p3::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p3::testing::RunOptions options;
    options.args = c.args;
    options.env = c.env;
    options.input = "P3 1 1 255 1 2 3\n";
    const auto run = p3::testing::run(c.program, dir.path(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
