// The road editor's side of the host: sections, roads made from plan points
// with a profile, section changes carrying plug-in data, the centre line as
// a point record and a curve, events 23 and 25, and all of it through the
// project file into a new host.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "HostEditorForms.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPNG.h"
#include "Tour.h"
#include <sstream>
#include "ZqCore/ZqStreams.h"

namespace {

// Google Test builds a fresh fixture for each test, so every TEST_F starts with its own host and
// an empty project named "Editor". That is why the tests can count on names such as "Road 1" and
// on indexes that begin at 1. Tests that must control when a host dies, or that run a script, use
// plain TEST and make their own.
class HostRoadEditor : public ::testing::Test {
 protected:
  void SetUp() override { host->NewProject("Editor"); }
  // Asks the host for its current project on each call instead of keeping a reference.
  TZqHostProject& Project() { return *ZqMust(host->Project()); }
  TZqTestHost host;
};

// A road through (0, 0), (0, 30), (40, 60) in plan coordinates: 30 m north
// along scene z, then 50 m to the north-east.
IZqRoad* BentRoad(IZqProjectForRoad& project) {
  // The legs are 30 and sqrt(40² + 30²) = 50, so the road is 80 long, with its bend at distance
  // 30. Other tests rely on these numbers.
  IZqRoad* road = nullptr;
  project.AddNewRoad(road);
  ZqMust(road)->AddPlanPoint(0, 0, false);
  road->AddPlanPoint(0, 30, false);
  road->AddPlanPoint(40, 60, false);
  // An EXPECT, because ASSERT macros work only in functions that return void. If the commit fails,
  // the test is marked as failed but carries on with the road.
  EXPECT_TRUE(road->CommitPlan(true));
  return road;
}

}  // namespace

TEST_F(HostRoadEditor, SectionsAreAddedFoundAndDeletedByIndex) {
  IZqSection* a = Project().AddNewSection();
  IZqSection* b = Project().AddNewSection();
  EXPECT_EQ(ZqMust(a)->GetName(), "Section 1");
  EXPECT_EQ(ZqMust(b)->GetName(), "Section 2");
  b->SetName("Kerb");
  EXPECT_EQ(Project().GetNumberOfSections(), 2);
  // Section indexes are one-based: b, added second, is 2, while 0 and one past the count both give
  // null.
  EXPECT_EQ(Project().GetSection(2), b);
  EXPECT_EQ(Project().GetSection(0), nullptr);
  EXPECT_EQ(Project().GetSection(3), nullptr);
  EXPECT_NE(a->GetGUID(), b->GetGUID());
  // A negative lane count and a zero width are each refused with an exception.
  EXPECT_THROW(a->SetLanes(-1, 1, 3, false), EZqError);
  EXPECT_THROW(a->SetLanes(1, 1, 0, false), EZqError);
  // An index out of range is ignored here without an exception, so only the next call removes
  // anything. Deleting section 1 then moves "Kerb" from index 2 to index 1.
  Project().DeleteSection(5);
  Project().DeleteSection(1);
  EXPECT_EQ(Project().GetNumberOfSections(), 1);
  EXPECT_EQ(ZqMust(Project().GetSection(1))->GetName(), "Kerb");
}

