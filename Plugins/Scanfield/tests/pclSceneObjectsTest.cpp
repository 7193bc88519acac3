/*
 * Checks how scene objects work with their host instances, how listeners hear of changes, and how
 * the render option reaches the view settings. An object's setters write its placement to the host
 * instance, while a draw or resize of that instance brings placement back and calls the object's
 * hooks. A changed placement only invalidates the coordinate system; the next use rebuilds it and
 * then notifies the listeners. A project has to be open before an object is made, or it gets no
 * host instance. The notify manager is a single instance shared by the tests, so nodes they add
 * for plain objects are deleted at the end.
 */
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "project/ReadPclDBObject.h"
#include "TestHost.h"
#include "project/WritePclDBObject.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLEntry.h"
#include "model/pclCustomObjectInstance.h"
#include "model/pclInstanceNotifyManager.h"
#include "core/pclRenderOption.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// A scene object that counts its hooks.
class pclTestSceneObjectClass : public pclCustomObjectInstanceClass {
  PCL_DB_CLASS(pclTestSceneObjectClass)
 public:
  using pclCustomObjectInstanceClass::pclCustomObjectInstanceClass;

  bool ModelToolEditorShowing = true;
  // Off by default because the inherited hook draws with OpenGL and needs a current context, which
  // only the marker test makes.
  bool DrawsMarker = false;
  int DataChanges = 0, Clicks = 0, Draws = 0;
  double ResizeFactor = 1;

  bool GetModelToolEditorShowing() override { return ModelToolEditorShowing; }
  void DoChangeCoInstanceData(const pclCoInstanceDataType&) override { ++DataChanges; }
  void DoCoClick() override { ++Clicks; }
  void DoCoDraw() override {
    ++Draws;
    if (DrawsMarker) pclCustomObjectInstanceClass::DoCoDraw();
  }
  // Both arguments are changed in place. The value keeps its size at the default factor of 1, but
  // y moves up by 1 on each call.
  void DoCoResize(double& aValue, TPoint3S& aPosition) override {
    aValue *= ResizeFactor;
    aPosition.y += 1;
  }
};

// SetUp calls this before each test, but the static local lets the registration run once per
// process. The comma expression gives the initialiser its value.
void RegisterSceneObjectClass() {
  static const bool done = (pclDBObjectClass::RegisterClass<pclTestSceneObjectClass>(), true);
  (void)done;
}

// Counts notifications per sender.
class Listener {
 public:
  // Repeats and order are kept, so a test can count the calls as well as see who sent them.
  void Changed(TObject* aSender) { senders.push_back(aSender); }
  // A second method on the same listener, to show that events differ by method and not just by
  // object.
  void Other(TObject*) { ++others; }
  std::vector<TObject*> senders;
  int others = 0;
};

class SceneObjects : public ::testing::Test {
 protected:
  // The project comes before any call of Make, since the host instance is created together with
  // the scene object.
  void SetUp() override {
    RegisterSceneObjectClass();
    host->NewProject("scene");
  }
  TZqHostCustomObjects& HostObjects() { return static_cast<TZqHostProject*>(host->GetProject())->CustomObjects(); }
  // Gives null when the object has no host instance, because a dynamic_cast of null is null.
  TZqHostCustomObjectInstance* HostOf(pclCustomObjectInstanceClass& aObject) {
    return dynamic_cast<TZqHostCustomObjectInstance*>(aObject.CoInstance());
  }
  Owned<pclTestSceneObjectClass> Make() { return Create<pclTestSceneObjectClass>(nullptr); }

  TZqTestHost host;
  pclInstanceNotifyManagerClass& notify = pclInstanceNotifyManagerClass::GetSingleInstance();
};

// The tolerance is needed because the sine and cosine of a rounded quarter turn are not exactly 1
// and 0.
void ExpectNear(const TPoint3D& a, const TPoint3D& b) {
  EXPECT_TRUE(PointsEqual(a, b, 1e-9)) << a.x << " " << a.y << " " << a.z << " vs " << b.x << " " << b.y << " " << b.z;
}

