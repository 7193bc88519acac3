// Placing a simulation: the axis helpers, the fitted angle and the fit of
// the global transformation to fixed elements bound to host instances.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MicroSimEditorTestSupport.h"
#include "SwarmcastResIDs.h"
#include "SwarmcastTestSupport.h"
#include "Vcl/HostClock.h"
#include "ZqCore/ZqGeometry.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "model/SpatialTransformation.h"

namespace {

// Checks how a simulation is placed in the host's plan, from the axis and angle helpers through
// the fit of the global transformation up to the form's tools that edit it. The fit tests add
// fixed elements, bind some of them to host instances through p_Model, refresh the plan positions,
// run the fit and compare the elements with their instances. Plan y and host z run in opposite
// directions, so conversions go through the height reference: plan y = H - z. The tests of the
// form work on a simulation owned by the plugin and drive its transformation through clicks, held
// buttons and a clock advanced by hand.
constexpr double pi = std::numbers::pi;

// A fixed element standing at plan point (x, y) from time 0 to 10.
FixedElementClass& AddFixed(SimulationClass& aSimulation, int64_t aID, float x, float y) {
  // The cast to a reference throws std::bad_cast if the factory makes another type, so a wrong
  // class name stops the test here.
  auto& e = dynamic_cast<FixedElementClass&>(*aSimulation.GetElements()->NewElement("FixedElementClass"));
  e.p_ID = aID;
  e.p_Name = "F" + std::to_string(aID);
  // Both states hold the same point, so the element stands still and the time 1 used by the fit
  // lies safely between them. Plan y goes into the third coordinate, which is why it is later read
  // from p_Position2D.z.
  for (double t : {0.0, 10.0}) e.p_States.AddState(t, "", "", {x, 0, y, 0}, {}, true);
  return e;
}

// Where the host instance stands in the plan (x, plan y).
std::pair<double, double> Plan(IZqModelInstance* aInstance, double H) {
  // Undoes the flip made when an instance is placed: Bind stores z = H - y, and H - (H - y) gives
  // y again.
  const TPoint3D p = aInstance->GetPosition();
  return {p.x, H - p.z};
}

class MicroSimTransformationFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grid is set before the height reference is read, so the H used by Bind, Plan and the fit
    // goes with this terrain.
    TestHost()->Project()->Terrain().SetGrid(2, 10, 40, 40);
    H = TestHost()->GetHeightReference();
    simulation.SetZone({-1000, -1000, 1000, 1000});
  }
  // An instance at plan point (x, y), bound to the element.
  IZqModelInstance* Bind(ElementClass& aElement, double x, double y, const std::string& aName) {
    TZqHostModelInstance* instance = TestModelInstance(aName);
    instance->SetPosition({x, 0, H - y});
    aElement.p_Model = instance;
    // The count of associated elements is kept by hand beside p_Model. A test that sets p_Model
    // itself must set the count as well.
    simulation.SetNumberOfFixedAssociated(simulation.GetNumberOfFixedAssociated() + 1);
    return instance;
  }
  // The element's plan position at time 1 after the fit, against its instance's.
  void ExpectOnItsInstance(ElementClass& aElement, IZqModelInstance* aInstance, double aTolerance = 1e-3) {
    // Computes the position again with the transformation the fit has left, instead of relying on
    // the one calculated before it.
    aElement.Update2DPosition(1, simulation.GetZone());
    const auto [x, y] = Plan(aInstance, H);
    EXPECT_NEAR(aElement.p_Position2D.x, x, aTolerance) << aElement.p_Name;
    EXPECT_NEAR(aElement.p_Position2D.z, y, aTolerance) << aElement.p_Name;
  }
  // Refreshes all plan positions at time 1 and then fits at that same time. The result is false
  // when no element is bound. The callback counts progress steps, and without a counter it does
  // nothing.
  bool Fit(int* aSteps = nullptr) {
    simulation.Update2DPositions(1);
    return TranslateWithAssociatedElements(simulation, 1, H, [aSteps] {
      if (aSteps) ++*aSteps;
    });
  }

  SimulationClass simulation;
  double H = 0;
};

}  // namespace

// Only the axis counts, not the direction along it: _oX and _Xo share one axis, _oY and _Yo the
// other, so opposite ends of an axis still give false.
TEST(MicroSimTransformationAxes, ExchangeXYTellsOrientationsOnDifferentAxes) {
  EXPECT_TRUE(ExchangeXY(_oY, _oX));
  EXPECT_TRUE(ExchangeXY(_Xo, _Yo));
  EXPECT_TRUE(ExchangeXY(_Yo, _oX));
  EXPECT_FALSE(ExchangeXY(_oY, _Yo));
  EXPECT_FALSE(ExchangeXY(_oX, _Xo));
  EXPECT_FALSE(ExchangeXY(_oX, _oX));
}

