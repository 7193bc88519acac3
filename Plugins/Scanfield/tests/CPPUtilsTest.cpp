// The small helpers of CPPUtils: the dragged rectangle, the terrain's plane
// coordinates on a host terrain, enabling a tree of controls and the free
// low address space.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include "HostProject.h"
#include "TestHost.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "model/CPPUtils.h"

// The first four cases drag between the same two corners in each direction and must give the same
// rectangle. In the negative case, (-5, -7) to (-6, -9), Left is the smaller x, -6, and Top the
// larger y, -7. A drag that spans no width or no height is refused.
TEST(CPPUtils, RectCreatedByMouseDownUPSpansTheTwoPoints) {
  struct Case {
    TPoint down, up;
    bool made;
    TRect rect;  // Left, Top (the larger y), Right, Bottom (the smaller y)
  };
  const Case cases[] = {
      {{10, 20}, {30, 50}, true, {10, 50, 30, 20}},
      {{30, 50}, {10, 20}, true, {10, 50, 30, 20}},
      {{10, 50}, {30, 20}, true, {10, 50, 30, 20}},
      {{30, 20}, {10, 50}, true, {10, 50, 30, 20}},
      {{-5, -7}, {-6, -9}, true, {-6, -7, -5, -9}},
      {{10, 20}, {10, 50}, false, {}},  // same x
      {{10, 20}, {30, 20}, false, {}},  // same y
      {{10, 20}, {10, 20}, false, {}},  // same point
  };
  for (const Case& c : cases) {
    TZqPaintBoxDisplayerClass displayer;
    displayer.SetPosKeyDown(c.down);
    displayer.SetPosKeyUP(c.up);
    // A refused drag must leave the caller's rectangle as it was passed in, so it starts with
    // values that match no expected result.
    const TRect untouched{1, 2, 3, 4};
    TRect rect = untouched;
    EXPECT_EQ(displayer.RectCreatedByMouseDownUP(rect), c.made) << c.down.X << "," << c.down.Y;
    EXPECT_EQ(rect, c.made ? c.rect : untouched) << c.down.X << "," << c.down.Y;
  }
}

// One field differs at a time: b is set back to a before resetgllist changes, so the second
// inequality rests on that flag alone and not on OFFSET.
TEST(CPPUtils, OpenGLObjectInfosAreEqualWhenEveryFieldIs) {
  TOpenGLObjectInfo a;
  a.CenterPos = {1, 2};
  a.rotate = {0, 90, 0};
  a.scale = 2;
  TOpenGLObjectInfo b = a;
  EXPECT_EQ(a, b);
  b.OFFSET.z = 0.5f;
  EXPECT_NE(a, b);
  b = a;
  b.resetgllist = true;
  EXPECT_NE(a, b);
}

TEST(CPPUtils, PlaneCoordinatesOnTheHostTerrain) {
  TZqTestHost host;
  host->NewProject("Site");
  auto* project = dynamic_cast<TZqHostProject*>(host->GetProject());
  ASSERT_NE(project, nullptr);
  project->CoordinateSystemOption().SetWorldOffset(100, -50);
  // The depth comes from the second and fourth arguments: 24 * 2.5 = 60.
  project->Terrain().SetGrid(40, 24, 3.0, 2.5);  // 60 m north to south
  IZqTerrain* terrain = project->GetTerrain();
  IZqCoordinateSystemOption* option = project->GetCoordinateSystemOption();
  EXPECT_DOUBLE_EQ(GetDistanceOFNorthEast(terrain), 60);

  // rdX = x - 100, rdY = 60 - (z + 50).
  struct Case {
    double x, z, rdX, rdY;
  };
  // Traced for the first case: rdX = 20 - 100 = -80 and rdY = 60 - (15 + 50) = -5.
  const Case cases[] = {{20, 15, -80, -5}, {100, 10, 0, 0}, {250.5, -40, 150.5, 50}, {0, 0, -100, 10}};
  for (const Case& c : cases) {
    double rdX = 0, rdY = 0;
    ConvertCornidateWorld2RD(c.x, c.z, rdX, rdY, terrain, option);
    EXPECT_DOUBLE_EQ(rdX, c.rdX) << c.x << "," << c.z;
    EXPECT_DOUBLE_EQ(rdY, c.rdY) << c.x << "," << c.z;
    double x = 0, z = 0;
    // The way back starts from the expected values, not from the ones just computed, so an error
    // in one direction cannot cancel an error in the other.
    ConvertCornidateRD2World(c.rdX, c.rdY, x, z, terrain, option);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(z, c.z);
  }

  double rdX = 0, rdY = 0;
  EXPECT_THROW(GetDistanceOFNorthEast(nullptr), EZqAssertionFailed);
  EXPECT_THROW(ConvertCornidateWorld2RD(0, 0, rdX, rdY, nullptr, option), EZqAssertionFailed);
  EXPECT_THROW(ConvertCornidateRD2World(0, 0, rdX, rdY, terrain, nullptr), EZqAssertionFailed);
}

