/*
 * Checks that a set of output files is written as a unit, using real files in a temporary folder.
 * Contents come either as a string or from a writer function that fills a stream. When one target
 * fails, the test looks at the old files to see that they kept their text, and counts folder
 * entries to catch stray temporary files. CheckOutputPath is tested apart, as the question asked
 * before any writing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "output_files.h"

namespace segra::io {
namespace {

namespace fs = std::filesystem;

// The process id and test name in the folder name keep tests and parallel runs out of each other's
// files.
class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("segra-out-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that died before TearDown may have left a folder of this
    // name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts direct entries only; the empty braces make the end iterator.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(OutputFiles, ReplacesEveryTargetWhole) {
  // The unnamed stream is closed at the end of the statement, so the old text is on disk before
  // the write.
  std::ofstream(dir_ / "a.json") << "old";
  std::string why;
  ASSERT_TRUE(WriteOutputFiles({{(dir_ / "a.json").string(), "new a"}, {(dir_ / "b.svg").string(), "new b"}}, why))
      << why;
  EXPECT_EQ(Read(dir_ / "a.json"), "new a");
  EXPECT_EQ(Read(dir_ / "b.svg"), "new b");
  EXPECT_EQ(Entries(), 2u);  // no temporary file left behind
}

// A file made by its writer, larger than the writer's buffer, lands whole;
// a device that takes nothing (a full disk) makes the write fail, and the
// other files stay as they were.
TEST_F(OutputFiles, AWriterStreamsItsFileAndAFailedWriteIsReported) {
  std::string big;
  for (int k = 0; k < 50000; ++k) big += std::to_string(k) + "\n";
  const auto writer = [&big](std::ostream& out) {
    // The 288890 bytes go out in pieces of 1000; substr cuts the last one to 890.
    for (size_t at = 0; at < big.size(); at += 1000) out << big.substr(at, 1000);
  };
  std::string why;
  ASSERT_TRUE(WriteOutputFiles({{(dir_ / "plan.json").string(), "", writer}}, why)) << why;
  EXPECT_EQ(Read(dir_ / "plan.json"), big);
  EXPECT_EQ(Entries(), 1u);

  std::ofstream(dir_ / "a.json") << "old";
  if (fs::exists("/dev/full")) {
    // The good file stands first, so replacing targets one by one as they are written would
    // already have changed it.
    EXPECT_FALSE(WriteOutputFiles({{(dir_ / "a.json").string(), "new a"}, {"/dev/full", "", writer}}, why));
    EXPECT_NE(why.find("/dev/full"), std::string::npos) << why;
    EXPECT_EQ(Read(dir_ / "a.json"), "old");
  }
}

TEST_F(OutputFiles, WritesNothingWhenOneFileCannotBeWritten) {
  std::ofstream(dir_ / "a.json") << "old";
  std::string why;
  EXPECT_FALSE(WriteOutputFiles(
      {{(dir_ / "a.json").string(), "new a"}, {(dir_ / "missing" / "b.svg").string(), "new b"}}, why));
  EXPECT_NE(why.find("b.svg"), std::string::npos);
  EXPECT_EQ(Read(dir_ / "a.json"), "old");
  EXPECT_EQ(Entries(), 1u);
}

// Every path the write would refuse is refused before it, with the reason;
// what it would write passes.
TEST_F(OutputFiles, ChecksAPathAsTheWriteWouldTakeIt) {
  std::ofstream(dir_ / "file.txt") << "a file";
  fs::create_directories(dir_ / "sub");
  fs::create_directories(dir_ / "locked");
  // Without the write bit the folder can be entered and listed, but no file can be created in it.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_symlink(dir_ / "missing" / "x.json", dir_ / "dangling");
  const bool root = ::geteuid() == 0;  // every folder takes root's files
  const struct {
    fs::path path;
    bool ok;
    const char* reason;
  } cases[] = {
      {dir_ / "new.json", true, ""},
      {dir_ / "file.txt", true, ""},  // replaced
      {"-", true, ""},
      {"/dev/null", true, ""},
      {dir_ / "sub", false, "is a directory"},
      {dir_ / "missing" / "x.json", false, "there is no folder"},
      {dir_ / "file.txt" / "x.json", false, "file.txt is not a folder"},
      {dir_ / "dangling", false, "there is no folder"},  // a link's target's folder
      {dir_ / "locked" / "x.json", root, "Permission denied"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(CheckOutputPath(c.path.string(), why), c.ok) << c.path << ": " << why;
    if (!c.ok) {
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
  // Gives the write bit back before TearDown deletes the tree.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace segra::io