TEST(MicroSimTransformationAxes, NorthMovedToTheOtherAxisTurnsEastAndOnItsOwnAxisKeepsIt) {
  SpatialTransformationClass t;
  ASSERT_EQ(t.north, _oY);
  ASSERT_EQ(t.east, _oX);
  // Asked before north is overwritten, because the helper compares the old orientation with the
  // new one.
  ASSERT_TRUE(ExchangeXY(t.north, _oX));
  t.north = _oX;
  // East stood on the axis that north has just taken. The update moves it to the other one, so the
  // two do not share an axis.
  t.UpdateNorthEast(true);
  EXPECT_EQ(t.east, _oY);
  // Back to north _oY and east _oX, which the second half needs: from there _Yo is a change of
  // direction on the same axis, and east stays without an update.
  t.Reset();
  ASSERT_FALSE(ExchangeXY(t.north, _Yo));
  t.north = _Yo;
  EXPECT_EQ(t.east, _oX);
}

// The difference of two angles folded into -pi .. pi.
double Turn(double a, double b) { return std::remainder(a - b, 2 * pi); }

TEST(MicroSimTransformationAngle, TheFittedAngleRunsFullCircleAndIsZeroWithoutADirection) {
  const double H = 100;
  const TPoint3D A{0, 0, H - 0};
  // B's plan point as seen from A at the origin, the simulation's direction d, and the angle
  // expected. The angle is that of d minus that of A to B, folded to a full circle: for B at (0,
  // 10) and d along x it is 0 - 90, so 270 degrees or 3 pi / 2. If B equals A or d has no length,
  // 0 is expected.
  struct Case {
    double bx, by, dx, dy, angle;
  } cases[] = {
      {10, 0, 10, 0, 0},           {0, 10, 10, 0, 3 * pi / 2}, {-10, 0, 10, 0, pi},
      {0, -10, 10, 0, pi / 2}, {0, 0, 10, 0, 0},          {10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bx) + "," + std::to_string(c.by));
    const GLPointType d{static_cast<float>(c.dx), 0, static_cast<float>(c.dy), 0};
    const double angle = GetAngleRotation(A, {c.bx, 0, H - c.by}, d, H);
    // The range is checked separately because Turn ignores whole turns: it would accept -pi / 2
    // for 3 pi / 2.
    EXPECT_GE(angle, 0);
    EXPECT_LE(angle, 2 * pi);
    EXPECT_NEAR(Turn(angle, c.angle), 0, 1e-9);
  }
}

TEST_F(MicroSimTransformationFit, WithoutABoundElementNothingHappens) {
  AddFixed(simulation, 1, 5, 5);
  simulation.SetCenter();
  EXPECT_FALSE(Fit());
  EXPECT_EQ(simulation.GetBasicTransform()->translation.x, 0);
}

TEST_F(MicroSimTransformationFit, OneBoundElementOnlyTranslatesAndTwiceKeepsItOnItsInstance) {
  FixedElementClass& e1 = AddFixed(simulation, 1, 5, 7);
  // Left unbound, so the fit has one point to match and nothing to take a direction from. The 30
  // degrees set beforehand must therefore survive.
  AddFixed(simulation, 2, 20, 7);
  simulation.SetCenter();
  simulation.GetBasicTransform()->SetAngle(_Degree, 30);
  IZqModelInstance* m1 = Bind(e1, 105, 230, "fit one");
  // The second round starts from a simulation already in place. A fit that added its whole offset
  // again would push the element off its instance.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Fit());
    EXPECT_NEAR(simulation.GetBasicTransform()->GetAngle(_Degree), 30, 1e-4);
    ExpectOnItsInstance(e1, m1);
  }
}