TEST_F(SceneObjects, HostObjectLivesAndDiesWithTheSceneObject) {
  auto object = Make();
  ASSERT_EQ(HostObjects().Count(), 1);
  TZqHostCustomObjectInstance* mirror = HostObjects().Get(0);
  EXPECT_EQ(object->CoInstance(), mirror);
  EXPECT_EQ(mirror->GetClassName(), "pclCustomObjectInstanceGroup");
  // The GUID at the time of creation names the host instance; a GUID read from a project later
  // does not rename it.
  EXPECT_EQ(mirror->GetName(), object->GUID().ToString());
  EXPECT_FALSE(mirror->GetOptionFlag());
  EXPECT_TRUE(mirror->GetVisible());
  EXPECT_FALSE(mirror->KeepWithProject());
  EXPECT_EQ(mirror->GetPosition(), TPoint3S{});
  EXPECT_NE(notify.FindNode(object.get()), nullptr);

  EXPECT_TRUE(object->GetVisible());
  object->SetVisible(false);
  EXPECT_FALSE(mirror->GetVisible());
  object->SetRadius(2.5);
  EXPECT_EQ(mirror->GetRadius(), 2.5);
  EXPECT_EQ(object->GetRadius(), 2.5);

  // Only the address is kept, as the key for the lookup after the object is gone. It must not be
  // dereferenced there.
  const TObject* key = object.get();
  object.reset();
  EXPECT_EQ(HostObjects().Count(), 0);
  EXPECT_EQ(notify.FindNode(key), nullptr);
}

TEST_F(SceneObjects, WithoutAProjectThereIsNoHostObject) {
  host->CloseProject();
  auto object = Make();
  EXPECT_EQ(object->CoInstance(), nullptr);
  object->SetPosition({1, 2, 3});
  object->SetYawAngle(0.5);
  object->SetRadius(3);
  // Visibility and radius live in the host instance alone, so without one they read as false and 0
  // whatever was set. Position and angles are kept by the object itself, and the transform below
  // still works.
  EXPECT_FALSE(object->GetVisible());
  EXPECT_EQ(object->GetRadius(), 0);
  ExpectNear(object->Transform({0, 0, 0}), {1, 2, 3});
}

TEST_F(SceneObjects, PlacementGoesToTheHostInRadiansAndOnlyWhenItChanges) {
  auto object = Make();
  TZqHostCustomObjectInstance* mirror = HostOf(*object);
  object->SetPosition({1.5, 2, -3});
  object->SetDY(0.25);
  object->SetYawAngle(0.5);
  object->SetRollAngle(-0.125);
  object->SetPitchAngle(1);
  // The host holds the position in single precision, so the test uses values that a float holds
  // exactly.
  EXPECT_EQ(mirror->GetPosition(), (TPoint3S{1.5f, 2, -3}));
  EXPECT_EQ(mirror->GetDY(), 0.25);
  EXPECT_EQ(mirror->GetYawAngle(), 0.5);
  EXPECT_EQ(mirror->GetRollAngle(), -0.125);
  EXPECT_EQ(mirror->GetPitchAngle(), 1);
  // One write for each of the five setters above.
  EXPECT_EQ(mirror->PlacementWrites(), 5);

  // Rebuilt first, because the setters left it invalid and an equal value could not be seen to
  // leave it valid.
  object->GetCoordinateSystem();
  ASSERT_TRUE(object->CoordinateSystemValid());
  object->SetYawAngle(0.5);
  object->SetPosition({1.5, 2, -3});
  // Still 5: setting an equal value neither writes to the host nor invalidates the coordinate
  // system.
  EXPECT_EQ(mirror->PlacementWrites(), 5);
  EXPECT_TRUE(object->CoordinateSystemValid());
  object->SetDY(0.5);
  EXPECT_FALSE(object->CoordinateSystemValid());
}

