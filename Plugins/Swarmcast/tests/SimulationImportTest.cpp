// The VISSIM and S-PARAMICS importers over small hand-made files: element
// IDs and names, times, values, headers, vehicle types, importer profiles
// and their models, and files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Korvan/ZqProgressDlg.h"
#include "SwarmcastTestSupport.h"
#include "formats/SiasParamicsParser.h"
#include "formats/VissimParser.h"

namespace {

// Feeds small recordings to two importers and compares the elements and states they build with
// values worked out by hand. An importer takes the caller's profile list and fills a
// SimulationClass, either from a path or from text already in memory. The helpers below flatten an
// element's states into plain vectors, so one comparison checks their number, order and content.
// The progress log, the host and its data folder outlive a single test, so tests clear the log
// before measuring and the fixture puts the old data folder back. The VISSIM tests come first,
// then the S-PARAMICS ones, which also need model files on disk.
constexpr double pi = std::numbers::pi;
const std::string kData = TV_TEST_DATA;

// Walks the list in order and returns the first element with this ID. The reference points into
// the simulation's own list, so it must not outlive the simulation. An absent ID throws, which
// ends the test with the ID in the message instead of a null access further on.
ElementClass& ByID(SimulationClass& aSimulation, int64_t aID) {
  for (const auto& element : aSimulation.GetElements()->elementlist)
    if (element->p_ID == aID) return *element;
  throw std::logic_error("no element " + std::to_string(aID));
}

// An element without states gives an empty vector, while one state with no value gives a vector
// holding one empty string. The tests below rely on that difference.
std::vector<std::string> Values(const ElementClass& aElement) {
  std::vector<std::string> values;
  for (int i = 0; i < aElement.p_States.Count(); ++i) values.push_back(aElement.p_States.GetState(i)->p_Value);
  return values;
}

// The percents the host's progress dialog showed since the log was cleared.
std::vector<int> Percents() {
  // The log holds other kinds of steps too; these are passed over so that just the numbers remain,
  // in the order shown.
  std::vector<int> percents;
  for (const TZqProgressEntry& entry : ZqProgressLog().Entries())
    if (entry.Step == TZqProgressStep::Progress) percents.push_back(entry.Percent);
  return percents;
}

// The importers store times counted from the first time in the file, so these are offsets in
// seconds and not the clock values of the recording.
std::vector<double> Times(const ElementClass& aElement) {
  std::vector<double> times;
  for (int i = 0; i < aElement.p_States.Count(); ++i) times.push_back(aElement.p_States.GetState(i)->p_Time);
  return times;
}

}  // namespace

