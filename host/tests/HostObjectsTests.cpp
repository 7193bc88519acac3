// What recorded and simulated objects need of the world's instances: a
// signal's whole light set, heights, and kept objects that always reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "TestHost.h"
#include "Tour.h"

namespace {

// The shared ground for the tests below: a host, a tour that runs commands on it, and the world of
// a fresh project. The members are built in the order of declaration, so host has to stay ahead of
// tour, which is initialised from it. The world pointer goes with the open project: a test that
// reopens a file must fetch it again before using it.
class HostObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    tour.Execute("project new Kept");
    world = ZqMust(host->World());
  }
  // The first line of the file that starts with the text, from 1.
  static int LineOf(const std::string& text, const std::string& start) {
    // Counts from 1, as the line numbers in the host's error messages do, and gives 0 if no line
    // starts with the text.
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (line.starts_with(start)) return n;
    return 0;
  }
  TZqTestHost host;
  TZqTour tour{host.Host(), host.Folder().Path().string()};
  TZqHostWorld* world = nullptr;
};

// ------------------------------------------------------------ signals

using HostSignals = HostObjects;

// Four heads share one number. Red on head 0 and green on head 1 together give 0x801, one bit for
// each lamp, and the light names show the heads in the order Main, Left, Straight, Right.
TEST_F(HostSignals, TheHeadsLampsMakeOneLightSet) {
  TZqHostThreeDeeModel* model = world->AddModel("Signal", ZqModelKind::Signal);
  IZqModelInstance& signal = *world->AddModelInstance(model, {});
  EXPECT_EQ(signal.GetSignalState(), 0u);
  signal.SetSignalLamps(0, ZqSignalLamp::Red);
  signal.SetSignalLamps(1, ZqSignalLamp::Green);
  EXPECT_EQ(signal.GetSignalState(), 0x801u);
  EXPECT_EQ(signal.GetSignalLightSet(), ZqLight::MainRed | ZqLight::LeftGreen);
  // Asked for one head, the same method gives that head's lamps in the lamp values they were set
  // with, not in bits of the whole set.
  EXPECT_EQ(signal.GetSignalState(1), ZqSignalLamp::Green);  // a head's byte as it was
  // Setting 0 puts out a head's lamps and leaves the other heads alone. Both have to be dark
  // before the next check, which expects the yellow of head 2 by itself.
  signal.SetSignalLamps(0, 0);
  signal.SetSignalLamps(1, 0);
  signal.SetSignalLamps(2, ZqSignalLamp::Yellow);
  EXPECT_EQ(signal.GetSignalState(), 0x010u);
  // One call can light several lamps of a head, and the yellow of head 2 stays in the set.
  signal.SetSignalLamps(3, ZqSignalLamp::Red | ZqSignalLamp::Green);
  EXPECT_EQ(signal.GetSignalState(), ZqLight::StraightYellow | ZqLight::RightRed | ZqLight::RightGreen);
}

TEST_F(HostSignals, AnInstanceIsAsHighAsItsModelsBox) {
  // The third size, 1.8, is the height of the box, and the placed instance takes its height from
  // there.
  tour.Execute("model add Tall object 1 1 1.8 808080");
  tour.Execute("instance add Post Tall 0 0 0");
  EXPECT_DOUBLE_EQ(ZqMust(world->ModelInstances().at(0))->GetHeight(), 1.8);
  // An instance without a model has no box to measure and reports a height of 2.
  EXPECT_EQ(world->AddModelInstance(nullptr, {})->GetHeight(), 2);
}

// ------------------------------------------------------------ kept objects

using HostObjectsKept = HostObjects;