TEST_F(MicroSimTransformationFit, TwoBoundElementsAlsoTurnTheSimulationOntoBoth) {
  FixedElementClass& e1 = AddFixed(simulation, 1, 0, 0);
  FixedElementClass& e2 = AddFixed(simulation, 2, 10, 0);
  simulation.SetCenter();
  // The host has them turned by 60 degrees about the first.
  const double turn = DegToRad(60);
  IZqModelInstance* m1 = Bind(e1, 200, 150, "fit two a");
  // The instances are 10 apart like the elements, the second at about (205, 158.66), so a turn and
  // a shift are enough to match both.
  IZqModelInstance* m2 = Bind(e2, 200 + 10 * std::cos(turn), 150 + 10 * std::sin(turn), "fit two b");
  int steps = 0;
  ASSERT_TRUE(Fit(&steps));
  // With two distinct instances the fit must report at least 99 steps. With both elements on one
  // instance, tested below, it reports none.
  EXPECT_GE(steps, 99);
  EXPECT_NE(simulation.GetBasicTransform()->GetAngle(_Radian), 0);
  ExpectOnItsInstance(e1, m1);
  // An error in the angle moves this element by about ten times as much, since it lies 10 from the
  // first. The wider tolerance allows roughly 0.001 radian.
  ExpectOnItsInstance(e2, m2, 1e-2);
}

TEST_F(MicroSimTransformationFit, TwoElementsOnOneInstanceGiveNoTurn) {
  FixedElementClass& e1 = AddFixed(simulation, 1, 0, 0);
  FixedElementClass& e2 = AddFixed(simulation, 2, 10, 0);
  simulation.SetCenter();
  IZqModelInstance* m1 = Bind(e1, 200, 150, "fit same");
  // Shares the instance directly, as Bind would make a second one. Two equal host points give no
  // direction, so the fit only translates and still returns true.
  e2.p_Model = m1;
  simulation.SetNumberOfFixedAssociated(2);
  int steps = 0;
  ASSERT_TRUE(Fit(&steps));
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(simulation.GetBasicTransform()->GetAngle(_Radian), 0);
  // Only the first element can be checked: the second lies 10 away from it and cannot stand on the
  // same point.
  ExpectOnItsInstance(e1, m1);
}

TEST_F(MicroSimTransformationFit, AThirdElementAddsAHalfTurnWhenThatBringsItNearer) {
  // The first two lie as on the host; the third on the host's side of
  // their line, or mirrored, where half a turn brings it nearer.
  struct Case {
    // Plan y of the third element. With 5, a plain shift by (300, 100) puts all three on their
    // instances. With -5 the triangle is mirrored and no turn can match all three.
    float third;
    bool halfTurn;
  } cases[] = {{5, false}, {-5, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.halfTurn);
    // A new simulation for each case, so that no angle or shift is carried over from the one
    // before. Only the zone is taken from the fixture.
    SimulationClass s;
    s.SetZone(simulation.GetZone());
    FixedElementClass& e1 = AddFixed(s, 1, 0, 0);
    FixedElementClass& e2 = AddFixed(s, 2, 10, 0);
    FixedElementClass& e3 = AddFixed(s, 3, 5, c.third);
    s.SetCenter();
    const std::string tag = std::to_string(++n);
    for (auto [e, x, y] : {std::tuple<ElementClass*, double, double>{&e1, 300, 100}, {&e2, 310, 100}, {&e3, 305, 105}}) {
      TZqHostModelInstance* instance = TestModelInstance("fit three " + tag);
      instance->SetPosition({x, 0, H - y});
      e->p_Model = instance;
    }
    s.SetNumberOfFixedAssociated(3);
    // Repeats by hand the order that Fit keeps for the fixture's own simulation: count set,
    // positions refreshed, then the fit, here without a callback.
    s.Update2DPositions(1);
    ASSERT_TRUE(TranslateWithAssociatedElements(s, 1, H, nullptr));
    const double angle = s.GetBasicTransform()->GetAngle(_Radian);
    // Folding the difference lets an angle just below 2 pi count as no turn.
    EXPECT_NEAR(Turn(angle, c.halfTurn ? pi : 0), 0, 1e-5);
    ExpectOnItsInstance(e1, e1.p_Model);
  }
}

// ---------------------------------------------------------------- the tools

namespace {

class MicroSimTransformationTools : public MicroSimEditorTest {
 protected:
  void SetUp() override {
    // Must come first: the plugin and the form used below are set up by the base class.
    MicroSimEditorTest::SetUp();
    simulation = plugin->Simulations().CreateSimulation();
    simulation->GetBasicTransform()->p_center = {0, 0, 0, 0};
    ShowPage(TFormMicroSimSettings::PAGE_SIMULATIONS);
    form->SetSimulation(simulation);
    // Where the detail strip shows the placement fields.
    form->SimulationDetailsPanel->SetParent(form->RightPanel);
  }
  SpatialTransformationClass& Global() { return *simulation->GetBasicTransform(); }
  // Holds the button down for that much of the host clock.
  void Hold(TSpeedButton* aButton, double aSeconds) {
    // Timer ticks that fall due while the clock is advanced arrive with the button still down, as
    // they would for a user holding it.
    aButton->PressMouse(mbLeft, 2, 2);
    VclAdvanceClock(aSeconds);
    aButton->ReleaseMouse(mbLeft, 2, 2);
  }
  SimulationClass* simulation = nullptr;
};

}  // namespace