TEST(VissimParserFile, ElementsIdsNamesTimesAndValues) {
  TestHost();  // its progress dialog
  // Declared before the simulation so that it is destroyed after it: the elements' types point at
  // profiles which this list owns.
  ProfileListType profiles;
  SimulationClass simulation;
  ZqProgressLog().Clear();
  VissimParserClass(kData + "/vissim_ani.txt", profiles).parse(simulation);
  EXPECT_EQ(simulation.GetFileFormat(), _VISSIM_ANITXT);

  ElementClass& car = ByID(simulation, 12);
  // The cast gives null for another class, so this checks which kind of element the importer chose
  // to create.
  EXPECT_NE(dynamic_cast<MovingElementClass*>(&car), nullptr);
  EXPECT_EQ(car.p_Name, "Vissim Vehicle Car ID = 12");
  EXPECT_EQ(car.GetTypeName(), "Car");
  // Two lines at 3600.5 give one state; 3601.5 is 1 s later.
  EXPECT_EQ(Times(car), (std::vector<double>{0, 1}));
  EXPECT_EQ(Values(car), (std::vector<std::string>{"LeftBlinker", "Brake"}));
  const GLPointType at = car.p_States.GetState(0)->GetPointPos();
  EXPECT_FLOAT_EQ(at.x, 10.5f);
  EXPECT_FLOAT_EQ(at.y, 1.5f);  // height
  EXPECT_FLOAT_EQ(at.z, 20.25f);
  EXPECT_FLOAT_EQ(car.p_States.GetState(1)->GetPointPos().z, 20.25f) << "a field that is no number keeps the last";
  // The yaw of a vehicle or pedestrian is expected as three quarters of a turn less an angle, that
  // of a signal further down as an angle plus half a turn. The two kinds must not share one
  // conversion.
  EXPECT_NEAR(car.p_States.GetState(0)->GetPointDir().x, 3 * pi / 2 - 0.5, 1e-6);
  EXPECT_NEAR(car.p_States.GetState(0)->GetPointDir().y, -0.1, 1e-6);
  EXPECT_EQ(Values(ByID(simulation, 13)), (std::vector<std::string>{"RightBlinker"}));
  EXPECT_EQ(ByID(simulation, 14).p_States.Count(), 0) << "field 22 other than 0 makes no state";

  // A signal's ID is its kind times 1000000 plus its own number, which keeps it apart from
  // vehicles with the same number: kind 3, number 5 gives 3000005, and kind 2, number 6 gives
  // 2000006.
  ElementClass& signal = ByID(simulation, 3000005);
  EXPECT_NE(dynamic_cast<FixedElementClass*>(&signal), nullptr);
  EXPECT_EQ(signal.p_Name, "Vissim Signal SG1");
  EXPECT_EQ(signal.GetTypeName(), "Vissim Signal");
  EXPECT_EQ(Values(signal), (std::vector<std::string>{"Red", "LeftGreen"}));
  EXPECT_NEAR(signal.p_States.GetState(0)->GetPointDir().x, 0.25 + pi, 1e-6);
  EXPECT_NEAR(signal.p_States.GetState(0)->GetPointDir().y, -0.5, 1e-6);
  EXPECT_EQ(ByID(simulation, 2000006).p_Name, "Vissim Signal ID = 2000006");
  EXPECT_EQ(Values(ByID(simulation, 2000006)), (std::vector<std::string>{"Yellow"}));

  ElementClass& walker = ByID(simulation, 7);  // a pedestrian's field 3 adds nothing
  EXPECT_EQ(walker.p_Name, "Vissim pedestrian Walker ID = 7");
  // One state with an empty value, which is not the same as having no state.
  EXPECT_EQ(Values(walker), (std::vector<std::string>{""}));
  EXPECT_NEAR(walker.p_States.GetState(0)->GetPointDir().x, 3 * pi / 2 - 1, 1e-6);
  for (const auto& element : simulation.GetElements()->elementlist) EXPECT_NE(element->p_ID, 8) << "kind 9 is skipped";

  std::vector<std::string> names;
  for (const auto& profile : profiles) names.push_back(profile->name);
  // A type has one profile however many elements use it; a repeated name would make this list
  // longer.
  EXPECT_EQ(names, (std::vector<std::string>{"Car", "Vissim Signal", "Walker"}));
  // The same object is expected, not an equal copy, so a change to the profile in the caller's
  // list reaches the car.
  EXPECT_EQ(car.p_InstanceType->GetProfile(), profiles[0].get());
  // Up to 90 by the file's bytes, then 70 after the last line and 90 before the preparation.
  const std::vector<int> percents = Percents();
  // An assertion, because the lines below step back three places from the end and would leave the
  // vector if it were shorter.
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(std::vector<int>(percents.end() - 2, percents.end()), (std::vector<int>{70, 90}));
  EXPECT_EQ(percents[percents.size() - 3], 90);
  // The values 0 to 100 make 101 steps, so the bound leaves room for one step per percent.
  EXPECT_LE(percents.size(), 101u);
}