TEST_F(HostObjectsKept, AKeptCustomObjectTakesOnlyFiniteNumbers) {
  const std::string file = host.Folder().File("kept.tvp");
  tour.Execute("custom add C N 1 2 3 keep");
  try {
    // 1e300 is finite as a double but far above the largest single, about 3.4e38, so it would turn
    // into infinity when stored as one. It is refused when the command runs, before it can reach a
    // file.
    tour.Execute("custom add C Far 1e300 0 0 keep");
    ADD_FAILURE() << "accepted";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("x is too large for a single"), std::string::npos) << e.what();
  }
  TZqHostCustomObjectInstance* c = ZqMust(host->Project()->CustomObjects().Find("N"));
  // The setters refuse infinity and NaN at the moment of setting, so that what is saved later can
  // be read again.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(c->SetYawAngle(kInf), EZqError);
  EXPECT_THROW(c->SetDY(std::numeric_limits<double>::quiet_NaN()), EZqError);
  EXPECT_THROW(c->SetRadius(kInf), EZqError);
  EXPECT_THROW(c->SetPosition({0, std::numeric_limits<float>::infinity(), 0}), EZqError);
  // Creation has to check its numbers as the setters do; here it is the second vector that holds
  // the infinity.
  EXPECT_THROW(host->Project()->CreateCustomObjectInstance("C", {}, {0, 0, static_cast<float>(kInf)}, true),
               EZqError);
  // After all the refusals the object still holds its earlier numbers, so the file opens and N is
  // found in it.
  host->SaveProject(file);
  host->OpenProject(file);
  EXPECT_NE(host->Project()->CustomObjects().Find("N"), nullptr);
}

TEST_F(HostObjectsKept, AFileNamingTwoObjectsByOneGUIDIsRefusedAtTheSecond) {
  tour.Execute("model add Red car 4 1.5 1.5 ff0000");
  tour.Execute("instance add A Red 0 0 0");
  tour.Execute("instance add B Red 5 0 0");
  const std::string file = host.Folder().File("twice.tvp");
  host->SaveProject(file);
  std::string text = ZqReadFileBytes(file);
  const std::string guidA = world->ModelInstances()[0]->GetGUID().ToString();
  const std::string guidB = world->ModelInstances()[1]->GetGUID().ToString();
  // The line is found before the text is changed, while B's GUID is still in it.
  const int second = LineOf(text, "instance\t" + guidB);
  ASSERT_GT(second, 0);
  // The 9 is the length of "instance" with its tab. Only the GUID changes, so the repeated GUID is
  // the one thing wrong with the file.
  text.replace(text.find("instance\t" + guidB), 9 + guidB.size(), "instance\t" + guidA);
  std::ofstream(file, std::ios::binary) << text;
  try {
    host->OpenProject(file);
    ADD_FAILURE() << "opened";
  } catch (const EZqError& e) {
    // The message must name the line of the second object, not the first, and the GUID they share.
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(second) + ": a second object with GUID " + guidA),
              std::string::npos)
        << e.what();
  }
}

TEST_F(HostObjectsKept, ACopyWithCarriageReturnsOpensAsTheFile) {
  tour.Execute("model add Red car 4 1.5 1.5 ff0000");
  tour.Execute("model add Box object 2 2 2 00ff00 0");
  tour.Execute("road add Main straight 100 2 3.5");
  tour.Execute("car add Ego Red 20 1.75 90");
  tour.Execute("car trailer Ego Box");
  tour.Execute("instance add A Box 3 4 10");
  const std::string file = host.Folder().File("lf.tvp"), crlf = host.Folder().File("crlf.tvp");
  host->SaveProject(file);
  // The listing of the world as built, against which the reopened copy is compared.
  const std::string listed = host->Project()->DescribeWorld();
  std::string text = ZqReadFileBytes(file), copy;
  // Puts a carriage return before every line feed. A reader that left it in place would find it at
  // the end of each line's last field.
  for (char ch : text) copy += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // Binary mode matters here: a text stream on some platforms would expand the line ends a second
  // time.
  std::ofstream(crlf, std::ios::binary) << copy;
  host->OpenProject(crlf);
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  // Saved over the copy itself, so any carriage return found afterwards would come from the
  // writer.
  host->SaveProject(crlf);
  EXPECT_EQ(ZqReadFileBytes(crlf).find('\r'), std::string::npos);  // written with LF alone
}

