// Act one recorded headless as a user runs it: with its standard streams closed, stopped by a
// signal while a slow video pipe holds it back, with the sound mixed at either quality; and
// scripts/record.sh making an MP4 of the acts, in one pass or in segments side by side, checked
// with ffprobe and by its decoded frames.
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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;

struct ActRecord : ShowScratch {
  ActRecord() : ShowScratch("kiv_actrec_", KIV_SHOW_DIR) {}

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

TEST_F(ActRecord, TheSoundIsMixedAtTheActsRateOrAtHighQualityWhenAskedFor) {
  struct Case {
    const char* audio;  // KIV_RECORD_AUDIO
    uint32_t rate, bits;
  };
  for (const Case c : {Case{"", 22050, 8}, Case{"hq", 44100, 16}}) {
    SCOPED_TRACE(c.audio);
    fs::remove_all(dir / "rec");
    const ProgramRun run = kiv_run_program({(dir / "kiv1.dat").string()},
                                           {.dir = dir.string(),
                                            .env = {{"KIV_VIDEO", "headless"}, {"KIV_RECORD", "rec"},
                                                    {"KIV_RECORD_AUDIO", c.audio}, {"KIV_MAX_SECONDS", "2"}}});
    EXPECT_EQ(run.status, 2) << run.err;  // stopped at KIV_MAX_SECONDS
    const std::string wav = kiv_read_text((dir / "rec" / "audio.wav").string());
    ASSERT_GE(wav.size(), 44u);
    auto le = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; i--) v = v << 8 | uint8_t(wav[at + i]);
      return v;
    };
    EXPECT_EQ(le(24, 4), c.rate);
    EXPECT_EQ(le(34, 2), c.bits);
    EXPECT_EQ(le(22, 2), 2u);
    EXPECT_NEAR(wav_seconds(), 2.0, 0.05);
  }
}

// What ffprobe says of a file's streams: one key=value map per stream.
std::vector<std::map<std::string, std::string>> probe(const fs::path& file) {
  const fs::path text = file.string() + ".probe";
  const std::string command = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,duration "
                              "-of default=nw=1 '" + file.string() + "' > '" + text.string() + "'";
  std::vector<std::map<std::string, std::string>> streams;
  if (std::system(command.c_str()) != 0) return streams;
  std::istringstream lines(kiv_read_text(text.string()));
  fs::remove(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.compare(0, eq, "codec_name") == 0) streams.emplace_back();
    if (!streams.empty()) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return streams;
}

size_t lines_of(const fs::path& file) {
  const std::string text = kiv_read_text(file.string());
  return size_t(std::count(text.begin(), text.end(), '\n'));
}

bool have_ffmpeg() { return std::system("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") == 0; }

// The files a folder holds, by name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a video decodes to: one MD5 per frame of its pictures as RGB, then one of its whole sound.
std::vector<std::string> decoded(const fs::path& file) {
  const fs::path text = file.string() + ".md5";
  const std::string command = "{ ffmpeg -v error -i '" + file.string() + "' -map 0:v -pix_fmt rgb24 -f framemd5 - && " +
                              "ffmpeg -v error -i '" + file.string() + "' -map 0:a -f md5 -; } > '" + text.string() + "'";
  std::vector<std::string> hashes;
  if (std::system(command.c_str()) != 0) return hashes;
  std::istringstream lines(kiv_read_text(text.string()));
  fs::remove(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t cut = line.find_last_of(",=");
    hashes.push_back(line.substr(cut == std::string::npos ? 0 : cut + 1));
  }
  return hashes;
}

// The video's frames' times in its time base, in order.
std::vector<long long> frame_times(const fs::path& file) {
  const fs::path text = file.string() + ".pts";
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 '" +
                              file.string() + "' > '" + text.string() + "'";
  std::vector<long long> times;
  if (std::system(command.c_str()) != 0) return times;
  std::istringstream lines(kiv_read_text(text.string()));
  fs::remove(text);
  long long t = 0;
  while (lines >> t) times.push_back(t);
  return times;
}

struct RecordSh : ActRecord {
  fs::path out, tmp, keep;
  void SetUp() override {
    ActRecord::SetUp();
    out = dir / "out";
    tmp = dir / "tmp";
    keep = dir / "keep";
  }
  void clear() {
    for (const fs::path& p : {out, tmp, keep}) {
      fs::remove_all(p);
      fs::create_directories(p);
    }
  }
  // record.sh with `args` and the MP4's name, the first three seconds of each act, the
  // temporary folder under `tmp`.
  ProgramRun record(std::vector<std::string> args, const std::string& mp4,
                    std::vector<std::pair<std::string, std::string>> env = {},
                    const std::string& show = KIV_SHOW_DIR) {
    args.insert(args.begin(), {"/bin/bash", std::string(KIV_SOURCE_DIR) + "/scripts/record.sh"});
    args.push_back((out / mp4).string());
    env.insert(env.end(), {{"KIV_SHOW_DIR", show}, {"KIV_MAX_SECONDS", "3"}, {"KIV_RECORD", keep.string()},
                           {"TMPDIR", tmp.string()}});
    return kiv_run_program(args, {.dir = "", .env = env});
  }
};

