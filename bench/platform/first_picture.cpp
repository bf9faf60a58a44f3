// How long a program takes from exec to its window's first picture: starts it, watches the X
// server for the windows it makes and for the first drawing into one of them (the DAMAGE
// extension), and stamps each line the program prints on the way. Run by
// first_picture_under_xvfb.sh.
//   first_picture [--runs N] [--lines] PROGRAM [ARG...]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Run {
  double created = -1, mapped = -1, picture = -1;
};

// One start of the program: the times (ms after exec) its first window was made, mapped and
// first drawn into; with `lines`, each line of its output with the time it arrived.
Run run_once(Display* d, int damage_event, char** argv, bool lines) {
  Run r;
  int out[2];
  if (pipe(out) != 0) return r;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const double t0 = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv);
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string pending;
  const double give_up = t0 + 10000;
  while (r.picture < 0 && now_ms() < give_up) {
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {out[0], POLLIN, 0}};
    if (!XPending(d)) poll(fds, 2, 100);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
      pending.append(buf, size_t(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        if (lines) std::printf("  %7.2f ms  %s\n", now_ms() - t0, pending.substr(0, nl).c_str());
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      const double t = now_ms() - t0;
      if (e.type == CreateNotify) {
        if (r.created < 0) r.created = t;
        XDamageCreate(d, e.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (e.type == MapNotify) {
        if (r.mapped < 0) r.mapped = t;
      } else if (e.type == damage_event + XDamageNotify) {
        if (r.picture < 0) r.picture = t;
      }
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  XSelectInput(d, DefaultRootWindow(d), 0);
  XSync(d, True);  // the damage records went with the windows
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool lines = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; first++) {
    if (std::strcmp(argv[first], "--runs") == 0 && first + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++first]));
    } else if (std::strcmp(argv[first], "--lines") == 0) {
      lines = true;
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: first_picture [--runs N] [--lines] PROGRAM [ARG...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "first_picture: no X display\n");
    return 1;
  }
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    std::fprintf(stderr, "first_picture: the X server has no DAMAGE extension\n");
    return 1;
  }
  std::vector<double> created, mapped, picture;
  for (int i = 0; i < runs; i++) {
    const Run r = run_once(d, damage_event, argv + first, lines && i == 0);
    std::printf("run %d: window made %.1f ms, mapped %.1f ms, first picture %.1f ms after exec\n", i + 1,
                r.created, r.mapped, r.picture);
    std::fflush(stdout);
    created.push_back(r.created);
    mapped.push_back(r.mapped);
    picture.push_back(r.picture);
  }
  const double best = *std::min_element(picture.begin(), picture.end());
  std::printf("median of %d: window made %.1f ms, mapped %.1f ms, first picture %.1f ms after exec "
              "(best %.1f; goal: under 50 ms)\n",
              runs, median(created), median(mapped), median(picture), best);
  XCloseDisplay(d);
  return 0;
}
