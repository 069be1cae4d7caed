// posix_spawn in a new session, no shell: the arguments reach the program exactly as given.
#include "platform/process_posix.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/window_toolkit.h"

// Starts programs through posix_spawn with hand-built argument and environment arrays.
// spawn_detached does the work and leaves collecting the child to its caller; open_mailto_with
// builds on it and collects the child on a thread of its own. own_executable relies on Linux's
// /proc.
extern char** environ;

namespace platform {

pid_t spawn_detached(const std::string& program, const std::vector<std::string>& args,
                     bool search_path, const std::vector<std::string>& drop_env) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The array borrows the strings' memory, which stays valid because args outlives the spawn call.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // Only the part before "=" is compared, so dropping LANG leaves LANGUAGE in place.
    std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(drop_env.begin(), drop_env.end(), name) == drop_env.end()) envp.push_back(*e);
  }
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t files;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&files);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A blocked signal mask and ignored signals survive exec, so without these two settings the new
  // program would inherit them.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The display connection, the log and every other descriptor stay with this process.
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  pid_t pid = -1;
  int rc = search_path
               ? posix_spawnp(&pid, program.c_str(), &files, &attr, argv.data(), envp.data())
               : posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    throw WindowError("could not start " + program + ": " + std::strerror(rc));
  }
  return pid;
}

std::filesystem::path own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw WindowError("cannot tell the program's own executable: " + ec.message());
  return p;
}

void open_mailto_with(const std::string& opener, const std::string& url,
                      const std::vector<std::string>& drop_env) {
  if (url.rfind("mailto:", 0) != 0) throw WindowError("not a mailto: link");
  pid_t pid = spawn_detached(opener, {opener, url}, /*search_path=*/true, drop_env);
  // Without the waitpid the finished opener would stay a zombie. The thread holds only a copy of
  // the pid, so it can outlive this call.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace platform
