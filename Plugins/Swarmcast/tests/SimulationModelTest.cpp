// The simulation model: lists, frames, elements, states, vocabularies,
// orientation, pictures and texture replacements.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SwarmcastTestSupport.h"
#include "model/MicroSimMaterial.h"
#include "Vcl/Jpeg.h"
#include "model/MicroSimUtils.h"
#include "ZqPluginControls/ZqDrawing.h"

namespace {

// Exercises the simulation model without an importer: tests build simulations, frames, elements
// and states by hand and read them back through the same calls the rest of the plugin uses.
// Ownership runs downwards through lists, while parent pointers lead back up to the simulation,
// and several tests check both directions after adding, replacing or removing. The picture tests
// write real image files to a temporary folder and resolve locations against the path of the
// simulation file. The texture tests go through a queue and a history shared by all materials:
// SetToModel queues a picture, UpdateAllTextures loads it, and the history stops a repeat, so
// these must be cleared around each test.
void ExpectPoint(const GLPointType& a, const GLPointType& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
}

// Red grows with x and green with y, in steps of 8, so a pixel tells where it came from. The
// values fit a byte up to a side of 32, where the last one is 31 * 8 = 248; a larger picture would
// wrap to 0. The smooth slope also suits JPEG, which would blur hard edges.
Owned<TBitmap> TestPicture(int aWidth, int aHeight) {
  auto bitmap = Create<TBitmap>(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y)
    for (int x = 0; x < aWidth; ++x)
      bitmap->SetPixel(x, y, TRGBA{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 128, 255});
  return bitmap;
}

// A 24-bit bottom-up BMP, written byte by byte.
void WriteBmp(const std::string& aPath, int aWidth, int aHeight) {
  // Rows of a BMP are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
  // 16, while 12 pixels take 36 and need no padding.
  int row = (aWidth * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + static_cast<size_t>(row * aHeight), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Writes the lowest byte first by shifting, so the result does not depend on the byte order of
    // the machine.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  // The pixels start after the 14-byte file header and the 40-byte information header, 54 bytes in
  // all.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(aWidth));
  // A positive height is what marks the rows as running from the bottom up.
  put32(22, static_cast<uint32_t>(aHeight));
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<uint32_t>(row * aHeight));
  for (size_t i = 54; i < b.size(); ++i) b[i] = 200;
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // when the function returns.
  std::ofstream(aPath, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                               static_cast<std::streamsize>(b.size()));
}

}  // namespace

// ---------------------------------------------------------------- vocabularies

