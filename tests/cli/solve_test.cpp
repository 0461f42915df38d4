// The segra tool run as a program: files in, plans out, bad input refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <climits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "check.h"
#include "formats.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// The tool is built beside the test programs: build/cli/segra.
fs::path Tool() {
  if (const char* env = std::getenv("SEGRA_TOOL")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "segra";
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class SegraTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("segra-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("cuts.csv", "length,quantity,label\n7,5,seven\n2,5,two\n");
    Write("stock.csv", "length,quantity\n10,6\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }

  // Standard output goes to stdout.txt unless `stdout_to` names another file.
  Outcome Segra(const std::string& args, const std::string& stdout_to = "stdout.txt") {
    const std::string cmd = "cd '" + dir_.string() + "' && '" + Tool().string() + "' " + args + " >" + stdout_to +
                            " 2>stderr.txt </dev/null";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (Exists("stdout.txt")) r.out = Read("stdout.txt");
    r.err = Read("stderr.txt");
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return r;
  }

  fs::path dir_;
};

TEST_F(SegraTool, SolvesCsvListsAndWritesEveryOutput) {
  const Outcome r = Segra("solve cuts.csv stock.csv --json plan.json --csv plan.csv --svg plan.svg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress line when stderr is not a terminal
  EXPECT_NE(r.out.find("Bar 1 x5 (bars 1-5): stock 10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("unplaced pieces  0"), std::string::npos) << r.out;
  EXPECT_NE(Read("plan.json").find("\"format\": \"segra-plan\""), std::string::npos);
  const std::string csv = Read("plan.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11);  // a header and one row per piece
  EXPECT_NE(Read("plan.svg").find("</svg>"), std::string::npos);
}

TEST_F(SegraTool, RefusesBadInputWithOneLineAndWritesNothing) {
  struct Case {
    const char* what;
    const char* cuts;   // contents of bad.csv, or null to use the given arguments as they are
    const char* args;   // arguments after "solve"
    const char* error;  // expected in the message
  };
  const Case cases[] = {
      {"missing column", "size,quantity\n5,1\n", "bad.csv stock.csv", "bad.csv:1: length: missing column"},
      {"non-numeric length", "length\n5\nfive\n", "bad.csv stock.csv", "bad.csv:3: length: \"five\" is not a number"},
      {"fractional length", "length\n5.5\n", "bad.csv stock.csv --decimals 0",
       "bad.csv:2: length: \"5.5\" is not a whole number"},
      {"zero length", "length\n0\n", "bad.csv stock.csv", "bad.csv:2: length: must be positive"},
      {"negative quantity", "length,quantity\n5,-2\n", "bad.csv stock.csv", "bad.csv:2: quantity: must be at least 1"},
      {"angle out of range", "length,angle1\n5,190\n", "bad.csv stock.csv", "bad.csv:2: angle1: must lie strictly"},
      {"NaN angle", "length,angle2\n5,NaN\n", "bad.csv stock.csv", "bad.csv:2: angle2:"},
      {"length beyond 32 bits", "length\n5000000000\n", "bad.csv stock.csv", "bad.csv:2: length: \"5000000000\" is beyond"},
      {"empty list", "length,quantity\n", "bad.csv stock.csv", "bad.csv:2: the cut list has no rows"},
      {"unreadable file", nullptr, "nothere.csv stock.csv", "nothere.csv: cannot be read"},
      {"directory as input", nullptr, ". stock.csv --format csv", ".: cannot be read (is a directory)"},
      {"output over an input", nullptr, "cuts.csv stock.csv --csv ./cuts.csv", "--csv: ./cuts.csv is also an input"},
      {"two outputs in one file", nullptr, "cuts.csv stock.csv --csv plan.json",
       "--csv: plan.json is also given to --json"},
      {"output into a missing folder", nullptr, "cuts.csv stock.csv --csv nodir/plan.csv",
       "--csv: nodir/plan.csv: cannot be written (there is no folder nodir)"},
      {"output under a file", nullptr, "cuts.csv stock.csv --saw-list cuts.csv/saw.txt",
       "--saw-list: cuts.csv/saw.txt: cannot be written (cuts.csv is not a folder)"},
      {"outputs checked before anything is read", nullptr, "nothere.csv stock.csv --csv nodir/plan.csv",
       "there is no folder nodir"},
      {"bad setting", nullptr, "cuts.csv stock.csv --kerf 4mm", "--kerf: \"4mm\" is not a number"},
      {"trim eats a bar", nullptr, "cuts.csv stock.csv --trim 10", "stock.csv:2: length: must be longer than the trim"},
      {"unknown option", nullptr, "cuts.csv stock.csv --kerff 4", "kerff"},
      {"invalid job JSON", nullptr, "job.json", "job.json:2: invalid JSON"},
      {"a length search of too many lengths", nullptr, "cuts.csv --length-search 10,6000",
       "--length-search: step gives 5991 candidate lengths, more than the 1000 tried at most; a step of at least 6 "
       "would do"},
      {"the same in a job file", nullptr, "search.json",
       "search.json:1: settings.length_search.step: gives 5991 candidate lengths"},
  };
  Write("search.json", R"({"settings": {"length_search": {"min": 10, "max": 6000}}, "pieces": [{"length": 4}]})");
  Write("job.json", "{\"pieces\": [\n}");
  for (const Case& c : cases) {
    if (c.cuts) Write("bad.csv", c.cuts);
    Write("plan.json", "earlier plan");
    const Outcome r = Segra(std::string("solve ") + c.args + " --json plan.json --svg plan.svg");
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(Read("plan.json"), "earlier plan") << c.what;
    EXPECT_FALSE(Exists("plan.svg")) << c.what;
  }
  EXPECT_EQ(Read("cuts.csv"), "length,quantity,label\n7,5,seven\n2,5,two\n");
}

TEST_F(SegraTool, WritesThroughSymlinksAndIntoPipesAndToStandardOutput) {
  // A link stays a link; the file it points to gets the plan.
  Write("real.json", "old");
  fs::create_symlink("real.json", dir_ / "link.json");
  // A pipe is written into, not replaced by a file.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
  std::string from_pipe;
  std::thread reader([&] { from_pipe = Read("pipe.csv"); });
  const Outcome r = Segra("solve cuts.csv stock.csv -q --json link.json --csv pipe.csv");
  reader.join();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_NE(Read("real.json").find("\"format\": \"segra-plan\""), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.csv"));
  EXPECT_EQ(from_pipe.rfind("bar,piece,stock_length", 0), 0u) << from_pipe;

  // "-" is standard output, in place of the report.
  const Outcome json = Segra("solve cuts.csv stock.csv --json -");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\n  \"bars\"", 0), 0u) << json.out;
  EXPECT_EQ(json.out.find("Cutting plan"), std::string::npos);
  EXPECT_FALSE(Exists("-"));
  const Outcome twice = Segra("solve cuts.csv stock.csv --json - --csv -");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("--csv: - is also given to --json"), std::string::npos) << twice.err;
}

TEST_F(SegraTool, AFullStandardOutputIsAnError) {
  for (const char* args : {"solve cuts.csv stock.csv", "solve cuts.csv stock.csv --json -"}) {
    const Outcome r = Segra(args, "/dev/full");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("standard output: cannot be written (No space left on device)"), std::string::npos)
        << args << ": " << r.err;
  }
  ASSERT_EQ(Segra("solve cuts.csv stock.csv --json plan.json -q").status, 0);
  EXPECT_EQ(Segra("check cuts.csv stock.csv --plan plan.json", "/dev/full").status, 2);
}

// Interrupted while an output waits for a pipe no one reads: the temporary
// file of the other output, complete by then, must go with the process.
TEST_F(SegraTool, RemovesTemporaryFilesWhenInterrupted) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::freopen("/dev/null", "w", stdout);
      ::execl(Tool().c_str(), "segra", "solve", "cuts.csv", "stock.csv", "-q", "--json", "plan.json", "--csv",
              "pipe.csv", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto temporary = [this] {
      for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
      return false;
    };
    // Waits for the temporary file (a poll, not a time limit on the tool).
    for (int k = 0; k < 30000 && !temporary(); ++k) ::usleep(10000);  // sanitized builds are slow to stop
    ASSERT_TRUE(temporary()) << "the tool never reached its outputs";
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(temporary()) << signal;
    EXPECT_FALSE(Exists("plan.json")) << signal;
  }
}

// Ctrl-C while the engine plans: the first ends the run with the best plan
// so far, written as usual, said so and with an exit status of its own; a
// second one ends the tool at once, writing nothing.
TEST_F(SegraTool, CtrlCStopsTheRunWithTheBestPlanAndASecondOneAborts) {
  // Thousands of mitred pieces at the highest effort: a run of many seconds.
  std::string cuts = "length,quantity,angle1,angle2\n";
  for (int k = 0; k < 2000; ++k) cuts += std::to_string(300 + k * 7919 % 2600) + ",3,45,45\n";
  Write("long.csv", cuts);
  Write("long-stock.csv", "length,quantity\n6000,*\n6500,*\n");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
  const auto start = [this](bool into_pipe) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::freopen("stdout.txt", "w", stdout);
      ::freopen("stderr.txt", "w", stderr);
      ::execl(Tool().c_str(), "segra", "solve", "long.csv", "long-stock.csv", "--kerf", "4", "--profile-height", "60",
              "--effort", "200", "--no-improve", "--json", "plan.json", "--csv", into_pipe ? "pipe.csv" : "plan.csv",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  };
  // Polls until the tool catches SIGINT, which it does while it plans.
  const auto catches_interrupt = [](pid_t pid) {
    for (int k = 0; k < 3000; ++k, ::usleep(10000)) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1)) return true;
    }
    return false;
  };
  const auto temporary = [this] {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
  };

  const pid_t stopped = start(false);
  ASSERT_GT(stopped, 0);
  ASSERT_TRUE(catches_interrupt(stopped));
  ::kill(stopped, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(stopped, &status, 0), stopped);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 4) << Read("stderr.txt");
  EXPECT_NE(Read("stderr.txt").find("warning: stopped by Ctrl-C"), std::string::npos) << Read("stderr.txt");
  EXPECT_NE(Read("stdout.txt").find("Cutting plan"), std::string::npos);
  EXPECT_NE(Read("plan.json").find("\"format\": \"segra-plan\""), std::string::npos);
  EXPECT_TRUE(Exists("plan.csv"));
  fs::remove(dir_ / "plan.json");

  // Stopped, the tool writes its outputs and waits for a pipe no one reads.
  const pid_t aborted = start(true);
  ASSERT_GT(aborted, 0);
  ASSERT_TRUE(catches_interrupt(aborted));
  ::kill(aborted, SIGINT);
  for (int k = 0; k < 30000 && !temporary(); ++k) ::usleep(10000);  // sanitized builds are slow to stop
  ASSERT_TRUE(temporary()) << "the stopped run never reached its outputs";
  ::kill(aborted, SIGINT);
  ASSERT_EQ(::waitpid(aborted, &status, 0), aborted);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_FALSE(Exists("plan.json"));
  EXPECT_FALSE(temporary());
}

