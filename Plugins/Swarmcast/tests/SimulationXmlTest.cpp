// Reading and writing the native and Legion simulation files.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include "SwarmcastResIDs.h"
#include "SwarmcastTestSupport.h"
#include "formats/MicroSimXmlValues.h"
#include "model/MicroSimMaterial.h"

namespace {

// Reads without the preparation LoadFromFile adds, to see the frames as read.
void ReadRaw(SimulationListClass& aList, const std::string& aXml, const std::string& aFile = "raw.xml") {
  // ReadString receives just the text, so the path is set on the list by hand before parsing
  // starts.
  aList.fileFullPath = aFile;
  XMLReaderClass::ReadString(aXml, &aList);
}

// Compares within float rounding, since unit conversion and the trip through text work on floats;
// the fourth component is not compared.
void ExpectSamePoint(const GLPointType& a, const GLPointType& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
}

void ExpectSameProperties(const PropertyList& a, const PropertyList& b) {
  // A fatal assertion in a helper returns from the helper and not from the calling test. Here it
  // keeps the loop from indexing past the shorter list.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->p_Name, b[i]->p_Name);
    EXPECT_EQ(a[i]->p_Value, b[i]->p_Value);
  }
}

void ExpectSameTransition(const TransitionClass* a, const TransitionClass* b) {
  // Either both are null or both are set. After this check, testing `a` alone is enough before
  // reading from `b`.
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (!a) return;
  EXPECT_EQ(a->p_Activated, b->p_Activated);
  EXPECT_EQ(a->p_Interpolation, b->p_Interpolation);
}

// Everything the native file carries.
void ExpectSameSimulation(const SimulationClass& a, const SimulationClass& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetDescription(), b.GetDescription());
  EXPECT_EQ(a.GetDuration(), b.GetDuration());
  EXPECT_EQ(a.GetTimeUnit(), b.GetTimeUnit());
  EXPECT_EQ(a.GetLengthUnit(), b.GetLengthUnit());
  EXPECT_EQ(a.GetBasicTransform()->angularUnit, b.GetBasicTransform()->angularUnit);
  EXPECT_EQ(a.GetStep(), b.GetStep());
  ExpectSamePoint(a.GetBasicTransform()->p_center, b.GetBasicTransform()->p_center);
  ASSERT_EQ(a.GetElements()->GetCount(), b.GetElements()->GetCount());
  // Elements are paired by index, which works because merging sorts them by ID on both sides.
  for (int e = 0; e < a.GetElements()->GetCount(); ++e) {
    const ElementClass& x = *a.GetElements()->GetElement(e);
    const ElementClass& y = *b.GetElements()->GetElement(e);
    SCOPED_TRACE("element " + x.p_Name);
    // A mismatch here does not stop the comparison; for an image, the reference cast below would
    // then throw std::bad_cast.
    EXPECT_EQ(typeid(x), typeid(y));
    EXPECT_EQ(x.p_Name, y.p_Name);
    EXPECT_EQ(x.p_ID, y.p_ID);
    EXPECT_EQ(x.GetTypeName(), y.GetTypeName());
    EXPECT_EQ(x.p_Description, y.p_Description);
    EXPECT_EQ(x.p_Mesh3D, y.p_Mesh3D);
    EXPECT_EQ(x.p_Loop, y.p_Loop);
    EXPECT_EQ(x.p_AutoDrawPropRadius, y.p_AutoDrawPropRadius);
    if (auto* image = dynamic_cast<const ImageElementClass*>(&x)) {
      EXPECT_EQ(image->p_imageLocation, dynamic_cast<const ImageElementClass&>(y).p_imageLocation);
    }
    ExpectSameProperties(x.p_Properties, y.p_Properties);
    ExpectSameTransition(x.p_transition.get(), y.p_transition.get());
    ASSERT_EQ(x.p_States.Count(), y.p_States.Count());
    for (int s = 0; s < x.p_States.Count(); ++s) {
      const StateClass& p = *x.p_States.GetState(s);
      const StateClass& q = *y.p_States.GetState(s);
      // Times are compared exactly, unlike the points, so the written text must carry enough
      // digits to restore the same double.
      EXPECT_EQ(p.p_Time, q.p_Time);
      EXPECT_EQ(p.p_Value, q.p_Value);
      EXPECT_EQ(p.p_CharAnimation, q.p_CharAnimation);
      EXPECT_EQ(p.p_lastState, q.p_lastState);
      ExpectSamePoint(p.GetPointPos(), q.GetPointPos());
      ExpectSamePoint(p.GetPointDir(), q.GetPointDir());
      ExpectSameProperties(p.p_Properties, q.p_Properties);
      ExpectSameTransition(p.p_Transition.get(), q.p_Transition.get());
      ASSERT_EQ(p.p_materials.size(), q.p_materials.size());
      // Only name and path are compared, because p_parentSimulation points to a different
      // simulation on each side by design of the two loads.
      for (size_t m = 0; m < p.p_materials.size(); ++m) {
        EXPECT_EQ(p.p_materials[m]->p_Name, q.p_materials[m]->p_Name);
        EXPECT_EQ(p.p_materials[m]->p_FilePath, q.p_materials[m]->p_FilePath);
      }
    }
  }
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& aText, const std::string& aPart) {
  size_t n = 0;
  for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1)) ++n;
  return n;
}

