// A file of another format than netpbm's, given by mistake: every converter says what it is and
// the recipe that converts it, with status 1 and nothing written, however the file is given; and
// each recipe, run as the message writes it, makes of a real file of that format an image that
// converts, where the recipe's tools are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using Result = p3::testing::Run;
using p3::testing::RunOptions;
using p3::testing::TempDir;
using namespace std::string_literals;

Result run(const std::string& program, const TempDir& dir, const std::vector<std::string>& args,
           const std::string& input = "") {
  RunOptions options;
  options.args = args;
  options.input = input;
  return p3::testing::run(program, dir.path(), options);
}

// A tool's complaint, its first line, as a skip's reason.
std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// A command in the test's folder, which is also the temporary folder of the tools it runs: an
// SVG read by ImageMagick leaves a file there, which goes with the folder.
Result shell(const TempDir& dir, const std::string& command) {
  return run("/bin/sh", dir, {"-c", "TMPDIR=$PWD; export TMPDIR; " + command});
}

struct Signature {
  const char* format;
  std::string start;   // the file's first bytes
  const char* what;    // what the message says the file is
  const char* recipe;  // how it says to convert it, FILE for the file's name
};

const std::vector<Signature> kSignatures = {
    {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "a PNG image, not a netpbm one; convert it with",
     "pngtopnm FILE"},
    {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF"s, "a JPEG image, not a netpbm one; convert it with",
     "jpegtopnm FILE"},
    {"GIF 87a", "GIF87a\x08\0"s, "a GIF image, not a netpbm one; convert it with", "giftopnm FILE"},
    {"GIF 89a", "GIF89a\x08\0"s, "a GIF image, not a netpbm one; convert it with", "giftopnm FILE"},
    {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16),
     "a WebP image, not a netpbm one; convert it with", "convert FILE ppm:-"},
    {"TIFF, least significant byte first", std::string("II*\0\x08\0\0\0", 8),
     "a TIFF image, not a netpbm one; convert it with", "tifftopnm FILE"},
    {"TIFF, most significant byte first", std::string("MM\0*\0\0\0\x08", 8),
     "a TIFF image, not a netpbm one; convert it with", "tifftopnm FILE"},
    {"BMP", std::string("BM6\0\0\0\0\0\0\0", 10), "a BMP image, not a netpbm one; convert it with",
     "bmptopnm FILE"},
    {"XML", "<?xml version=\"1.0\"?>\n<svg/>",
     "an SVG or XML document, not a netpbm image; convert it with", "convert FILE ppm:-"},
    {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
     "an SVG or XML document, not a netpbm image; convert it with", "convert FILE ppm:-"},
    {"PDF", "%PDF-1.4\n", "a PDF document, not a netpbm image; convert it with",
     "convert FILE ppm:-"},
    {"gzip", std::string("\x1f\x8b\x08\0\0\0\0\0", 8),
     "a gzip-compressed file, not a netpbm image; uncompress it with", "zcat FILE"},
    {"zstd", std::string("\x28\xb5\x2f\xfd\x24\0", 6),
     "a zstd-compressed file, not a netpbm image; uncompress it with", "zstdcat FILE"},
};

std::string with_name(std::string recipe, const std::string& name) {
  recipe.replace(recipe.find("FILE"), 4, name);
  return recipe;
}

TEST(OtherFormat, EveryConverterNamesTheFormatAndItsRecipe) {
  TempDir dir;
  for (const Signature& signature : kSignatures) {
    // A name with a blank: plain in the message, quoted in the recipe, as the shell needs it.
    dir.write("a picture", signature.start);
    for (const p3::programs::Program& converter : p3::programs::kConverters) {
      SCOPED_TRACE(std::string(converter.name) + ", " + signature.format);
      const std::string pipe = std::string(" | ") + converter.name + " -\n";
      const Result named = run(converter.name, dir, {"a picture"});
      EXPECT_EQ(named.status, 1);
      EXPECT_EQ(named.out, "");
      EXPECT_EQ(named.err, std::string(converter.name) + ": a picture: " + signature.what + " " +
                               with_name(signature.recipe, "'a picture'") + pipe);
      const Result piped = run(converter.name, dir, {"-"}, signature.start);
      EXPECT_EQ(piped.status, 1);
      EXPECT_EQ(piped.out, "");
      EXPECT_EQ(piped.err, std::string(converter.name) + ": standard input: " + signature.what +
                               " " + signature.recipe + pipe);
    }
  }
}