TEST_F(SegraTool, ReadsAWindows1252CutListAndWritesUtf8) {
  Write("cuts.csv", "length,label\n7,Fl\xFCgel\n2,T\xFCr <1>\n");
  const Outcome r = Segra("solve cuts.csv stock.csv -q --json plan.json --svg plan.svg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Fl\u00FCgel"), std::string::npos) << r.out;
  EXPECT_NE(Read("plan.json").find("\"label\": \"Fl\u00FCgel\""), std::string::npos);
  EXPECT_NE(Read("plan.svg").find("T\u00FCr &lt;1&gt;"), std::string::npos);
}

TEST_F(SegraTool, DecimalsAreReadScaledAndPrintedBack) {
  Write("cuts.csv", "length\n2.5\n7.25\n");
  Write("stock.csv", "length\n10\n");
  const Outcome r = Segra("solve cuts.csv stock.csv --decimals 2 --kerf 0.1 --csv plan.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("stock 10.00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("7.25"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scrap 0.05"), std::string::npos) << r.out;  // 10 - 7.25 - 2.5 - 2 cuts of 0.1
  const Outcome refused = Segra("solve cuts.csv stock.csv --decimals 1");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("cuts.csv:3: length: \"7.25\" has more than 1 decimal\n"), std::string::npos)
      << refused.err;
}

TEST_F(SegraTool, ReadsBenchmarkInstances) {
  Write("i.txt", "4\r\n10\r\n7\r\n3\r\n6\r\n4\r\n");
  const Outcome r = Segra("solve --format bpp i.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bars used        2"), std::string::npos) << r.out;
  Write("c.txt", "2\n10\n7\t2\n3 2\n");
  const Outcome c = Segra("solve --format csp c.txt");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("bars used        2"), std::string::npos) << c.out;
}

