// Starting other programs without a shell: the mail handler gets the link as one argument, and
// a detached start runs in a session of its own.
#include "platform/process_posix.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/window_toolkit.h"
#include "support/test_support.h"

namespace platform {
namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Given an opener that writes each argument it gets on a line of its own.
TEST(MailLinks, TheLinkIsOneArgumentAndNothingElseRuns) {
  test_support::TempDir dir;
  auto opener = dir / "opener";
  auto out = dir / "args.txt";
  test_support::write_file(
      opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out.string() +
                  ".tmp\"\nmv \"" + out.string() + ".tmp\" \"" + out.string() + "\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string link = "mailto:kestrel@example.org?subject=a b;touch " +
                           (dir / "pwned").string() + "&body=$(id) `id` | x";
  open_mailto_with(opener.string(), link);
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_all(out), link + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

// The variables the toolkit set for its own web views stay with it; the user's reach the handler.
TEST(MailLinks, TheHandlerGetsTheEnvironmentWithoutTheDroppedNames) {
  test_support::TempDir dir;
  auto opener = dir / "opener";
  auto out = dir / "env.txt";
  test_support::write_file(opener, "#!/bin/sh\nenv > \"" + out.string() + ".tmp\"\nmv \"" +
                                       out.string() + ".tmp\" \"" + out.string() + "\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  setenv("BGK_TEST_KEPT", "kept", 1);
  setenv("BGK_TEST_DROPPED", "dropped", 1);
  setenv("BGK_TEST_DROPPED_TOO", "dropped", 1);
  open_mailto_with(opener.string(), "mailto:kestrel@example.org",
                   {"BGK_TEST_DROPPED", "BGK_TEST_DROPPED_TOO", "BGK_TEST_NEVER_SET"});
  unsetenv("BGK_TEST_KEPT");
  unsetenv("BGK_TEST_DROPPED");
  unsetenv("BGK_TEST_DROPPED_TOO");
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string env = "\n" + read_all(out);
  EXPECT_NE(env.find("\nBGK_TEST_KEPT=kept\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("\nBGK_TEST_DROPPED"), std::string::npos) << env;
  EXPECT_NE(env.find("\nPATH="), std::string::npos) << env;
}

TEST(MailLinks, AnythingButAMailLinkIsRefused) {
  for (const char* url : {"https://example.org", "file:///etc/passwd", "MAILTO", "", " mailto:a"}) {
    SCOPED_TRACE(url);
    EXPECT_THROW(open_mailto_with("/bin/true", url), WindowError);
  }
}

TEST(DetachedStart, RunsInANewSessionWithTheGivenArguments) {
  test_support::TempDir dir;
  auto out = dir / "out.txt";
  pid_t pid = spawn_detached("/bin/sh",
                             {"sh", "-c", "ps -o sid= -p $$ > \"$1\"; echo \"$2\" >> \"$1\"", "sh",
                              out.string(), "two words; $(id)"},
                             false);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  std::string text = read_all(out);
  EXPECT_EQ(std::stoi(text), pid) << text;  // its own session: the session id is its pid
  EXPECT_NE(text.find("two words; $(id)\n"), std::string::npos) << text;
  EXPECT_NE(getsid(0), pid);
}

TEST(DetachedStart, AMissingProgramIsAnError) {
  EXPECT_THROW(spawn_detached("/nonexistent/bgkestrel", {"bgkestrel"}, false), WindowError);
}

}  // namespace
}  // namespace platform
