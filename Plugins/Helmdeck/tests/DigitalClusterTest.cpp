// The instrument cluster against the Cluster_Serial stand-in, which opens
// only the ports it lists and records every call in order.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "DigitalCluster.h"

namespace {

// The library handle is declared before the function pointers because their initialisers look the
// symbols up through it; members are initialised in the order of declaration.
class DigitalCluster : public ::testing::Test {
 protected:
  TStandIn lib{"Cluster_Serial"};
  void (*Reset)(const char*) = lib.Get<void(const char*)>("ClusterSim_Reset");
  int32_t (*CallCount)() = lib.Get<int32_t()>("ClusterSim_CallCount");
  int32_t (*Call)(int32_t, char*, int32_t) = lib.Get<int32_t(int32_t, char*, int32_t)>("ClusterSim_Call");
  void (*ClearCalls)() = lib.Get<void()>("ClusterSim_ClearCalls");

  // The argument is the list of ports that exist for the test: COM3 and COM4 open, COM9 does not.
  DigitalCluster() { Reset("COM3,COM4"); }
  ~DigitalCluster() override { Reset("COM1"); }

  // Reading also empties the record, so each comparison covers just the calls made since the one
  // before. Tests call it without using the result to drop the calls of the opening.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    char text[64];
    for (int32_t i = 0; i < CallCount(); ++i)
      if (Call(i, text, sizeof text)) calls.emplace_back(text);
    ClearCalls();
    return calls;
  }
  // Index 6 is the speed and 5 the engine speed, as the limit test shows. The last value is reset
  // to 2, not 0.
  static std::vector<std::string> ResetCalls() {
    return {"SET 6 0", "SET 5 0", "SET 0 0", "SET 1 0", "SET 2 0",
            "SET 3 0", "SET 4 0", "SET 7 0", "SET 8 0", "SET 9 2"};
  }
};

TEST_F(DigitalCluster, OpeningResetsTheTenValuesInOrder) {
  DigitalClusterClass cluster;
  cluster.LoadDll();
  ASSERT_TRUE(cluster.IsLoaded());
  EXPECT_EQ(cluster.Open("COM3"), 1);
  EXPECT_TRUE(cluster.IsOpened());
  // A CLOSE goes out before the OPEN even when nothing was open yet.
  std::vector<std::string> expected{"CLOSE", "OPEN COM3"};
  for (const std::string& call : ResetCalls()) expected.push_back(call);
  EXPECT_EQ(Calls(), expected);
  cluster.ResetValues();
  EXPECT_EQ(Calls(), ResetCalls());
}

TEST_F(DigitalCluster, SpeedAndRpmAreLimited) {
  DigitalClusterClass cluster;
  cluster.LoadDll();
  cluster.Open("COM4");
  Calls();
  cluster.SetSpeed(300);
  cluster.SetSpeed(-5);
  cluster.SetSpeed(120);
  cluster.SetRPM(8000);
  cluster.SetRPM(-1);
  // Values are cut to the range, not refused: 300 is written as 250, 8000 as 7000, and negatives
  // as 0.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SET 6 250", "SET 6 0", "SET 6 120", "SET 5 7000", "SET 5 0"}));
  EXPECT_EQ(cluster.SetData(DigitalClusterClass::GEAR_INDEX, 3), 1);
}

TEST_F(DigitalCluster, ASecondOpenResetsAndClosesTheFirst) {
  DigitalClusterClass cluster;
  cluster.LoadDll();
  cluster.Open("COM3");
  Calls();
  EXPECT_EQ(cluster.Open("COM4"), 1);
  // The old port gets its reset values before the CLOSE; after it they could no longer reach that
  // cluster.
  std::vector<std::string> expected = ResetCalls();
  expected.insert(expected.end(), {"CLOSE", "OPEN COM4"});
  for (const std::string& call : ResetCalls()) expected.push_back(call);
  EXPECT_EQ(Calls(), expected);
}

TEST_F(DigitalCluster, APortTheMachineLacksStaysClosedAndWritesNothing) {
  DigitalClusterClass cluster;
  cluster.LoadDll();
  EXPECT_EQ(cluster.Open("COM9"), 0);
  EXPECT_FALSE(cluster.IsOpened());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CLOSE", "OPEN COM9"}));
  cluster.Close();
  // Closing a port that never opened still sends CLOSE, but without the reset values that closing
  // an open one sends first.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CLOSE"}));
}

TEST_F(DigitalCluster, WithoutTheLibraryNothingOpens) {
  // The fixture opened its own handle before the folder changed, so the call record stays readable
  // while the code under test finds no library.
  TZqTempFolderScope empty;
  DigitalClusterClass cluster;
  cluster.LoadDll();
  EXPECT_FALSE(cluster.IsLoaded());
  EXPECT_EQ(cluster.Open("COM3"), 0);
  EXPECT_FALSE(cluster.IsOpened());
  EXPECT_EQ(cluster.SetData(DigitalClusterClass::SPEED_INDEX, 10), 0);
  cluster.Close();
  EXPECT_EQ(Calls(), std::vector<std::string>{});
}

}  // namespace