TEST_F(SegraTool, FlagsOverrideTheJobFilesSettings) {
  Write("job.json", R"({"settings": {"kerf": 1}, "pieces": [{"length": 4, "quantity": 2}], "stock": [{"length": 10}]})");
  const Outcome with_file_kerf = Segra("solve job.json");
  ASSERT_EQ(with_file_kerf.status, 0) << with_file_kerf.err;
  EXPECT_NE(with_file_kerf.out.find("scrap 0\n"), std::string::npos) << with_file_kerf.out;  // 10 - 8 - 2 cuts
  const Outcome with_flag = Segra("solve job.json --kerf 0");
  ASSERT_EQ(with_flag.status, 0) << with_flag.err;
  EXPECT_NE(with_flag.out.find("scrap 2\n"), std::string::npos) << with_flag.out;
}

TEST_F(SegraTool, SearchesForTheOptimumUnlessToldNotTo) {
  // Nine bars of 1000 filled exactly by three pieces each; the strategies
  // alone need ten.
  std::string cuts = "length\n";
  for (int length : {453, 265, 282, 433, 250, 317, 421, 310, 269, 420, 291, 289, 460, 279,
                     261, 406, 302, 292, 457, 265, 278, 436, 272, 292, 455, 276, 269})
    cuts += std::to_string(length) + "\n";
  Write("triplets.csv", cuts);
  Write("bars.csv", "length,quantity\n1000,12\n");

  const Outcome searched = Segra("solve triplets.csv bars.csv --time-limit 60");
  ASSERT_EQ(searched.status, 0) << searched.err;
  EXPECT_NE(searched.out.find("9 bars, at least 9 needed"), std::string::npos) << searched.out;
  EXPECT_NE(searched.out.find("optimality       proven optimal"), std::string::npos) << searched.out;
  const Outcome plain = Segra("solve triplets.csv bars.csv --no-improve");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("10 bars, at least 9 needed"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("optimality"), std::string::npos) << plain.out;
  EXPECT_EQ(Segra("solve triplets.csv bars.csv --time-limit -1").status, 2);
}