// Files are read line by line as they go, text in memory at once: the same.
TEST(VissimParserFile, FileAndTextReadAlike) {
  // The extension picks the importer. Both runs of a file share one profile list, so the second
  // run meets the profiles the first has left there.
  for (const char* name : {"vissim_ani.txt", "paramics2007.csv"}) {
    ProfileListType profiles;
    SimulationClass fromFile, fromText;
    const std::string path = kData + "/" + name;
    if (std::string(name).ends_with(".txt")) {
      VissimParserClass(path, profiles).parse(fromFile);
      VissimParserClass(path, profiles).ParseText(ReadText(path), fromText);
    } else {
      SiasParamicsParserClass(_SIAS_PARAMICS_2007, profiles).parse(path, fromFile);
      SiasParamicsParserClass(_SIAS_PARAMICS_2007, profiles).ParseText(ReadText(path), fromText);
    }
    // Stops here on a difference, since the loop uses one index for both lists.
    ASSERT_EQ(fromFile.GetElementCount(), fromText.GetElementCount()) << name;
    for (int i = 0; i < fromFile.GetElementCount(); ++i) {
      const ElementClass& a = *fromFile.GetElements()->elementlist[static_cast<size_t>(i)];
      const ElementClass& b = *fromText.GetElements()->elementlist[static_cast<size_t>(i)];
      EXPECT_EQ(a.p_Name, b.p_Name);
      EXPECT_EQ(Times(a), Times(b));
      EXPECT_EQ(Values(a), Values(b));
    }
  }
}

TEST(VissimParserFile, SignalLampsAndTheLaterMatch) {
  // Fields 10 to 12 switch Red, Yellow and Green; the later one wins. The
  // middle one is read after the character that follows its comma.
  auto line = [](const std::string& lamps) {
    // The opening fields give number 5 and kind 2, hence ID 2000005 below. The lamps land on
    // fields 10 to 12, and the zeros after them cover field 22, which must be 0 for a state to be
    // made.
    return "5,2,1,\"S\",(0,0,0),0,0," + lamps + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
  };
  // In "(0, 1,0)" the character after the comma is the blank, so 1 is read and Yellow wins. In
  // "(0,1,0)" that character is the 1 itself, nothing is left to read and the signal stays Red.
  // Red is also the result when no lamp is on, and with all three on Green wins as the last.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(0, 0,0)", "Red"}, {"(1, 0,0)", "Red"}, {"(0, 1,0)", "Yellow"}, {"(0,1,0)", "Red"}, {"(0, 0,1)", "Green"},
      {"(1, 1,1)", "Green"}};
  for (const auto& [lamps, value] : cases) {
    ProfileListType profiles;
    SimulationClass simulation;
    // The line starting with 0 sets the time for the lines after it. The path stays empty because
    // the text is handed over directly.
    VissimParserClass("", profiles).ParseText("0,10\n" + line(lamps), simulation);
    EXPECT_EQ(Values(ByID(simulation, 2000005)), (std::vector<std::string>{value})) << lamps;
  }
}

TEST(VissimParserFile, FirstMatchesAndLongRuns) {
  ProfileListType profiles;
  SimulationClass simulation;
  // An element already held is found again; of two, the first.
  for (int i = 0; i < 2; ++i) {
    // Both elements get the ID and the name that the importer builds for vehicle 4 of type Bus, so
    // either would do as a match and just their order decides.
    ElementClass* held = simulation.GetElements()->NewElement("MovingElementClass");
    held->p_ID = 4;
    held->p_Name = "Vissim Vehicle Bus ID = 4";
  }
  const std::string line = ",0,1,\"Bus\",(1,2,3),0,0,(0, 0,0),0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
  // Two time steps with the same vehicle: the first hit must take both states, and no third
  // element may appear.
  VissimParserClass("", profiles).ParseText("0,86400.001\n4" + line + "0,172800.002\n4" + line, simulation);
  ASSERT_EQ(simulation.GetElementCount(), 2);
  // The difference is a whole day plus a millisecond. Single precision has steps of about 0.016
  // near 172800 and would lose the millisecond; the expected value uses the same double
  // subtraction, so an exact comparison works.
  EXPECT_EQ(Times(*simulation.GetElements()->elementlist[0]), (std::vector<double>{0, 172800.002 - 86400.001}));
  EXPECT_EQ(simulation.GetElements()->elementlist[1]->p_States.Count(), 0);
}