// Every weather field and every field an instance has a setter for is
// written and read back; files written before they were kept open as before.
TEST_F(HostObjectsKept, WeatherAndInstanceFieldsSurviveReopening) {
  IZqProjectForRoad* project = host->GetProject();
  IZqWeather& w = *ZqMust(project->GetWeather());
  // The values differ from what a fresh project holds where the last checks show it, as with 1.25
  // against 1 here. A field that was not written would then not pass by chance.
  w.SetCustomWiperSpeed(1.25f);
  w.SetWiperMaxAngle(80);
  // The two wipers are numbered from 1, and their origins differ in sign and size, so swapping
  // them would show.
  w.SetWiperOrigin(1, 0.3f);
  w.SetWiperOrigin(2, -0.2f);
  w.SetCustomWiperIntervalRatio(0.4f);
  w.SetWiperOuterLengthRatio(0.9f);
  w.SetWiperInnerLengthRatio(0.3f);
  w.SetWiperAlphaRatio(0.7f);
  w.SetWiperDrawTwo(false);
  w.SetWiperDistance(0.8f);
  w.SetWiperShape(2);
  w.SetWiperVerticalAngle(5);
  w.SetWiperDistanceFromEye(0.75f);
  tour.Execute("model add Box object 2 2 2 00ff00");
  TZqHostThreeDeeModel* box = world->Models().at(0);
  IZqModelInstance* placed = project->AddModelInstance(box, 1, 2);
  placed->SetElevation(0.5);
  placed->SetActive(false);
  placed->SetCenterOfGravityHeight(0.7f);
  placed->SetCenterOfGravityPosition(1.1f);
  placed->SetRollAxisHeight(0.4f);
  IZqMovingObjectInstance* mover = project->CreateMovingObject(box, false);
  mover->SetCustomID(77);
  mover->SetElevation(0.5);
  // Pitch alone is set on the mover and roll alone on the character below, so mixing up the two
  // flags in the file would fail one of the checks.
  mover->SetDontPitch(true);
  mover->SetBodyMotion(true);
  mover->SetBodyRollAngle(0.05f);
  mover->SetBodyPitchAngle(-0.02f);
  mover->SetStationary(true);
  mover->SetPluginDriven(true);
  EXPECT_TRUE(mover->HasBodyDynamics());
  TZqHostQuakeIII* walker = world->AddQuakeIII("Walker");
  IZqCharacterInstance* person = ZqMust(project->CreateCharacterInstance(walker, false));
  // Creating the character is not enough; it also has to be added to the project.
  project->AddCharacterInstance(person);
  person->SetSpeed(36);
  person->SetAutonomous(true);
  person->SetDontRoll(true);
  IZqCustomObjectInstance* custom = project->CreateCustomObjectInstance("C", {1, 2, 3}, {}, true);
  custom->SetDY(0.25);
  custom->SetRadius(3);
  custom->SetOptionFlag(true);

  const std::string file = host.Folder().File("fields.tvp");
  host->SaveProject(file);
  const std::string listed = host->Project()->DescribeWorld();
  // The bytes are kept for two later uses: to compare with a second save and to build a file in
  // the earlier form.
  const std::string saved = ZqReadFileBytes(file);
  host->OpenProject(file);
  // Opening the file replaced the project, so world and project are fetched again, and the
  // pointers and references taken above are not used from here on.
  world = ZqMust(host->World());
  project = host->GetProject();
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  IZqWeather& v = *ZqMust(project->GetWeather());
  // The singles are compared for exact equality, so the text in the file has to carry enough
  // digits to give the same value back, as for 0.3f.
  EXPECT_EQ(v.GetCustomWiperSpeed(), 1.25f);
  EXPECT_EQ(v.GetWiperMaxAngle(), 80);
  EXPECT_EQ(v.GetWiperOrigin(1), 0.3f);
  EXPECT_EQ(v.GetWiperOrigin(2), -0.2f);
  EXPECT_EQ(v.GetCustomWiperIntervalRatio(), 0.4f);
  EXPECT_EQ(v.GetWiperOuterLengthRatio(), 0.9f);
  EXPECT_EQ(v.GetWiperInnerLengthRatio(), 0.3f);
  EXPECT_EQ(v.GetWiperAlphaRatio(), 0.7f);
  EXPECT_FALSE(v.GetWiperDrawTwo());
  EXPECT_EQ(v.GetWiperDistance(), 0.8f);
  EXPECT_EQ(v.GetWiperShape(), 2);
  EXPECT_EQ(v.GetWiperVerticalAngle(), 5);
  EXPECT_EQ(v.GetWiperDistanceFromEye(), 0.75f);
  TZqHostModelInstance& p = *ZqMust(world->ModelInstances().at(0));
  EXPECT_EQ(p.GetElevation(), 0.5);
  EXPECT_FALSE(p.IsActive());
  EXPECT_EQ(p.CenterOfGravityHeight(), 0.7f);
  EXPECT_EQ(p.CenterOfGravityPosition(), 1.1f);
  EXPECT_EQ(p.RollAxisHeight(), 0.4f);
  // One mover and one character were created, yet the list holds two after reopening; the mover
  // comes first.
  ASSERT_EQ(world->Movers().size(), 2u);
  TZqHostMovingObject& m = *world->Movers()[0];
  EXPECT_EQ(m.GetCustomID(), 77);
  EXPECT_EQ(m.GetElevation(), 0.5);
  EXPECT_TRUE(m.GetDontPitch());
  EXPECT_FALSE(m.GetDontRoll());
  EXPECT_TRUE(m.HasBodyDynamics());
  EXPECT_EQ(m.GetBodyRollAngle(), 0.05f);
  EXPECT_EQ(m.GetBodyPitchAngle(), -0.02f);
  EXPECT_TRUE(m.IsStationary());
  EXPECT_TRUE(m.IsPluginDriven());
  EXPECT_TRUE(m.GetMoving());
  TZqHostCharacter& c = *ZqMust(world->Characters().at(0));
  EXPECT_EQ(c.GetSpeed(), 36);
  EXPECT_TRUE(c.GetAutonomous());
  EXPECT_TRUE(c.GetDontRoll());
  EXPECT_FALSE(c.GetDontPitch());
  TZqHostCustomObjectInstance& k = *ZqMust(host->Project()->CustomObjects().Get(0));
  EXPECT_EQ(k.GetDY(), 0.25);
  EXPECT_EQ(k.GetRadius(), 3);
  EXPECT_TRUE(k.GetOptionFlag());
  host->SaveProject(file);
  // Saving what was read must give the same bytes again. This also covers fields that have no
  // check of their own above.
  EXPECT_EQ(ZqReadFileBytes(file), saved);

  // As written before: no state, motion or wiper records, characters and
  // custom objects without their last fields.
  std::istringstream lines(saved);
  std::string old;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("state\t") || line.starts_with("motion\t") || line.starts_with("wipers\t")) continue;
    // A character line loses its last two fields and a custom object line its last three; other
    // lines stay whole.
    const int drop = line.starts_with("character\t") ? 2 : line.starts_with("custom\t") ? 3 : 0;
    // Each pass cuts the line at its last tab and so takes off one field.
    for (int i = 0; i < drop; ++i) line.erase(line.rfind('\t'));
    old += line + "\n";
  }
  std::ofstream(file, std::ios::binary) << old;
  host->OpenProject(file);
  world = ZqMust(host->World());
  // The listing is the same although the fields are gone, so it does not show them. That is why
  // the checks above ask for the fields one by one.
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  // From here on the missing fields must come out at their defaults: wiper speed 1, custom ID 0,
  // speed 0 and radius 1.
  EXPECT_EQ(host->GetProject()->GetWeather()->GetCustomWiperSpeed(), 1);
  EXPECT_EQ(world->Movers().at(0)->GetCustomID(), 0);
  EXPECT_FALSE(world->Movers().at(0)->GetDontPitch());
  EXPECT_EQ(world->Characters().at(0)->GetSpeed(), 0);
  EXPECT_EQ(host->Project()->CustomObjects().Get(0)->GetRadius(), 1);
}