// The edit sits two levels down, inside the group, so the recursive round must go deeper than the
// panel's direct children.
TEST(CPPUtils, SetWinControlReachesEveryControlInsideWhenRecursive) {
  for (bool recursive : {false, true}) {
    Owned<TPanel> panel = Create<TPanel>(nullptr);
    TGroupBox* group = CreateComponent<TGroupBox>(panel.get());
    group->SetParent(panel.get());
    TEdit* edit = CreateComponent<TEdit>(panel.get());
    edit->SetParent(group);
    TLabel* label = CreateComponent<TLabel>(panel.get());
    label->SetParent(panel.get());

    SetWinControl(false, panel.get(), recursive);
    EXPECT_FALSE(panel->GetEnabled());
    // GetEnabled reports a control's own flag: without recursion the children still answer true
    // although their panel is disabled.
    for (TControl* inside : {static_cast<TControl*>(group), static_cast<TControl*>(edit),
                             static_cast<TControl*>(label)})
      EXPECT_EQ(inside->GetEnabled(), !recursive) << recursive;

    // Enabling works downwards from the group, so the panel above stays disabled. The edit ends
    // enabled in both rounds: recursion turns it back on, and without recursion it had not been
    // turned off.
    SetWinControl(true, group, recursive);
    EXPECT_TRUE(group->GetEnabled());
    EXPECT_FALSE(panel->GetEnabled());
    EXPECT_EQ(edit->GetEnabled(), true) << recursive;
  }
}

TEST(CPPUtils, LargestFreeRegionBelowTwoGigabytes) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  const uint64_t before = GetLargestFreeMemRegion();
  EXPECT_GT(before, 0u);
  EXPECT_LE(before, 2 * kGiB);

  // A page reserved at 1 GiB splits the low space into two halves at most
  // 1 GiB each.
  void* at = reinterpret_cast<void*>(kGiB);
  // PROT_NONE takes the address range without usable memory. MAP_FIXED_NOREPLACE fails rather than
  // replace an existing mapping; a kernel that does not know the flag treats the address as a hint
  // and may map elsewhere, hence the comparison and the unmapping below.
  void* page = mmap(at, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (page != at) {
    if (page != MAP_FAILED) munmap(page, 4096);
    GTEST_SKIP() << "the address 1 GiB is taken in this process";
  }
  // Measured while the page is still mapped; unmapping it first would join the two halves again.
  const uint64_t split = GetLargestFreeMemRegion();
  munmap(page, 4096);
  EXPECT_GT(split, 0u);
  EXPECT_LE(split, kGiB);
  EXPECT_LE(split, before);
}

TEST(CPPUtils, FindModelInstanceTakesTheFirstInstanceOfTheNamedModel) {
  TZqTestHost host;
  EXPECT_EQ(FindModelInstance(host->GetProject(), "Sedan"), nullptr);  // no project
  host->NewProject("Site");
  IZqModelResource* truck = host->World()->AddModel("Truck");
  IZqModelResource* sedan = host->World()->AddModel("Sedan");
  // The truck's instance comes first, so finding the sedan means matching the model's name rather
  // than taking the first instance in the project.
  host->World()->AddModelInstance(truck, {0, 0, 0});
  IZqModelInstance* first = host->World()->AddModelInstance(sedan, {10, 0, 0});
  host->World()->AddModelInstance(sedan, {20, 0, 0});
  EXPECT_EQ(FindModelInstance(host->GetProject(), "Sedan"), first);
  EXPECT_NE(FindModelInstance(host->GetProject(), "Truck"), nullptr);
  EXPECT_EQ(FindModelInstance(host->GetProject(), "sedan"), nullptr);  // names match exactly
  EXPECT_EQ(FindModelInstance(host->GetProject(), "Bus"), nullptr);
}
