// Helpers for the tests: a temporary folder that cleans up after itself, file writing, the
// fixture paths, and feeding log text to a parser.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
      auto p = base / ("bgk_test_" + std::to_string(rd()) + "_" + std::to_string(i));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) {
        path_ = p;
        return;
      }
    }
    std::abort();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline void append_file(const std::filesystem::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::filesystem::path source_dir() { return BGK_SOURCE_DIR; }
inline std::filesystem::path fixture(std::string_view name) {
  return source_dir() / "tests" / "fixtures" / name;
}
// The real reference games, when this checkout sits beside them; absent on a user's machine.
inline std::optional<std::filesystem::path> real_fixtures_dir() {
  std::filesystem::path p = BGK_REAL_FIXTURES_DIR;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return p;
  return std::nullopt;
}

// A path as text in UTF-8, the encoding the program's own strings use on every system.
inline std::string utf8(const std::filesystem::path& p) {
  auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

#ifdef _WIN32
// UTF-8 text in the system's wide form, through the path type's own UTF-8 conversion.
inline std::wstring wide(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end())).native();
}
#endif

// An environment variable of this process in UTF-8 (read wide on Windows); absent when unset.
inline std::optional<std::string> get_env(const char* name) {
#ifdef _WIN32
  const wchar_t* v = _wgetenv(wide(name).c_str());
  if (v == nullptr) return std::nullopt;
  return utf8(std::filesystem::path(std::wstring(v)));
#else
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
#endif
}

// Sets (or, with an absent value, removes) an environment variable of this process, in UTF-8,
// seen by getenv and by the programs it starts.
inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows; the program treats empty and unset alike.
  _wputenv_s(wide(name).c_str(), value ? wide(value).c_str() : L"");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    old_ = get_env(name);
    set_env(name, value);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ScopedEnv(const char* name, const std::filesystem::path& value) : ScopedEnv(name, utf8(value)) {}
  ~ScopedEnv() { set_env(name_, old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace test_support