// The tool checks every plan before it writes one and refuses to write a
// plan its check refuses; so a fault of the search or of the check shows as
// exit status 1 here. Jobs where the two once disagreed.
TEST_F(SegraTool, EveryPlanItWritesPassesItsOwnCheck) {
  struct Case {
    const char* what;
    const char* cuts;
    const char* stock;
    const char* args;
  };
  const Case cases[] = {
      {"a mitred piece longer than the shortest bar",
       "length,quantity,angle1,angle2\n2280,1,150,135\n574,1,90,90\n2260,1,90,90\n619,1,90,90\n807,1,60,45\n"
       "903,1,90,90\n327,1,135,90\n1741,1,90,90\n1613,1,90,90\n857,1,90,90\n1537,1,90,90\n840,1,90,90\n"
       "346,1,150,150\n172,1,30,45\n",
       "length,quantity\n887,1\n5301,1\n3463,1\n1121,1\n5949,1\n2898,1\n793,1\n",
       "--kerf 4 --profile-height 39 --seed 252 --effort 11"},
      {"a length search from below the longest piece", "length,quantity\n700,3\n450,4\n", "length,quantity\n1,1\n",
       "--length-search 500,2000,7"},
  };
  for (const Case& c : cases) {
    Write("job-cuts.csv", c.cuts);
    Write("job-stock.csv", c.stock);
    const Outcome solved = Segra(std::string("solve job-cuts.csv job-stock.csv -q --json plan.json ") + c.args);
    ASSERT_EQ(solved.status, 0) << c.what << ": " << solved.err;
    const Outcome checked = Segra("check job-cuts.csv job-stock.csv --plan plan.json");
    EXPECT_EQ(checked.status, 0) << c.what << ": " << checked.out;
  }
}

// Without a time limit the search stops at its work budget or a proof, so
// the plan depends on the input, the settings and the seed alone: the same
// in every run, and the same under a time limit the run never reaches.
TEST_F(SegraTool, TheClockDecidesNoPlanByDefault) {
  Write("mixed.csv", "length,quantity,angle1,angle2\n1830,6,45,45\n1210,9,45,45\n970,7,90,90\n655,11,90,90\n"
                     "433,8,45,90\n");
  Write("bars.csv", "length,quantity\n6000,*\n6500,*\n");
  const std::string job = "solve mixed.csv bars.csv --kerf 4 --profile-height 60 --effort 3 -q --csv - ";
  const Outcome first = Segra(job);
  ASSERT_EQ(first.status, 0) << first.err;
  for (const char* more : {"", "--time-limit 600"}) {
    const Outcome again = Segra(job + more);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out) << more;
  }
}

// A plan short of its bound: the check works the bound out and states the
// gap, as the report does.
TEST_F(SegraTool, CheckStatesHowFarThePlanIsFromItsBound) {
  Write("mixed.csv", "length,quantity,angle1,angle2\n1830,6,45,45\n1210,9,45,45\n970,7,90,90\n655,11,90,90\n"
                     "433,8,45,90\n");
  Write("bars.csv", "length,quantity\n6000,*\n6500,*\n");
  ASSERT_EQ(Segra("solve mixed.csv bars.csv --kerf 4 --profile-height 60 --no-improve -q --json plan.json").status, 0);
  const Outcome checked = Segra("check mixed.csv bars.csv --plan plan.json");
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("plan.json: stock 39000, at least 38500 needed: at most 500 (1.3 %) from the best possible\n"),
            std::string::npos)
      << checked.out;
}