TEST_F(HostObjectsKept, BadNewRecordsAreRefusedNamingTheirLine) {
  tour.Execute("model add Box object 2 2 2 00ff00");
  // A plain instance that does not move; its GUID exists, so the motion record below is refused
  // for the kind of object it names.
  host->GetProject()->AddModelInstance(world->Models().at(0), 0, 0);
  const std::string file = host.Folder().File("bad.tvp");
  host->SaveProject(file);
  const std::string saved = ZqReadFileBytes(file);
  const std::string guid = world->ModelInstances().at(0)->GetGUID().ToString();
  // The records are appended to a good file one at a time. 1e300 fits a double but not a single,
  // 256 is one more than a byte can hold, and the last record stops after two of its fields.
  const struct {
    std::string line, why;
  } cases[] = {
      {"motion\t" + guid + "\t77\t1\t0\t1\t0\t0\t0\t0", "not a moving object"},
      {"state\t" + guid + "\t0\t1\t0\t1e300\t1\t0.3", "number too large for a single"},
      {"wipers\t1\t80\t0.3\t0\t1\t1\t0.2\t1\t1\t0.5\t256\t0\t0.6", "bad wiper shape 256"},
      {"wipers\t1\t80", "missing field"},
  };
  // A saved text of n lines has n line ends, so the appended record stands on line n + 1.
  const auto last = std::count(saved.begin(), saved.end(), '\n') + 1;
  for (const auto& k : cases) {
    // Written from the saved text each time, so the bad record of one case is gone before the
    // next.
    std::ofstream(file, std::ios::binary) << saved << k.line << "\n";
    try {
      host->OpenProject(file);
      ADD_FAILURE() << "opened with " << k.line;
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(last) + ": " + k.why), std::string::npos)
          << e.what();
    }
  }
}