TEST_F(HostRoadEditor, ACommittedPlanLaysTheRoadOutThroughItsPoints) {
  // With this offset the three plan points below land in the scene at (0, -40), (0, -10) and (40,
  // 20): for the last, x = 140 - 100 and z = 40 + (-20).
  Project().CoordinateSystemOption().SetWorldOffset(100, -20);
  IZqRoad* road = nullptr;
  Project().AddNewRoad(road);
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->GetName(), "Road 1");
  road->AddPlanPoint(100, -20, true);
  EXPECT_FALSE(road->CommitPlan(true));  // one point lays nothing
  // The point from the failed commit is still held, so these two make three points. A length of 80
  // proves it, since without the first point only the 50 of the second leg would remain.
  road->AddPlanPoint(100, 10, false);
  road->AddPlanPoint(140, 40, false);
  ASSERT_TRUE(road->CommitPlan(true));
  EXPECT_NEAR(road->GetLength(), 80, 1e-9);
  // Plan x less the offset X, plan y plus the offset Z.
  const TPoint3D corner = road->GetPositionAtDistance(30, 0);
  EXPECT_NEAR(corner.x, 0, 1e-9);
  EXPECT_NEAR(corner.z, -10, 1e-9);
  const TPoint3D end = road->GetPositionAtDistance(80, 0);
  EXPECT_NEAR(end.x, 40, 1e-9);
  EXPECT_NEAR(end.z, 20, 1e-9);
  const TPoint3D direction = road->GetDirectionAtDistance(50);
  // Distance 50 lies 20 into the second leg, which runs 40 in x and 30 in z. Comparing angles
  // checks the heading without depending on the length of the direction vector.
  EXPECT_NEAR(std::atan2(direction.x, direction.z), std::atan2(4.0, 3.0), 1e-9);
  EXPECT_EQ(direction.y, 0);  // a level road
  // The profile is the two ends; a point inserted between them, applied at
  // Update, sets the heights.
  IZqRoadProfile* profile = ZqMust(road->GetProfile());
  ASSERT_EQ(profile->GetNumberOfPoints(), 2);
  // The second profile point sits at the road's far end, so its first value equals the length.
  EXPECT_EQ(profile->GetPoint(2)->Values[0], 80);
  ZqRoadProfilePointType p;
  p.Station() = 40;
  p.Height() = 4;
  EXPECT_EQ(profile->InsertPoint(p), 2);
  // The inserted point has no effect on the road yet; the height changes only after Update.
  EXPECT_EQ(road->GetHeightAtDistance(40), 0);
  road->Update();
  EXPECT_EQ(road->GetHeightAtDistance(40), 4);
  // Heights run linearly between profile points: halfway from 0 at station 0 to 4 at station 40
  // gives 2.
  EXPECT_EQ(road->GetHeightAtDistance(20), 2);
}

TEST_F(HostRoadEditor, APointAtADistanceResolvesToTheCentreLine) {
  IZqRoad* road = BentRoad(Project());
  ZqRoadPointRecord record;
  double parameter = 0, heading = 0;
  road->GetPointAtDistance(record, 55, parameter, heading);
  EXPECT_EQ(parameter, 55);
  // Clearing the record makes sure that the values checked below come from ResolvePoint and not
  // from the call before it.
  record = {};
  road->ResolvePoint(record, parameter, 0.0);
  const TPoint3D expected = road->GetPositionAtDistance(55, 0);
  EXPECT_NEAR(record.x, expected.x, 1e-4);
  EXPECT_NEAR(record.z, expected.z, 1e-4);
  EXPECT_EQ(record.w, 1.0f);
  IZqPiecewiseHermiteCurve* curve = ZqMust(road->GetCentreCurve());
  // Distance 10 is on the first leg, which runs straight along z, so the unit tangent has z = 1.
  EXPECT_NEAR(curve->GetTangentAtDistance(10).z, 1, 1e-12);
  EXPECT_NEAR(curve->GetPointAtDistance(500).x, 40, 1e-9);  // clamped to the end
}

TEST_F(HostRoadEditor, SectionChangesKeepPluginDataAndGoByIndex) {
  IZqRoad* road = BentRoad(Project());
  IZqSection* section = Project().AddNewSection();
  road->SetBaseSection(section);
  IZqRoadThing* first = nullptr;
  IZqRoadThing* second = nullptr;
  road->AddSectionThing(first, 10, section);
  road->AddSectionThing(second, 20, section);
  ASSERT_EQ(road->GetNumberOfThings(), 2);
  ZqMust(first)->SetPluginData(38, "RoadThingIndex", "1");
  EXPECT_EQ(road->GetThing(1)->GetPluginData(38, "RoadThingIndex"), "1");
  EXPECT_EQ(ZqMust(second)->GetDistance(), 20);
  EXPECT_EQ(second->GetSection(), section);
  // There are only two things, so index 3 is ignored. Deleting index 1 then moves the second thing
  // down to 1.
  road->DeleteThing(3);
  road->DeleteThing(1);
  ASSERT_EQ(road->GetNumberOfThings(), 1);
  EXPECT_EQ(road->GetThing(1), second);
  // Deletion marks the object and leaves it in memory, which is why the old pointer can still be
  // asked here.
  EXPECT_TRUE(ZqMust(dynamic_cast<TZqHostDBObject*>(first))->Deleted());
}