// The setters take radians, so kHalfPi is a quarter turn, whatever the unit inside the coordinate
// system.
TEST_F(SceneObjects, CoordinateSystemTurnsRollThenPitchThenYawInDegrees) {
  auto object = Make();
  object->SetPosition({10, 20, 30});
  object->SetDY(2);
  // DY is added to the height of the position: 20 + 2 = 22.
  ExpectNear(object->Transform({0, 0, 0}), {10, 22, 30});

  // A quarter turn of yaw about Y takes X to -Z.
  object->SetYawAngle(kHalfPi);
  // {1, 0, 0} turns to {0, 0, -1}, and adding the origin {10, 22, 30} gives {10, 22, 29}.
  ExpectNear(object->Transform({1, 0, 0}), {10, 22, 29});
  // Roll about Z first takes X to Y, which yaw then leaves alone.
  object->SetRollAngle(kHalfPi);
  // {1, 0, 0} rolls to {0, 1, 0}, which gives {10, 23, 30}. With yaw first, X would become -Z,
  // roll would leave that alone, and the result would be {10, 22, 29} again.
  ExpectNear(object->Transform({1, 0, 0}), {10, 23, 30});
  // Now all three angles are set, so UnTransform has to undo the turns in the reverse order to get
  // p back.
  object->SetPitchAngle(0.3);
  TPoint3D p{0.5, -2, 7};
  ExpectNear(object->UnTransform(object->Transform(p)), p);

  IZqPclCustomObjectInstance* inf = Supports<IZqPclCustomObjectInstance>(object.get());
  ASSERT_EQ(inf, object.get());
  ExpectNear(inf->infTransform(p), object->Transform(p));
  // The addresses are compared: the interface hands out the object's own coordinate system, not a
  // copy.
  EXPECT_EQ(inf->infGetCoordinateSystem(), &object->GetCoordinateSystem());
  EXPECT_EQ(inf->infGetYawAngle(), kHalfPi);
}

TEST_F(SceneObjects, ListenersHearOfAChangeWhenTheCoordinateSystemIsRebuilt) {
  auto object = Make();
  Listener listener;
  notify.AddNotifyEvent(object.get(), pclNotifyEvent<&Listener::Changed>(&listener));
  object->GetCoordinateSystem();  // invalid after creation
  ASSERT_EQ(listener.senders.size(), 1u);
  EXPECT_EQ(listener.senders[0], object.get());

  object->SetPosition({1, 2, 3});
  object->SetYawAngle(1);
  // The setters alone send nothing. Two changes before the next use give one notification, not
  // two.
  EXPECT_EQ(listener.senders.size(), 1u);
  object->GetCoordinateSystem();
  // The call before has already rebuilt the coordinate system, so this one finds it valid and
  // sends nothing more.
  object->Transform({0, 0, 0});
  EXPECT_EQ(listener.senders.size(), 2u);
}

TEST_F(SceneObjects, DrawingTakesThePlacementBackFromTheHost) {
  auto object = Make();
  TZqHostCustomObjectInstance* mirror = HostOf(*object);
  object->GetCoordinateSystem();
  // Moves the host instance alone; the object learns of it at the next draw.
  mirror->MoveByUser({4, 5, 6}, 0.5, 0.1, 0.2, 0.3);
  mirror->Draw(DrawModeType::dmNormal, nullptr);
  EXPECT_EQ(object->Position(), (TPoint3D{4, 5, 6}));
  EXPECT_EQ(object->DY(), 0.5);
  EXPECT_EQ(object->YawAngle(), 0.1);
  EXPECT_EQ(object->RollAngle(), 0.2);
  EXPECT_EQ(object->PitchAngle(), 0.3);
  // Position, DY and three angles changed, yet the hook runs once for the whole set.
  EXPECT_EQ(object->DataChanges, 1);
  EXPECT_EQ(object->Draws, 1);
  EXPECT_FALSE(object->CoordinateSystemValid());
  // Placement taken from the host is not written back to it, so the count stays 0.
  EXPECT_EQ(mirror->PlacementWrites(), 0);

  // Differences below 0.000001 are no change.
  object->GetCoordinateSystem();
  // The largest difference is 9e-7, just under the limit. The object keeps its old values exactly,
  // so DY stays 0.5 and does not drift with the host.
  mirror->MoveByUser({4, 5, 6}, 0.5 + 5e-7, 0.1 - 5e-7, 0.2, 0.3 + 9e-7);
  mirror->Draw(DrawModeType::dmNormal, nullptr);
  EXPECT_EQ(object->DataChanges, 1);
  EXPECT_EQ(object->DY(), 0.5);
  EXPECT_TRUE(object->CoordinateSystemValid());

  int drawn = 0;
  // Counts only calls that name this object as the sender.
  object->SetOnDraw([&](IZqPointsCloudObject* o, TZqOpenGL*) { drawn += o == object.get(); });
  object->ModelToolEditorShowing = false;
  mirror->MoveByUser({7, 7, 7}, 0, 0, 0, 0);
  // With the editor off and a selection draw the host's move is not taken over, but the hook and
  // the listener still run. This is the third draw of the object.
  mirror->Draw(DrawModeType::dmSelection, nullptr);
  EXPECT_EQ(object->Position(), (TPoint3D{4, 5, 6}));
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(object->Draws, 3);
}

