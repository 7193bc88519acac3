// The project file: a whole world saved, reopened in a fresh host and saved
// again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestHost.h"

namespace {

// Returns the raw bytes, since the tests compare saved files exactly.
std::string ReadAll(const std::string& file) { return ZqReadFileBytes(file); }

// Puts many kinds of record into one project, with values that are awkward to write as text. The
// order of creation matters: the round trip test addresses the first road and the first scenario
// by index, and counts on these two cars coming before the traffic car it adds later.
void BuildWorld(TZqHostProject& project) {
  TZqHostWorld& world = project.World();
  TZqHostThreeDeeModel* red = world.AddModel("Red", ZqModelKind::Car);
  red->SetBounds({-0.75, 0, -3.2}, {0.75, 1.5, 0.8});
  red->SetColour(0xff0000);
  // The tab inside the value is deliberate: fields of the file are parted by tabs, so this one has
  // to come back as data.
  red->SetPluginData(7, "make", "tab\there");
  TZqHostThreeDeeModel* box = world.AddModel("Box", ZqModelKind::Scenery);
  box->SetBounds({-1, 0, -1}, {1, 2, 1});
  box->SetColour(0x0000ff);
  TZqHostQuakeIII* walker = world.AddQuakeIII("Walker");
  world.AddRoad("Main", {0, 0, 0}, 90, {{100, 0}}, 2, 3.5);
  world.AddRoad("Bend", {100, 0, 0}, 90, {{30, 0}, {40, 1.0 / 60}}, 1, 3.25, 2);
  world.AddIntersection("Cross", {100, 0, 0}, 12.5);
  world.AddWaypoint({50, 0, 1.75}, 2, {"horn", "stop 3"});
  TZqHostCar* ego = world.CreateCar(red, {20, 0, 1.75}, 90);
  ego->SetName("Ego");
  ego->SetSpeedMS(13.9);
  ego->SetPluginData(3, "seat", "1");
  TZqHostModelInstance* tree = world.AddModelInstance(box, {30, 0, -6});
  tree->SetName("Crate");
  tree->SetVisible(false);
  world.AddModelInstance(box, {5, 0, 8}, true)->SetName("Sign");
  TZqHostMovingObject* ball = world.CreateMovingObject(box, false);
  world.List(ball, TZqInstanceList::Moving);
  ball->SetName("Ball");
  ball->SetYawAngle(0.1 + 0.2);  // a value that needs every digit
  world.List(world.CreateCharacter(walker, nullptr), TZqInstanceList::Character);
  TZqHostScenario* s1 = world.AddScenario("S1");
  TZqHostCar* s1car = world.CreateCar(red, {0, 0, 1.75}, 90);
  s1car->SetName("S1");
  s1->SetCar(s1car);
  TZqHostEvent* e = s1->AddEvent(world.GUIDs().Next(), "Go", 0, 0.05);
  // A zero byte and a tab among the data show that the procedure's bytes are kept by length, not
  // as a terminated text.
  const uint8_t bytes[] = {0, 1, 0xfe, '\t'};
  e->AddProcedure("Horn", bytes, 4);
  world.AddContext("Night");
  world.AddContext("Day");
  world.SetCurrentContext(2);
  world.Weather().SetRain(true);
  world.Weather().SetHeaviness(0.7);
  project.SetUseDateTime(true);
  project.SetChangeWithTime(true);
  project.SetSunDateTime(46000.5);
  project.Terrain().SetGrid(4, 3, 10, 10, 1.5);
  project.Terrain().SetNodeHeight(2, 3, -0.25);
  project.CoordinateSystemOption().SetWorldOffset(1000.5, -20);
  project.CoordinateSystemOption().SetTokyoSystem(9);
  project.SetPluginData(5, "line\nbreak", "value");
  // The length 5 is needed because the text starts with a zero byte; without it the string would
  // be empty.
  project.SetPluginDataStream("Thumbnail_1", std::string("\0\x89PNG", 5));
  IZqCustomObjectInstance* kept = project.CreateCustomObjectInstance("Marker", {1, 2, 3}, {0.5f, 0, 0}, true);
  kept->SetName("Kept");
  Supports<IZqPersistentObject>(kept)->SetPluginData(9, "k", "v");
  // Created with false as its last argument, unlike the marker above, so the saved file must leave
  // it out.
  project.CreateCustomObjectInstance("Marker", {4, 5, 6}, {}, false)->SetName("Gone");
}

}  // namespace