TEST_F(HostRoadEditor, DeletingAndMergingRoadsAndExchangingSectionsRaiseTheirEvents) {
  IZqRoad* a = BentRoad(Project());
  IZqRoad* b = BentRoad(Project());
  IZqRoad* c = BentRoad(Project());
  IZqSection* s1 = Project().AddNewSection();
  IZqSection* s2 = Project().AddNewSection();
  IZqRoadThing* thing = nullptr;
  a->AddSectionThing(thing, 5, s1);
  a->SetBaseSection(s1);
  // Only the address matters: it identifies the subscriber when hooking and again when unhooking.
  int owner = 0;
  std::string heard;
  IZqApplicationServices* services = &host.Host();
  HookEvent<ZqEvent::ProjectRoadNotify>(services, &owner, [&](int kind, IZqRoad* road, IZqRoad* other, int) {
    heard += std::to_string(kind) + " " + road->GetName() + " " + (other ? other->GetName() : "-") + ";";
  });
  HookEvent<ZqEvent::ProjectSectionExchange>(services, &owner, [&](IZqSection* o, IZqSection* n) {
    heard += o->GetName() + ">" + (n ? n->GetName() : "-") + ";";
  });
  // Merging keeps road 1 and removes road 3, raising kind 2 with both roads. The delete that
  // follows raises kind 1 with no second road.
  Project().World().MergeRoads(1, 3);
  Project().World().DeleteRoad(2);
  // One road is left by now, so index 2 is out of range. Unlike DeleteSection on the project, this
  // throws, and it adds nothing to the events heard.
  EXPECT_THROW(Project().World().DeleteRoad(2), EZqError);
  // The first index is the section to replace, the second its replacement. The thing and the base
  // section both move to s2, and s1 leaves the project, so s2 becomes section 1.
  Project().World().ExchangeSection(1, 2);
  EXPECT_EQ(thing->GetSection(), s2);
  EXPECT_EQ(a->GetBaseSection(), s2);
  EXPECT_EQ(Project().GetNumberOfSections(), 1);
  // A second index of 0 means no replacement: the section is simply removed and the event carries
  // null as the new one.
  Project().World().ExchangeSection(1, 0);
  EXPECT_EQ(Project().GetNumberOfSections(), 0);
  EXPECT_EQ(thing->GetSection(), s2);  // a thing keeps a deleted section
  EXPECT_EQ(heard, "2 Road 1 Road 3;1 Road 2 -;Section 1>Section 2;Section 2>-;");
  EXPECT_EQ(Project().GetNumberOfRoads(), 1);
  EXPECT_TRUE(ZqMust(dynamic_cast<TZqHostDBObject*>(b))->Deleted());
  EXPECT_TRUE(ZqMust(dynamic_cast<TZqHostDBObject*>(c))->Deleted());
  // The handlers write to the local string, while the host belongs to the fixture and outlives it,
  // so they must be unhooked before the test returns. The checks above are EXPECTs, so a failed
  // one does not skip this.
  UnhookEvent(services, ZqEvent::ProjectRoadNotify, &owner);
  UnhookEvent(services, ZqEvent::ProjectSectionExchange, &owner);
}