TEST_F(SegraTool, CheckAcceptsItsOwnPlanAndReportsATamperedOne) {
  ASSERT_EQ(Segra("solve cuts.csv stock.csv --json plan.json -q").status, 0);
  const Outcome sound = Segra("check cuts.csv stock.csv --plan plan.json");
  EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
  EXPECT_NE(sound.out.find("the plan is sound"), std::string::npos) << sound.out;
  // The check works the job's bound out itself: five bars of 7 + 2 are the least.
  EXPECT_NE(sound.out.find("plan.json: proven optimal\n"), std::string::npos) << sound.out;

  // The first piece of the first bar, cut a second time on it.
  std::string plan = Read("plan.json");
  const size_t pieces = plan.find("\"pieces\"");
  const size_t open = plan.find('{', pieces);
  const size_t close = plan.find('}', open);
  ASSERT_NE(close, std::string::npos);
  std::string copy = ",";
  copy += plan.substr(open, close + 1 - open);
  plan.insert(close + 1, copy);
  Write("tampered.json", plan);
  const Outcome tampered = Segra("check cuts.csv stock.csv --plan tampered.json");
  EXPECT_EQ(tampered.status, 1) << tampered.out << tampered.err;
  EXPECT_NE(tampered.out.find("tampered.json: "), std::string::npos) << tampered.out;

  EXPECT_EQ(Segra("check cuts.csv stock.csv --plan missing.json").status, 2);

  // An edited length is the job's business, not the plan's; a plan of another
  // job is one line.
  plan = Read("plan.json");
  const size_t length = plan.find("\"length\": 7,");
  ASSERT_NE(length, std::string::npos);
  Write("edited.json", plan.replace(length, 12, "\"length\": 6,"));
  const Outcome edited = Segra("check cuts.csv stock.csv --plan edited.json");
  EXPECT_EQ(edited.status, 1);
  EXPECT_NE(edited.out.find("edited.json: bar 1, piece 1 \"seven\": length 6 in the plan, 7 in the job (cuts.csv:2)"),
            std::string::npos)
      << edited.out;
  Write("other.csv", "length,quantity\n3,400\n");
  const Outcome other = Segra("check other.csv stock.csv --plan plan.json");
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(std::count(other.out.begin(), other.out.end(), '\n'), 1) << other.out;
  EXPECT_NE(other.out.find("does not match this job"), std::string::npos) << other.out;
}


// The improvement search keeps the forbidden leftover window for mitred and
// square pieces where the strategies' fills break it (a second bar if need
// be); a plan that breaks it is named per bar and fails the check.
TEST_F(SegraTool, TheSearchKeepsTheForbiddenLeftoverWindowAndCheckHoldsPlansToIt) {
  const std::string lists = std::string(SEGRA_TESTS_DIR) + "/cli/lists/";
  struct Case {
    const char* what;
    std::string job;  // inputs and settings
  };
  const Case cases[] = {
      {"mitred pieces, job JSON", "'" + lists + "window-mitred.json'"},
      {"square pieces, cut lists and flags",
       "'" + lists + "window-square.csv' '" + lists + "stock-plenty.csv' --kerf 4 --forbidden-leftover 50,799"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome kept = Segra("solve " + c.job + " -q --time-limit 30 --json kept.json");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err.find("forbidden leftover window"), std::string::npos) << kept.err;
    const Outcome sound = Segra("check " + c.job + " --plan kept.json");
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;

    const Outcome broken = Segra("solve " + c.job + " -q --no-improve --json broken.json");
    ASSERT_EQ(broken.status, 0) << broken.err;
    EXPECT_NE(broken.err.find("segra: warning: bar 1: leftover "), std::string::npos) << broken.err;
    const Outcome faulty = Segra("check " + c.job + " --plan broken.json");
    EXPECT_EQ(faulty.status, 1) << faulty.out << faulty.err;
    EXPECT_NE(faulty.out.find("broken.json: bar 1: leftover "), std::string::npos) << faulty.out;
    EXPECT_NE(faulty.out.find("lies inside the forbidden leftover window (50 to 799 mm)"), std::string::npos)
        << faulty.out;
  }
}

// A check needs no setting typed again: it takes them from the plan, and a
// setting given that differs from the plan's (the unit too) refuses it.
TEST_F(SegraTool, CheckTakesTheSettingsFromThePlan) {
  Write("stock.csv", "length,quantity\n10,10\n");
  ASSERT_EQ(Segra("solve cuts.csv stock.csv --kerf 0.5 --trim 1 --max-pieces 3 -q --json plan.json").status, 0);
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"", 0, "plan.json: the plan is sound"},
      {"--kerf 0.5 --max-pieces 3", 0, "plan.json: the plan is sound"},
      {"--kerf 0.4", 1, "plan.json: the plan was made with other settings than the job's: kerf 0.5 in the plan, 0.4 in the job"},
      {"--unit cm", 1, "plan.json: the plan's lengths are in mm, the job's in cm"},
      {"--decimals 2", 1, "plan.json: the plan's lengths carry 1 decimals, the job's 2"},
      {"--effort 5", 2, "--effort"},  // not a setting a check uses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Segra("check cuts.csv stock.csv --plan plan.json " + std::string(c.args));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  // Lists finer than the plan's decimals cannot be its job's.
  Write("finer.csv", "length,quantity,label\n7.25,5,seven\n2,5,two\n");
  const Outcome finer = Segra("check finer.csv stock.csv --plan plan.json");
  EXPECT_EQ(finer.status, 2);
  EXPECT_NE(finer.err.find("finer.csv:2: length: "), std::string::npos) << finer.err;
  EXPECT_NE(finer.err.find("the lists are read with the plan's 1 decimals: is the plan another job's?"),
            std::string::npos)
      << finer.err;

  // Its help lists the settings a check uses and no other.
  const Outcome help = Segra("check --help");
  ASSERT_EQ(help.status, 0);
  for (const segra::io::SettingSpec& spec : segra::io::SettingsTable())
    EXPECT_EQ(help.out.find("  " + std::string(spec.flag) + " ") != std::string::npos,
              segra::io::CheckedSetting(spec.key))
        << spec.flag;

  // A piece moved past the bar's end, as an edit of the file.
  std::string plan = Read("plan.json");
  const size_t at = plan.find("\"position\": 1.0,");
  ASSERT_NE(at, std::string::npos) << plan;
  Write("moved.json", plan.replace(at, 16, "\"position\": 9.0,"));
  const Outcome moved = Segra("check cuts.csv stock.csv --plan moved.json");
  EXPECT_EQ(moved.status, 1) << moved.out << moved.err;
  EXPECT_NE(moved.out.find("moved.json: bar 1, piece 1 \"seven\": lies past the bar's end (from 9.0 to 16.0 on a bar of 10.0)"),
            std::string::npos)
      << moved.out;
}

