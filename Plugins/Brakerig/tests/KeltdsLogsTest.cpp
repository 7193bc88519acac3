// The send, receive and pedal logs: lines, headers and their CSV files.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestHost.h"
#include "keltdsLogManager.h"

namespace {

// 2026-12-26 22:05:07.042 local time.
TkeltdsLogClock::time_point SampleTime() {
  std::tm t{};
  // The tm structure counts years from 1900 and months from 0, so month 11 is December.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 26;
  t.tm_hour = 22;
  t.tm_min = 5;
  t.tm_sec = 7;
  // Lets mktime decide whether daylight saving applies, so the clock reads 22:05:07 in whatever
  // zone the test runs.
  t.tm_isdst = -1;
  return TkeltdsLogClock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(42);
}

// Binary mode keeps the byte order mark and the CR LF pairs as they are on disk. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& aName) {
  std::ifstream in(aName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeltdsLogsLines, TimeAndStampPatterns) {
  EXPECT_EQ(keltdsLogTime(SampleTime()), "2026/12/26 22:05:07.042");
  // 42 + 958 ms make a full second, which must carry into the seconds instead of printing as 1000.
  EXPECT_EQ(keltdsLogTime(SampleTime() + std::chrono::milliseconds(958)), "2026/12/26 22:05:08.000");
  // The stamp has no milliseconds, so logs saved within one second ask for the same file name.
  EXPECT_EQ(keltdsLogStamp(SampleTime()), "20261226220507");
}

TEST(KeltdsLogsLines, SendLine) {
  TUDPSendDataType d;
  d.msgID = 0x4001;
  d.appID = 8;
  d.sendCount = 0xFFFFFFFF;  // written as a signed 32-bit number
  d.dataLen = 80;
  d.velx = 12.34567f;
  d.engRPM = 2500;
  EXPECT_EQ(keltdsUDPSendLogLine(d, SampleTime()), "2026/12/26 22:05:07.042,16385,8,-1,80,12.346,2500.000,");
}

TEST(KeltdsLogsLines, ReceiveLine) {
  TUDPGetDataType d;
  d.msgID = 7;
  d.appID = 255;
  // This is 2 to the power 31, the first count that turns negative when written as signed: it
  // comes out as -2147483648.
  d.sendCount = 2147483648u;
  d.dataLen = 88;
  // The values run from -4.9375 to 5.0625 in steps of 0.5. Index 10 gives 0.0625, written as
  // 0.063, so ties round away from zero here; half to even would give 0.062. The ribbon displays
  // round the other way.
  for (size_t i = 0; i < UDP_GET_FLOAT_FIELDS.size(); ++i)
    d.*UDP_GET_FLOAT_FIELDS[i].field = static_cast<float>(i) * 0.5f - 4.9375f;  // exact halves of the last digit
  d.ShiftPos = -3;
  EXPECT_EQ(keltdsUDPGetLogLine(d, SampleTime()),
            "2026/12/26 22:05:07.042,7,255,-2147483648,88,"
            "-4.938,-4.438,-3.938,-3.438,-2.938,-2.438,-1.938,-1.438,-0.938,-0.438,0.063,0.563,1.063,"
            "1.563,2.063,2.563,3.063,3.563,4.063,4.563,5.063,-3,");
}

TEST(KeltdsLogsLines, PedalLine) {
  // -0.0004 rounds to zero and must lose its minus sign.
  EXPECT_EQ(keltdsAnalogUnitLogLine(1.23449, -0.0004, SampleTime()), "2026/12/26 22:05:07.042,1.234,0.000,");
}

TEST(KeltdsLogsLines, Headers) {
  EXPECT_EQ(keltdsLogHeader(TkeltdsLogKind::GasRead), "\"Time\",\"VoltInput\",\"AverageVoltInput\",");
  EXPECT_EQ(keltdsLogHeader(TkeltdsLogKind::UdpSend),
            "\"Time\",\"msgID\",\"appID\",\"sendCount\",\"dataLen\",\"velx\",\"engRPM\",");
  // 27 columns: the time, four integers, 21 floats and ShiftPos. The order has to match the
  // receive line, since nothing else ties a value to its name.
  EXPECT_EQ(keltdsLogHeader(TkeltdsLogKind::UdpRecv),
            "\"Time\",\"msgID\",\"appID\",\"sendCount\",\"dataLen\",\"strgAng\",\"strgAngVel\",\"strgCarTrq\","
            "\"strgCmdTrq\",\"strgAmpTrq\",\"strgSnsTrq\",\"strgAngAcc\",\"brkStrk\",\"brkStrkVel\",\"brkCarFce\","
            "\"brkCmdFce\",\"brkAmpFce\",\"brkSnsFce\",\"brkStrkAcc\",\"accStrk\",\"accStrkVel\",\"accCarFce\","
            "\"accCmdFce\",\"accAmpFce\",\"accSnsFce\",\"accStrkAcc\",\"ShiftPos\",");
}

TEST(KeltdsLogsLines, FileNamesUnderTheDataRoot) {
  EXPECT_EQ(keltdsLogFileName("/data", TkeltdsLogKind::UdpSend, SampleTime()),
            "/data/Log/Brakerig/20261226220507_UdpSend.csv");
  // A root that already ends in a slash must not produce a double one.
  EXPECT_EQ(keltdsLogFileName("/data/", TkeltdsLogKind::UdpRecv, SampleTime()),
            "/data/Log/Brakerig/20261226220507_UdpRecv.csv");
  EXPECT_EQ(keltdsLogFileName("/data", TkeltdsLogKind::GasRead, SampleTime()),
            "/data/Log/Brakerig/20261226220507_GasRead.csv");
}

class KeltdsLogsFiles : public ::testing::Test {
 protected:
  // The fixed time gives the same name on every call, which lets a test provoke a name collision
  // at will.
  std::string FileName() const {
    return keltdsLogFileName(p_root.Path().string(), TkeltdsLogKind::UdpSend, SampleTime());
  }
  // Fields not set here stay zero, as the 0,0,0 and 0.000 in the expected lines show.
  static TUDPSendDataType Record(float aVelx) {
    TUDPSendDataType d;
    d.msgID = 0x4001;
    d.velx = aVelx;
    return d;
  }