// Units in millimetres and degrees, two frames, every kind of element and
// child the format names, and texts that XML must escape.
const char* const kFullFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<Simulations>
  <Simulation Name="Crossing &quot;North&quot; &amp; &lt;South&gt;" Description="Morning peak">
    <Units AngularUnit="Degree" LengthUnit="Millimeter" TimeUnit="Second"/>
    <TemporalTrans Scale="2" Offset="5"/>
    <Frames>
      <Frame Time="0" Length="10">
        <MovingElmt Name="Bus 'A'" Mesh3D="bus.3ds" AutoDrawPropRadius="25" ID="12" Type="Bus" Description="Line 4" Loop="True">
          <Prop Name="Line" Value="4 &amp; 5"/>
          <Transition Active="False" Interpolation="Spline"/>
          <St T="0" Val="LeftBlinker,Brake" Animation="">
            <Prop Name="Doors" Value="open"/>
            <Material Name="Sign" FilePath="signs\line4.png"/>
            <P>1000 2000 500</P>
            <D>90 0 0</D>
            <Transition Active="True" Interpolation="Linear"/>
          </St>
          <St T="2.5" Val="" Animation=""><P>1500 2500 500</P><D>45 0 0</D></St>
        </MovingElmt>
        <FixedElmt Name="Signal 1" ID="3" Type="Signal">
          <St T="0" Val="Red"><P>0 0 0</P><D>0 0 0</D></St>
        </FixedElmt>
        <ImgElmt Name="Poster" ID="4" ImgLocation="pics\poster.png">
          <St T="1" Val=""><P>10 20 30</P><D>0 0 0</D></St>
        </ImgElmt>
      </Frame>
      <Frame Time="10" Length="10">
        <MovingElmt Name="Bus 'A'" ID="12" Type="Bus">
          <St T="12" Val="" Animation="" LastState="True"><P>2000 3000 500</P><D>0 0 0</D></St>
        </MovingElmt>
      </Frame>
    </Frames>
  </Simulation>
</Simulations>
)";

// Drops the closing root tag and what follows it, leaving the document unterminated. If the tag is
// absent, find gives npos and the text comes back whole.
std::string CutBeforeEnd(const std::string& aText) { return aText.substr(0, aText.find("</Simulations>")); }

}  // namespace

TEST(SimulationXmlNative, StateWithoutTimeTakesTheFrameTime) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation><Frames>
      <Frame Time="20" Length="5"><MovingElmt ID="1"><St/><St T="21.5"/></MovingElmt></Frame>
    </Frames></Simulation>)"));
  ASSERT_EQ(list.Count(), 1);
  FrameClass* frame = list.GetSimulation(0)->GetFrames()->GetFrame(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->time, 20);
  EXPECT_EQ(frame->duration, 5);
  ElementClass* element = frame->GetElement(0);
  // The bare state takes the frame's 20, while 21.5 is kept as written: state times are absolute,
  // not offsets from the frame time.
  EXPECT_EQ(element->p_States.GetState(0)->p_Time, 20);
  EXPECT_EQ(element->p_States.GetState(1)->p_Time, 21.5);
}

