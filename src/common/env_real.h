// What the real Env does the same way on every system; env_posix.cpp and env_windows.cpp add
// the rest. Internal to common.
#pragma once

#include "common/env.h"

namespace common {

class PortableEnv : public Env {
 public:
  std::optional<std::string> read_file(const std::filesystem::path& path) override;
  std::optional<std::uintmax_t> file_size(const std::filesystem::path& path) override;
  FileKind kind(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder) override;
  std::optional<std::string> var(const char* name) override;
  double monotonic_seconds() override;
  std::chrono::system_clock::time_point wall_now() override;
  void sleep_for(double seconds, std::stop_token stop) override;
};

}  // namespace common