TEST(HostRoadEditorFile, RoadsSectionsAndThingsComeBackFromTheProjectFile) {
  TZqTempFolder folder;
  const std::string file = folder.File("roads.tvp");
  // Copied out as values because the objects they come from go away with the first host at the end
  // of the block.
  TGUID roadGUID, thingGUID, sectionGUID;
  {
    // This host is destroyed before the second one opens the file, so whatever is found later must
    // have come from the file.
    TZqTestHost host;
    host->NewProject("Editor");
    TZqHostProject& first = *ZqMust(host->Project());
    IZqRoad* road = BentRoad(first);
    IZqSection* section = first.AddNewSection();
    section->SetName("Two lanes");
    section->SetLanes(2, 2, 3.25, true);
    section->SetPluginData(38, "k", "v");
    road->SetBaseSection(section);
    IZqRoadThing* thing = nullptr;
    road->AddSectionThing(thing, 12.5, section);
    thing->SetPluginData(38, "RoadThingIndex", "1");
    ZqRoadProfilePointType p;
    p.Station() = 30;
    p.Height() = 2;
    road->GetProfile()->InsertPoint(p);
    road->Update();
    roadGUID = road->GetGUID();
    thingGUID = thing->GetGUID();
    sectionGUID = section->GetGUID();
    host->SaveProject(file);
  }

  TZqTestHost again;
  again->OpenProject(file);
  TZqHostProject& project = *ZqMust(again->Project());
  ASSERT_EQ(project.GetNumberOfSections(), 1);
  IZqSection* s = ZqMust(project.GetSection(1));
  EXPECT_EQ(s->GetGUID(), sectionGUID);
  EXPECT_EQ(s->GetName(), "Two lanes");
  EXPECT_EQ(s->GetRightLaneCount(), 2);
  EXPECT_EQ(s->GetLaneWidth(), 3.25);
  EXPECT_TRUE(s->GetHasSidewalks());
  EXPECT_EQ(s->GetPluginData(38, "k"), "v");
  IZqRoad* r = ZqMust(project.GetRoad(1));
  EXPECT_EQ(r->GetGUID(), roadGUID);
  EXPECT_NEAR(r->GetLength(), 80, 1e-9);
  EXPECT_NEAR(r->GetPositionAtDistance(80, 0).x, 40, 1e-9);
  EXPECT_EQ(r->GetHeightAtDistance(30), 2);
  EXPECT_EQ(r->GetNumberOfPlanPoints(), 3);
  // Compares pointers, not contents: after loading, the road must refer to the project's own
  // section object and not to a duplicate. The thing's section is checked in the same way below.
  EXPECT_EQ(r->GetBaseSection(), s);
  ASSERT_EQ(r->GetNumberOfThings(), 1);
  IZqRoadThing* t = ZqMust(r->GetThing(1));
  EXPECT_EQ(t->GetGUID(), thingGUID);
  EXPECT_EQ(t->GetDistance(), 12.5);
  EXPECT_EQ(t->GetSection(), s);
  EXPECT_EQ(t->GetPluginData(38, "RoadThingIndex"), "1");
  // And out again byte for byte.
  const std::string second = folder.File("again.tvp");
  again->SaveProject(second);
  std::ifstream a(file, std::ios::binary), b(second, std::ios::binary);
  // Saving what was just loaded must reproduce the file exactly, which also catches data that the
  // checks above don't name. Anything that varies from one save to the next would break this.
  EXPECT_EQ(ZqReadRest(a), ZqReadRest(b));
}

TEST(HostRoadEditorTour, TourCommandsAddRoadsAndSectionsAndShowThem) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "project new p\n"
      "road add Main straight 100 2 3.5\n"
      "road add Bend curve 50 40\n"
      "road add Spur straight 20\n"
      "section add Urban 2 2 3.25 sidewalks\n"
      "section add Lane\n"
      "road merge 1 3\n"
      "section exchange 2 1\n"
      "road show\n"
      "section show\n");
  // By the time of the show commands, the merge has removed Spur, and the exchange has replaced
  // section 2, Lane, with section 1, Urban.
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  const std::string log = host.LogText();
  // Main is still 100 long, so merging the 20 of Spur into it did not lengthen it. It was made
  // from a length rather than plan points, hence "plan 0".
  EXPECT_NE(log.find("road 1 \"Main\" length 100 plan 0 profile 0 base \"\""), std::string::npos) << log;
  EXPECT_NE(log.find("road 2 \"Bend\" length 50"), std::string::npos) << log;
  // Looks for the name as the show command prints it, since the bare name may appear elsewhere in
  // the log.
  EXPECT_EQ(log.find("\"Spur\" length"), std::string::npos) << log;
  EXPECT_NE(log.find("section 1 \"Urban\" lanes 2 2 width 3.25 sidewalks"), std::string::npos) << log;
  EXPECT_EQ(log.find("section 2 \"Lane\""), std::string::npos) << log;
  std::istringstream bad("section add X -1 1\n");
  EXPECT_NE(tour.Run(bad, "bad"), 0);
  // The refused command must not leave a half-made section behind.
  EXPECT_EQ(ZqMust(host->Project())->GetNumberOfSections(), 1);
}

