// JSON file reading; every failure becomes an absent result. Input files are read only when
// they are regular files within the size limit, so a device or a fifo never reads forever.
#include "common/json_read.h"

#include <fstream>
#include <istream>
#include <system_error>

namespace common {

namespace {

void say(std::string* problem, const char* text) {
  if (problem) *problem = text;
}

const char* too_large_text(std::uintmax_t limit) {
  return limit == kMaxInputFileBytes ? "is larger than 16 MB" : "is larger than its limit";
}

}  // namespace

std::optional<std::string> read_text_stream(std::istream& in, std::string* problem,
                                            std::uintmax_t limit) {
  std::string text;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    const auto n = static_cast<std::uintmax_t>(in.gcount());
    if (text.size() + n > limit) {
      say(problem, too_large_text(limit));
      return std::nullopt;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  if (in.bad()) {
    say(problem, "cannot be read");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string* problem,
                                          std::uintmax_t limit) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    say(problem, "is missing");
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) {
    say(problem, "is a directory");
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    say(problem, "is not a regular file");
    return std::nullopt;
  }
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > limit) {
    say(problem, too_large_text(limit));
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    say(problem, "cannot be read");
    return std::nullopt;
  }
  // The size is checked again while reading: the file may grow after it was measured.
  return read_text_stream(in, problem, limit);
}

std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path) {
  return read_json_document(path);
}

}  // namespace common