// Every entry of the settings table reaches the help, the job reader and
// writer, the validation and the flags under one name with one range and one
// default: a setting wired in one place and forgotten in another fails here.
TEST_F(SegraTool, EverySettingHasOneNameRangeAndDefaultEverywhere) {
  using namespace segra::io;
  const Outcome help = Segra("solve --help");
  ASSERT_EQ(help.status, 0) << help.err;

  Problem job;
  job.pieces.resize(1);
  job.pieces[0].length = 5;
  job.stock.resize(1);
  job.stock[0].length = 9;
  std::ostringstream written;
  WriteProblemJson(written, job);
  const nlohmann::json defaults = nlohmann::json::parse(written.str()).at("settings");

  EXPECT_EQ(FindSetting("no_such_setting"), nullptr);
  for (const SettingSpec& spec : SettingsTable()) {
    SCOPED_TRACE(spec.key);
    EXPECT_EQ(FindSetting(spec.key), &spec);
    // The help: type, range, unit and default on the flag's entry.
    const size_t at = help.out.find("  " + std::string(spec.flag) + " " + SettingTypeName(spec));
    ASSERT_NE(at, std::string::npos) << help.out;
    const std::string entry = help.out.substr(at, help.out.find("\n  -", at + 1) - at);
    EXPECT_NE(entry.find(SettingRangeText(spec)), std::string::npos) << entry;
    EXPECT_NE(entry.find("default " + SettingDefaultText(spec) + "]"), std::string::npos) << entry;
    EXPECT_NE(entry.find(spec.unit), std::string::npos) << entry;
    // The writer: the key with its default (a setting that is off is left out).
    if (spec.zero_is_off) {
      EXPECT_FALSE(defaults.contains(spec.key));
    } else {
      ASSERT_TRUE(defaults.contains(spec.key));
      for (const SettingField& f : spec.fields) {
        const nlohmann::json& v = *f.key ? defaults.at(spec.key).at(f.key) : defaults.at(spec.key);
        const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
        double value = 0;
        std::string why;
        ASSERT_TRUE(ParseSettingValue(spec, f, text, 0, value, why)) << why;
        EXPECT_EQ(value, f.fallback) << f.key;
      }
    }
    // One value out of range per field: the validation, the job reader and
    // the flag refuse it under the same name with the same words.
    for (size_t k = 0; k < spec.fields.size(); ++k) {
      const SettingField& bad = spec.fields[k];
      if (bad.kind == SettingKind::kSwitch || bad.min <= INT32_MIN) continue;  // nothing lies outside
      const bool choice = bad.kind == SettingKind::kChoice;
      Problem p = job;
      std::string flag_text;
      nlohmann::json json_value = nlohmann::json::object();
      for (const SettingField& f : spec.fields) {
        const double v = &f == &bad ? (choice ? 99 : f.min - 1) : f.min;
        SetSettingField(p.settings, f, v);
        const std::string text = choice && &f == &bad ? "none" : std::to_string(static_cast<long long>(v));
        flag_text += (flag_text.empty() ? "" : ",") + text;
        nlohmann::json& slot = *f.key ? json_value[f.key] : json_value;
        slot = choice ? nlohmann::json(text) : nlohmann::json::parse(text);
      }
      const std::string name = *bad.key ? std::string(spec.key) + "." + bad.key : std::string(spec.key);
      InputError validation;
      if (spec.zero_is_off && k == 0) {
        EXPECT_TRUE(ValidateProblem(p, validation));  // a first value of 0 turns the setting off
        continue;
      }
      ASSERT_FALSE(ValidateProblem(p, validation)) << name;
      EXPECT_EQ(validation.field, name);

      nlohmann::json file = {{"settings", {{spec.key, json_value}}}, {"pieces", {{{"length", 5}}}}};
      std::istringstream in(file.dump());
      Problem read;
      InputError reader;
      ASSERT_FALSE(ReadProblemJson(in, "job.json", read, reader)) << file.dump();
      EXPECT_EQ(reader.field, "settings." + name);
      EXPECT_EQ(reader.message.rfind(validation.message, 0), 0u) << reader.message << " / " << validation.message;

      const Outcome flag = Segra("solve cuts.csv stock.csv " + std::string(spec.flag) + "=" + flag_text);
      EXPECT_EQ(flag.status, 2);
      const std::string prefix = std::string(spec.flag) + ": " + (*bad.key ? std::string(bad.key) + " " : "");
      EXPECT_NE(flag.err.find(prefix + validation.message), std::string::npos) << flag.err;
    }
  }
}

