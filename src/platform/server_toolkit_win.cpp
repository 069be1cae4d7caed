// The browser backend's relaunch and mail link on Windows: CreateProcessW in a new process
// group, passing on only the standard handles, and the shell's handler for mailto: links.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "common/os_text.h"
#include "platform/server_toolkit_process.h"
#include "platform/window_toolkit.h"

// After our own headers: windows.h defines MOD_ALT and the like as macros, which would rewrite
// the toolkit's constants of those names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

namespace platform::server_process {

namespace {

// UTF-8 text as Windows' wide text (a path keeps its text as given, separators included).
std::wstring wide(const std::string& utf8) { return common::path_from_utf8(utf8).native(); }

std::string last_error_text() {
  DWORD code = GetLastError();
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n > 0 && buf) {
    text = common::path_to_utf8(std::filesystem::path(std::wstring(buf, n)));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
      text.pop_back();
    }
  }
  if (buf) LocalFree(buf);
  return text.empty() ? "error " + std::to_string(code) : text;
}

// One argument quoted so that CommandLineToArgvW (which the new instance reads its arguments
// with) gives it back exactly: backslashes double only before a quote or the closing quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring upper_name(const std::wstring& entry) {
  // Entries such as "=C:=C:\games" begin with '=': the name runs to the second one.
  size_t eq = entry.find(L'=', 1);
  std::wstring name = entry.substr(0, eq);
  for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return name;
}

// This process's environment with `token_entry` in place of any entry of the same name, as a
// block of NUL-ended entries sorted by name, as CreateProcessW expects.
std::wstring environment_block(const std::wstring& token_entry) {
  const std::wstring token_name = upper_name(token_entry);
  std::vector<std::wstring> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
      std::wstring entry(e);
      if (upper_name(entry) != token_name) entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(env);
  }
  entries.push_back(token_entry);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return upper_name(a) < upper_name(b); });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

void start_again(const std::vector<std::string>& args, const std::string& token_env) {
  wchar_t exe[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  if (n == 0 || n >= std::size(exe)) {
    throw WindowError("cannot find the program to relaunch: " + last_error_text());
  }
  std::wstring line;
  append_quoted(line, exe);
  for (const auto& a : args) append_quoted(line, wide(a));
  std::wstring env = environment_block(wide(token_env));

  // Only the standard handles go over (never the listening socket, the log or any other file
  // this instance holds open), and only those that are there at all.
  std::vector<HANDLE> handles;
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  HANDLE* slots[] = {&si.StartupInfo.hStdInput, &si.StartupInfo.hStdOutput,
                     &si.StartupInfo.hStdError};
  const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    HANDLE h = GetStdHandle(ids[i]);
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      continue;
    }
    *slots[i] = h;
    if (std::find(handles.begin(), handles.end(), h) == handles.end()) handles.push_back(h);
  }
  std::vector<char> attr_storage;
  DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
  if (!handles.empty()) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attr_storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      throw WindowError("cannot start the new instance: " + last_error_text());
    }
    si.lpAttributeList = list;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(exe, line.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
                           flags, env.data(), nullptr, &si.StartupInfo, &pi);
  std::string error = ok ? "" : last_error_text();
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  if (!ok) throw WindowError("cannot start the new instance: " + error);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

void open_mail_link(const std::string& url) {
  // Only mail links: the shell would open a file or start a program for other text.
  if (url.rfind("mailto:", 0) != 0) throw WindowError("not a mailto: link");
  auto rc = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) throw WindowError("no mail handler: the system has no program for mailto: links");
}

}  // namespace platform::server_process