// ------------------------------------------------------------ model groups

using HostModelGroups = HostObjects;

// A car and a truck get group 2 and body dynamics from their kind, while a plain object gets 0 for
// both. A group named in the command takes precedence over the kind's, as with the bridge.
TEST_F(HostModelGroups, VehiclesAreGroupTwoAndASetGroupIsKept) {
  tour.Execute("model add Red car 4 1.5 1.5 ff0000");
  tour.Execute("model add Lorry truck 8 2.5 3 0000ff");
  tour.Execute("model add Crate object 1 1 1 808080");
  tour.Execute("model add Bridge object 20 8 3 404040 10 group Structure");
  tour.Execute("model add Walker character 0.5 0.5 1.8 00ff00 group Character");
  // Refers to the list of the world before saving; the checks after reopening go through world
  // instead.
  const auto& models = world->Models();
  ASSERT_EQ(models.size(), 4u);
  const struct {
    uint8_t group;
    uint32_t physics;
  } expected[] = {{2, ZqPhysicsOption::BodyDynamics}, {2, ZqPhysicsOption::BodyDynamics}, {0, 0}, {10, 0}};
  for (size_t i = 0; i < models.size(); ++i) {
    EXPECT_EQ(models[i]->GetModelGroup(), expected[i].group) << models[i]->GetName();
    EXPECT_EQ(models[i]->GetPhysicsOptions(), expected[i].physics) << models[i]->GetName();
  }
  EXPECT_EQ(models[3]->GetBoundsMax().z, 10);  // the front overhang still read before the group
  EXPECT_EQ(world->QuakeIIIs().at(0)->GetModelGroup(), 15);
  // A group the host does not know is refused both ways, by name in the command and by number in
  // the setter.
  EXPECT_THROW(tour.Execute("model add Odd object 1 1 1 808080 group Spaceship"), EZqError);
  EXPECT_THROW(models[2]->SetModelGroup(23), EZqError);

  const std::string file = host.Folder().File("groups.tvp");
  host->SaveProject(file);
  host->OpenProject(file);
  world = ZqMust(host->World());
  ASSERT_EQ(world->Models().size(), 4u);
  EXPECT_EQ(world->Models()[3]->GetModelGroup(), ZqModelGroup::Structure);
  // The groups are read back for a model that had its group set and for one that got it from its
  // kind.
  EXPECT_EQ(world->Models()[0]->GetModelGroup(), ZqModelGroup::Vehicle);
  EXPECT_EQ(world->QuakeIIIs().at(0)->GetModelGroup(), 15);

  // A file written before groups were kept gives each model its kind's.
  std::string text = ZqReadFileBytes(file), old;
  std::istringstream lines(text);
  // The group is the last field of a model line, so cutting at the last tab gives the earlier
  // form. The other lines are copied unchanged.
  for (std::string line; std::getline(lines, line);)
    old += (line.starts_with("model\t") ? line.substr(0, line.rfind('\t')) : line) + "\n";
  std::ofstream(file, std::ios::binary) << old;
  host->OpenProject(file);
  world = ZqMust(host->World());
  // The truck gets its group back from its kind. The bridge is an object, whose kind implies no
  // group, so its Structure is lost and it ends as Unknown.
  EXPECT_EQ(world->Models()[1]->GetModelGroup(), ZqModelGroup::Vehicle);
  EXPECT_EQ(world->Models()[3]->GetModelGroup(), ZqModelGroup::Unknown);
}