// Saves from one host, opens in another and saves again. Equal bytes show that reading and writing
// agree, and the world's description then shows that nothing was dropped on both ways alike.
TEST(HostProjectFile, AWorldRoundTripsByteForByte) {
  TZqTempFolder folder;
  std::string firstWorld, firstFile;
  {
    // This host is gone at the end of the block, so the second one can know the world only from
    // the file.
    TZqTestHost host;
    host->NewProject("Round trip");
    BuildWorld(*host->Project());
    // Traffic is never written.
    host->Project()->World().AddTrafficVehicle(nullptr, *host->Project()->World().Roads()[0]->Lane(1), 10, 5);
    // Taken before the save, so it still lists the traffic car and the unkept marker, which are
    // filtered out below.
    firstWorld = host->Project()->DescribeWorld();
    host->SaveProject(folder.File("a.tvp"));
    firstFile = ReadAll(folder.File("a.tvp"));
  }
  TZqTestHost host;
  host->OpenProject(folder.File("a.tvp"));
  host->SaveProject(folder.File("b.tvp"));
  EXPECT_EQ(ReadAll(folder.File("b.tvp")), firstFile);
  TZqHostProject& project = *host->Project();
  // The same lines but the unkept custom object and the traffic car.
  std::string expected;
  std::istringstream lines(firstWorld);
  int cars = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"Gone\"") != std::string::npos) continue;
    // The counter moves only on car lines: Ego is 1, S1 is 2, and the third is dropped.
    if (line.starts_with("car ") && ++cars == 3) continue;  // the traffic car, listed last
    expected += line + "\n";
  }
  EXPECT_EQ(project.DescribeWorld(), expected);
  EXPECT_EQ(project.GetCustomObjectCount(), 1);
  EXPECT_EQ(Supports<IZqPersistentObject>(project.GetCustomObject(0))->GetPluginData(9, "k"), "v");
  auto* positioned = Supports<IZqPositionedObject>(project.GetCustomObject(0));
  ASSERT_NE(positioned, nullptr);
  EXPECT_EQ(positioned->GetPosition(), (TPoint3D{1, 2, 3}));
  std::string stream;
  ASSERT_TRUE(project.GetPluginDataStream("Thumbnail_1", stream));
  EXPECT_EQ(stream, std::string("\0\x89PNG", 5));
  EXPECT_TRUE(project.GetUseDateTime());
  EXPECT_DOUBLE_EQ(project.GetSunDateTime(), 46000.5);
  EXPECT_EQ(project.World().CurrentContext(), 2);
  EXPECT_EQ(project.World().Scenarios()[0]->Car()->GetName(), "S1");
  EXPECT_EQ(project.World().Scenarios()[0]->Events()[0]->Procedures()[0].Data.size(), 4u);
  // The six skipped characters are "world" and its tab; the next 38 are a GUID of 36 characters
  // with its two braces.
  EXPECT_EQ(project.GetGUID(), TGUID::Parse(firstFile.substr(firstFile.find("world\t") + 6, 38)));
}

// An older file holding just a name and one data record must open, with the escape in its value
// turned into a real tab.
TEST(HostProjectFile, VersionOneFilesOpenWithTheirData) {
  TZqTestHost host;
  const std::string file = host.Folder().File("old.tvp");
  // The stream is a temporary, so the file is flushed and closed before the host opens it.
  std::ofstream(file, std::ios::binary) << "TerravoxProject\t1\nname\tOld\ndata\tproject\t4\tkey\tv\\tw\n";
  host->OpenProject(file);
  EXPECT_EQ(host->GetProject()->GetName(), "Old");
  EXPECT_EQ(host->GetProject()->GetPluginData(4, "key"), "v\tw");
}
