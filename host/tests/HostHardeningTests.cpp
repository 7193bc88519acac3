// What misbehaving modules and bad command lines do to the host: each gives
// one clear line, and the run goes on where it still can.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tour.h"
#include "testing/TestHost.h"

namespace {

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed text
// comparison in the caller.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exit code is -1 when the command did not end by exiting. The output holds both standard
// output and standard error.
struct TRun {
  int exitCode;
  std::string output;
};

// Runs terravox-host with the arguments (shell words), output to a file.
TRun RunHost(const TZqTempFolder& folder, const std::string& arguments) {
  // Every run in the same folder writes over the same log, so it is read back before the next run
  // starts.
  const std::string log = folder.File("run.log");
  // The arguments go to the shell as they are, so a caller has to quote names with blanks. Input
  // comes from /dev/null, which keeps the host from waiting on a terminal.
  const std::string command = std::string(TV_HOST_EXE) + " " + arguments + " > " + log + " 2>&1 < /dev/null";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
}

}  // namespace

// One module throws from LoadPlugin and the other while it registers, neither with an exception
// class. Each load returns false with its own report, and a regular plug-in still loads into the
// same host afterwards.
TEST(HostHardening, ModulesThrowingWhatIsNoExceptionClassAreReportedAndOthersLoad) {
  TZqTestHost host;
  const std::string dir = std::string(TV_TEST_MODULE_DIR) + "/hostile";
  EXPECT_FALSE(host->LoadPluginModule(dir + "/ThrowsInt.so"));
  EXPECT_FALSE(host->LoadPluginModule(dir + "/ThrowsText.so"));
  EXPECT_TRUE(host.LoadPlugin("Tilehaul"));
  const std::string log = host.LogText();
  EXPECT_NE(log.find("ThrowsInt.so failed in LoadPlugin: unknown exception"), std::string::npos) << log;
  EXPECT_NE(log.find("ThrowsText.so not loaded: registration failed: no licence"), std::string::npos) << log;
}