TEST(SimulationModelVocabulary, SignalLampsComeFromExactCommaSeparatedEntries) {
  // The blank in "Red, LeftGreen" belongs to the second entry, which then matches no lamp, so Red
  // alone is lit. "red" fails on its case. Each expected status is built in place by a lambda,
  // starting from one with no lamp lit.
  struct Case {
    const char* value;
    TrafficLightsStatus expected;
  } cases[] = {
      {"Red,LeftGreen", [] { TrafficLightsStatus s; s.Red = s.LeftGreen = true; return s; }()},
      {"Red, LeftGreen", [] { TrafficLightsStatus s; s.Red = true; return s; }()},
      {"red", {}},
      {"", {}},
      {"StraightYellow,RightRed,Green", [] { TrafficLightsStatus s; s.StraightYellow = s.RightRed = s.Green = true; return s; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FloatingStateClass state;
    // The value is the third argument and the animation the fourth. No previous state is needed,
    // since the lamps are worked out from the value alone.
    state.FillValues(0, nullptr, c.value, "", {}, {}, true);
    EXPECT_EQ(state.GetCurrentTrafficLight(), c.expected);
  }
  // "Red" is a lamp of a signal and not of a car, so it is passed over without disturbing the
  // entries before it.
  CarLightsStatus car = CarLightsFromValue("Brake,LeftBlinker,Red");
  EXPECT_TRUE(car.Brake);
  EXPECT_TRUE(car.LeftBlinker);
  EXPECT_FALSE(car.RightBlinker);
}

TEST(SimulationModelVocabulary, AnimationsPickTheirEntryForLegsAndTorso) {
  // A -1 means that no entry fits that part. "Walk" sets the legs and leaves the torso, a BOTH
  // entry sets the two alike, and "Dead" does so too. The FBX number goes with the legs here: the
  // gesture, which moves just the torso, has none. Unknown names and a wrong case give -1
  // throughout.
  struct Case {
    const char* text;
    int legs, torso, fbx;
  } cases[] = {
      {"MD3_TORSO_STAND,MD3_LEGS_WALK", 14, 11, 1},
      {"Walk", 14, -1, 1},
      {"MD3_BOTH_DEATH2", 2, 2, 13},
      {"Dead", 1, 1, 13},
      {"MD3_LEGS_IDLECR,MD3_TORSO_ATTACK2", 23, 8, 11},
      {"MD3_TORSO_GESTURE", -1, 6, -1},
      {"Run,Jump", -1, -1, -1},
      {"walk", -1, -1, -1},
      {"", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FloatingStateClass state;
    state.FillValues(0, nullptr, "", c.text, {}, {}, true);
    EXPECT_EQ(state.GetCurrentAnimationLeg(), c.legs);
    EXPECT_EQ(state.GetCurrentAnimationTorso(), c.torso);
    EXPECT_EQ(state.GetCurrentAnimationFbxType(), c.fbx);
  }
}

// ---------------------------------------------------------------- small routines

TEST(SimulationModelUtils, OrientatePointMapsThePlanAxes) {
  // The point has 1 and 2 in the plan and 7 as its height, which must come through untouched. With
  // north on the y axis the plan values keep their places and just the signs change: north +y and
  // east -x give -1, 2. With north on the x axis they change places: north +x and east -y give -2,
  // 1. The table holds the eight pairs in which north and east lie on different axes.
  struct Case {
    OrientationType north, east;
    float x, z;
  } cases[] = {
      {_oY, _Xo, -1, 2}, {_oY, _oX, 1, 2},  {_Yo, _Xo, -1, -2}, {_Yo, _oX, 1, -2},
      {_oX, _Yo, -2, 1}, {_oX, _oY, 2, 1},  {_Xo, _Yo, -2, -1}, {_Xo, _oY, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.north) + "/" + std::to_string(c.east));
    ExpectPoint(OrientatePoint({1, 7, 2, 0}, c.north, c.east), {c.x, 7, c.z, 0});
  }
}

TEST(SimulationModelUtils, TrackBarConversionsAndNumberTexts) {
  EXPECT_EQ(ConvertAnimationValueToPosition(100, 2.5, 10), 25);
  // The result is cut and not rounded: 2.59 comes to 25.9 and still gives position 25, so the
  // slider does not run ahead of the time.
  EXPECT_EQ(ConvertAnimationValueToPosition(100, 2.59, 10), 25);
  // The way back takes the position first and the 100 second, while the call above starts with the
  // 100. Both are numbers, so swapped arguments would compile.
  EXPECT_DOUBLE_EQ(ConvertPositionToAnimationValue(25, 100, 10), 2.5);
  // The second argument comes back when the text is no usable number. Blanks around it are dropped
  // and a single comma counts as the decimal point, but comma and point together are refused.
  EXPECT_EQ(ReturnNumber(" 2.5 ", 7), 2.5);
  EXPECT_EQ(ReturnNumber("2,5", 7), 2.5);
  EXPECT_EQ(ReturnNumber("1,000.5", 7), 7);
  EXPECT_EQ(ReturnNumber("abc", 7), 7);
  // Texts that a number reader may accept as not a number or infinite, and one too large for a
  // double, give the default too, so no such value gets into a calculation.
  EXPECT_EQ(ReturnNumber("NAN", 7), 7);
  EXPECT_EQ(ReturnNumber("-INF", 7), 7);
  EXPECT_EQ(ReturnNumber("1e999", 7), 7);
  EXPECT_TRUE(ReturnBool("TRUE"));
  // The word is recognised, a number is not.
  EXPECT_FALSE(ReturnBool("1"));
  EXPECT_EQ(ReturnSringFromBool(false), "False");
  // Counts through the enumeration from its first to its last value, so it needs consecutive
  // numbers, and a format added after the last one is covered just when this bound moves. Each
  // name must lead back to its own type, which also rules out two types with one name.
  for (int t = _UnknownFileFormat; t <= _SIAS_PARAMICS_2010; ++t) {
    auto type = static_cast<SimulationFileType>(t);
    EXPECT_EQ(StrToSimulationFileType(SimulationFileTypeToStr(type)), type);
  }
  EXPECT_EQ(SimulationFileTypeToStr(_LEGION_XML), "LEGION_XML");
  EXPECT_EQ(StrToSimulationFileType("quorvel"), _UnknownFileFormat);
}

// ---------------------------------------------------------------- object tree

TEST(SimulationModelTree, ListOperations) {
  SimulationListClass list;
  for (int i = 0; i < 3; ++i) list.CreateSimulation();
  SimulationClass* fourth = list.CreateSimulation();
  // Names count from 0, so the fourth simulation carries a 3.
  EXPECT_EQ(fourth->GetName(), "Simulation - 3");
  EXPECT_EQ(list.IndexOf(fourth), 3);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // An index outside the list, on either side, is ignored and not reported.
  list.DeleteSimulation(7);
  list.DeleteSimulation(-1);
  EXPECT_EQ(list.Count(), 4);
  // The caller now owns the simulation. It stays alive in this variable, so the pointer can still
  // be used below to ask for something the list no longer holds.
  Owned<SimulationClass> removed = list.RemoveSimulation(fourth);
  EXPECT_EQ(removed.get(), fourth);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.RemoveSimulation(fourth), nullptr);
  EXPECT_EQ(list.IndexOf(fourth), -1);
  list.DeleteSimulation(0);
  // The entries move up by one but keep the names they were given.
  EXPECT_EQ(list.GetSimulation(0)->GetName(), "Simulation - 1");
  list.ClearAndFree();
  EXPECT_EQ(list.Count(), 0);
}

TEST(SimulationModelTree, FramesMakeElementsOfTheNamedClass) {
  SimulationClass simulation;
  FrameClass& frame = *simulation.GetElements();
  EXPECT_TRUE(dynamic_cast<MovingElementClass*>(frame.NewElement("MovingElementClass")));
  EXPECT_TRUE(dynamic_cast<ImageElementClass*>(frame.NewElement("ImageElementClass")));
  // A class name that is not known gives a fixed element and not null.
  EXPECT_TRUE(dynamic_cast<FixedElementClass*>(frame.NewElement("Anything")));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame.GetElement(i)->Parent, &frame);
    EXPECT_EQ(frame.GetElement(i)->GetParentSimulation(), &simulation);
    EXPECT_EQ(frame.GetElement(i)->GetTypeName(), "Default type");
  }
  EXPECT_EQ(frame.GetElement(3), nullptr);
  frame.GetElement(0)->p_Name = "Car";
  frame.GetElement(1)->p_Name = "Car (1)";
  // With "Car" and "Car (1)" both taken, the next free number is 2. A name nobody uses, like "Bus"
  // below, comes back without a number.
  EXPECT_EQ(frame.UniqueElementName("Car", nullptr), "Car (2)");
  EXPECT_EQ(frame.UniqueElementName("Car", frame.GetElement(0)), "Car (1)");
  EXPECT_EQ(frame.UniqueElementName("Bus", nullptr), "Bus");
  ElementClass* second = frame.GetElement(1);
  // Removing hands the element over to the caller, so its address stays good for the search that
  // must now fail.
  Owned<ElementClass> taken = frame.RemoveElement(1);
  EXPECT_EQ(taken.get(), second);
  EXPECT_EQ(frame.IndexOf(second), -1);
  EXPECT_EQ(frame.GetCount(), 2);
  EXPECT_EQ(simulation.GetUserCar()->GetParentSimulation(), &simulation);
  EXPECT_TRUE(simulation.GetUserCar()->p_IsDriver);

  FramesClass& frames = *simulation.GetFrames();
  // The frame is made without a parent; adding it to the list is what ties it to the simulation.
  // An element created in it afterwards finds the simulation through the frame and the frame list.
  frames.AddFrame(Create<FrameClass>());
  EXPECT_EQ(frames.GetFrame(0)->parent, &frames);
  EXPECT_EQ(frames.GetFrame(0)->NewElement("FixedElementClass")->GetParentSimulation(), &simulation);
}