// ------------------------------------------------------------------ shop outputs

std::string Example(const std::string& name) { return std::string(SEGRA_TESTS_DIR) + "/../examples/" + name; }

TEST_F(SegraTool, SawListIsCsvForACsvNameAndTextOtherwise) {
  ASSERT_EQ(Segra("solve cuts.csv stock.csv --saw-list saw.csv").status, 0);
  ASSERT_EQ(Segra("solve cuts.csv stock.csv --saw-list saw.txt").status, 0);
  EXPECT_EQ(Read("saw.csv").rfind("bar,count,bars,stock_length,", 0), 0u) << Read("saw.csv");
  EXPECT_EQ(Read("saw.txt").rfind("Saw list for cuts\n", 0), 0u) << Read("saw.txt");
}

// The rack goes round: job 1 keeps its leftovers; job 2 reads them beside
// new stock, cuts them first and writes the rack back in place (the offcut it
// left and its own); job 3 uses the rack up and leaves it empty, which job 4
// reads as a stock list of no bars.
TEST_F(SegraTool, TheRackGoesFromJobToJobWithNothingLost) {
  Write("cuts1.csv", "length,quantity\n7,2\n");
  Write("new.csv", "length,quantity,cost,group\n10,*,5,1\n");
  ASSERT_EQ(Segra("solve cuts1.csv new.csv --min-remnant 3 --offcuts-out rack.csv").status, 0);
  EXPECT_EQ(Read("rack.csv"),
            "length,quantity,cost,group,label\n"
            "3,1,0,0,\"offcut 1 of cuts1, bar 1\"\n"
            "3,1,0,0,\"offcut 2 of cuts1, bar 2\"\n");
  Write("cuts2.csv", "length,quantity\n3,1\n5,1\n");
  const Outcome r = Segra("solve cuts2.csv --stock new.csv --stock rack.csv --min-remnant 3 --json plan2.json "
                          "--offcuts-out rack.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto plan = nlohmann::json::parse(Read("plan2.json"));
  ASSERT_EQ(plan["bars"].size(), 2u);
  EXPECT_EQ(plan["bars"][0]["stock"]["label"].get<std::string>().rfind("offcut ", 0), 0u) << plan["bars"][0];
  EXPECT_EQ(plan["bars"][1]["stock"]["label"], "");
  EXPECT_EQ(plan["purchase"]["totals"]["bars_to_buy"], 1);
  const std::string rack = Read("rack.csv");
  EXPECT_EQ(std::count(rack.begin(), rack.end(), '\n'), 3) << rack;
  EXPECT_NE(rack.find("\n3,1,0,0,\"offcut "), std::string::npos) << rack;  // the one job 2 did not cut
  EXPECT_NE(rack.find("\n5,1,0,0,\"offcut 1 of cuts2, bar 2\"\n"), std::string::npos) << rack;

  const Outcome third = Segra("solve cuts2.csv --stock new.csv --stock rack.csv --min-remnant 3 --json plan3.json "
                              "--offcuts-out rack.csv");
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(nlohmann::json::parse(Read("plan3.json"))["purchase"]["totals"]["bars_to_buy"], 0);
  EXPECT_EQ(Read("rack.csv"), "length,quantity,cost,group,label\n");
  const Outcome fourth = Segra("solve cuts1.csv --stock new.csv --stock rack.csv");
  EXPECT_EQ(fourth.status, 0) << fourth.err;
  // Only the rack may be replaced, never the cut list or the job.
  EXPECT_EQ(Segra("solve cuts1.csv new.csv --offcuts-out cuts1.csv").status, 2);
  EXPECT_EQ(Segra("solve cuts1.csv new.csv --json cuts1.csv").status, 2);
}

TEST_F(SegraTool, JoinedStockListsAreCheckedAsGiven) {
  Write("cuts2.csv", "length,quantity\n3,2\n5,1\n");
  Write("new.csv", "length,quantity,cost,group\n10,*,5,1\n");
  Write("rack.csv", "length,quantity,cost,group,label\n3,2,0,0,offcut\n");
  const Outcome r = Segra("solve cuts2.csv --stock new.csv --stock rack.csv --json plan2.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Segra("check cuts2.csv --stock new.csv --stock rack.csv --plan plan2.json").status, 0);
  // A fault in the second stock file is named in that file.
  Write("bad.csv", "length,quantity\n10,1\n0,1\n");
  const Outcome bad = Segra("solve cuts2.csv --stock new.csv --stock bad.csv");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("bad.csv:3: length"), std::string::npos) << bad.err;
}

TEST_F(SegraTool, SplitsATallDiagramIntoNumberedSvgPages) {
  std::string cuts = "length,quantity\n";
  for (int k = 51; k <= 90; ++k) cuts += std::to_string(k) + ",1\n";  // no two share a bar of 100
  Write("many.csv", cuts);
  Write("hundreds.csv", "length,quantity\n100,40\n");
  const Outcome r = Segra("solve many.csv hundreds.csv --svg plan.svg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wrote plan-2.svg"), std::string::npos) << r.out;
  EXPECT_NE(Read("plan.svg").find("(page 1 of "), std::string::npos);
  EXPECT_NE(Read("plan-2.svg").find("(page 2 of "), std::string::npos);
  EXPECT_EQ(Read("plan-2.svg").rfind("</svg>\n"), Read("plan-2.svg").size() - 7);
}