TEST_F(SceneObjects, ClickOpensTheModelToolUnlessTheObjectSaysNo) {
  auto object = Make();
  TZqHostCustomObjectInstance* mirror = HostOf(*object);
  IZqPclCustomObjectInstance* clicked = nullptr;
  object->infSetOnClick([&](IZqPclCustomObjectInstance* i) { clicked = i; });
  mirror->Click();
  const auto& tool = host->MainForm().LastModelTool();
  EXPECT_EQ(tool.object, static_cast<IZqUnknown*>(mirror));
  EXPECT_EQ(tool.x, 100);
  EXPECT_EQ(tool.y, 100);
  EXPECT_EQ(object->Clicks, 1);
  EXPECT_EQ(clicked, static_cast<IZqPclCustomObjectInstance*>(object.get()));

  // Forgets the first click's tool, so that a null object below shows that the second click opened
  // none.
  host->MainForm().CloseModelTool();
  object->ModelToolEditorShowing = false;
  mirror->Click();
  EXPECT_EQ(host->MainForm().LastModelTool().object, nullptr);
  // The hook runs for both clicks; the refusal only keeps the model tool closed.
  EXPECT_EQ(object->Clicks, 2);
}

TEST_F(SceneObjects, ResizeGoesThroughTheHookAndTheListener) {
  auto object = Make();
  TZqHostCustomObjectInstance* mirror = HostOf(*object);
  object->ResizeFactor = 2;
  object->infSetOnResize([](IZqPclCustomObjectInstance*, double& aValue, TPoint3S& aPosition) {
    aValue += 1;
    aPosition.x = 9;
  });
  double value = 3;
  GLPointType centre{1, 2, 3, 1};
  mirror->Resize(value, centre);
  // The hook comes first and the listener second: 3 * 2 = 6, then 6 + 1 = 7. The other order would
  // give (3 + 1) * 2 = 8.
  EXPECT_EQ(value, 7);
  // The listener sets x to 9, the hook raises y from 2 to 3, and z and the fourth component stay
  // as they were.
  EXPECT_EQ(centre, (GLPointType{9, 3, 3, 1}));
  EXPECT_EQ(object->Position(), (TPoint3D{9, 3, 3}));
  EXPECT_EQ(object->DataChanges, 1);
  // The resized centre reaches the object through the host, so here too nothing is written back.
  EXPECT_EQ(mirror->PlacementWrites(), 0);
}

TEST_F(SceneObjects, PlacementRoundTripsThroughTheProjectXml) {
  auto object = Make();
  object->SetPosition({1.5, -2, 1e-7});
  object->SetDY(0.75);
  object->SetYawAngle(0.1);
  object->SetRollAngle(-0.2);
  object->SetPitchAngle(3);
  std::ostringstream out;
  ASSERT_TRUE(WritePclDBObjectToXMLStream(object.get(), out));
  const std::string doc = out.str();
  // Fixes the attribute order and the number format of the project file, including the capital E
  // without padding in 1E-7.
  EXPECT_NE(doc.find("Position=\"1.5 -2 1E-7\" dY=\"0.75\" Yaw=\"0.1\" Roll=\"-0.2\" Pitch=\"3\""), std::string::npos)
      << doc;

  Owned<pclDBObjectClass> back = ReadPclDBObjectFromXMLString(doc);
  auto* restored = dynamic_cast<pclTestSceneObjectClass*>(back.get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->CoInstanceData(), object->CoInstanceData());
  EXPECT_EQ(restored->GUID(), object->GUID());
  TZqHostCustomObjectInstance* mirror = HostOf(*restored);
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->GetPosition(), (TPoint3S{1.5f, -2, 1e-7f}));
  EXPECT_EQ(mirror->GetPitchAngle(), 3);
  // The restored object was made, and its host instance named, before the stored GUID was read
  // into it.
  EXPECT_NE(mirror->GetName(), restored->GUID().ToString());  // named at creation

  // Too few numbers, text that is no number, and an empty value. Each must stop the reading and
  // not fall back to a default.
  for (const char* bad : {"Position=\"1 2\"", "dY=\"x\"", "Yaw=\"\""}) {
    std::string broken = doc;
    std::string attribute = std::string(bad).substr(0, std::string(bad).find('='));
    size_t at = broken.find(attribute + "=\"");
    size_t end = broken.find('"', broken.find('"', at) + 1);
    // Replaces the attribute from its name through its closing quote. For dY="0.75" that is 9
    // characters, which become dY="x".
    broken.replace(at, end + 1 - at, bad);
    EXPECT_THROW(ReadPclDBObjectFromXMLString(broken), EZqError) << bad;
  }
}