// A river is laid as a road is, named apart for renderers and kept so in
// the project file.
TEST(HostRoadEditorTour, RiversAreKeptAsRiversThroughTheProjectFile) {
  TZqTestHost host;
  TZqTour tour(host.Host(), host.Folder().Path().string());
  std::istringstream script(
      "project new p\n"
      "road add Main straight 100 2 3.5\n"
      "road add Brook curve 60 80 1 6 at 20 0 0 river\n"
      "project save rivers.tvp\n"
      "project open rivers.tvp\n"
      "road show\n");
  ASSERT_EQ(tour.Run(script, "tour"), 0) << host.LogText();
  const std::string log = host.LogText();
  EXPECT_NE(log.find("river Brook added"), std::string::npos) << log;
  // The line break right after the base name matters: it shows that an ordinary road gets no
  // "river" suffix.
  EXPECT_NE(log.find("road 1 \"Main\" length 100 plan 0 profile 0 base \"\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("road 2 \"Brook\" length 60 plan 0 profile 0 base \"\" river\n"), std::string::npos) << log;
  // Fetched only after the script has run, because the script opens a project of its own and an
  // earlier reference would not be to that one.
  TZqHostProject& project = *ZqMust(host->Project());
  EXPECT_EQ(ZqMust(project.GetRoad(1))->GetHostClassName(), "RoadClass");
  EXPECT_EQ(ZqMust(project.GetRoad(2))->GetHostClassName(), "River3DClass");
  // An extra word after "river" makes the command fail, and the road count below shows that
  // nothing was added.
  std::istringstream bad("road add X straight 10 river both\n");
  EXPECT_NE(tour.Run(bad, "bad"), 0);
  EXPECT_EQ(project.GetNumberOfRoads(), 2);
}

TEST(HostRoadEditorTour, ThePlanDrawsRiversAsWater) {
  TZqTestHost host;
  host->NewProject("Water");
  TZqHostWorld& world = *ZqMust(host->World());
  // Both roads run 20 from z = -10, so they cross z = 0, the row sampled below. The river is at x
  // = -5 and the lane at x = 5.
  world.AddRoad("Brook", {-5, 0, -10}, 0, {{20, 0}}, 1, 6)->SetRiver(true);
  world.AddRoad("Lane", {5, 0, -10}, 0, {{20, 0}}, 1, 3.5);
  TZqOpenGL* plan = host->PlanView().GetOpenGL();
  plan->SetPlanScale(0.05);  // 20 pixels a metre, x = 0 at column 320, z = 0 at row 240
  // Puts the view point at the origin; the pixel positions below hold only with this centre and
  // the scale above.
  for (int i = 1; i <= 3; ++i) plan->GetCamera()->GetViewPoint()->SetIt(i, 0);
  host->PaintViews();
  host->PlanView().SnapshotPNG(host.Folder().File("plan.png"));
  const TZqGLPixels png = ZqReadPNG(host.Folder().File("plan.png"));
  // At 20 pixels a metre, x = -5 is column 320 - 100 = 220 and x = 5 is column 420.
  const uint8_t* water = png.At(220, 240);
  const uint8_t* road = png.At(420, 240);
  // Byte 0 is red and byte 2 is blue. Water must be clearly bluer than it is red, while on a grey
  // road the two nearly match.
  EXPECT_GT(water[2], water[0] + 60) << "blue water";
  EXPECT_LT(std::abs(road[2] - road[0]), 10) << "grey road";
}

TEST_F(HostRoadEditor, EditSectionShowsTheSectionEditorModallyAndAnswersTheConfirmedSection) {
  IZqSection* a = Project().AddNewSection();
  IZqSection* b = Project().AddNewSection();
  TScriptedDialogResponder responder;
  TDialogResponderScope scope(&responder);
  IZqMainForm& form = *ZqMust(host->GetMainForm());
  IZqSection* result = nullptr;
  // The answer has to be set up before EditSection is called, because the form is shown modally
  // and is answered inside that call.
  responder.ExpectForm("FormSectionEditor", [a, b](TCustomForm& aForm) {
    auto& editor = dynamic_cast<TZqHostSectionEditor&>(aForm);
    EXPECT_EQ(editor.GetSection(), a);
    // Switching to b while a was passed in shows that the result is taken from the form when it
    // closes, not from the argument.
    editor.SetSection(b);
    return mrOk;
  });
  EXPECT_TRUE(form.EditSection(a, result, -1, -1));
  EXPECT_EQ(result, b);
  // Reset so that the null check after the cancelled call shows that cancelling leaves the result
  // untouched.
  result = nullptr;
  responder.ExpectCancel(TZqDialogKind::ModalForm);
  EXPECT_FALSE(form.EditSection(a, result, 10, 20));
  EXPECT_EQ(result, nullptr);
  // The modal editor is not the host's open one.
  EXPECT_EQ(host->SectionEditor(), nullptr);
  responder.CheckAllAnswered();
}
