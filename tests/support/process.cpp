// The program runner of the tests: fork and exec on POSIX systems, CreateProcessW on Windows.
#include "support/process.h"

#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs a child program with its standard streams on pipes and gathers its output and exit status.
// Both forms of run_program prepare the arguments and the changed environment, make the pipes,
// start the child and close the parent's copies of the child's ends. One thread then feeds the
// input and another drains standard error while the caller drains standard output. These must go
// on together, since a child stalled on one full pipe would never finish the others. The child's
// exit status is collected last.
extern char** environ;
#endif

namespace test_support {

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& s) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered here. Below, the
  // first call measures and the second fills.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// One argument quoted so the child's CommandLineToArgvW (and its C runtime) reads it back whole.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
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
    if (c == L'"') {
      // Backslashes are special only before a quote, so a run is held back until the next
      // character is known. One backslash before a quote becomes three: two for itself and one to
      // escape the quote.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled; otherwise the last would
  // escape it.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool same_name(const std::wstring& entry, const std::wstring& name) {
  // The test for '=' keeps PATH from matching PATHEXT=. Case is ignored, as Windows does for
  // variable names.
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         _wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0;
}

// This process's environment with the options' changes, as a sorted block for CreateProcessW.
std::wstring environment_block(const RunOptions& options) {
  std::vector<std::wstring> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += std::wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : options.env) {
    std::wstring wname = wide(name);
    // The old entry goes first, so a name appears once, and the last of several changes to it
    // wins.
    std::erase_if(entries, [&](const std::wstring& e) { return same_name(e, wname); });
    if (value) entries.push_back(wname + L"=" + wide(*value));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return _wcsicmp(a.c_str(), b.c_str()) < 0;
                   });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block += L'\0';
  }
  // Each entry ends in a null; one more marks the end of the block.
  block += L'\0';
  return block;
}

void read_all(HANDLE h, std::string& out) {
  char buf[4096];
  // ReadFile fails once the last write end is closed, which ends the loop like a read of zero
  // bytes.
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  if (argv.empty()) return r;
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += L' ';
    append_quoted(line, wide(argv[i]));
  }
  std::wstring env = environment_block(options);

  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_r, in_w, out_r, out_w, err_r, err_w;
  if (!CreatePipe(&in_r, &in_w, &sa, 0)) return r;
  if (!CreatePipe(&out_r, &out_w, &sa, 0)) return r;
  if (!CreatePipe(&err_r, &err_w, &sa, 0)) return r;
  // The parent's ends stay out of the child, or the pipes would never report their end.
  SetHandleInformation(in_w, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_r;
  si.hStdOutput = out_w;
  si.hStdError = err_w;
  PROCESS_INFORMATION pi{};
  std::wstring app = wide(argv[0]);
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The
  // Unicode flag is needed because the environment block is wide.
  BOOL ok =
      CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(), nullptr, &si, &pi);
  // While the parent held a write end of an output pipe, read_all would never see its end.
  CloseHandle(in_r);
  CloseHandle(out_w);
  CloseHandle(err_w);
  if (!ok) {
    CloseHandle(in_w);
    CloseHandle(out_r);
    CloseHandle(err_r);
    return r;
  }
  std::thread writer([&] {
    DWORD n = 0;
    if (!options.input.empty()) {
      WriteFile(in_w, options.input.data(), static_cast<DWORD>(options.input.size()), &n, nullptr);
    }
    // Closing this end is what tells the child its input is over, even when there was none.
    CloseHandle(in_w);
  });
  std::thread err_reader([&] { read_all(err_r, r.err); });
  read_all(out_r, r.out);
  err_reader.join();
  writer.join();
  CloseHandle(out_r);
  CloseHandle(err_r);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name) {
  return dir / (name + ".exe");
}

#else

namespace {

void read_all(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    // A read interrupted by a signal is tried again; the end of the stream or another error keeps
    // what has been gathered.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

// Unlike the Windows form, this one heeds case.
bool same_name(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  if (argv.empty()) return r;
  // Everything the child needs is made before the fork: after it only exec-safe calls are made.
  std::vector<std::string> env_entries;
  for (char** e = environ; *e; ++e) env_entries.emplace_back(*e);
  for (const auto& [name, value] : options.env) {
    // A structured binding is captured by name only from clang 16 on.
    const std::string& key = name;
    std::erase_if(env_entries, [&](const std::string& e) { return same_name(e, key); });
    if (value) env_entries.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  envp.reserve(env_entries.size() + 1);
  // These pointers reach into the strings of env_entries, which must not change before execve.
  for (auto& e : env_entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  cargs.reserve(args.size() + 1);
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return r;
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    // The copies made by dup2 do not carry O_CLOEXEC, so descriptors 0, 1 and 2 survive execve
    // while the pipes' originals close. Otherwise the child would hold the write end of its own
    // input and never see it end.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(cargs[0], cargs.data(), envp.data());
    // Reached only when execve fails, which the caller sees as status 127. _exit skips the exit
    // handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return r;
  }
  std::thread writer([&] {
    // A child that exits without reading must not kill the test with SIGPIPE.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const char* p = options.input.data();
    size_t left = options.input.size();
    while (left > 0) {
      ssize_t n = write(in[1], p, left);
      if (n < 0 && errno == EINTR) continue;
      // A child that has closed its input makes write fail with EPIPE; the rest of the input is
      // dropped.
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    close(in[1]);
    timespec none{0, 0};
    // A SIGPIPE raised by the writes is still pending on this thread and would be delivered once
    // the old mask returns, so it is taken here. The zero timeout means no waiting when there is
    // none.
    while (sigtimedwait(&block, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  });
  std::thread err_reader([&] { read_all(err[0], r.err); });
  read_all(out[0], r.out);
  err_reader.join();
  writer.join();
  close(out[0]);
  close(err[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and gives -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name) {
  return dir / name;
}

#endif

}  // namespace test_support