TEST_F(SceneObjects, MarkerIsACyanSphereAtTheHostObject) {
  std::array<uint8_t, 32 * 32 * 4> pixels{};
  // Draws in software into the pixel array, so the test needs no window or display. The depth
  // buffer has 16 bits; stencil and accumulation buffers are left out.
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, 32, 32));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Eight scene units across 32 pixels make 4 pixels a unit, which the lookup below relies on.
  glOrtho(-4, 4, -4, 4, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  auto object = Make();
  object->DrawsMarker = true;
  object->SetPosition({2, -3, 0});
  // Lifts the sphere from y = -3 to y = -2, so its centre is expected at (2, -2).
  object->SetDY(1);
  object->SetRadius(1);
  HostOf(*object)->Draw(DrawModeType::dmNormal, nullptr);
  // Drawing has to be complete before the array is read directly.
  glFinish();
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  auto at = [&](int x, int y) {  // window pixel of scene (x, y)
    // Row 0 is the bottom of the picture. Scene (2, -2) is column 24 and row 8, so its bytes start
    // at (8 * 32 + 24) * 4 = 1120.
    size_t i = (static_cast<size_t>((y + 4) * 4) * 32 + static_cast<size_t>((x + 4) * 4)) * 4;
    return std::array<uint8_t, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  EXPECT_EQ(at(2, -2), (std::array<uint8_t, 3>{0, 255, 255}));
  // The point opposite lies well outside the radius of 1 and must keep the clear colour; a swapped
  // sign would colour it.
  EXPECT_EQ(at(-2, 2), (std::array<uint8_t, 3>{0, 0, 0}));
  // The stack starts at depth 1, so each matrix pushed for the marker must have been popped again.
  EXPECT_EQ(depth, 1);
  // The context is released before it is destroyed, as it still draws into the local array.
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  OSMesaDestroyContext(context);
}

// ---------------------------------------------------------------- notify manager

TEST(InstanceNotifyManager, ListsPerObject) {
  pclInstanceNotifyManagerClass& notify = pclInstanceNotifyManagerClass::GetSingleInstance();
  TObject a, b;
  Listener first, second;
  notify.AddNode(&a);
  // Adding a node twice is an error, while AddNotifyEvent makes a missing node by itself, as it
  // does for b.
  EXPECT_THROW(notify.AddNode(&a), EZqError);
  notify.AddNotifyEvent(&a, pclNotifyEvent<&Listener::Changed>(&first));
  // The same event may be added twice and is then called twice.
  notify.AddNotifyEvent(&a, pclNotifyEvent<&Listener::Changed>(&first));
  notify.AddNotifyEvent(&a, pclNotifyEvent<&Listener::Other>(&first));
  notify.AddNotifyEvent(&b, pclNotifyEvent<&Listener::Changed>(&second));  // makes b's list
  notify.Notify(&a);
  EXPECT_EQ(first.senders, (std::vector<TObject*>{&a, &a}));
  EXPECT_EQ(first.others, 1);
  EXPECT_TRUE(second.senders.empty());

  // One of the two equal events goes; another object's same method is not equal.
  notify.DeleteNotifyEvent(&a, pclNotifyEvent<&Listener::Changed>(&second));
  notify.DeleteNotifyEvent(&a, pclNotifyEvent<&Listener::Changed>(&first));
  first.senders.clear();
  notify.Notify(&a);
  EXPECT_EQ(first.senders.size(), 1u);
  // Three events less the one removed: one Changed and one Other are left.
  EXPECT_EQ(notify.FindNode(&a)->Count(), 2);

  notify.DeleteNode(&a);
  // Deleting a node that is no longer there does nothing, and so does notifying an object without
  // one.
  notify.DeleteNode(&a);
  first.senders.clear();
  notify.Notify(&a);
  EXPECT_TRUE(first.senders.empty());
  notify.Notify(&b);
  EXPECT_EQ(second.senders, std::vector<TObject*>{&b});
  // The manager outlives this test, so a node left behind would point at a local object and
  // listener that are gone.
  notify.DeleteNode(&b);

  try {
    // The constructor can be called but must throw, so GetSingleInstance stays the one way to the
    // manager.
    pclInstanceNotifyManagerClass direct;
    FAIL() << "made directly";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Invalid operation. It is singleton design.");
  }
}

TEST(InstanceNotifyManager, ListenerRemovedDuringNotifyIsNotCalled) {
  pclInstanceNotifyManagerClass& notify = pclInstanceNotifyManagerClass::GetSingleInstance();
  TObject subject;
  Listener later;
  struct Remover {
    pclInstanceNotifyManagerClass* notify;
    Listener* later;
    void Changed(TObject* aSender) {
      // Runs in the middle of a notification: one event still waiting for its turn is removed and
      // a new one is added to the same list.
      notify->DeleteNotifyEvent(aSender, pclNotifyEvent<&Listener::Changed>(later));
      notify->AddNotifyEvent(aSender, pclNotifyEvent<&Listener::Other>(later));
    }
  } remover{&notify, &later};
  notify.AddNotifyEvent(&subject, pclNotifyEvent<&Remover::Changed>(&remover));
  // Added after the remover, so that its turn would come only once it has been removed.
  notify.AddNotifyEvent(&subject, pclNotifyEvent<&Listener::Changed>(&later));
  notify.Notify(&subject);
  EXPECT_TRUE(later.senders.empty());
  // An event added during a notification waits for the next one.
  EXPECT_EQ(later.others, 0);
  notify.Notify(&subject);
  // The remover adds a second Other event in this round, but only the one from the first round is
  // called, so the count is 1 and not 2.
  EXPECT_EQ(later.others, 1);
  notify.DeleteNode(&subject);
}

// ---------------------------------------------------------------- render option

TEST(RenderOption, CameraValuesLiveInTheViewSettings) {
  auto option = Create<pclRenderOptionClass>();
  IZqPclRenderOption* inf = Supports<IZqPclRenderOption>(option.get());
  ASSERT_EQ(inf, option.get());
  EXPECT_EQ(option->RenderMode(), ZQ_GL_RENDER);
  // The value is dropped, not kept for later: the getter gives 0, as the option has no store of
  // its own for it.
  inf->infSetCameraPitch(0.5);  // no view settings yet: nothing happens
  EXPECT_EQ(inf->infGetCameraPitch(), 0);

  auto settings = Create<PointCloudViewSettingClass>("Software\\Test\\RenderOption");
  option->SetViewSetting(settings.get());
  inf->infSetCameraPitch(0.5);
  inf->infSetCameraOffset({1, 2, 3});
  inf->infSetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmAllLocations);
  // Read from the settings themselves, which shows that the interface writes through to them.
  EXPECT_EQ(settings->CameraPitch(), 0.5);
  EXPECT_EQ(settings->CameraOffset(), (TPoint3D{1, 2, 3}));
  EXPECT_EQ(inf->infGetFrustumShowingMethod(), pclFrustumShowingMethodType::_fsmAllLocations);

  TObject selected;
  inf->infSetCurrentObject(&selected);
  EXPECT_EQ(option->CurrentObject(), &selected);
  EXPECT_EQ(inf->infGetCurrentObject(), &selected);
}

}  // namespace