// In one pass (--jobs 1) and in segments side by side (--jobs 3 and the default, one a
// processor): as many frames as the frame logs have retraces, at the retrace rate, the sound as
// long, and nothing left but the MP4.
TEST_F(RecordSh, MakesOneMp4WithAFramePerRetraceAndItsSound) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* act;
    const char* size;
    const char* jobs;  // nullptr: the default
    int width, height;
    std::vector<const char*> logs;  // the acts' frame logs under KIV_RECORD
  };
  const Case cases[] = {
      {"1", "1600x1200", "1", 1600, 1200, {"act1"}},
      {"1", "1600x1200", nullptr, 1600, 1200, {"act1"}},
      {"both", "native", "1", 320, 200, {"act1", "act2"}},
      {"both", "native", "3", 320, 200, {"act1", "act2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.act) + " jobs " + (c.jobs ? c.jobs : "default"));
    clear();
    std::vector<std::string> args = {"--act", c.act, "--size", c.size};
    if (c.jobs) args.insert(args.end(), {"--jobs", c.jobs});
    const ProgramRun run = record(args, "show.mp4");
    ASSERT_EQ(run.status, 0) << run.err;
    size_t retraces = 0;
    for (const char* log : c.logs) retraces += lines_of(keep / log / "frames.log");
    EXPECT_GE(retraces, 200u * c.logs.size());
    const auto streams = probe(out / "show.mp4");
    ASSERT_EQ(streams.size(), 2u);
    auto video = streams[0], audio = streams[1];
    if (video["codec_type"] != "video") std::swap(video, audio);
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], std::to_string(c.width));
    EXPECT_EQ(video["height"], std::to_string(c.height));
    EXPECT_EQ(video["r_frame_rate"], "125875/1796");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(retraces));
    EXPECT_EQ(audio["codec_name"], "aac");
    const double frame = 1796.0 / 125875, length = double(retraces) * frame;
    EXPECT_NEAR(std::stod(video["duration"]), length, frame / 2);
    EXPECT_NEAR(std::stod(audio["duration"]), length, frame);
    // A constant rate: each frame one step of the time base after the one before, across the
    // segments' seams too.
    const std::vector<long long> times = frame_times(out / "show.mp4");
    ASSERT_EQ(times.size(), retraces);
    std::map<long long, int> steps;
    for (size_t i = 1; i < times.size(); i++) steps[times[i] - times[i - 1]]++;
    EXPECT_EQ(steps.size(), 1u);
    // Nothing left behind: the MP4 alone in its folder, no temporary files.
    EXPECT_EQ(names_in(out), std::vector<std::string>{"show.mp4"});
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
  }
}

// Encoded losslessly, the segments' video decodes to the one pass's pictures frame by frame, and
// the sound to the same samples: segments cut inside each act and at the acts' seam change
// nothing.
TEST_F(RecordSh, SegmentsMakeTheFramesOfOnePass) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  clear();
  for (const char* jobs : {"1", "5"}) {
    SCOPED_TRACE(jobs);
    const ProgramRun run = record({"--act", "both", "--size", "native", "--jobs", jobs},
                                  std::string("jobs") + jobs + ".mp4", {{"KIV_RECORD_LOSSLESS", "1"}});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::vector<std::string> one = decoded(out / "jobs1.mp4"), five = decoded(out / "jobs5.mp4");
  const size_t retraces = lines_of(keep / "act1" / "frames.log") + lines_of(keep / "act2" / "frames.log");
  ASSERT_EQ(one.size(), retraces + 1);  // a hash a frame, and the sound's
  EXPECT_EQ(five, one);
  EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
}

// A segment's act that fails ends the recording: its error told, no MP4, no temporary files.
TEST_F(RecordSh, AFailedSegmentLeavesNothingBehind) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  clear();
  // The show with an act one that plays whole, but fails when asked to start later.
  const fs::path show = dir / "show";
  fs::create_directories(show);
  kiv_link_show_files(show, KIV_SHOW_DIR);
  fs::remove(show / "kiv1.dat");
  {
    std::ofstream act(show / "kiv1.dat");
    act << "#!/bin/sh\n[ -z \"$KIV_START\" ] || { echo 'no start here' >&2; exit 3; }\nexec '" << KIV_SHOW_DIR
        << "/kiv1.dat'\n";
  }
  fs::permissions(show / "kiv1.dat", fs::perms::owner_all);
  const ProgramRun run = record({"--size", "native", "--jobs", "4"}, "show.mp4", {}, show.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("record.sh: act 1 ended with status 3:\nno start here\n"), std::string::npos) << run.err;
  EXPECT_EQ(names_in(out), std::vector<std::string>{});
  EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
}

TEST_F(ActRecord, RecordShSaysWhatItWantsOfABadArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--act", "3"}, "record.sh: --act wants 1, 2 or both, not \"3\"\n"},
      {{"--size", "640x480"}, "record.sh: --size wants 1600x1200, 960x720 or native, not \"640x480\"\n"},
      {{"--fast"}, "record.sh: unknown option --fast (scripts/record.sh --help says how)\n"},
      {{"a.mp4", "b.mp4"}, "record.sh: one output file only\n"},
      {{"--jobs", "0"}, "record.sh: --jobs wants a whole number from 1 to 64, not \"0\"\n"},
      {{"--jobs", "65"}, "record.sh: --jobs wants a whole number from 1 to 64, not \"65\"\n"},
      {{"--jobs=two"}, "record.sh: --jobs wants a whole number from 1 to 64, not \"two\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"/bin/bash", std::string(KIV_SOURCE_DIR) + "/scripts/record.sh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramRun run = kiv_run_program(argv, {.dir = dir.string(), .env = {{"KIV_SHOW_DIR", KIV_SHOW_DIR}}});
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