TEST_F(MicroSimTransformationTools, ListsTheGlobalTransformationFirstAndRefusesToDeleteIt) {
  simulation->AddTransformation()->active = false;
  form->UpdateTransformationPanel();
  TCheckListBox& list = *form->CheckListBoxTrans;
  // The list has one row more than the simulation counts: row 0 is the global transformation and
  // row i + 1 is GetTransformation(i).
  ASSERT_EQ(list.GetItems().GetCount(), 2);
  EXPECT_EQ(list.GetItems().Get(0), "Global transformation");
  EXPECT_EQ(list.GetItems().Get(1), "Transformation 1");
  EXPECT_TRUE(list.GetChecked(0));
  EXPECT_FALSE(list.GetChecked(1));
  EXPECT_EQ(form->GetCurrentTransform(), &Global());
  // The global transformation cannot be deleted: the button is off for it.
  EXPECT_FALSE(form->ButtonDeleteTrans->GetEnabled());
  EXPECT_EQ(simulation->GetNumberOfTransformations(), 1);
  form->ButtonAddTrans->Click();
  // The added transformation is in row 2. Once it is deleted, the selection must fall back to row
  // 1 instead of pointing past the end.
  list.SelectItem(2);
  form->ButtonDeleteTrans->Click();
  EXPECT_EQ(simulation->GetNumberOfTransformations(), 1);
  EXPECT_EQ(list.GetItemIndex(), 1);
  list.CheckItem(1, true);
  EXPECT_TRUE(simulation->GetTransformation(0)->active);
}

TEST_F(MicroSimTransformationTools, HoldingARotateButtonASecondTurnsFortyTicksOfPointFourDegrees) {
  // Pressed at 0, ticking every 25 ms, released just before the tick at 1 s.
  Hold(form->BtClockwise, 0.999);
  // The press itself makes the first turn and 39 more follow at 25 to 975 ms: 40 times 0.4 gives
  // 16 degrees.
  EXPECT_NEAR(Global().GetAngle(_Degree), 16, 1e-4);
  EXPECT_NEAR(form->AngleSpinEdit->GetValue(), 16, 1e-9);
  EXPECT_FALSE(form->Timer->GetEnabled());
  EXPECT_FALSE(form->BtClockwise->GetDown());
  // The press and 19 ticks up to 475 ms turn back 20 times 0.4, so 16 - 8 leaves 8 degrees.
  Hold(form->BtAntiClockWise, 0.499);
  EXPECT_NEAR(Global().GetAngle(_Degree), 8, 1e-4);
  // The ticks do not mark the project changed.
  EXPECT_FALSE(host->GetProjectChanged());
}

TEST_F(MicroSimTransformationTools, GrowingStopsJustBelowAHundredAndShrinkingEndsAtOnePercent) {
  Global().SetScale(99.9);
  Hold(form->BtScaleBig, 1);
  EXPECT_LT(Global().GetScale(), 100);
  // One step of 0.05 is taken. The next would reach 100, so it is refused and the timer stops. The
  // edit field shows percent, hence 9995.
  EXPECT_NEAR(Global().GetScale(), 99.95, 1e-9);
  EXPECT_FALSE(form->Timer1->GetEnabled());
  EXPECT_NEAR(form->ScaleSpinEdit->GetValue(), 9995, 1e-6);
  Global().SetScale(0.3);
  form->BtScaleSmall->PressMouse(mbLeft, 2, 2);
  VclAdvanceClock(2);
  // Checked with the button still down, which is why Hold is not used: reaching the lower limit
  // must stop the timer, not the release.
  EXPECT_FALSE(form->Timer1->GetEnabled());
  form->BtScaleSmall->ReleaseMouse(mbLeft, 2, 2);
  EXPECT_EQ(Global().GetScale(), 0.01);
  EXPECT_EQ(form->ScaleSpinEdit->GetValue(), 1);
}