TEST(VissimParserFile, EmptyAndBadFilesRaiseAndLoadFromFileKeepsTheList) {
  ProfileListType profiles;
  SimulationClass simulation;
  // Written out instead of EXPECT_THROW because the text of the exception is checked as well; it
  // is shown to the user further down.
  try {
    VissimParserClass("", profiles).ParseText("", simulation);
    ADD_FAILURE() << "an empty file was read";
  } catch (const EImportReadError& e) {
    EXPECT_STREQ(e.what(), "This in an invalid file...");
  }
  // A time or an ID that is no number stops the import, unlike a coordinate, where the last value
  // is kept.
  EXPECT_THROW(VissimParserClass("", profiles).ParseText("0,soon\n", simulation), EImportReadError);
  EXPECT_THROW(VissimParserClass("", profiles).ParseText("x,0,1,\"Car\"\n", simulation), EImportReadError);

  TZqTempFolder folder;
  const std::string empty = WriteText(folder, "empty.txt", "");
  SimulationListClass list;
  // The format is left unknown here, so the list has to find it out for itself. The simulation
  // loaded now is the one that must survive the failed load below.
  ASSERT_TRUE(list.LoadFromFile(kData + "/vissim_ani.txt", _UnknownFileFormat, -1));
  // Created after the good load, so the single message counted below can come just from the
  // failing one.
  RecordingWindows windows;
  EXPECT_FALSE(list.LoadFromFile(empty, _VISSIM_ANITXT, -1));
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(windows.messages.size(), 1u);
  // The list catches the importer's exception and shows its text under a heading of its own.
  EXPECT_EQ(windows.messages[0], "Invalid file\nThis in an invalid file...");
}

// ---------------------------------------------------------------- S-PARAMICS

class SiasParamicsParserFiles : public ::testing::Test {
 protected:
  // The importer looks for model files below the host's data folder. An empty temporary folder
  // makes the models a test writes the only ones there; the previous folder is kept because the
  // host is shared with other tests.
  void SetUp() override {
    previousData = TestHost()->GetDataRootFolder();
    TestHost()->SetDataRootFolder(data.Path().string());
  }
  void TearDown() override { TestHost()->SetDataRootFolder(previousData); }
  // A model file of the data folder's S-PARAMICS models.
  void ModelFile(const std::string& aName) {
    // The name of the file is what the importer searches for; the model inside needs just enough
    // content to be loaded as a car.
    WriteText(data, "Save/S-PARAMICSModels/" + aName + ".rm",
              "TerravoxModel\t1\nmodel\tcar\tfrom file\t00ff80\t-0.9\t0\t-3.5\t0.9\t1.4\t1\n");
  }
  IZqModelResource* FirstCarModel() {
    IZqProjectForRoad& project = *ZqMust(ZqOpenProject());
    // Models are numbered from 1 up to and including the count. Null comes back when the project
    // has no car model.
    for (int i = 1; i <= project.GetThreeDeeModelCount(); ++i)
      if (IZqModelResource* model = project.GetThreeDeeModel(i); model && model->GetKind() == ZqModelKind::Car) return model;
    return nullptr;
  }
  TZqTempFolder data;
  std::string previousData;
  ProfileListType profiles;
};