TEST(SimulationXmlNative, PositionSwapsPlanAndHeightAndIsWrittenInFileOrder) {
  TZqTempFolder folder;
  std::string file = WriteText(folder, "point.xml", NativeFile(R"(<Simulation><Frames><Frame>
      <MovingElmt ID="1"><St T="0"><P>1 2 3</P><D>0.5 0.25 0.125</D></St></MovingElmt>
    </Frame></Frames></Simulation>)"));
  SimulationListClass list;
  ASSERT_TRUE(list.LoadFromFile(file, _UnknownFileFormat, -1));
  StateClass* state = list.GetSimulation(0)->GetElements()->GetElement(0)->p_States.GetState(0);
  // The file lists x, plan y and height, whereas memory holds x, height and plan y, so "1 2 3"
  // becomes {1, 3, 2}. Directions are not swapped.
  ExpectSamePoint(state->GetPointPos(), {1, 3, 2, 0});
  ExpectSamePoint(state->GetPointDir(), {0.5f, 0.25f, 0.125f, 0});

  list.SaveToFile(folder.File("saved.xml"));
  std::string saved = ReadText(folder.File("saved.xml"));
  // Writing has to undo the swap; without that, each load and save would exchange plan and height
  // again.
  EXPECT_NE(saved.find("<P>1 2 3</P>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<D>0.5 0.25 0.125</D>"), std::string::npos) << saved;
}

TEST(SimulationXmlNative, PointTextsTolerateControlsAndMissingNumbers) {
  // Missing or unreadable numbers count as 0 but keep their place. "1 x 3 4" is read as 1, 0, 3,
  // with the fourth number ignored, and gives {1, 3, 0} after the swap. A comma inside a number is
  // a decimal sign.
  struct Case {
    const char* text;
    GLPointType point;  // in memory order
  } cases[] = {
      {"1 2 3", {1, 3, 2, 0}},
      {"\t 1\n2\r\n3  ", {1, 3, 2, 0}},
      {"1 2", {1, 0, 2, 0}},
      {"", {0, 0, 0, 0}},
      {"1 x 3 4", {1, 3, 0, 0}},
      {"1,5 2,5 3", {1.5f, 3, 2.5f, 0}},
      {"-1e3 0.1 7", {-1000, 7, 0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument asks for the swap of plan and height, so the expected points are in
    // swapped order.
    ExpectSamePoint(PointFromText(c.text, true), c.point);
  }
}

// A word that is not matched falls back to the default: "Minutes" with its plural s gives seconds,
// and "degrees" gives radians, while "kilometer" is found despite its small first letter.
TEST(SimulationXmlNative, UnitWordsAreMatchedWholeInAnyCase) {
  struct Case {
    const char* time;
    TimeUnitType expected;
  } cases[] = {{"minute", _minute}, {"Minutes", _second}, {"HOUR", _hour},
               {"", _second},       {"Year", _year},      {"nanosecond", _nanosecond}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    SimulationListClass list;
    ReadRaw(list, NativeFile(std::string("<Simulation><Units TimeUnit=\"") + c.time +
                             "\" LengthUnit=\"kilometer\" AngularUnit=\"degrees\"/></Simulation>"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetSimulation(0)->GetTimeUnit(), c.expected);
    EXPECT_EQ(list.GetSimulation(0)->GetLengthUnit(), _Kilometer);
    EXPECT_EQ(list.GetSimulation(0)->GetBasicTransform()->angularUnit, _Radian);
  }
}

TEST(SimulationXmlNative, NamelessElementsAreNumberedThenMergedByTheirCommonId) {
  // Two elements have neither name nor ID, and the third has just an ID, which also serves as its
  // name.
  const std::string xml = NativeFile(R"(<Simulation><Frames><Frame>
      <MovingElmt><St T="0"/></MovingElmt><MovingElmt><St T="1"/></MovingElmt>
      <FixedElmt ID="7"/>
    </Frame></Frames></Simulation>)");
  SimulationListClass raw;
  ReadRaw(raw, xml);
  FrameClass* frame = raw.GetSimulation(0)->GetFrames()->GetFrame(0);
  // Numbering starts at 1, and the ID stays at -1, the value for a missing one.
  EXPECT_EQ(frame->GetElement(0)->p_Name, "Elt - 1");
  EXPECT_EQ(frame->GetElement(1)->p_Name, "Elt - 2");
  EXPECT_EQ(frame->GetElement(0)->p_ID, -1);
  EXPECT_EQ(frame->GetElement(2)->p_Name, "7");

  TZqTempFolder folder;
  SimulationListClass list;
  ASSERT_TRUE(list.LoadFromFile(WriteText(folder, "nameless.xml", xml), _Quorvel, -1));
  FrameClass& merged = *list.GetSimulation(0)->GetElements();
  // Both nameless elements share the ID -1, so the merge treats them as one element with two
  // states and keeps the earlier name. With the element of ID 7 that leaves two.
  ASSERT_EQ(merged.GetCount(), 2);
  EXPECT_EQ(merged.GetElement(0)->p_Name, "Elt - 1");
  EXPECT_EQ(merged.GetElement(0)->p_States.Count(), 2);
}

TEST(SimulationXmlNative, RepeatedNamesInAFrameGetACounter) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation><Frames>
      <Frame><MovingElmt Name="Car" ID="1"/><MovingElmt Name="Car" ID="2"/><MovingElmt Name="Car" ID="3"/></Frame>
      <Frame><MovingElmt Name="Car" ID="1"/></Frame>
    </Frames></Simulation>)"));
  FramesClass& frames = *list.GetSimulation(0)->GetFrames();
  // The earliest holder keeps the bare name and later ones get a counter starting at 1, although
  // their IDs already differ.
  EXPECT_EQ(frames.GetFrame(0)->GetElement(0)->p_Name, "Car");
  EXPECT_EQ(frames.GetFrame(0)->GetElement(1)->p_Name, "Car (1)");
  EXPECT_EQ(frames.GetFrame(0)->GetElement(2)->p_Name, "Car (2)");
  // Names are unique per frame only.
  EXPECT_EQ(frames.GetFrame(1)->GetElement(0)->p_Name, "Car");
}

TEST(SimulationXmlNative, SimulationNamesAreUniqueAndDefaultedInTheList) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation Name="Run"/><Simulation Name="Run"/><Simulation/><Simulation Name="Run"/>)"));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetSimulation(0)->GetName(), "Run");
  EXPECT_EQ(list.GetSimulation(1)->GetName(), "Run (1)");
  // The default name uses the zero-based position, here 2, whereas the counter in "Run (2)" counts
  // repeats of the name and not the position 3.
  EXPECT_EQ(list.GetSimulation(2)->GetName(), "Simulation - 2");
  EXPECT_EQ(list.GetSimulation(3)->GetName(), "Run (2)");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetSimulation(i)->GetSimulationIndexInFile(), i);
}

