// The road slider: without a centre line, over the scan planes of an
// untraced one and over the chain items of a traced one, the position of a
// plane beyond the count, digit grouping and the objects it accepts.
#include "pclRoadWindowsTest.h"
#include "roads/PointsLine.h"
#include "windows/F_RoadSlider.h"

namespace {

class FrameRoadSlider : public pclRoadWindowsTest {
 protected:
  // The base fixture is set up first because the tests build on its model, cloud and scan. The
  // handler only counts, so a test can tell a user's move from a refresh.
  void SetUp() override {
    pclRoadWindowsTest::SetUp();
    slider = Create<TFrameRoadSlider>(nullptr);
    slider->OnChange = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    // The slider goes before the base fixture, since it may still hold a road or plane that
    // belongs to the base's model.
    slider.reset();
    pclRoadWindowsTest::TearDown();
  }
  std::string Texts() const {
    return slider->StaticTextCurrentPos->GetCaption() + " " + slider->StaticTextTotal->GetCaption();
  }

  Owned<TFrameRoadSlider> slider;
  int changes = 0;
};

}  // namespace

TEST_F(FrameRoadSlider, WithoutACentreLineItShowsDashesAndADisabledTrackBar) {
  // A real road enables the bar first, so the disabled state further down is shown to come from
  // taking the road away and not from a freshly built slider.
  slider->SetRoad(AddRoad(false));
  slider->UpdateEditors(nullptr);
  EXPECT_TRUE(slider->TrackBar->GetEnabled());
  slider->SetRoad(nullptr);
  slider->UpdateEditors(nullptr);
  EXPECT_EQ(Texts(), "--- / ---");
  EXPECT_EQ(slider->StaticTextName->GetCaption(), "Name :");
  EXPECT_EQ(slider->StaticTextObjectName->GetCaption(), "");
  EXPECT_FALSE(slider->TrackBar->GetEnabled());
  // Without a road the bar falls back to the range 1 to 10 at position 1, and resetting it this
  // way must not fire OnChange.
  EXPECT_EQ(slider->TrackBar->GetMin(), 1);
  EXPECT_EQ(slider->TrackBar->GetMax(), 10);
  EXPECT_EQ(slider->TrackBar->GetPosition(), 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(FrameRoadSlider, AnEmptyChainStepsOverPlanesAndATracedOneOverChainItems) {
  PCLRoadClass* road = AddRoad(false);
  slider->SetRoad(road);
  slider->UpdateEditors(nullptr);
  EXPECT_EQ(slider->GetSelectionMode(), _smPlane);
  EXPECT_EQ(slider->StaticTextObjectName->GetCaption(), road->Name());
  EXPECT_EQ(slider->TrackBar->GetMax(), cloud->GetNumberOfPlanes());
  EXPECT_EQ(slider->TrackBar->GetPageSize(), 30);
  // Positions count from 1 like the planes, so 12 selects GetPlane(12). Moving the bar as a user
  // fires OnChange once; the refresh before it added nothing.
  slider->TrackBar->SetPositionAsUser(12);
  EXPECT_EQ(slider->GetCurrentObject(), cloud->GetPlane(12));
  EXPECT_EQ(slider->GetCurrentPlane(), cloud->GetPlane(12));
  EXPECT_EQ(slider->GetCurrentLineItem(), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(slider->StaticTextCurrentPos->GetCaption(), "12");

  // Tracing needs a start point, here the middle point of profile 0 on plane 1. MakeCenterLine
  // then fills the chain, and the next refresh switches the mode from planes to line items.
  road->AddNewURPoint(cloud->GetPlane(1))->SetPointIndex(scan.Index(0, scan.Middle()));
  road->MakeCenterLine();
  slider->SetCurrentObject(nullptr);
  slider->UpdateEditors(nullptr);
  EXPECT_EQ(slider->GetSelectionMode(), _smLineItem);
  PointsLineClass& chain = *road->GetCenterLine();
  EXPECT_EQ(slider->TrackBar->GetMax(), chain.GetNumberOfLineItems());
  slider->TrackBar->SetPositionAsUser(5);
  EXPECT_EQ(slider->GetCurrentLineItem(), chain.GetLineItem(5));
  // With a line item selected, the current plane is the one that item lies on.
  EXPECT_EQ(slider->GetCurrentPlane(), chain.GetLineItem(5)->GetPlane());
  // A current item is shown at its place in the chain.
  slider->SetCurrentObject(chain.GetLineItem(9));
  slider->UpdateEditors(nullptr);
  EXPECT_EQ(slider->TrackBar->GetPosition(), 9);
}

TEST_F(FrameRoadSlider, APlaneSerialBeyondTheCountPutsTheBarAtItsMaximum) {
  slider->SetRoad(AddRoad(false));
  PointsPlaneClass* plane = cloud->GetPlane(4);
  // 5000 lies above the bar's maximum, so the refresh has to stop at the maximum, and doing so
  // must not count as a change.
  plane->SetSerialNo(5000);
  slider->SetCurrentObject(plane);
  slider->UpdateEditors(nullptr);
  EXPECT_EQ(slider->TrackBar->GetPosition(), slider->TrackBar->GetMax());
  EXPECT_EQ(changes, 0);
}

TEST_F(FrameRoadSlider, TheTextsUseDigitGrouping) {
  // The old cloud goes with its model, so the pointer is taken anew from the fresh model before
  // the scan fills it.
  model.reset();
  model = Create<PointCloudModelClass>(nullptr);
  cloud = model->AppendNewPointCloud();
  scan.Profiles = 12345;
  // Three points per profile keep the cloud small, 37,035 points, while the 12,345 planes still
  // give a total that needs a separator.
  scan.PointsPerProfile = 3;
  scan.Spacing = 1;
  scan.FillCloud(*cloud);
  ASSERT_EQ(cloud->GetNumberOfPlanes(), 12345);
  slider->SetRoad(model->AppendNewRoad(cloud));
  slider->UpdateEditors(nullptr);
  slider->TrackBar->SetPositionAsUser(1234);
  EXPECT_EQ(Texts(), "1,234 / 12,345");
}

TEST_F(FrameRoadSlider, OnlyPlanesAndLineItemsCanBeCurrent) {
  PCLRoadClass* road = AddRoad(false);
  try {
    slider->SetCurrentObject(road);
    FAIL() << "a centre line was taken";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Invalid class type of value");
  }
  // The refused object must leave the selection as it was, which is empty here.
  EXPECT_EQ(slider->GetCurrentObject(), nullptr);
}