TEST_F(SiasParamicsParserFiles, The2007LayoutWithItsVehiclesFile) {
  ModelFile("PARAMICS_MODEL_Bus_Section2");
  SiasParamicsParserClass parser(_SIAS_PARAMICS_2007, profiles);
  // Must come before the parse, which turns type numbers into names with this list.
  parser.setVehicleFile(kData + "/paramics_vehicles.txt");
  ASSERT_EQ(parser.VehicleTypes().size(), 2u);
  EXPECT_EQ(parser.VehicleTypes()[1].name, "Small Car");
  SimulationClass simulation;
  // Cleared after the vehicles file is read, so that the percents below belong to the parse alone.
  ZqProgressLog().Clear();
  parser.parse(kData + "/paramics2007.csv", simulation);
  EXPECT_EQ(simulation.GetFileFormat(), _SIAS_PARAMICS_2007);
  EXPECT_EQ(Percents(), (std::vector<int>{25, 50, 75}));  // line n of 4 at n / 4
  // The bus ends at 1.125, so the duration is taken from the whole file and not from this one
  // vehicle. Both numbers are exact in binary.
  EXPECT_DOUBLE_EQ(simulation.GetDuration(), 1.375);

  // Section 2, vehicle 7, type 0 + 1: the vehicles file's "Bus".
  ElementClass& bus = ByID(simulation, 1000007);
  EXPECT_EQ(bus.p_Name, "vehicle 7");
  // The type name shown carries the description in brackets; the profile below goes by the name
  // and section without it.
  EXPECT_EQ(bus.GetTypeName(), "Bus_Section2 (Big bus)");
  EXPECT_EQ(Times(bus), (std::vector<double>{0, 1.125}));
  // Values are joined by a comma with no blank after it, the form in which the state vocabularies
  // recognise each entry.
  EXPECT_EQ(Values(bus), (std::vector<std::string>{"Brake,LeftBlinker", "RightBlinker"}));
  const StateClass& first = *bus.p_States.GetState(0);
  EXPECT_FLOAT_EQ(first.GetPointPos().x, 100.5f);
  EXPECT_FLOAT_EQ(first.GetPointPos().y, 3);
  EXPECT_FLOAT_EQ(first.GetPointPos().z, 200.25f);
  EXPECT_NEAR(first.GetPointDir().x, -pi / 2, 1e-6);
  EXPECT_NEAR(first.GetPointDir().y, 0, 1e-6);  // 90 degrees less a quarter turn
  // The last state of a vehicle is marked, so the end of its run can be told without looking at
  // the list.
  EXPECT_TRUE(bus.p_States.GetState(1)->p_lastState);

  ProfileClass* profile = bus.p_InstanceType->GetProfile();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->name, "Bus_Section2");
  ASSERT_EQ(profile->p_PropModel.size(), 1u);
  auto* model = dynamic_cast<IZqModelResource*>(profile->p_PropModel[0]->model);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetName(), "PARAMICS_MODEL_Bus");  // loaded from the data folder, renamed

  // The vehicles file lists two types, so a number beyond them has no name and is named after the
  // number itself.
  EXPECT_EQ(ByID(simulation, 8).GetTypeName(), "Type 6");
  EXPECT_EQ(Values(ByID(simulation, 8)), (std::vector<std::string>{"RightBlinker"}));
}

TEST_F(SiasParamicsParserFiles, The2010LayoutSectionsAndHeaderBlanks) {
  SiasParamicsParserClass parser(_SIAS_PARAMICS_2010, profiles);
  parser.setVehicleFile(kData + "/paramics_vehicles.txt");
  SimulationClass simulation;
  parser.parse(kData + "/paramics2010.csv", simulation);
  // "PosZ (m) " ends in a blank: not recognised, so no height.
  EXPECT_EQ(parser.ColumnTags()[8], tNone);
  EXPECT_EQ(parser.ColumnTags()[6], tPosX);
  ElementClass& bus = ByID(simulation, 3);
  EXPECT_EQ(bus.GetTypeName(), "Bus (Big bus)");  // 2010: type 1 is type 1
  // The height column was not recognised, so the height stays 0 while the plan position is still
  // read.
  EXPECT_FLOAT_EQ(bus.p_States.GetState(0)->GetPointPos().y, 0);
  EXPECT_FLOAT_EQ(bus.p_States.GetState(0)->GetPointPos().z, 6);
  EXPECT_NEAR(bus.p_States.GetState(0)->GetPointDir().x, -pi, 1e-6);
  ElementClass& small = ByID(simulation, 2000003);
  EXPECT_EQ(small.p_Name, "vehicle 3");
  EXPECT_EQ(small.GetTypeName(), "Small Car_Section3");
  EXPECT_EQ(ZqMust(small.p_InstanceType->GetProfile())->name, "Small Car_Section3");
  // No model file and no car model of that name: the project's first car model.
  EXPECT_EQ(small.p_InstanceType->GetProfile()->p_PropModel[0]->model, FirstCarModel());
  // Counted from the first time in the file, not from this vehicle's own first line: it appears
  // one second into the recording.
  EXPECT_EQ(Times(small), (std::vector<double>{1}));
}