// Output to a file is normally held in a buffer, and what is still in it is lost when a process
// ends abruptly. The two reports must be in the log although the run ended with code 3.
TEST(HostHardening, WhatWasPrintedBeforeAModuleEndsTheProcessIsKept) {
  TZqTempFolder folder;
  TRun run = RunHost(folder, "--plugins " + std::string(TV_TEST_MODULE_DIR) + "/hostile --out " +
                                 folder.Path().string());
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.output.find("ThrowsInt.so failed in LoadPlugin: unknown exception"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ThrowsText.so not loaded"), std::string::npos) << run.output;
}

TEST(HostHardening, TheDeviceFolderIsTheOneGivenBeforeAnyPluginLoads) {
  TZqTempFolder folder;
  // The name holds a blank, hence the single quotes around it in the command.
  const std::string devices = folder.File("rig devices");
  TRun run = RunHost(folder, "--devices '" + devices + "' --plugins " + std::string(TV_TEST_MODULE_DIR) +
                                 "/drawing --out " + folder.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Comparing the first line of the output checks the order: nothing about a plug-in may be
  // printed ahead of the device folder.
  EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "device folder " + devices);
}

// Each command line has one mistake. The run must fail, and its first line must be the message
// after the "terravox-host: " prefix.
TEST(HostHardening, BadCommandLinesGiveOneClearLineAndFail) {
  TZqTempFolder folder;
  const std::string out = " --out " + folder.Path().string();
  const std::string plugins = " --plugins " + std::string(TV_TEST_MODULE_DIR) + "/drawing";
  struct TCase {
    std::string arguments;
    std::string message;
  };
  // An option without its value has to come last, or the next word would be taken as the value.
  // That is why the case for --out leaves out the common --out part. The folder and the absent
  // file stand where the tour's name is expected.
  const std::vector<TCase> cases = {
      {"--plugins " + folder.File("absent") + out, "plug-in folder " + folder.File("absent") +
                                                       " is not a folder or does not exist"},
      {plugins + out + " --project", "option --project needs a value"},
      {plugins + " --out", "option --out needs a value"},
      {plugins + out + " --devices", "option --devices needs a value"},
      {plugins + out + " --language x1", "option --language needs a number, not 'x1'"},
      {plugins + out + " " + folder.Path().string(), "tour " + folder.Path().string() + " is a folder, not a script"},
      {plugins + out + " " + folder.File("absent.txt"), "cannot open tour " + folder.File("absent.txt") +
                                                            ": No such file or directory"},
      {plugins + out + " --verbose", "unknown option --verbose"},
      {plugins + out + " ''", "cannot open tour '': the name is empty"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    TRun run = RunHost(folder, c.arguments);
    EXPECT_NE(run.exitCode, 0);
    // Only the first line is compared; without a line break the whole output is taken.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "terravox-host: " + c.message);
  }
}

namespace {

// The process's resident peak since the last reset, in bytes.
long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      // The number after the label is in kilobytes. The -1 below means that the label was not
      // found.
      long kb = 0;
      status >> kb;
      return kb * 1024;
    }
  return -1;
}

// Writing 5 here makes Linux set the peak back to the current resident size. The result is false
// when the file cannot be opened for writing.
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace

TEST(HostHardening, ProjectsThatAreNoProjectFilesAreRefusedByTypeOrFirstLine) {
  TZqTestHost host;
  const TZqTempFolder& folder = host.Folder();
  const std::string fifo = folder.File("pipe.tvp");
  // Opening a pipe for reading waits until something opens it for writing, and nothing here does.
  // The host has to look at the file type first, or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = folder.File("huge.bin");
  std::ofstream(huge) << std::string(1 << 20, 'x');  // one line of a megabyte, no newline
  struct TCase {
    std::string file, message;
  };
  const std::vector<TCase> cases = {
      {folder.Path().string(), "Cannot open project file \"" + folder.Path().string() + "\": it is a folder"},
      {fifo, "Cannot open project file \"" + fifo + "\": it is not a regular file"},
      {huge, "Project file \"" + huge + "\" line 1: not a Terravox project file"},
  };
  for (const TCase& c : cases) {
    try {
      host->OpenProject(c.file);
      // Reached only when the project was opened without an error.
      ADD_FAILURE() << "opened " << c.file;
    } catch (const EZqError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Opens a project whose single value has 96 MiB and measures how far resident memory rises
// meanwhile. Holding a second full copy of the value would go over the limit of twice its size.
TEST(HostHardening, AProjectOfOneHugeValueCostsAboutItsSizeToOpen) {
  TZqTestHost host;
  const std::string file = host.Folder().File("big.tvp");
  const size_t size = 96u << 20;
  {
    std::ofstream out(file, std::ios::binary);
    // The last record is left open after its final tab, so the chunks that follow all belong to
    // one value.
    out << "TerravoxProject\t1\nname\tBig\ndata\tproject\t7\tblob\t";
    std::string chunk(1 << 20, 'v');
    // Each chunk carries one escape, a backslash and an n, at places 10 and 11.
    chunk[10] = '\\';
    chunk[11] = 'n';  // escapes are undone where they stand
    for (size_t i = 0; i < size / chunk.size(); ++i) out << chunk;
    out << "\n";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory resident";
#endif
  // Without a reset the peak could stem from building the file above and would say nothing about
  // opening it.
  if (!ResetPeakResident()) GTEST_SKIP() << "the resident peak cannot be reset here";
  const long before = PeakResidentBytes();
  host->OpenProject(file);
  // Taken before the value is copied out below, so that copy is not counted.
  const long peak = PeakResidentBytes() - before;
  const std::string value = host->GetProject()->GetPluginData(7, "blob");
  // Each of the 96 chunks loses one character when its two-character escape becomes a line break:
  // 100663296 - 96 = 100663200.
  EXPECT_EQ(value.size(), size - size / (1 << 20));
  // Places 8 and 9 are v, 10 is the line break made from the escape, and 11 is the v that followed
  // it.
  EXPECT_EQ(value.substr(8, 4), "vv\nv");
  EXPECT_LT(peak, static_cast<long>(size * 2)) << "peak " << peak / (1 << 20) << " MiB";
  RecordProperty("peak_mib", static_cast<int>(peak >> 20));
}

// Each project is tried twice: through the executable under a memory limit, and in a host that
// already has a project open. Both must give the same message.
TEST(HostHardening, ProjectsAskingForRoadsTheHostCannotLayOutAreRefusedNamingTheLine) {
  TZqTempFolder folder;
  const std::string head = "TerravoxProject\t2\nname\tHuge\n";
  const std::string road = "road\t{00000000-0000-0000-0000-000000000001}\tR\t0\t0\t0\t0\t";
  std::string pieces;
  // 200000 pieces are twenty times the limit of 10000.
  for (int i = 0; i < 200000; ++i) pieces += "\t0.1\t0";
  struct TCase {
    std::string name, record, message;
  };
  const std::vector<TCase> cases = {
      {"long", road + "2\t3.5\t1\t1e16\t0", "A road cannot be longer than 100 km"},
      {"lanes", road + "2147483647\t3.5\t2\t100\t0", "A road has at most 16 lanes in each direction"},
      {"pieces", road + "2\t3.5\t1" + pieces, "A road has at most 10000 pieces"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.File(c.name + ".tvp");
    std::ofstream(file, std::ios::binary) << head << c.record << "\n";
    const std::string message = "Project file \"" + file + "\" line 3: " + c.message;
    // Through the executable, in an address space far smaller than what a
    // lane per claimed lane would take.
    std::string limit = "ulimit -v 4000000; ";
#if defined(__SANITIZE_ADDRESS__)
    limit.clear();  // the sanitizer reserves more than that for itself
#endif
    const std::string log = folder.File("run.log");
    // The limit is set in the shell that then starts the host, so it holds for the host too.
    // ulimit -v counts in kilobytes, which makes it about 4 GB.
    const std::string command = limit + TV_HOST_EXE + std::string(" --plugins ") + folder.Path().string() + " --out " +
                                folder.Path().string() + " --project " + file + " > " + log + " 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(log);
    // The host must exit by itself with 1, having refused the road, and not be ended by a signal
    // for want of memory.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("terravox-host: " + message + "\n"), std::string::npos) << output;
    // In the host, the project open before stays open.
    TZqTestHost host;
    host->NewProject("Kept");
    try {
      host->OpenProject(file);
      ADD_FAILURE() << "opened " << file;
    } catch (const EZqError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    // A refused file must not cost the user the project that was open.
    EXPECT_EQ(host->GetProject()->GetName(), "Kept");
  }
}

// A link named p.tvp.tmp points to another file before the project is saved as p.tvp. Writing
// through that link would replace the contents of the other file.
TEST(HostHardening, SavingAProjectNeverFollowsALinkPlantedBesideIt) {
  TZqTestHost host;
  const std::string victim = host.Folder().File("victim.txt");
  std::ofstream(victim) << "precious";
  const std::string file = host.Folder().File("p.tvp");
  std::filesystem::create_symlink(victim, file + ".tmp");
  host->NewProject("p");
  host->SaveProject(file);
  EXPECT_EQ(ReadFile(victim), "precious");
  // The 18 characters are the complete first line: 15 letters, a tab, the 2 and the line break.
  EXPECT_EQ(ReadFile(file).substr(0, 18), "TerravoxProject\t2\n");
}

TEST(HostHardening, AbsurdTourLinesAreRefusedWithAClearError) {
  struct TCase {
    std::string script, message;
    // Empty for the cases that need no module, so most entries can leave it out.
    std::string module = {};  // a test module loaded first
  };
  // The message names the line that failed. In the first case the first step of 9e12 passes and
  // the second is refused, so the refusal depends on where the clock already stands.
  const std::vector<TCase> cases = {
      {"step 9e12\nstep 9e12\n", "tour:2: The host clock cannot move on by 9000000000000 s"},
      {"step 1e300\n", "tour:1: The host clock cannot move on by 1E300 s"},
      {"step 0.1 -3\n", "tour:1: step count must not be negative, not -3"},
      {"snapshot 3d\n", "tour:1: snapshot takes 3d or plan, then a file name"},
      // Numbers that would make positions NaN or infinite.
      {"project new p\nscene road straight 100\nscene car A nan 3\n",
       "tour:3: distance along the road must be a finite number, not \"nan\""},
      {"project new p\nscene road straight inf\n", "tour:2: road length must be a finite number, not \"inf\""},
      {"project new p\nscene road straight 100\nscene car A 5 -INF\n",
       "tour:3: speed must be a finite number, not \"-INF\""},
      {"camera 0 0 5 0 0 1e999\n", "tour:1: bad camera coordinate \"1e999\""},
      // Roads the host would never finish laying out or drawing.
      {"project new p\nroad add R straight 1e16 2 3.5\n",
       "tour:2: A road cannot be longer than 100 km (usage: road add"},
      {"project new p\nroad add R straight 100 100000\n",
       "tour:2: A road has at most 16 lanes in each direction (usage: road add"},
      // A plug-in's handler throwing what is no exception class.
      {"project new p\nstep 0.1\n", "tour:2: unknown exception", "ThrowsIntInHandler.so"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.script);
    // Every case gets a fresh host, so neither the clock nor a loaded module carries over to the
    // next.
    TZqTestHost host;
    if (!c.module.empty()) {
      ASSERT_TRUE(host->LoadPluginModule(std::string(TV_TEST_MODULE_DIR) + "/" + c.module));
    }
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream script(c.script);
    // Run does not throw: it returns 1 and leaves the message in the host's log.
    EXPECT_EQ(tour.Run(script, "tour"), 1);
    EXPECT_NE(host.LogText().find(c.message), std::string::npos) << host.LogText();
  }
}

// After the word plan the rest of the line is the file name, blanks included, without quotes.
TEST(HostHardening, SnapshotNamesMayHoldBlanks) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script("paint\nsnapshot plan my plan view.png\n");
  EXPECT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  EXPECT_TRUE(std::filesystem::exists(host.Folder().File("my plan view.png")));
}
