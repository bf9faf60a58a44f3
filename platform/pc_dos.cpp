// DOS services over POSIX: direct console input, the break, directory search.
#include <dirent.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"

namespace {

struct termios saved_terminal;
std::atomic<bool> terminal_raw{false};

// A signal during a read puts the terminal back before the default action ends the process.
void restore_on_signal(int sig) {
  pc_console_restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

const int restore_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int RESTORE_SIGNALS = sizeof restore_signals / sizeof restore_signals[0];

std::atomic<bool> break_ignored{false};

bool matches(const char* pattern, const char* name) {
  for (; *pattern; pattern++, name++) {
    if (*pattern == '*') {
      for (const char* rest = name;; rest++) {
        if (matches(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' &&
        std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
      return false;
  }
  return *name == 0;
}

}  // namespace

void pc_ignore_break() {
  break_ignored = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
}

bool pc_break_ignored() { return break_ignored; }

void pc_console_restore() {
  if (terminal_raw.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

int pc_console_getch() {
  std::fflush(stdout);
  const bool tty = isatty(STDIN_FILENO);
  // The signals' own dispositions come back after the read. An ignored one stays ignored, and
  // a handler of the program's own stays in place: it ends through pc_exit, which puts the
  // terminal back too.
  struct sigaction saved_actions[RESTORE_SIGNALS];
  const bool raw_mode = tty && tcgetattr(STDIN_FILENO, &saved_terminal) == 0;
  if (raw_mode) {
    for (int i = 0; i < RESTORE_SIGNALS; i++) {
      sigaction(restore_signals[i], nullptr, &saved_actions[i]);
      if (saved_actions[i].sa_handler == SIG_DFL) std::signal(restore_signals[i], restore_on_signal);
    }
    struct termios raw = saved_terminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_raw = true;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  unsigned char c;
  ssize_t n;
  do n = read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  pc_console_restore();
  if (raw_mode)
    for (int i = 0; i < RESTORE_SIGNALS; i++) sigaction(restore_signals[i], &saved_actions[i], nullptr);
  return n == 1 ? c : -1;
}

std::vector<std::string> pc_find_files(const std::string& dir, const std::string& wildcard) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  // DOS lets "NAME.*" match a name without an extension, and "*.*" match everything.
  std::string bare = wildcard;
  const bool any_ext = bare.size() >= 2 && bare.compare(bare.size() - 2, 2, ".*") == 0;
  if (any_ext) bare.resize(bare.size() - 2);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (matches(wildcard.c_str(), name.c_str()) || (any_ext && matches(bare.c_str(), name.c_str())))
      names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}
