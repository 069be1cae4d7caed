// The browser backend's relaunch and mail link on POSIX systems: fork and exec with every
// descriptor but the standard three closed, and xdg-open.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/server_toolkit_process.h"
#include "platform/window_toolkit.h"

// Both functions start a child process and throw WindowError if that fails. The relaunch builds
// its argument and environment arrays before it forks, then learns through a pipe whether exec
// worked. The mail link hands the wait for its child to a detached thread.
extern char** environ;

namespace platform::server_process {

void start_again(const std::vector<std::string>& args, const std::string& token_env) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw WindowError("cannot find the program to relaunch: " + ec.message());
  std::vector<std::string> argv_text = {exe.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env;
  // The '=' stays in the name, so for "A=1" the prefix "A=" drops "A=0" but keeps "AB=2".
  const std::string name = token_env.substr(0, token_env.find('=') + 1);
  for (char** e = environ; e && *e; ++e) {
    if (std::string(*e).rfind(name, 0) != 0) env.emplace_back(*e);
  }
  env.push_back(token_env);
  // These pointers reach into argv_text and env, which must stay unchanged until execve.
  std::vector<char*> argv, envp;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  // Close-on-exec makes a successful exec end the pipe with no data, while a failed one sends
  // errno.
  if (pipe2(fds, O_CLOEXEC) != 0) throw WindowError("cannot start the new instance");
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw WindowError("cannot start the new instance");
  }
  if (pid == 0) {
    setsid();
    // Nothing of this instance (its listening socket above all) goes over to the new one.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != fds[1]) close(fd);
    }
    execve(argv[0], argv.data(), envp.data());
    int err = errno;
    [[maybe_unused]] auto n = write(fds[1], &err, sizeof err);
    // _exit skips the exit handlers and static destructors copied from the parent.
    _exit(127);
  }
  // With this write end open, the read below would never see end of file.
  close(fds[1]);
  int err = 0;
  ssize_t n = read(fds[0], &err, sizeof err);
  close(fds[0]);
  if (n > 0) {
    waitpid(pid, nullptr, 0);
    throw WindowError(std::string("cannot start the new instance: ") + std::strerror(err));
  }
}

void open_mail_link(const std::string& url) {
  if (url.rfind("mailto:", 0) != 0) throw WindowError("not a mailto: link");
  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    throw WindowError("no mail handler: xdg-open is not available");
  }
  // Reaps the child without blocking the caller; its exit status is ignored.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace platform::server_process
