// UTF-8 at the edges of the program: arguments, environment and paths.
#include "common/os_text.h"

#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#endif

namespace common {

#ifdef _WIN32
namespace {

std::string utf8_from_wide(const wchar_t* w, size_t len) {
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring wide_from_utf8(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace

std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(wide_from_utf8(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::wstring& w = path.native();
  return utf8_from_wide(w.data(), w.size());
}

std::optional<std::string> env_utf8(const char* name) {
  std::wstring wname = wide_from_utf8(name);
  const wchar_t* v = _wgetenv(wname.c_str());
  if (v == nullptr || *v == L'\0') return std::nullopt;
  return utf8_from_wide(v, wcslen(v));
}

Utf8Args::Utf8Args(int argc, char** argv) {
  int wargc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  if (wargv != nullptr && wargc == argc) {
    for (int i = 0; i < wargc; ++i) args_.push_back(utf8_from_wide(wargv[i], wcslen(wargv[i])));
  } else {
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  }
  if (wargv != nullptr) LocalFree(wargv);
  for (auto& a : args_) ptrs_.push_back(a.data());
  ptrs_.push_back(nullptr);
}

void binary_standard_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the UTF-8 the program writes (names such as "Mrrgglton — ♥").
  SetConsoleOutputCP(CP_UTF8);
}

#else

std::filesystem::path path_from_utf8(const std::string& text) { return text; }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

std::optional<std::string> env_utf8(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

Utf8Args::Utf8Args(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  for (auto& a : args_) ptrs_.push_back(a.data());
  ptrs_.push_back(nullptr);
}

void binary_standard_streams() {}

#endif

}  // namespace common