TEST(SimulationModelTree, StatesKnowTheirNeighboursAndFallBackToTheElementTransition) {
  // Stands alone without a simulation, since states need just their element.
  MovingElementClass element;
  StatesClass& states = element.p_States;
  StateClass* a = states.AddState(0, "Red", "Walk", {1, 2, 3, 0}, {0.1f, 0, 0, 0}, false);
  StateClass* b = states.New();
  EXPECT_EQ(a->Parent, &states);
  EXPECT_EQ(a->GetElement(), &element);
  EXPECT_EQ(a->p_Value, "Red");
  EXPECT_FALSE(a->P_visibility);
  // Index and neighbours follow from the place in the list; at either end the neighbour is null.
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(b->Previous(), a);
  EXPECT_EQ(a->Next(), b);
  EXPECT_EQ(b->Next(), nullptr);
  EXPECT_EQ(a->Previous(), nullptr);
  EXPECT_EQ(states.GetState(2), nullptr);
  EXPECT_EQ(states.GetState(-1), nullptr);
  try {
    // Replacing needs an existing place. Index 2 equals the count, and it raises an error instead
    // of adding a state.
    states.SetState(2, Create<DeterminedStateClass>());
    FAIL() << "no error";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "No State Found");
  }
  // The state behind b is replaced here, so b must not be used after this line. The first state is
  // untouched and a remains good.
  states.SetState(1, Create<DeterminedStateClass>());
  EXPECT_EQ(states.GetState(1)->Parent, &states);

  // The first state has no transition of its own yet, so it answers with the element's, and the
  // changes made to the element below show through it at once.
  EXPECT_TRUE(a->GetTransitionActivated());
  EXPECT_EQ(a->GetInterpolation(), _Linear);
  element.SetTransitionActivated(false);
  element.SetInterpolation(_Spline);
  EXPECT_FALSE(a->GetTransitionActivated());
  EXPECT_EQ(a->GetInterpolation(), _Spline);
  // Setting one property gives the state a transition of its own. From then on it stops following
  // the element, for the other properties as well.
  a->SetInterpolation(_Polynomial);
  EXPECT_TRUE(a->p_Transition);
  EXPECT_EQ(a->GetInterpolation(), _Polynomial);
  EXPECT_FALSE(a->GetTransitionActivated());  // a new transition starts inactive
}