TEST(SimulationXmlNative, LoadingOneIndexAppendsOnlyThatSimulation) {
  TZqTempFolder folder;
  std::string file = WriteText(folder, "three.xml", NativeFile(R"(
      <Simulation Name="A"><Frames><Frame><MovingElmt ID="1"><St T="0"/></MovingElmt></Frame></Frames></Simulation>
      <Simulation Name="B"><Frames><Frame><MovingElmt ID="2"><St T="0"/><St T="4"/></MovingElmt></Frame></Frames></Simulation>
      <Simulation Name="C"><Frames><Frame><MovingElmt ID="3"><St T="0"/></MovingElmt></Frame></Frames></Simulation>)"));
  SimulationListClass list;
  // A simulation already in the list shows that loading appends. It also puts B at list index 1,
  // which happens to equal its index in the file.
  list.CreateSimulation();
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, 1));
  ASSERT_EQ(list.Count(), 2);
  SimulationClass* b = list.GetSimulation(1);
  EXPECT_EQ(b->GetName(), "B");
  EXPECT_EQ(b->GetSimulationIndexInFile(), 1);
  EXPECT_EQ(b->GetElements()->GetElement(0)->p_ID, 2);
  EXPECT_EQ(b->GetFileFullPath(), file);
  EXPECT_EQ(b->GetFileFormat(), _Quorvel);
  // The file gives no length, so the duration comes from the last state, at 4.
  EXPECT_EQ(b->GetDuration(), 4);

  // An index of -1 loads every simulation of the file: the 2 present plus 3 more.
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, -1));
  EXPECT_EQ(list.Count(), 5);
}

TEST(SimulationXmlNative, SavingAMergedSimulationWritesOneFrameAtTimeZero) {
  TZqTempFolder folder;
  std::string file = WriteText(folder, "frames.xml", NativeFile(R"(<Simulation Name="S"><Frames>
      <Frame Time="0" Length="10"><MovingElmt ID="1"><St T="0"/></MovingElmt></Frame>
      <Frame Time="10" Length="10"><MovingElmt ID="1"><St T="15"/></MovingElmt></Frame>
    </Frames></Simulation>)"));
  SimulationListClass list;
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, -1));
  list.SaveToFile(folder.File("out.xml"));
  // Saving also makes the target the list's current file.
  EXPECT_EQ(list.fileFullPath, folder.File("out.xml"));
  std::string saved = ReadText(folder.File("out.xml"));
  // The space after the tag name keeps "<Frames>" from being counted.
  EXPECT_EQ(Occurrences(saved, "<Frame "), 1u) << saved;
  // The length written is the simulation's duration, taken from the last state at 15, and not the
  // 10 of either source frame.
  EXPECT_NE(saved.find("<Frame Time=\"0\" Length=\"15\">"), std::string::npos) << saved;
  // The merged list itself keeps its own values.
  EXPECT_EQ(list.GetSimulation(0)->GetElements()->duration, 0);
}

