// Act one recorded headless as a user runs it: with its standard streams closed, and stopped
// by a signal while a slow video pipe holds it back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/run_program.h"
#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;

struct ActRecord : testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = kiv_scratch_path("kiv_actrec_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    kiv_link_show_files(dir, KIV_SHOW_DIR);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Every line of the frame log is "<µs> <8 hex digits>"; returns the last time.
  uint64_t check_frame_log() {
    std::istringstream log(kiv_read_text((dir / "rec" / "frames.log").string()));
    std::string line;
    uint64_t last = 0;
    int lines = 0;
    while (std::getline(log, line)) {
      unsigned long long t = 0;
      char hex[9] = {};
      int used = 0;
      const bool whole = std::sscanf(line.c_str(), "%llu %8[0-9a-f]%n", &t, hex, &used) == 2 &&
                         std::string(hex).size() == 8 && size_t(used) == line.size();
      EXPECT_TRUE(whole) << "line " << lines + 1 << ": " << line;
      if (!whole) break;
      last = t;
      lines++;
    }
    EXPECT_GT(lines, 0);
    return last;
  }

  // The WAV's length in seconds, from its header, which must count exactly the file's samples.
  double wav_seconds() {
    const std::string wav = kiv_read_text((dir / "rec" / "audio.wav").string());
    if (wav.size() < 44) {
      ADD_FAILURE() << "no WAV header";
      return 0;
    }
    auto le = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; i--) v = v << 8 | uint8_t(wav[at + i]);
      return v;
    };
    EXPECT_EQ(le(40, 4), wav.size() - 44);
    return double(le(40, 4)) / (double(le(24, 4)) * le(32, 2));
  }
};

TEST_F(ActRecord, ConsoleTextNeverLandsInTheFrameLog) {
  const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec '" +
                              KIV_SHOW_DIR + "/kiv1.dat' <&- >&- 2>&-";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
  check_frame_log();
}

TEST_F(ActRecord, AStopSignalLeavesAWholeRecording) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    fs::remove_all(dir / "rec");
    fs::remove(dir / "video");
    ASSERT_EQ(mkfifo((dir / "video").c_str(), 0600), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("KIV_VIDEO", "headless", 1);
      setenv("KIV_RECORD", "rec", 1);
      setenv("KIV_VIDEO_PIPE", "cat > video", 1);
      signal(SIGINT, SIG_DFL);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) _exit(126);
      execl((std::string(KIV_SHOW_DIR) + "/kiv1.dat").c_str(), "kiv1.dat", nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // This test is the slow reader at the pipe's end: the act waits on it, two seconds of
    // frames in, when the signal comes; afterwards the rest is drained so the pipe can close.
    const int video = open((dir / "video").c_str(), O_RDONLY);
    ASSERT_GE(video, 0);
    static char frame[320 * 200 * 3];
    size_t taken = 0;
    const size_t two_seconds = 140 * sizeof frame;
    while (taken < two_seconds) {
      const size_t want = std::min(sizeof frame, two_seconds - taken);
      const ssize_t n = read(video, frame, want);
      if (n <= 0) break;
      taken += size_t(n);
    }
    EXPECT_EQ(taken, two_seconds);
    kill(pid, sig);
    while (read(video, frame, sizeof frame) > 0) {
    }
    close(video);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << kiv_read_text((dir / "err.txt").string());
    const double last = double(check_frame_log()) / 1e6;
    EXPECT_GT(last, 1.9);
    EXPECT_NEAR(wav_seconds(), last, 0.1);
  }
}

}  // namespace