TEST(SimulationModelTree, FloatingStatesReachThePreviousStateLists) {
  MovingElementClass element;
  StateClass* stored = element.p_States.New();
  stored->p_Properties.push_back(Create<PropertyClass>());
  stored->p_materials.push_back(Create<MicroSimMaterialClass>());
  FloatingStateClass& current = element.p_Current3DState;
  // The floating state keeps no lists of its own. Until it is filled with a stored state there is
  // nothing to reach, and it answers null instead of an empty list.
  EXPECT_EQ(current.GetMaterials(), nullptr);
  EXPECT_EQ(current.GetPreviousStateProperties(), nullptr);
  // The stored state is passed as a plain pointer and stays owned by the element's list, so it has
  // to live as long as the floating state refers to it.
  current.FillValues(3, stored, "v", "a", {1, 2, 3, 0}, {4, 5, 6, 0}, true);
  ASSERT_NE(current.GetMaterials(), nullptr);
  EXPECT_EQ(current.GetMaterials()->size(), 1u);
  EXPECT_EQ(current.GetPreviousStateProperties()->size(), 1u);
  EXPECT_EQ(current.p_Time, 3);
  ExpectPoint(current.GetPointDir(), {4, 5, 6, 0});
}

TEST(SimulationModelTree, SimulationsAndElementsAnswerTheirHostInterfaces) {
  SimulationClass simulation;
  ElementClass* element = simulation.GetElements()->NewElement("MovingElementClass");
  element->p_ID = 77;
  element->p_Name = "Car";
  IZqMicroSimSimulation* host = Supports<IZqMicroSimSimulation>(&simulation);
  // The interface must be the simulation itself, not a wrapper around it, so what the host sees is
  // the live object.
  ASSERT_EQ(host, &simulation);
  EXPECT_EQ(host->GetElementCount(), 1);
  IZqMicroSimElement* e = host->GetElement(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetID(), 77);
  EXPECT_EQ(e->GetName(), "Car");
  // Both sides of the range give null, so a host can ask without checking the count first.
  EXPECT_EQ(host->GetElement(1), nullptr);
  EXPECT_EQ(host->GetElement(-1), nullptr);
  EXPECT_EQ(Supports<IZqMicroSimElement>(&simulation), nullptr);
  EXPECT_EQ(Supports<IZqMicroSimElement>(e), e);
  EXPECT_EQ(host->_AddRef(), 1);
  // The front car is remembered at once but reported to the host just while watching is switched
  // on.
  simulation.SetFrontCar(element);
  EXPECT_EQ(host->GetFrontCar(), nullptr);
  simulation.SetWatchFrontCar(true);
  EXPECT_EQ(host->GetFrontCar(), element);
}

