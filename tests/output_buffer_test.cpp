// Output's handling of what write(2) returns, through a stand-in for the call that plays a script
// of results: a short write is continued until every byte is delivered, an interrupted one is
// tried again, a failed one names errno's reason, and one that takes no byte at all, which sets no
// errno, is a full device, whatever an earlier call left in errno.
#include "output_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "failure.h"

namespace p3 {
namespace {

// One result of the stand-in: it takes at most `most` bytes, and returns -1 with `error` in errno
// when `most` is negative; `stale` is what errno holds before the call, as an earlier call of the
// program's may have left it.
struct Step {
  ssize_t most;
  int error = 0;
  int stale = 0;
};

// The script that the stand-in plays, and what it took: the context that the output hands back to
// the stand-in on every call.
struct Script {
  std::vector<Step> steps;
  std::size_t played = 0;
  std::string taken{};
};

ssize_t scripted_write(void* context, int /*fd*/, const void* bytes, std::size_t count) {
  Script& script = *static_cast<Script*>(context);
  if (script.played == script.steps.size()) {
    ADD_FAILURE() << "write called " << script.played + 1 << " times; the script has "
                  << script.steps.size();
    errno = EBADF;
    return -1;
  }
  const Step step = script.steps[script.played++];
  errno = step.stale;
  if (step.most < 0) {
    errno = step.error;
    return -1;
  }
  const std::size_t took = std::min(count, static_cast<std::size_t>(step.most));
  script.taken.append(static_cast<const char*>(bytes), took);
  return static_cast<ssize_t>(took);
}

TEST(Output, DeliversEveryByteOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::string taken;  // what the descriptor got
    std::string error;  // the Failure's text, empty for none
  };
  const std::string text = "P3\n2 1\n255\n";  // 11 bytes
  const std::vector<Case> cases = {
      {"one whole write", {{64}}, text, ""},
      {"short writes, continued", {{1}, {4}, {64}}, text, ""},
      {"interrupted, then tried again", {{-1, EINTR}, {3}, {-1, EINTR}, {64}}, text, ""},
      {"a failure names errno's reason",
       {{4}, {-1, EIO}},
       "P3\n2",
       "write error: Input/output error"},
      {"no byte taken, errno untouched since a success",
       {{0, 0, 0}},
       "",
       "write error: No space left on device"},
      {"no byte taken after a short write",
       {{5}, {0}},
       "P3\n2 ",
       "write error: No space left on device"},
      // errno still holds an earlier call's EINTR: the write must neither be tried again for ever
      // nor reported as interrupted.
      {"no byte taken, errno a stale EINTR",
       {{0, 0, EINTR}},
       "",
       "write error: No space left on device"},
      {"no byte taken, errno a stale EAGAIN",
       {{0, 0, EAGAIN}},
       "",
       "write error: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script{.steps = c.script};
    char buffer[64];
    Output out(1, buffer, scripted_write, &script);
    out.write(text);
    std::string error;
    try {
      out.flush();
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.file, "");
      error = failure.what;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(script.taken, c.taken);
    EXPECT_EQ(script.played, script.steps.size()) << "write calls";
  }
}

}  // namespace
}  // namespace p3
