// Process start (standard streams, settings, the backend), execute-and-wait, and the one way
// out of the process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_settings.h"

namespace {

// The backends by the name KIV_VIDEO gives them.
const PcBackend* const backends[] = {&pc_sdl_backend, &pc_headless_backend};

bool executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The current directory first, then each PATH entry, as DOS searched.
std::string find_program(const std::string& program) {
  if (program.find('/') != std::string::npos) return executable(program) ? program : "";
  if (executable("./" + program)) return "./" + program;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(pos, colon - pos);
    pos = colon + 1;
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + program;
    if (executable(candidate)) return candidate;
  }
  return "";
}

// The child's side of pc_exec_wait: its own signal dispositions back, then the program. An
// exec that fails sends its errno through `report`, which a successful exec closes unread.
[[noreturn]] void exec_child(const std::string& path, const std::string& arg, int report,
                             const struct sigaction* saved_int, const struct sigaction* saved_quit) {
  sigaction(SIGINT, saved_int, nullptr);
  sigaction(SIGQUIT, saved_quit, nullptr);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  execv(path.c_str(), argv);
  const int error = errno;
  [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

void pc_open_std_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void pc_start(int, char**) {
  pc_open_std_streams();
  pc_check_settings();
  const char* choice = std::getenv("KIV_VIDEO");
  if (choice && *choice) {
    for (const PcBackend* b : backends) {
      if (std::strcmp(choice, b->name) != 0) continue;
      pc_use_backend(b);
      if (&pc_backend() != b) {
        std::fprintf(stderr, "kiv: the %s backend cannot start here\n", b->name);
        pc_exit(2);
      }
      return;
    }
    std::fprintf(stderr, "kiv: KIV_VIDEO=%s is not a backend (sdl or headless)\n", choice);
    pc_exit(2);
  }
  // With no display to talk to, headless at once (and no probe noise from the window system).
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  pc_use_backend(display ? &pc_sdl_backend : &pc_headless_backend);  // sdl falls back to headless
  pc_backend();
}

int pc_exec_wait(const std::string& program, const std::string& arg) {
  const std::string path = find_program(program);
  if (path.empty()) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  struct sigaction ignore {}, saved_int {}, saved_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_int);
  sigaction(SIGQUIT, &ignore, &saved_quit);
  const pid_t pid = fork();
  if (pid == 0) exec_child(path, arg, report[1], &saved_int, &saved_quit);
  close(report[1]);
  int result = -1;
  if (pid > 0) {
    int error = 0;
    ssize_t n;
    do n = read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t waited;
    do waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (n == 0 && waited == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  close(report[0]);
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGQUIT, &saved_quit, nullptr);
  return result;
}

void pc_exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  pc_console_restore();
  if (pc_backend_started()) status = pc_backend().finish(status);
  _exit(status);
}