// ------------------------------------------------------------ characters

class HostCharacters : public HostObjects {
 protected:
  // The base set-up has to run first, as it opens the project and sets the world to which the
  // model is added. The box is 1.8 high, which the height test relies on.
  void SetUp() override {
    HostObjects::SetUp();
    walker = world->AddQuakeIII("Walker");
    walker->SetBounds({-0.25, 0, -0.25}, {0.25, 1.8, 0.25});
  }
  // Creates the character and then adds it to the project. The flag decides whether the character
  // is written to the file: a transient one is left out.
  IZqCharacterInstance* Add(bool transient) {
    IZqProjectForRoad* project = host->GetProject();
    IZqCharacterInstance* c = ZqMust(project->CreateCharacterInstance(walker, transient));
    project->AddCharacterInstance(c);
    return c;
  }
  TZqHostQuakeIII* walker = nullptr;
};

TEST_F(HostCharacters, AnimationsAreNumbersTheModelChecks) {
  IZqCharacterInstance* c = Add(false);
  EXPECT_EQ(c->GetLegAnimation(), walker->GetDefaultLegAnimation());
  EXPECT_EQ(walker->GetDefaultLegAnimation(), 22);
  EXPECT_EQ(walker->GetDefaultTorsoAnimation(), 11);
  // The legs come first and the torso second. The pair has to be accepted by the model, and the
  // model's own current animation then follows the legs.
  c->SetAnimations(14, 11);
  EXPECT_EQ(c->GetLegAnimation(), 14);
  EXPECT_EQ(c->GetTorsoAnimation(), 11);
  EXPECT_EQ(walker->GetCurrentAnimation(), 14);
  // The logging view of the same character must give the same numbers and point to the same model.
  IZqLoggedCharacter& logged = *ZqMust(Supports<IZqLoggedCharacter>(c));
  EXPECT_EQ(logged.GetLegsAnimation(), 14);
  EXPECT_EQ(logged.GetTorsoAnimation(), 11);
  EXPECT_EQ(logged.GetBodyModel(), static_cast<IZqModelResource*>(walker));
  EXPECT_EQ(logged.GetAnimatedModel(), nullptr);
  EXPECT_THROW(c->SetAnimations(25, 11), EZqError);
  // The refused pair changed nothing: the legs are still at 14.
  EXPECT_EQ(c->GetLegAnimation(), 14);
  // The pairs probe the ranges. 24 is accepted for the legs and 25 is not; 14 with 11 is good but
  // 11 with 14 is refused, so the two numbers cannot be swapped. A negative result from the model
  // means refused.
  const struct {
    int leg, torso;
    bool valid;
  } cases[] = {{14, 11, true}, {3, 3, true}, {11, 14, false}, {25, 6, false}, {-1, 11, false}, {24, 12, true}};
  for (const auto& k : cases)
    EXPECT_EQ(walker->CheckAnimations(k.leg, k.torso) >= 0, k.valid) << k.leg << "/" << k.torso;
  // The speed belongs to one animation: 14 changes while its neighbour 13 stays at 15.
  walker->SetAnimationSpeed(14, 24);
  EXPECT_EQ(walker->GetAnimationSpeed(14), 24);
  EXPECT_EQ(walker->GetAnimationSpeed(13), 15);
  EXPECT_EQ(c->GetQuakeIIIModel(), static_cast<IZqQuakeIII*>(walker));
}

TEST_F(HostCharacters, SpeedIsKmPerHourAndHeightTheModelsBox) {
  IZqCharacterInstance* c = Add(false);
  c->SetSpeed(36);
  EXPECT_EQ(c->GetSpeed(), 36);
  // The width and scale are untouched here, so the height is that of the model's box.
  EXPECT_DOUBLE_EQ(c->GetHeight(), 1.8);
  // A scale of 0 and a negative width are refused with an exception.
  EXPECT_THROW(c->SetScale(0), EZqError);
  EXPECT_THROW(c->SetWidth(-1), EZqError);
}

