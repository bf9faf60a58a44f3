// The act-two program run as a user runs it, headless in a scratch folder: what it prints, its
// exit status, and that its recording repeats byte for byte, from the archive or from data/.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/act_golden.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

namespace {

// Runs the act-two program, and once the launcher, through the shell in a scratch folder, then
// judges the run by its exit status, captured stdout and recorded frames and sound. Most tests go
// through the fixture's play(), which clears the recording folder, runs the program and returns
// the results as strings. A test may first remove files from the folder to provoke a failure, or
// play again and compare with an earlier result. Tests that need another program or argument build
// their own command and must prepare the recording folder themselves.
std::string slurp(const fs::path& path) { return kiv_golden_slurp(path); }

struct ActRun {
  int status = -1;
  std::string out;
  std::string frames;
  std::string audio;
};

struct ActTwoRun : ShowScratch {
  ActTwoRun() : ShowScratch("kiv_act2_", KIV_SHOW_DIR, true) {}

  // env goes unquoted into the shell line after the fixed variables, so it must be NAME=value
  // words separated by spaces. rec is both the folder under dir and the value of KIV_RECORD, which
  // resolves because the command first changes to dir.
  ActRun play(const std::string& env = "", const std::string& rec = "rec") {
    // An old recording must go first, or a run that wrote nothing would be compared through the
    // previous run's files.
    fs::remove_all(dir / rec);
    fs::create_directories(dir / rec);
    const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=" + rec +
                                " " + env + " ./kiv2.dat arg2 > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    ActRun run;
    // WEXITSTATUS has meaning only after a normal exit; otherwise -1 stands in, which no exit
    // status can equal.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir / "out.txt");
    run.frames = slurp(dir / rec / "frames.log");
    run.audio = slurp(dir / rec / "audio.wav");
    return run;
  }
};

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST_F(ActTwoRun, PlaysToItsEndTheSameTwiceAndTheSameFromData) {
  const ActRun first = play();
  // Stops here on failure, since the later runs are compared with this one.
  ASSERT_EQ(first.status, 0) << first.out;
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(first.out.rfind("Initializing ZORVATH v2.4a", 0), 0u) << first.out;
  EXPECT_NE(first.out.find("NAME     : DEMO.FB2\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("FIB TYPE : IGL1\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Normal Exit"), std::string::npos) << first.out;
  EXPECT_FALSE(fs::exists(dir / "debug.log"));
  // The title, the ending picture and the closing scroll: well over a minute of frames.
  EXPECT_GT(std::count(first.frames.begin(), first.frames.end(), '\n'), 70 * 60);

  const ActRun second = play();
  EXPECT_EQ(second.status, 0);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole logs.
  EXPECT_TRUE(second.frames == first.frames) << "frames.log differs between two runs";
  EXPECT_TRUE(second.audio == first.audio) << "audio.wav differs between two runs";

  // The archive's members as plain files in data/, the archive itself gone.
  fs::remove(dir / "DEMO.FB2");
  // Extracts from the show folder's archive, because the scratch copy has just been removed.
  const std::string extract = std::string("'") + KIV_BINARY_DIR + "/tools/kivpack/kivpack' extract '" +
                              KIV_SHOW_DIR + "/DEMO.FB2' '" + (dir / "data").string() + "' > /dev/null";
  ASSERT_EQ(std::system(extract.c_str()), 0);
  const ActRun plain = play();
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_NE(plain.out.find("Can't find DEMO.FB2, using ./data/ directory"), std::string::npos) << plain.out;
  EXPECT_TRUE(plain.frames == first.frames) << "frames.log differs when read from data/";
}

TEST_F(ActTwoRun, QuickExitRunsTheOlderReportWithStatusThree) {
  const ActRun run = play("KIV_KEYS=3000:F11");
  EXPECT_EQ(run.status, 3) << run.out;
  EXPECT_NE(run.out.find("[F11] pressed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Total items left allocated : "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Max items allowed : 3000"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Error! while exiting"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir / "debug.log"));
}

TEST_F(ActTwoRun, AMissingSongIsReportedOnceBeforeTheEngineStarts) {
  fs::remove(dir / "mind.uni");
  const ActRun run = play();
  EXPECT_EQ(run.status, 3) << run.out;
  // Exactly one match is required, so a message repeated on stdout fails just as a missing one
  // does.
  EXPECT_EQ(count_of(run.out, "MikMod Error"), 1u) << run.out;
  EXPECT_EQ(run.out.find("Error! while exiting"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Initializing"), std::string::npos) << run.out;
}

TEST_F(ActTwoRun, AMissingSampleEndsTheActWithItsMessage) {
  fs::remove(dir / "blast.wav");
  const ActRun run = play();
  EXPECT_EQ(run.status, 3) << run.out;
  EXPECT_EQ(count_of(run.out, "Wavload error: "), 1u) << run.out;
  EXPECT_EQ(run.out.find("Error! while exiting"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Initializing"), std::string::npos) << run.out;
}

TEST_F(ActTwoRun, AMissingMemberEndsThroughTheOlderReporter) {
  fs::remove(dir / "DEMO.FB2");  // and data/ is empty
  const ActRun run = play();
  EXPECT_EQ(run.status, 3) << run.out;
  EXPECT_EQ(run.out.find("SYSTEM ERROR"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Error! while exiting"), std::string::npos) << run.out;
}

}  // namespace

namespace {

TEST_F(ActTwoRun, TheLauncherPlaysBothActsAndEndsWithActTwosStatus) {
  // The pipe binds tighter than &&, so the six y's feed the launcher's standard input, and the
  // shell returns the launcher's status.
  const std::string command = "cd '" + dir.string() + "' && printf yyyyyy | env KIV_VIDEO=headless " +
                              "KIV_RECORD=rec ./launcher > out.txt 2> err.txt";
  fs::create_directories(dir / "rec");
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << slurp(dir / "out.txt");
  EXPECT_EQ(WEXITSTATUS(raw), 0) << slurp(dir / "out.txt");
  const std::string out = slurp(dir / "out.txt");
  EXPECT_NE(out.find("Zorvath Demo Kernel"), std::string::npos);  // act one's banner
  EXPECT_NE(out.find("Initializing ZORVATH v2.4a"), std::string::npos);
}

}  // namespace

namespace {

// The lines of a frame log whose time is below `us`.
std::string frames_before(const std::string& log, long long us) {
  std::istringstream in(log);
  // Reading stops at the first line at or past the limit, so the log must be in ascending time.
  // stoll takes the number that starts the line and throws if there is none. With a limit of
  // 5500000, a line at 5499999 is kept and one at 5500000 ends the loop.
  std::string line, kept;
  while (std::getline(in, line) && std::stoll(line) < us) kept += line + "\n";
  return kept;
}

TEST_F(ActTwoRun, TheSlowerMachinesOptionChangesOnlyTheStory) {
  const ActRun normal = play();
  ASSERT_EQ(normal.status, 0) << normal.out;
  // play() always passes arg2, so this run with another argument repeats its folder setup by hand;
  // normal already holds its own copy of the frames.
  fs::remove_all(dir / "rec");
  fs::create_directories(dir / "rec");
  const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec ./kiv2.dat /486dx2 > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir / "out.txt");
  const std::string slower = slurp(dir / "rec" / "frames.log");
  // The title picture ends at order 1 of act.uni, 4.28 s in, and its fade out about a second later.
  EXPECT_TRUE(frames_before(slower, 5500000) == frames_before(normal.frames, 5500000));
  // Without this check, an option that had no effect at all would pass the comparison above.
  EXPECT_FALSE(slower == normal.frames);
}

}  // namespace

namespace {

TEST_F(ActTwoRun, AnEscTappedDuringHyperspaceChangesNothing) {
  const ActRun normal = play();
  ASSERT_EQ(normal.status, 0) << normal.out;
  // The tunnel runs from about 21 s to 24.6 s; nothing fetches a key there.
  const ActRun tapped = play("KIV_KEYS=22600:Esc");
  EXPECT_EQ(tapped.status, 0) << tapped.out;
  EXPECT_TRUE(tapped.frames == normal.frames) << "an Esc tap in the tunnel changed the act";
}

}  // namespace