// A signature is only a hint for an input that is refused: netpbm's own magics, and a plain image
// under any other magic, are read as ever; a file that is too short for a signature, or whose
// start is one cut short, is refused as what it is.
TEST(OtherFormat, OnlyARefusedInputThatStartsWithASignatureGetsTheHint) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    int status;
    std::string out;  // or the message after "grayseq: file: "
  };
  const Case cases[] = {
      {"a plain image under the magic BM", "BM 1 1 9 3 3 3", 0, "BM\n1 1\n9\n3 3 3 "},
      {"the start of a PNG signature alone", "\x89PNG", 1,
       "line 1, column 3: expected the width (first header number), found 'N'"},
      {"GIF of another version", "GIF90a", 1,
       "line 1, column 3: expected the width (first header number), found 'F'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("file", c.content);
    const Result result = run("grayseq", dir, {"file"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(result.out, c.out);
    } else {
      EXPECT_EQ(result.err, "grayseq: file: " + c.out + "\n");
    }
  }
}

// Each recipe that a message names, run as it writes it on a real file of that format, made here
// by netpbm or ImageMagick from a colour picture: the lossless ones give back the picture's own
// gray image, the others an image of its size. A case whose tools are missing, or whose maker
// refuses (ImageMagick's policy often forbids PDF, and SVG needs a renderer), skips with the
// reason.
struct RecipeCase {
  const char* name;
  const char* file;
  const char* make;   // writes `file` from colour.ppm
  const char* tools;  // what the making and the recipe need
  bool lossless;
};

class OtherFormatRecipe : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(OtherFormatRecipe, ConvertsARealFileOfTheFormat) {
  const RecipeCase& c = GetParam();
  if (std::system(("command -v " + std::string(c.tools) + " > /dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << c.name << ": needs " << c.tools;
  }
  TempDir dir;
  RunOptions noise;
  noise.args = {"--size", "40x30", "--seed", "4"};
  const Result colour = p3::testing::run("noisegen", dir.path(), noise);
  ASSERT_EQ(colour.status, 0);
  dir.write("colour.ppm", colour.out);
  const Result made = shell(dir, c.make);
  if (made.status != 0)
    GTEST_SKIP() << c.name << ": cannot make one here: " << first_line(made.err);
  const Result refused = run("grayseq", dir, {c.file});
  ASSERT_EQ(refused.status, 1);
  const std::string with = " it with ";
  const std::string::size_type from = refused.err.find(with);
  const std::string::size_type to = refused.err.rfind(" | grayseq -\n");
  ASSERT_NE(from, std::string::npos) << refused.err;
  ASSERT_NE(to, std::string::npos) << refused.err;
  const std::string recipe = refused.err.substr(from + with.size(), to - from - with.size());
  // The recipe's first command alone, to tell a tool that cannot read the file here from a
  // recipe that is wrong.
  const Result first = shell(dir, recipe + " > /dev/null");
  if (!c.lossless && first.status != 0) {
    GTEST_SKIP() << c.name << ": the recipe's tool cannot read it here: " << first_line(first.err);
  }
  const Result converted =
      shell(dir, recipe + " | exec " + p3::testing::command_line("grayseq") + " -");
  ASSERT_EQ(converted.status, 0) << recipe << ": " << converted.err;
  if (c.lossless) {
    EXPECT_TRUE(converted.out == run("grayseq", dir, {"colour.ppm"}).out) << recipe;
  } else {
    EXPECT_EQ(converted.out.rfind("P3\n40 30\n", 0), 0u) << recipe;
  }
}

const RecipeCase kRecipes[] = {
    {"PNG", "photo.png", "pnmtopng colour.ppm > photo.png", "pnmtopng pngtopnm", true},
    {"JPEG", "photo.jpg", "pnmtojpeg colour.ppm > photo.jpg", "pnmtojpeg jpegtopnm", false},
    {"GIF", "photo.gif", "pnmquant 256 colour.ppm | ppmtogif > photo.gif",
     "pnmquant ppmtogif giftopnm", false},
    {"WebP", "photo.webp", "convert colour.ppm -define webp:lossless=true photo.webp", "convert",
     true},
    {"TIFF_lsb", "photo.tif", "convert colour.ppm -define tiff:endian=lsb photo.tif",
     "convert tifftopnm", true},
    {"TIFF_msb", "photo.tif", "convert colour.ppm -define tiff:endian=msb photo.tif",
     "convert tifftopnm", true},
    {"BMP", "photo.bmp", "ppmtobmp colour.ppm > photo.bmp", "ppmtobmp bmptopnm", true},
    {"SVG", "drawing.svg",
     "printf '<?xml version=\"1.0\"?>\\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
     "height=\"30\"><rect width=\"40\" height=\"30\" fill=\"gray\"/></svg>\\n' > drawing.svg",
     "convert", false},
    {"PDF", "page.pdf", "convert colour.ppm page.pdf", "convert", false},
    {"gzip", "photo.ppm.gz", "gzip -c colour.ppm > photo.ppm.gz", "gzip zcat", true},
    {"zstd", "photo.ppm.zst", "zstd -q -c colour.ppm > photo.ppm.zst", "zstd zstdcat", true},
};

INSTANTIATE_TEST_SUITE_P(Formats, OtherFormatRecipe, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<RecipeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