TEST(SimulationModelTree, SpatialTransformationDefaultsAndEdits) {
  SimulationClass simulation;
  SpatialTransformationClass& basic = *simulation.GetBasicTransform();
  // The simulation's basic transform begins with radians and a centre still to be found, while one
  // made on its own, further down, begins with degrees.
  EXPECT_TRUE(basic.CenterNotInitialized());
  EXPECT_EQ(basic.angularUnit, _Radian);
  EXPECT_EQ(basic.north, _oY);
  EXPECT_EQ(basic.east, _oX);
  EXPECT_EQ(basic.coordSys, _Local);
  // With the default axes an angle is mirrored: half a turn less the angle.
  EXPECT_DOUBLE_EQ(basic.OrientateYaw(0.5), std::numbers::pi - 0.5);

  SpatialTransformationClass t;
  EXPECT_EQ(t.angularUnit, _Degree);
  // Values outside the range are ignored and leave the scale at 1. Both ends are shut out: 0 and
  // 100 are refused, 99.9 is taken.
  for (double ignored : {0.0, 100.0, -1.0}) t.SetScale(ignored);
  EXPECT_EQ(t.GetScale(), 1);
  t.SetScale(99.9);
  EXPECT_EQ(t.GetScale(), 99.9);
  t.SetAngle(_Radian, std::numbers::pi / 2);
  // The rotation is kept in degrees whatever unit it is set in: pi / 2 is stored as 90 and
  // converted back when read, hence the tolerance below.
  EXPECT_FLOAT_EQ(t.p_rotation.z, 90);
  EXPECT_NEAR(t.GetAngle(_Radian), std::numbers::pi / 2, 1e-6);
  t.north = _oX;
  // North has just been moved to the x axis, where east already was. True keeps north and moves
  // east to the y axis; false, used below, keeps east and moves north.
  t.UpdateNorthEast(true);
  EXPECT_EQ(t.east, _oY);
  t.east = _Xo;  // east moved onto north's axis: north turns to +y
  t.UpdateNorthEast(false);
  EXPECT_EQ(t.north, _oY);
  t.automaticCenter = true;
  auto copy = t.Clone();
  EXPECT_EQ(copy->GetScale(), 99.9);
  EXPECT_TRUE(copy->automaticCenter);
  // Resetting brings back the scale and the axes but leaves the automatic centre switched on. The
  // centre counts as set afterwards.
  t.Reset();
  EXPECT_EQ(t.GetScale(), 1);
  EXPECT_EQ(t.north, _oY);
  EXPECT_FALSE(t.CenterNotInitialized());
  EXPECT_TRUE(t.automaticCenter);
  EXPECT_EQ(t.angularUnit, _Degree);
}

// ---------------------------------------------------------------- pictures