  TZqTempFolder p_root;
  Owned<keltdsLogManagerClass> p_manager = Create<keltdsLogManagerClass>();
  TStringList p_log;
  const std::string p_header = keltdsLogHeader(TkeltdsLogKind::UdpSend);
};

TEST_F(KeltdsLogsFiles, NoLineWritesNoFile) {
  EXPECT_EQ(p_manager->StopLog(FileName(), p_header, p_log), "");
  // Not even the log folder is created when there is nothing to write.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(FileName()).parent_path()));
}

TEST_F(KeltdsLogsFiles, FileIsUtf8WithTheHeaderFirstAndEveryLineEndingInACommaAndCrLf) {
  p_manager->DoUDPSendLog(Record(12.34567f), p_log);
  p_manager->DoUDPSendLog(Record(-1), p_log);
  ASSERT_EQ(p_log.GetCount(), 2);
  EXPECT_EQ(p_manager->StopLog(FileName(), p_header, p_log), FileName());
  EXPECT_EQ(p_log.GetCount(), 0);

  const std::string text = ReadFile(FileName());
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines;
  // Starts behind the three bytes of the mark and steps over each CR LF pair. A last line without
  // its ending fails the assertion instead of being dropped.
  for (size_t start = 3; start < text.size();) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the last line ends in CR LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], p_header);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.back(), ',') << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  // DoUDPSendLog is given no time, so only the part after the time column can be compared.
  EXPECT_NE(lines[1].find(",16385,0,0,0,12.346,0.000,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(",-1.000,0.000,"), std::string::npos) << lines[2];
}

TEST_F(KeltdsLogsFiles, ALogNeverReplacesAnEarlierFile) {
  p_manager->DoAnalogUnitLog(1, 2, p_log);
  const std::string first = p_manager->StopLog(FileName(), p_header, p_log);
  const std::string firstText = ReadFile(first);
  // StopLog has emptied the list, so the second file holds this line alone. Numbering starts at _2
  // because the first file has no suffix.
  p_manager->DoAnalogUnitLog(3, 4, p_log);
  const std::string second = p_manager->StopLog(FileName(), p_header, p_log);
  p_manager->DoAnalogUnitLog(5, 6, p_log);
  const std::string third = p_manager->StopLog(FileName(), p_header, p_log);

  const std::string folder = std::filesystem::path(FileName()).parent_path().string();
  EXPECT_EQ(first, FileName());
  EXPECT_EQ(second, folder + "/20261226220507_UdpSend_2.csv");
  EXPECT_EQ(third, folder + "/20261226220507_UdpSend_3.csv");
  EXPECT_EQ(ReadFile(first), firstText);
  EXPECT_NE(ReadFile(second).find(",3.000,4.000,"), std::string::npos);
}

TEST_F(KeltdsLogsFiles, EmptyHeaderWritesTheLinesAlone) {
  p_log.Add("a,");
  p_manager->StopLog(FileName(), "", p_log);
  // The literal is split because a hex escape takes every hex digit that follows, and the a would
  // become part of \xBF.
  EXPECT_EQ(ReadFile(FileName()), "\xEF\xBB\xBF" "a,\r\n");
}

TEST_F(KeltdsLogsFiles, FailedWriteRaisesAndKeepsTheLines) {
  // A file where the log folder should be.
  std::filesystem::create_directories(p_root.Path() / "Log");
  // A plain file under the folder's name makes creating the log folder fail whatever rights the
  // test runs with. The temporary stream closes at the end of this statement.
  std::ofstream(p_root.Path() / "Log" / "Brakerig") << "in the way";
  p_manager->DoUDPSendLog(Record(1), p_log);
  // Copied before the call, so the comparison below cannot follow a change to the list.
  const std::string line = p_log[0];
  EXPECT_THROW(p_manager->StopLog(FileName(), p_header, p_log), EFCreateError);
  ASSERT_EQ(p_log.GetCount(), 1);
  EXPECT_EQ(p_log[0], line);  // and no header was put before it
}

}  // namespace
