// Runs a program in a child process as a user would, with what the tests need to see of it:
// its status, its output, its peak memory, and optionally a disk that fills up (a limit on the
// size of every file it writes).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
  int status = -1;        // exit status, or 128 + the signal that ended it
  std::string out, err;   // standard output and error
  long max_rss_kb = 0;    // peak resident memory
};

struct ProgramOptions {
  std::string dir;                                  // working folder ("" stays)
  std::vector<std::pair<std::string, std::string>> env;  // added to the environment
  long long file_size_limit = -1;                   // bytes; a write past it fails (EFBIG)
  std::string input = "/dev/null";                  // standard input
};

inline std::string kiv_read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the program in a child process with its standard output and error going to the files
// `out` and `err`, and returns the child's pid (or -1) without waiting for it: several can run
// side by side.
inline pid_t kiv_spawn_program(const std::vector<std::string>& argv, const ProgramOptions& o,
                               const std::string& out, const std::string& err) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
    if (!std::freopen(o.input.c_str(), "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
        !std::freopen(err.c_str(), "w", stderr))
      _exit(126);
    if (o.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the program
      const rlimit limit{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// How a spawned child ended: its exit status, or 128 + the signal that ended it (-1: no child).
inline int kiv_wait_program(pid_t pid, rusage* usage = nullptr) {
  int status = 0;
  rusage ignored{};
  if (pid <= 0 || wait4(pid, &status, 0, usage ? usage : &ignored) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline ProgramRun kiv_run_program(const std::vector<std::string>& argv, const ProgramOptions& o = {}) {
  const std::string base = testing::TempDir() + "kiv_run_" + std::to_string(getpid());
  const std::string out = base + ".out", err = base + ".err";
  const pid_t pid = kiv_spawn_program(argv, o, out, err);
  ProgramRun run;
  rusage usage{};
  run.status = kiv_wait_program(pid, &usage);
  run.max_rss_kb = usage.ru_maxrss;
  run.out = kiv_read_text(out);
  run.err = kiv_read_text(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}