TEST_F(MicroSimTransformationTools, NorthToTheOtherAxisTurnsEastAndAlongItsOwnAxisKeepsIt) {
  form->ComboSN->SelectItem(IDS_ORIENTATION_STRINGS(_oX));
  EXPECT_EQ(Global().north, _oX);
  EXPECT_EQ(Global().east, _oY);
  EXPECT_EQ(form->ComboWE->GetText(), IDS_ORIENTATION_STRINGS(_oY));
  form->BtReset->Click();
  EXPECT_EQ(form->ComboSN->GetText(), IDS_ORIENTATION_STRINGS(_oY));
  form->ComboSN->SelectItem(IDS_ORIENTATION_STRINGS(_Yo));
  EXPECT_EQ(Global().north, _Yo);
  EXPECT_EQ(Global().east, _oX);
  // The rule works from the other side too: east takes the axis north is on, so north has to move
  // to the x axis.
  form->ComboWE->SelectItem(IDS_ORIENTATION_STRINGS(_Yo));
  EXPECT_EQ(Global().east, _Yo);
  EXPECT_EQ(Global().north, _oX);
  EXPECT_TRUE(host->GetProjectChanged());
}

TEST_F(MicroSimTransformationTools, ACopyReplacesEveryTransformationAndTheGroundFlag) {
  SimulationClass* other = plugin->Simulations().CreateSimulation();
  other->SetName("Other");
  other->GetBasicTransform()->SetAngle(_Degree, 30);
  other->GetBasicTransform()->translation.x = 12;
  other->AddTransformation()->SetScale(2);
  other->AddTransformation();
  other->SetAtGroundLevel(true);
  // A transformation that the copy must remove. If the copies were appended instead, the count
  // below would be 3, not 2.
  simulation->AddTransformation()->SetScale(5);
  form->EnabledButtons();  // a second simulation now exists
  form->ButtonCopyTrans->Click();
  TMenuItem* items = form->PopupMenuCopyTrans->GetItems();
  // Only the other simulation is offered, not the one being edited.
  ASSERT_EQ(items->GetCount(), 1);
  EXPECT_EQ(items->GetItem(0)->GetName(), "menuItemCopySimTran1");
  EXPECT_EQ(items->GetItem(0)->GetCaption(), "Copy transformations from \"Other\"");
  // The answer is registered before the click because the question is asked while the click is
  // handled. Answering no must leave the one old transformation.
  dialogs.ExpectMessage("Do you want to overwrite the existing transformations.", mrNo);
  items->GetItem(0)->Click();
  EXPECT_EQ(simulation->GetNumberOfTransformations(), 1);
  dialogs.ExpectMessage("Do you want to overwrite the existing transformations.", mrYes);
  items->GetItem(0)->Click();
  ASSERT_EQ(simulation->GetNumberOfTransformations(), 2);
  EXPECT_NEAR(Global().GetAngle(_Degree), 30, 1e-5);
  EXPECT_EQ(Global().translation.x, 12);
  EXPECT_EQ(simulation->GetTransformation(0)->GetScale(), 2);
  // The copies are objects of their own, so editing one simulation later does not change the
  // other.
  EXPECT_NE(simulation->GetTransformation(0), other->GetTransformation(0));
  EXPECT_TRUE(simulation->GetAtGroundLevel());
  EXPECT_EQ(form->CheckListBoxTrans->GetItems().GetCount(), 3);
}

TEST_F(MicroSimTransformationTools, TheFitButtonPlacesTheBoundElementOnItsInstanceEachTime) {
  host->Project()->Terrain().SetGrid(2, 10, 40, 40);
  // The form converts between host z and plan y with this value, so it has to match the terrain
  // just set.
  form->distancenorth = host->GetHeightReference();
  auto& e = dynamic_cast<FixedElementClass&>(*simulation->GetElements()->NewElement("FixedElementClass"));
  for (double t : {0.0, 10.0}) e.p_States.AddState(t, "", "", {4, 0, 6, 0}, {}, true);
  TZqHostModelInstance* lamp = World().AddModelInstance(World().AddModel("Lamp", ZqModelKind::Signal), {50, 0, 30});
  e.p_Model = lamp;
  simulation->SetNumberOfFixedAssociated(1);
  form->UpdateSimulationDetailsPanel();
  form->TrackTime = 1;
  simulation->Update2DPositions(1);
  for (int round = 0; round < 2; ++round) {
    form->BtTransWithAssoc->Click();
    e.Update2DPosition(1, simulation->GetZone());
    EXPECT_NEAR(e.p_Position2D.x, 50, 1e-3);
    EXPECT_NEAR(e.p_Position2D.z, form->distancenorth - 30, 1e-3);
    // The element is at x = 4 and the lamp at 50, so the shift is 46. It must still be 46 after
    // the second click, not added up or reset.
    EXPECT_NEAR(form->TransXSpinEdit->GetValue(), 46, 1e-3);
  }
}