TEST_F(HostCharacters, AnFBXCharacterPlaysOnlyAnimationsItsSceneHas) {
  TZqHostFBXScene* scene = world->AddFBXScene("Dancer");
  scene->AddAnimation("Idle");
  scene->AddAnimation("Wave");
  IZqCharacterInstance* c = ZqMust(host->GetProject()->CreateFBXCharacterInstance(scene, true));
  IZqLoggedCharacter& logged = *ZqMust(Supports<IZqLoggedCharacter>(c));
  // -1 means that no animation has been played yet.
  EXPECT_EQ(logged.GetAnimationIndex(), -1);
  // An unknown name is answered with false and no exception, unlike a bad pair of numbers on a
  // character with a numbered model.
  EXPECT_FALSE(c->PlayNamedAnimation("Jump"));
  EXPECT_TRUE(c->PlayNamedAnimation("Wave"));
  // The index is the animation's place in the order of adding, from 0: Idle is 0 and Wave is 1.
  EXPECT_EQ(logged.GetAnimationIndex(), 1);
  EXPECT_EQ(logged.GetAnimationName(), "Wave");
  // The animation is chosen by index and then started; after both calls Idle has replaced Wave.
  c->SetFBXAnimationType(0);
  c->StartFBXAnimation();
  EXPECT_EQ(logged.GetAnimationName(), "Idle");
  EXPECT_EQ(logged.GetBodyModel(), nullptr);
}

TEST_F(HostCharacters, AnFBXCharacterIsKeptWithItsScene) {
  TZqHostFBXScene* scene = world->AddFBXScene("Dancer");
  scene->AddAnimation("Idle");
  scene->AddAnimation("Wave");
  scene->SetPluginData(3, "style", "tango");
  IZqCharacterInstance* c = ZqMust(host->GetProject()->CreateFBXCharacterInstance(scene, false));
  // Characters with a scene are added by a call of their own.
  host->GetProject()->AddFBXInstance(c);
  c->SetName("Dancing");
  const std::string file = host.Folder().File("fbx.tvp");
  host->SaveProject(file);
  const std::string listed = host->Project()->DescribeWorld();
  host->OpenProject(file);
  world = ZqMust(host->World());
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  ASSERT_EQ(world->FBXScenes().size(), 1u);
  TZqHostFBXScene& kept = *world->FBXScenes()[0];
  EXPECT_EQ(kept.Animations(), (std::vector<std::string>{"Idle", "Wave"}));
  EXPECT_EQ(kept.GetPluginData(3, "style"), "tango");
  TZqHostCharacter& dancer = *ZqMust(world->Characters().at(0));
  // The character must point to the very scene in the reopened world, not to a second copy with
  // the same content.
  EXPECT_EQ(dancer.GetFBXScene(), static_cast<IZqFBXScene*>(&kept));
  // Playing by name works again only if the scene's animations came back together with the link to
  // it.
  EXPECT_TRUE(dancer.PlayNamedAnimation("Wave"));
}

TEST_F(HostCharacters, APlainCharacterIsKeptWithItsLookATransientOneIsNot) {
  IZqCharacterInstance* kept = Add(false);
  kept->SetName("Kept");
  // From here on, values are set that the reopened character is asked for below, one by one.
  kept->SetSkin("red");
  kept->SetScale(1.5);
  kept->SetWidth(0.6);
  kept->SetCurrentTake(2);
  kept->SetAnimations(14, 11);
  // The transient character is in the world at the time of saving, so its absence after reopening
  // is due to the file.
  Add(true)->SetName("Passing");
  const std::string file = host.Folder().File("people.tvp");
  host->SaveProject(file);
  host->OpenProject(file);
  world = ZqMust(host->World());
  ASSERT_EQ(world->Characters().size(), 1u);
  TZqHostCharacter& c = *world->Characters()[0];
  EXPECT_EQ(c.GetName(), "Kept");
  EXPECT_EQ(c.GetSkin(), "red");
  EXPECT_EQ(c.GetScale(), 1.5);
  EXPECT_EQ(c.GetWidth(), 0.6);
  EXPECT_EQ(c.GetCurrentTake(), 2);
  EXPECT_EQ(c.GetLegAnimation(), 14);
  EXPECT_EQ(c.GetTorsoAnimation(), 11);
}