TEST(SimulationXmlNative, LoadSaveAndLoadAgainGiveEqualSimulations) {
  TZqTempFolder folder;
  std::string file = WriteText(folder, "full.xml", kFullFile);
  SimulationListClass first;
  // The native reader is picked from the .xml extension. Loading also merges the two frames,
  // converts units and computes the summary, so the checks below see prepared values.
  ASSERT_TRUE(first.LoadFromFile(file, _UnknownFileFormat, -1));
  const SimulationClass& s = *first.GetSimulation(0);
  EXPECT_EQ(s.GetName(), "Crossing \"North\" & <South>");
  // Scale 2 on seconds shows seconds at scale 1.
  EXPECT_EQ(s.GetTimeScale(), 1);
  EXPECT_EQ(s.GetScaledTimeUnit(), _second);
  EXPECT_EQ(s.GetTimeStart(), 5);
  ASSERT_EQ(s.GetElements()->GetCount(), 3);
  // Sorted by ID: the signal, the poster, the bus.
  const ElementClass& bus = *s.GetElements()->GetElement(2);
  EXPECT_EQ(bus.p_Name, "Bus 'A'");
  EXPECT_TRUE(bus.p_Loop);
  // Two states come from the earlier frame, at 0 and 2.5, and one from the later frame, at 12,
  // joined through ID 12.
  EXPECT_EQ(bus.p_States.Count(), 3);
  // 1000 2000 500 in millimetres is 1, 2, 0.5 in metres, and height moves to the middle: {1, 0.5,
  // 2}.
  ExpectSamePoint(bus.p_States.GetState(0)->GetPointPos(), {1, 0.5f, 2, 0});
  EXPECT_FLOAT_EQ(bus.p_States.GetState(0)->GetPointDir().x, static_cast<float>(M_PI / 2));
  EXPECT_EQ(bus.p_States.GetState(0)->p_materials[0]->p_parentSimulation, &s);
  // The element has a transition of its own, inactive and spline; the active linear one belongs to
  // its earliest state and must not replace it.
  EXPECT_EQ(bus.GetInterpolation(), _Spline);
  EXPECT_FALSE(bus.GetTransitionActivated());

  std::string saved = folder.File("saved.xml");
  first.SaveToFile(saved);
  SimulationListClass second;
  ASSERT_TRUE(second.LoadFromFile(saved, _UnknownFileFormat, -1));
  ASSERT_EQ(second.Count(), 1);
  // The values in memory are already in metres and radians, so the saved file must name those
  // units. With the original ones, the second load would convert again and the points would
  // differ.
  ExpectSameSimulation(s, *second.GetSimulation(0));

  // A second save is the same text as the first.
  second.SaveToFile(folder.File("again.xml"));
  EXPECT_EQ(ReadText(saved), ReadText(folder.File("again.xml")));

  // Skipping ends the test at once, so it comes after the round trip checks, which need no outside
  // tool.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  // xmllint exits with 0 when the file is well formed. The single quotes keep a path with spaces
  // in one piece for the shell.
  EXPECT_EQ(std::system(("xmllint --noout '" + saved + "'").c_str()), 0) << ReadText(saved);
}

TEST(SimulationXmlNative, NamesThatXmlMustEscapeRoundTrip) {
  // The tab is the hard case: an XML parser turns a literal tab in an attribute into a space, so
  // it must be written as a character reference to come back. The names all differ, so no counter
  // is added to them.
  const std::string names[] = {"He said \"go\"", "A & B", "<tag>", "it's ''quoted''", "tab\there",
                               "Ünïcödé 交通"};
  TZqTempFolder folder;
  SimulationListClass list;
  for (const std::string& name : names) {
    SimulationClass* s = list.CreateSimulation();
    s->SetName(name);
    // The same text goes into each kind of field, because a writer that escapes one attribute
    // might still miss another.
    s->SetDescription(name);
    ElementClass* e = s->GetElements()->NewElement("MovingElementClass");
    e->p_Name = name;
    e->SetTypeName(name);
    e->p_Properties.push_back(Create<PropertyClass>());
    e->p_Properties.back()->p_Name = name;
    e->p_Properties.back()->p_Value = name;
    e->p_States.New()->p_Value = name;
  }
  list.SaveToFile(folder.File("names.xml"));
  SimulationListClass back;
  ASSERT_TRUE(back.LoadFromFile(folder.File("names.xml"), _Quorvel, -1));
  // Fatal on a mismatch, since the loop uses the same index for `names` and for the list read
  // back.
  ASSERT_EQ(back.Count(), list.Count());
  for (int i = 0; i < back.Count(); ++i) {
    SCOPED_TRACE(names[i]);
    SimulationClass* s = back.GetSimulation(i);
    EXPECT_EQ(s->GetName(), names[i]);
    EXPECT_EQ(s->GetDescription(), names[i]);
    ElementClass* e = s->GetElements()->GetElement(0);
    EXPECT_EQ(e->p_Name, names[i]);
    EXPECT_EQ(e->GetTypeName(), names[i]);
    EXPECT_EQ(e->p_Properties[0]->p_Value, names[i]);
    EXPECT_EQ(e->p_States.GetState(0)->p_Value, names[i]);
  }
}

TEST(SimulationXmlNative, OldFilesWithDoubledSingleQuotesStillRead) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation Name="Say ''hi''" Description="''"/>)"));
  ASSERT_EQ(list.Count(), 1);
  // Doubled quotes are kept as they stand and are not reduced to one.
  EXPECT_EQ(list.GetSimulation(0)->GetName(), "Say ''hi''");
}