// The example's sheets read back with poppler's tools: pages, totals, labels.
TEST_F(SegraTool, PrintsTheExampleAsPdfSheets) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing (./do installs it)";
  const Outcome r = Segra("solve '" + Example("window-frames.json") + "' --pdf plan.pdf --paper letter");
  if (r.err.find("no PDF writer") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && pdfinfo plan.pdf >info.txt && pdftotext -layout plan.pdf "
                         "text.txt").c_str()),
            0);
  const std::string info = Read("info.txt");
  // Two pages of diagram, the purchase and saw lists on two more.
  EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
  const std::string text = Read("text.txt");
  // Every page is numbered within the document and has its title; a bar of
  // the saw list stays on one page (its heading and its leftover together).
  std::vector<std::string> pages;
  for (size_t at = 0; at < text.size();) {
    const size_t feed = std::min(text.find('\f', at), text.size());
    pages.push_back(text.substr(at, feed - at));
    at = feed + 1;
  }
  ASSERT_EQ(pages.size(), 4u);
  int bars = 0;
  for (size_t k = 0; k < pages.size(); ++k) {
    const std::string& page = pages[k];
    EXPECT_NE(page.find("Cutting plan for window frames, Lindenweg 12 (page " + std::to_string(k + 1) + " of 4)"),
              std::string::npos)
        << page;
    if (k < 2) continue;
    size_t headings = 0, leftovers = 0;
    for (size_t at = page.find("\nBar "); at != std::string::npos; at = page.find("\nBar ", at + 1)) ++headings;
    for (size_t at = page.find("leftover "); at != std::string::npos; at = page.find("leftover ", at + 1)) ++leftovers;
    EXPECT_EQ(headings, leftovers) << page;
    bars += static_cast<int>(headings);
  }
  EXPECT_GT(bars, 5);
  EXPECT_NE(text.find("to buy      3 bars, stock 19500, cost 19500.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Offcuts to keep (0)"), std::string::npos);
  for (const char* label : {"W1 living, top/bottom", "W1 living, side", "W1 living, mullion", "W2 kitchen, frame",
                            "W2 kitchen, mullion", "W3 bath, top/bottom", "W3 bath, side", "W4 bedroom, top/bottom",
                            "W4 bedroom, side", "W4 bedroom, mullion", "offcut rack A", "new 6.5 m"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  // Refused before solving: a paper the sheets do not know.
  EXPECT_EQ(Segra("solve cuts.csv stock.csv --pdf x.pdf --paper a3").status, 2);
  EXPECT_FALSE(Exists("x.pdf"));
}

// A4 is narrower than letter: the example's header lines once ran past the
// paper's edge there. Every word must end inside the half-inch margin.
TEST_F(SegraTool, KeepsEveryWordOfTheA4SheetsInsideTheMargin) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing (./do installs it)";
  const Outcome r = Segra("solve '" + Example("window-frames.json") + "' --pdf plan.pdf --paper a4");
  if (r.err.find("no PDF writer") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && pdftotext -bbox plan.pdf words.html").c_str()), 0);
  const std::string words = Read("words.html");
  const double page_width = 595.28, margin = 36.0;
  int count = 0;
  for (size_t at = words.find("xMax=\""); at != std::string::npos; at = words.find("xMax=\"", at + 1)) {
    const double right = std::atof(words.c_str() + at + 6);
    const size_t text = words.find('>', at) + 1;
    EXPECT_LE(right, page_width - margin + 0.5) << words.substr(text, words.find('<', text) - text);
    ++count;
  }
  EXPECT_GT(count, 100);
}

}  // namespace