TEST_F(HostCharacters, ACharacterWhoseModelLeftShowsNoneAndStillReopens) {
  IZqCharacterInstance* c = Add(false);
  c->SetName("Left");
  c->SetAnimations(14, 11);
  std::vector<std::string> seen;
  // Records what a handler sees at the moment of removal: the name, then a word if the model is
  // still in the world's list and another if the character still shows it.
  HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&](IZqObject* o) {
    const bool listed = !world->QuakeIIIs().empty();
    seen.push_back("82 " + ZqMust(Supports<IZqModelResource>(o))->GetName() + (listed ? " listed" : "") +
                   (c->GetQuakeIII() ? " shown" : ""));
  });
  host->GetProject()->DeleteQuakeIIIModel(walker);
  // Unhooked before the project is reopened, as the handler uses c and world as they are now.
  UnhookEvent(&host.Host(), ZqEvent::ObjectRemoved, this);
  // Neither word was added, so the model had left both the list and the character before the event
  // was sent, and its name could still be read.
  EXPECT_EQ(seen, std::vector<std::string>{"82 Walker"});
  EXPECT_EQ(host->GetProject()->GetQuakeIIICount(), 0);
  EXPECT_EQ(c->GetResource(), nullptr);
  EXPECT_EQ(c->GetQuakeIIIModel(), nullptr);
  EXPECT_EQ(ZqMust(Supports<IZqLoggedCharacter>(c))->GetBodyModel(), nullptr);
  // With no box to measure, the height falls back to 2, as for an instance without a model.
  EXPECT_DOUBLE_EQ(c->GetHeight(), 2);
  c->SetAnimations(13, 6);  // it still walks, with no model to show it
  walker->SetSpeed(9);  // callable, changing nothing
  // The speed is still the 1.4 it had, and the pointer can be used although the model has left the
  // project.
  EXPECT_EQ(walker->GetSpeed(), 1.4);
  const std::string file = host.Folder().File("left.tvp");
  host->SaveProject(file);
  const std::string listed = host->Project()->DescribeWorld();
  host->OpenProject(file);
  world = ZqMust(host->World());
  EXPECT_EQ(host->Project()->DescribeWorld(), listed);
  ASSERT_EQ(world->Characters().size(), 1u);
  // The animations set after the model left are kept too: a character without a model has its pair
  // written and read like any other.
  EXPECT_EQ(world->Characters()[0]->GetLegAnimation(), 13);
  EXPECT_EQ(world->Characters()[0]->GetQuakeIII(), nullptr);
}

// ------------------------------------------------------------ host class names

using HostObjectKinds = HostObjects;

// Renderers tell the world's objects apart by their host class names.
TEST_F(HostObjectKinds, EachObjectNamesItsHostClass) {
  TZqHostThreeDeeModel* box = world->AddModel("Box", ZqModelKind::Scenery);
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  TZqHostRoad* road = world->AddRoad("Main", {0, 0, 0}, 0, {{50, 0}}, 1, 3.5);
  TZqHostRoad* river = world->AddRoad("Stream", {20, 0, 0}, 0, {{50, 0}}, 1, 6);
  // A river is made as a road and then marked; the mark alone changes the class name it reports.
  river->SetRiver(true);
  // The names depend on more than the type. The two instances of the box differ just in the last
  // argument and report different classes, and the box itself, a model and not an object placed in
  // the world, reports an empty name.
  const std::pair<IZqDBObject*, const char*> cases[] = {
      {road, "RoadClass"},
      {river, "River3DClass"},
      {world->AddIntersection("Cross", {0, 0, 60}, 8), "IntersectionClass"},
      {world->AddModelInstance(box, {1, 0, 1}), "ThreeDeeStudioModelInstanceClass"},
      {world->AddModelInstance(box, {2, 0, 1}, true), "RoadModelInstanceClass"},
      {world->CreateMovingObject(box, true), "MovingObjectInstanceClass"},
      {world->CreateCharacterWithoutModel(), "CharacterInstanceClass"},
      {world->CreateCar(sedan, {3, 0, 3}, 0), "CarInstanceClass"},
      {box, ""},
  };
  for (const auto& [object, name] : cases) EXPECT_EQ(object->GetHostClassName(), name) << name;
}

}  // namespace