TEST(SimulationXmlNative, NumbersAreWrittenWithAPointInAnyLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // setlocale may return a pointer to storage that a later call overwrites, so the name is copied
  // before the locale changes.
  std::string saved_locale = previous ? previous : "C";
  // The French locale is tried when the German one is missing. If both fail, the locale stays as
  // it was, and the test reports a skip at its end.
  bool comma_locale = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation Length="12,5"><Frames><Frame Time="0,5">
      <MovingElmt ID="1"><St T="1,25"><P>0,5 1.5 2</P></St><St T="0.1"/></MovingElmt>
    </Frame></Frames></Simulation>)"));
  SimulationClass* s = list.GetSimulation(0);
  // Comma and point are both accepted as the decimal sign, even mixed within one position such as
  // "0,5 1.5 2".
  EXPECT_EQ(s->GetDuration(), 12.5);
  EXPECT_EQ(s->GetFrames()->GetFrame(0)->time, 0.5);
  ElementClass* e = s->GetFrames()->GetFrame(0)->GetElement(0);
  EXPECT_EQ(e->p_States.GetState(0)->p_Time, 1.25);
  EXPECT_FLOAT_EQ(e->p_States.GetState(0)->GetPointPos().x, 0.5f);
  // The text is produced while the comma locale is active, which is the case under test; the
  // previous locale is restored before the text is checked.
  std::string text = XMLWriterClass::WriteString(&list);
  std::setlocale(LC_ALL, saved_locale.c_str());
  EXPECT_NE(text.find("T=\"1.25\""), std::string::npos) << text;
  // 0.1 has no exact binary form, so this also demands a short text that still reads back the
  // same, not a long run of digits.
  EXPECT_NE(text.find("T=\"0.1\""), std::string::npos) << text;
  EXPECT_NE(text.find("Length=\"12.5\""), std::string::npos) << text;
  EXPECT_NE(text.find("<P>0.5 1.5 2</P>"), std::string::npos) << text;
  if (!comma_locale) GTEST_SKIP() << "no locale with a decimal comma is installed; written in C only";
}

TEST(SimulationXmlNative, InterpolationIsWrittenInEnglishAndReadInEveryLanguage) {
  // Case is ignored and names from several languages are known. An unknown word such as "cubic"
  // and an empty text both give linear.
  struct Case {
    const char* name;
    InterpolationType expected;
  } cases[] = {{"Spline", _Spline},        {"SPLINE", _Spline},     {"polynomial", _Polynomial},
               {"Polinomiale", _Polynomial}, {"スプライン", _Spline}, {"多项式", _Polynomial},
               {"Linéaire", _Linear},       {"cubic", _Linear},     {"", _Linear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StringToInterpolation(c.name), c.expected);
  }
  // Written in English even while the interface speaks French.
  SwarmcastRes.SetLanguage(5);
  // Reloads the strings so that they match the language just set; both steps are repeated when it
  // is changed back.
  LoadResourceStr();
  EXPECT_EQ(InterpolationToString(_Spline), "Spline");
  // The display name follows the interface language, which is why it cannot be used for the file.
  EXPECT_EQ(InterpolationToString(_Polynomial), "Polynomiale");
  TransitionClass transition;
  transition.p_Interpolation = _Polynomial;
  TAttributesImpl attributes;
  // Exported while French is active, then checked after the language has been set back; the
  // attribute must hold "Polynomial" without the French ending.
  transition.ExportAttributes(attributes);
  SwarmcastRes.SetLanguage(1);
  LoadResourceStr();
  EXPECT_EQ(attributes.GetValue("Interpolation"), "Polynomial");
}

TEST(SimulationXmlNative, IdsAreSixtyFourBitDecimalIntegers) {
  // The whole text must be one decimal integer, apart from surrounding blanks. A hexadecimal
  // prefix, a fraction or a value beyond 64 bits gives -1, the same as no ID, while INT64_MAX
  // itself still fits.
  struct Case {
    const char* text;
    int64_t id;
  } cases[] = {{"5000000000", 5000000000}, {"-3", -3}, {" 42 ", 42}, {"", -1}, {"abc", -1},
               {"0x10", -1}, {"1.5", -1}, {"99999999999999999999", -1}, {"9223372036854775807", INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(XmlToID(c.text), c.id);
  }
  SimulationListClass list;
  // 5000000000 is above 2^32 = 4294967296, so any 32-bit step between the text and p_ID, or in the
  // name derived from it, would show.
  ReadRaw(list, NativeFile(R"(<Simulation><Frames><Frame><MovingElmt ID="5000000000"/></Frame></Frames></Simulation>)"));
  ElementClass* e = list.GetSimulation(0)->GetFrames()->GetFrame(0)->GetElement(0);
  EXPECT_EQ(e->p_ID, 5000000000);
  EXPECT_EQ(e->p_Name, "5000000000");
}

TEST(SimulationXmlNative, DefaultsOfMissingAttributes) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Simulation><TemporalTrans Scale="0"/><Frames><Frame>
      <FixedElmt><St Invisible="TRUE" LastState="yes"/></FixedElmt></Frame></Frames></Simulation>)"));
  SimulationClass* s = list.GetSimulation(0);
  // A scale of 0 is replaced by 1, because times are divided by the scale.
  EXPECT_EQ(s->GetTimeScale(), 1);
  ElementClass* e = s->GetFrames()->GetFrame(0)->GetElement(0);
  EXPECT_EQ(e->p_AutoDrawPropRadius, -1);
  EXPECT_EQ(e->p_ID, -1);
  EXPECT_FALSE(e->p_Loop);
  StateClass* st = e->p_States.GetState(0);
  // "TRUE" is accepted in capitals and hides the state, but "yes" is not a true value, so
  // p_lastState stays false.
  EXPECT_FALSE(st->P_visibility);
  EXPECT_FALSE(st->p_lastState);
  // A state without a transition counts as activated.
  EXPECT_TRUE(st->GetTransitionActivated());
}