TEST_F(SiasParamicsParserFiles, ProfilesKeptFoundByNameOrRefusedAPath) {
  // Written in lower case on purpose: the importer's prefix is in capitals, so the model is found
  // whatever the case.
  TestWorld().AddModel("paramics_model_coach");
  // Stands for a profile the user already has. It holds no model, which makes any model added by
  // the import visible.
  auto kept = Create<ProfileClass>();
  kept->name = "Bus";
  profiles.push_back(std::move(kept));
  SiasParamicsParserClass parser(_SIAS_PARAMICS_2010, profiles);
  // Types 3 and 4 have names that would work as a path or a drive when put into a file name.
  parser.ReadVehicleText("type 1 Bus\ntype 2 Coach\ntype 3 ../../etc/car\ntype 4 C:car\n");
  // A model file is written under the name type 3 would lead to, so falling back to the first car
  // model cannot be put down to a missing file.
  ModelFile("PARAMICS_MODEL_../../etc/car");
  RecordingLog log;
  SimulationClass simulation;
  // Three columns are enough; position, angle and lights may be left out.
  parser.ParseText(
      "Timestamp,Tag number,Vehicle Type\n"
      "1,1,1\n1,2,2\n1,3,3\n1,4,4\n",
      simulation);
  EXPECT_TRUE(ByID(simulation, 1).p_InstanceType->GetProfile()->p_PropModel.empty()) << "an existing profile stays";
  auto* coach = dynamic_cast<IZqModelResource*>(ByID(simulation, 2).p_InstanceType->GetProfile()->p_PropModel[0]->model);
  EXPECT_EQ(ZqMust(coach)->GetName(), "paramics_model_coach");
  // Both refused names still get a usable model, the same one as a type for which nothing is
  // found.
  for (int id : {3, 4}) {
    EXPECT_EQ(ByID(simulation, id).p_InstanceType->GetProfile()->p_PropModel[0]->model, FirstCarModel()) << id;
  }
  EXPECT_TRUE(log.Mentions("../../etc/car"));
  EXPECT_TRUE(log.Mentions("C:car"));
}

TEST_F(SiasParamicsParserFiles, FilesThatCannotBeRead) {
  SiasParamicsParserClass parser(_SIAS_PARAMICS_2010, profiles);
  SimulationClass simulation;
  // A file that cannot be opened gives no exception and no elements, whereas empty text, tested
  // below, raises one.
  parser.parse(data.File("missing.csv"), simulation);
  EXPECT_EQ(simulation.GetElements()->GetCount(), 0);
  SimulationListClass list;
  RecordingWindows windows;
  // Through the list the same case returns false, adds nothing and shows no window, so the caller
  // has just the result to go by.
  EXPECT_FALSE(list.LoadFromFile(data.File("missing.csv"), _SIAS_PARAMICS_2010, -1));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(windows.messages.empty());
  ASSERT_TRUE(list.LoadFromFile(kData + "/paramics2010.csv", _SIAS_PARAMICS_2010, -1));
  EXPECT_EQ(ZqMust(list.GetSimulation(0))->GetFileFormat(), _SIAS_PARAMICS_2010);
  // Three ways to fail: no text at all, a time that is no number and a tag number that is no
  // number.
  EXPECT_THROW(parser.ParseText("", simulation), EImportReadError);
  EXPECT_THROW(parser.ParseText("Timestamp,Tag number\nsoon,1\n", simulation), EImportReadError);
  EXPECT_THROW(parser.ParseText("Timestamp,Tag number\n1,seven\n", simulation), EImportReadError);
  // A long run keeps its milliseconds.
  SimulationClass longRun;
  // The parser that has just thrown three times is used again, so nothing from a broken parse may
  // linger in it.
  parser.ParseText("Timestamp,Tag number\n86400.001,1\n172800.002,1\n", longRun);
  EXPECT_DOUBLE_EQ(ByID(longRun, 1).p_States.GetState(1)->p_Time, 172800.002 - 86400.001);
}