TEST(SimulationModelPictures, JpegPngAndBmpPictureElementsLoad) {
  TZqTempFolder folder;
  std::filesystem::create_directories(folder.Path() / "pics");
  // Each picture has a size of its own, so the size alone shows which file was read.
  TestPicture(24, 16)->SaveToFile(folder.File("pics/a.png"));
  TJPEGImage jpeg;
  jpeg.Assign(*TestPicture(32, 8));
  jpeg.SaveToFile(folder.File("pics/b.jpg"));
  WriteBmp(folder.File("pics/c.bmp"), 12, 6);
  SimulationClass simulation;
  // Just the folder of this path matters: picture locations are looked up relative to it.
  simulation.SetFileFullPath(folder.File("sim.xml"));
  struct Case {
    // Backslashes work as well as slashes. The last two fail because b.jpg lies in "pics" and not
    // beside the simulation file: the bare name is tried there, but subfolders are not searched.
    const char* location;
    int width, height;
  } cases[] = {{"pics\\a.png", 24, 16}, {"pics/b.jpg", 32, 8}, {"pics/c.bmp", 12, 6},
               {"elsewhere\\b.jpg", 0, 0}, {"b.jpg", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto* image = dynamic_cast<ImageElementClass*>(simulation.GetElements()->NewElement("ImageElementClass"));
    image->p_imageLocation = c.location;
    TBitmap* loaded = image->GetImage();
    if (c.width == 0) {
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), c.width);
    EXPECT_EQ(loaded->GetHeight(), c.height);
    // A 24-bit BMP and a JPEG also arrive with 32 bits, so drawing code has one layout to deal
    // with.
    EXPECT_EQ(loaded->GetPixelFormat(), pf32bit);
    // The second call gives the same bitmap, so the file is read once and the element keeps the
    // picture.
    EXPECT_EQ(image->GetImage(), loaded);
  }
}

