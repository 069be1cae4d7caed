// Which file a page URI names: only files inside the page folder are ever served.
#include "platform/page_files.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace platform {
namespace {

TEST(PageFiles, OnlyFilesInsideThePageFolderAreServed) {
  test_support::TempDir dir;
  auto root = dir / "overlay";
  test_support::write_file(root / "top_left.html", "<p>");
  test_support::write_file(root / "img" / "logo.png", "png");
  test_support::write_file(root / "my page.html", "<p>");
  test_support::write_file(dir / "secret.txt", "secret");
  // Windows without the right to make links (and Wine) cannot set up the two link cases.
  std::error_code dir_link, file_link;
  std::filesystem::create_directory_symlink(dir.path(), root / "up", dir_link);
  std::filesystem::create_symlink(dir / "secret.txt", root / "link.txt", file_link);
#ifndef _WIN32
  ASSERT_FALSE(dir_link || file_link) << "links are part of this test on POSIX systems";
#endif
  const bool links = !dir_link && !file_link;

  struct Case {
    const char* uri_path;
    const char* served;  // relative to the page folder; null: refused
  };
  const Case cases[] = {
      {"/top_left.html", "top_left.html"},
      {"/img/logo.png", "img/logo.png"},
      {"/my%20page.html", "my page.html"},
      {"/%74op_left.html", "top_left.html"},
      {"/../secret.txt", nullptr},
      {"/%2e%2e/secret.txt", nullptr},
      {"/img/../../secret.txt", nullptr},
      {"/./top_left.html", nullptr},
      {"//top_left.html", "top_left.html"},
      {"/img//logo.png", nullptr},
      {"/up/secret.txt", nullptr},  // a folder link pointing out
      {"/link.txt", nullptr},       // a file link pointing out
      {"/top_left.html%00.png", nullptr},
      {"/..%5csecret.txt", nullptr},
      {"/%zz.html", nullptr},
      {"/%4", nullptr},
      {"/", nullptr},
      {"/img", nullptr},  // a folder
      {"/missing.html", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri_path);
    const std::string uri = c.uri_path;
    if (!links && (uri == "/up/secret.txt" || uri == "/link.txt")) continue;
    auto got = resolve_page_file(root, c.uri_path);
    if (c.served) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, std::filesystem::canonical(root / c.served));
    } else {
      EXPECT_FALSE(got.has_value()) << got->string();
    }
  }
}

TEST(PageFiles, ContentTypesAndUris) {
  EXPECT_EQ(page_content_type("a/top_left.html"), "text/html; charset=utf-8");
  EXPECT_EQ(page_content_type("app.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("styles.css"), "text/css; charset=utf-8");
  EXPECT_EQ(page_content_type("logo.png"), "image/png");
  EXPECT_EQ(page_content_type("notes"), "application/octet-stream");
  EXPECT_EQ(page_uri("top_left.html"), "bgkestrel://overlay/top_left.html");
  EXPECT_EQ(page_uri("my page#1.html"), "bgkestrel://overlay/my%20page%231.html");
}

}  // namespace
}  // namespace platform