// The whole subtree of an unknown element is skipped, not just its tag. Otherwise the simulation
// inside Extra and the frame inside Notes would be picked up, since their own names are known.
TEST(SimulationXmlNative, UnknownElementsAreSkippedWithTheirContent) {
  SimulationListClass list;
  ReadRaw(list, NativeFile(R"(<Extra><Simulation Name="hidden"/></Extra><Simulation Name="S">
      <Notes><Frames><Frame><MovingElmt ID="9"/></Frame></Frames></Notes>
      <Frames><Frame><Vehicle/><MovingElmt ID="1"/></Frame></Frames></Simulation>)"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetSimulation(0)->GetName(), "S");
  ASSERT_EQ(list.GetSimulation(0)->GetFrames()->count(), 1);
  // The unknown Vehicle is passed over, and the element after it is still read.
  EXPECT_EQ(list.GetSimulation(0)->GetFrames()->GetFrame(0)->GetCount(), 1);
}

// ---------------------------------------------------------------- entry point

TEST(SimulationXmlLoading, TheExtensionChoosesTheReaderWhenTheTypeIsUnknown) {
  TZqTempFolder folder;
  const std::string xml = NativeFile(R"(<Simulation Name="S"/>)");
  // Collects the messages that would otherwise be shown, so that the test can check that there
  // were none.
  RecordingWindows windows;
  SimulationListClass list;
  EXPECT_TRUE(list.LoadFromFile(WriteText(folder, "upper.XML", xml), _UnknownFileFormat, -1));
  // The content is valid XML, but with an unknown type just the extension counts: other or missing
  // extensions make the load return false without a message.
  EXPECT_FALSE(list.LoadFromFile(WriteText(folder, "table.csv", xml), _UnknownFileFormat, -1));
  EXPECT_FALSE(list.LoadFromFile(WriteText(folder, "noext", xml), _UnknownFileFormat, -1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(windows.messages.empty());
}

TEST(SimulationXmlLoading, ABrokenFileShowsInvalidFileAndKeepsWhatWasRead) {
  // `appended` is how many simulations stay in the list after the error. One cut off in the middle
  // still counts, as B does. A value of -1 accepts either outcome of the load.
  struct Case {
    const char* name;
    std::string text;
    int appended;
  } cases[] = {
      {"cut short", CutBeforeEnd(NativeFile(R"(<Simulation Name="A"/><Simulation Name="B">)")), 2},
      {"mismatched", NativeFile(R"(<Simulation Name="A"/><Simulation Name="B"></Frames></Simulation>)"), 2},
      {"empty", "", 0},
      {"not xml", "Name;Time\nCar;1\n", 0},
      {"entity bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
       "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
       "<Simulations><Simulation Name=\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\"/></Simulations>",
       -1},
  };
  TZqTempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindows windows;
    SimulationListClass list;
    // Stands for earlier content, which a failed load must leave in place at index 0.
    list.CreateSimulation()->SetName("held");
    bool loaded = list.LoadFromFile(WriteText(folder, "broken.xml", c.text), _Quorvel, -1);
    if (c.appended < 0) {
      // Expat either refuses the amplification or expands it; it must not take the process down.
      EXPECT_GE(list.Count(), 1);
      continue;
    }
    EXPECT_FALSE(loaded);
    ASSERT_EQ(windows.messages.size(), 1u);
    // Compares the leading 12 characters, the length of "Invalid file", so further detail may
    // follow in the message.
    EXPECT_EQ(windows.messages[0].substr(0, 12), "Invalid file");
    EXPECT_EQ(windows.kinds[0], TMicroSimMessage::Error);
    ASSERT_EQ(list.Count(), 1 + c.appended);
    EXPECT_EQ(list.GetSimulation(0)->GetName(), "held");
    // Rows that append nothing have no simulation at index 1 to look at.
    if (c.appended > 0) {
      EXPECT_EQ(list.GetSimulation(1)->GetName(), "A");
    }
  }
}

TEST(SimulationXmlLoading, AMissingFileShowsInvalidFile) {
  RecordingWindows windows;
  SimulationListClass list;
  EXPECT_FALSE(list.LoadFromFile("/nonexistent/folder/none.xml", _Quorvel, -1));
  // An unreadable path is reported like broken content, with a single message.
  ASSERT_EQ(windows.messages.size(), 1u);
  EXPECT_EQ(windows.messages[0].substr(0, 12), "Invalid file");
}

// ---------------------------------------------------------------- Legion

TEST(SimulationXmlLegion, AFileGivesOneSimulationNamedAfterIt) {
  TZqTempFolder folder;
  // Entity 8 appears in three frames and entity 9 in two. Each frame gives an entity one state,
  // and the states are joined by ID afterwards.
  std::string file = WriteText(folder, "city.xml", R"(<?xml version="1.0"?>
<LEGION_ANIMATION>
  <FRAME TIME="1:2:3.5">
    <ENTITY Name="Walker" ID="8" Type="ignored">
      <ACTIVITY>Walking</ACTIVITY><POS>0 0 0</POS><POS_3D>1 0 0</POS_3D>
    </ENTITY>
    <ENTITY ID="9"><POS>5 5 0</POS></ENTITY>
  </FRAME>
  <FRAME TIME="1:2:4.5">
    <ENTITY Name="Walker" ID="8"><POS_3D>1 2 0</POS_3D></ENTITY>
    <ENTITY ID="9"><POS>5 6 0</POS></ENTITY>
  </FRAME>
  <FRAME TIME="1:2:6.5">
    <ENTITY Name="Walker" ID="8"><POS_3D>3 2 0</POS_3D></ENTITY>
  </FRAME>
</LEGION_ANIMATION>)");
  SimulationListClass list;
  // The native format is asked for, yet the file is recognised as Legion by its elements, as the
  // format checked below shows.
  ASSERT_TRUE(list.LoadFromFile(file, _Quorvel, -1));
  ASSERT_EQ(list.Count(), 1);
  SimulationClass& s = *list.GetSimulation(0);
  EXPECT_EQ(s.GetName(), "city.xml");
  EXPECT_EQ(s.GetFileFormat(), _LEGION_XML);
  ASSERT_EQ(s.GetElements()->GetCount(), 2);
  ElementClass& walker = *s.GetElements()->GetElement(0);
  EXPECT_TRUE(dynamic_cast<MovingElementClass*>(&walker));
  // The Type attribute of the file is not used; the type name is generated.
  EXPECT_EQ(walker.GetTypeName(), "Entity Type 1");
  ASSERT_EQ(walker.p_States.Count(), 3);
  // Times of day trimmed to the first state.
  EXPECT_EQ(walker.p_States.GetState(0)->p_Time, 0);
  // The frames are at 3723.5, 3724.5 and 3726.5 seconds of the day. Subtracting the earliest gives
  // 0, 1 and 3.
  EXPECT_EQ(walker.p_States.GetState(1)->p_Time, 1);
  EXPECT_EQ(walker.p_States.GetState(2)->p_Time, 3);
  // The later of POS and POS_3D wins; the activity stays with the state.
  ExpectSamePoint(walker.p_States.GetState(0)->GetPointPos(), {1, 0, 0, 0});
  ASSERT_TRUE(walker.p_States.GetState(0)->p_Activity);
  EXPECT_EQ(walker.p_States.GetState(0)->p_Activity->p_Name, "Walking");
  // Directions face the next position: +y (plan) then +x, the last repeats.
  EXPECT_FLOAT_EQ(walker.p_States.GetState(0)->GetPointDir().x, 0);
  // From {1, 0, 2} to {3, 0, 2} the walker moves by 2 along x alone, a quarter turn from the plan
  // y direction that counts as angle 0.
  EXPECT_FLOAT_EQ(walker.p_States.GetState(1)->GetPointDir().x, static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(walker.p_States.GetState(2)->GetPointDir().x, static_cast<float>(M_PI / 2));
  EXPECT_EQ(s.GetDuration(), 3);
  EXPECT_EQ(s.GetElements()->GetElement(1)->p_States.GetState(0)->p_Time, 0);

  std::string saved = XMLWriterClass::WriteString(&list);
  // Activities stay in memory and are not written to the native file.
  EXPECT_EQ(saved.find("Walking"), std::string::npos);
}

TEST(SimulationXmlLegion, TimesOfDayCombineTheirPartsInBaseSixty) {
  // Parts are weighted from the right, so a lone "10" is seconds: 1 * 3600 + 2 * 60 + 3.5 =
  // 3723.5. An unreadable part counts as 0, which leaves 60 for "x:1:0".
  struct Case {
    const char* text;
    double seconds;
  } cases[] = {{"1:2:3.5", 3723.5}, {"10", 10}, {"1:2", 62}, {"x:1:0", 60}, {"", 0}, {"0:0:1,5", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LegionTimeOfDay(c.text), c.seconds);
  }
}

TEST(SimulationXmlLegion, FramesNeverJoinASimulationHeldBefore) {
  TZqTempFolder folder;
  SimulationListClass list;
  list.CreateSimulation()->SetName("held");
  // The frame is the root here, with no enclosing animation element to start a new simulation, so
  // the frame itself must cause one to be created.
  std::string file = WriteText(folder, "bare.xml", R"(<FRAME TIME="0:0:1"><ENTITY ID="1"><POS>1 2 3</POS></ENTITY></FRAME>)");
  ASSERT_TRUE(list.LoadFromFile(file, _LEGION_XML, -1));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetSimulation(0)->GetName(), "held");
  // The held simulation must not have received the entity.
  EXPECT_EQ(list.GetSimulation(0)->GetElements()->GetCount(), 0);
  EXPECT_EQ(list.GetSimulation(1)->GetName(), "bare.xml");
}