TEST(SimulationModelPictures, JpegGraphicRoundTripsAndRefusesDamage) {
  TZqTempFolder folder;
  auto source = TestPicture(32, 8);
  TJPEGImage jpeg;
  // There is no picture to write before the first Assign, and this is an error and not an empty
  // file.
  EXPECT_THROW(jpeg.SaveToFile(folder.File("empty.jpg")), EZqError);
  jpeg.Assign(*source);
  jpeg.SaveToFile(folder.File("good.jpg"));
  std::string bytes = ReadText(folder.File("good.jpg"));
  // Makes sure that half of the file is still long enough to hold a proper header.
  ASSERT_GT(bytes.size(), 100u);
  std::ofstream(folder.File("cut.jpeg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(folder.File("text.jpg"), std::ios::binary) << "not a picture";

  TPicture picture;
  picture.LoadFromFile(folder.File("good.jpg"));
  EXPECT_EQ(picture.GetWidth(), 32);
  EXPECT_EQ(picture.GetHeight(), 8);
  // JPEG loses detail, so the colours are compared with some room: 128, 32 and 128 are expected
  // here. The format stores no alpha, so that must come back as exactly 255.
  TRGBA pixel = picture.GetBitmap().GetPixel(16, 4);
  TRGBA expected = source->GetPixel(16, 4);
  EXPECT_NEAR(pixel.R, expected.R, 16);
  EXPECT_NEAR(pixel.G, expected.G, 16);
  EXPECT_NEAR(pixel.B, expected.B, 16);
  EXPECT_EQ(pixel.A, 255);

  for (const char* bad : {"text.jpg", "missing.jpg"}) {
    SCOPED_TRACE(bad);
    TJPEGImage image;
    // A good picture is loaded first to show that a failed load leaves it in place.
    image.LoadFromFile(folder.File("good.jpg"));
    try {
      image.LoadFromFile(folder.File(bad));
      FAIL() << "no error";
    } catch (const EZqError& e) {
      // The message names the file, which is what a user needs to find the picture at fault.
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(image.GetWidth(), 32);  // unchanged
  }
  // A picture cut short has a good header: it is refused when decoded.
  for (const char* bad : {"cut.jpeg", "text.jpg", "missing.jpg"}) {
    SCOPED_TRACE(bad);
    try {
      LoadPictureBitmap(folder.File(bad));
      FAIL() << "no error";
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }

  // A damaged picture element is dropped and tried again on the next call.
  RecordingLog log;
  SimulationClass simulation;
  simulation.SetFileFullPath(folder.File("sim.xml"));
  auto* damaged = dynamic_cast<ImageElementClass*>(simulation.GetElements()->NewElement("ImageElementClass"));
  damaged->p_imageLocation = "cut.jpeg";
  EXPECT_EQ(damaged->GetImage(), nullptr);
  EXPECT_TRUE(log.Mentions("cut.jpeg"));
  // The whole picture goes to the same path, and the temporary stream is closed before the next
  // call reads it.
  std::ofstream(folder.File("cut.jpeg"), std::ios::binary) << bytes;
  // The earlier failure was not remembered, so the repaired file is found without creating the
  // element anew.
  ASSERT_NE(damaged->GetImage(), nullptr);
  EXPECT_EQ(damaged->GetImage()->GetWidth(), 32);
}

TEST(SimulationModelPictures, PathsOutsideTheSimulationFolderAreNotOpened) {
  TZqTempFolder folder;
  std::filesystem::create_directories(folder.Path() / "sims");
  TestPicture(4, 4)->SaveToFile(folder.File("outside.png"));
  // Both folders hold a picture of this name, so the path returned shows which of the two was
  // chosen.
  TestPicture(4, 4)->SaveToFile(folder.File("sims/outside.png"));
  std::string outside = folder.File("outside.png");
  SimulationClass simulation;
  simulation.SetFileFullPath(folder.File("sims/sim.xml"));
  // The refused "..\outside.png" points at a file that exists, so its refusal is not a mere miss.
  // "a/../../x.png" starts inside but ends one folder above, which shows once the steps are worked
  // through. A refused location is logged even when a file of the same name is then found beside
  // the simulation.
  struct Case {
    std::string location;
    bool found;
    bool logged;
  } cases[] = {
      {"outside.png", true, false},
      {"..\\outside.png", true, true},        // refused, then found by its name beside the file
      {"../../etc/passwd", false, true},
      {outside, true, true},                   // absolute: refused, found by name
      {"C:\\pictures\\nothing.png", false, true},
      {"a/../../x.png", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // A fresh log for each case, so a message from an earlier one cannot count.
    RecordingLog log;
    auto* image = dynamic_cast<ImageElementClass*>(simulation.GetElements()->NewElement("ImageElementClass"));
    image->p_imageLocation = c.location;
    std::string path;
    EXPECT_EQ(image->ImageFileExists(path), c.found);
    if (c.found) {
      EXPECT_EQ(path, folder.File("sims/outside.png"));
    }
    EXPECT_EQ(log.Mentions(c.location), c.logged);
  }
  // Without a simulation file nothing relative is looked for, not even in the current folder.
  SimulationClass editorMade;
  auto* image = dynamic_cast<ImageElementClass*>(editorMade.GetElements()->NewElement("ImageElementClass"));
  image->p_imageLocation = "outside.png";
  std::string path;
  EXPECT_FALSE(image->ImageFileExists(path));
  // With no simulation folder to compare it with, an absolute path is taken as it stands.
  image->p_imageLocation = outside;
  EXPECT_TRUE(image->ImageFileExists(path));
}

// ---------------------------------------------------------------- textures

class SimulationModelMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    // Queue and history belong to the class and not to one material, so what an earlier test left
    // there would change the counts below.
    MicroSimMaterialClass::ClearMaterialUpdateHistory();
    MicroSimMaterialClass::UpdateAllTextures();  // empties the queue
    simulation.SetFileFullPath(folder.File("sim.xml"));
    // The new picture is 8 by 4 and the model's own textures are 2 by 2, so a width tells whether
    // a replacement took place.
    TestPicture(8, 4)->SaveToFile(folder.File("new wall.png"));
    TZqHostThreeDeeModel* resource = TestWorld().AddModel("house", ZqModelKind::Scenery);
    roof = resource->AddTexture("C:\\models\\Roof.png", *TestPicture(2, 2));
    // The material is called just "Wall": a texture is matched by its file name without folder and
    // extension.
    wall = resource->AddTexture("C:\\models\\textures\\Wall.bmp", *TestPicture(2, 2));
    model = TestWorld().AddModelInstance(resource, {});
    material.p_Name = "Wall";
    material.p_FilePath = "new wall.png";
    material.p_parentSimulation = &simulation;
  }
  // The history is keyed by the address of a texture. A later test could get a new texture at an
  // old address and would find it marked as done.
  void TearDown() override { MicroSimMaterialClass::ClearMaterialUpdateHistory(); }

  TZqTempFolder folder;
  SimulationClass simulation;
  TZqHostTexture* roof = nullptr;
  TZqHostTexture* wall = nullptr;
  TZqHostModelInstance* model = nullptr;
  MicroSimMaterialClass material;
};

TEST_F(SimulationModelMaterials, APictureIsQueuedOnceUntilTheHistoryIsCleared) {
  // This does no loading; it notes which texture is to get which file, with the path already
  // resolved against the simulation's folder.
  material.SetToModel(model);
  auto queued = MicroSimMaterialClass::QueuedUpdates();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued.begin()->first, wall);
  EXPECT_EQ(queued.begin()->second, folder.File("new wall.png"));

  // Now the file is read and the queue emptied. The roof keeps its size, since no material named
  // it.
  MicroSimMaterialClass::UpdateAllTextures();
  EXPECT_EQ(wall->GetWidth(), 8);
  EXPECT_EQ(wall->GetHeight(), 4);
  EXPECT_EQ(roof->GetWidth(), 2);
  EXPECT_TRUE(MicroSimMaterialClass::QueuedUpdates().empty());

  // The history still holds this picture for the wall, so a repeat, as at each play step, costs no
  // second load.
  material.SetToModel(model);
  EXPECT_TRUE(MicroSimMaterialClass::QueuedUpdates().empty());

  // Forgetting the history makes the same picture count as new, though the texture already shows
  // it.
  MicroSimMaterialClass::ClearMaterialUpdateHistory();
  material.SetToModel(model);
  EXPECT_EQ(MicroSimMaterialClass::QueuedUpdates().size(), 1u);
}

TEST_F(SimulationModelMaterials, AMissingPictureIsLoggedAndRecordedAsApplied) {
  RecordingLog log;
  material.p_FilePath = "gone.png";
  material.SetToModel(model);
  MicroSimMaterialClass::UpdateAllTextures();
  EXPECT_EQ(wall->GetWidth(), 2);  // the picture it had
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "1 0 Could not find file : " + folder.File("gone.png"));
  // The failed picture stays in the history, so it is neither looked for nor logged again until
  // the history is cleared.
  material.SetToModel(model);
  EXPECT_TRUE(MicroSimMaterialClass::QueuedUpdates().empty());
}

TEST_F(SimulationModelMaterials, PathsOutsideTheFolderAreNeverQueued) {
  RecordingLog log;
  material.p_FilePath = "..\\..\\secret.png";
  material.SetToModel(model);
  EXPECT_TRUE(MicroSimMaterialClass::QueuedUpdates().empty());
  EXPECT_TRUE(log.Mentions("..\\..\\secret.png"));
  // The history keeps the location as it was written, not a resolved path. This entry is what
  // silences the second call below.
  EXPECT_EQ(MicroSimMaterialClass::UpdateHistory().at(wall), "..\\..\\secret.png");
  // Named once, not at every play step.
  material.SetToModel(model);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(SimulationModelMaterials, ModelsWithoutTheTextureOrResourceQueueNothing) {
  // Three separate reasons for doing nothing: no texture of that name, no model at all, and a
  // model without its resource. The name is set back in between so that just one reason applies at
  // a time. The queue would gather anything added on the way, so one check at the end covers the
  // three.
  material.p_Name = "Window";
  material.SetToModel(model);
  material.p_Name = "Wall";
  material.SetToModel(nullptr);
  model->SetModelResource(nullptr);
  material.SetToModel(model);
  EXPECT_TRUE(MicroSimMaterialClass::QueuedUpdates().empty());
}
