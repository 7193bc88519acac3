// The property functions over the world's objects: kinds by host class
// name, model groups, road parts and the computed properties.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "TestHost.h"
#include "World.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "core/GlintworkPropertyFunctions.h"
#include "tests/GlintworkTestObjects.h"

namespace {

// The functions find their values through the global live store, so SetUp installs one with the
// default hues in property 0 and TearDown removes it before it is destroyed. Most tests then ask
// for a property by index. Indexes 0 to 3 come from the store, and 4 to 8 are worked out from the
// object, its model or the world.
class GlintworkPropertyFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("Glint");
    world = host->World();
    store = Create<CustomShaderSampleRenderingPropertyClass>();
    store->SetProperty(0, DEFAULT_HUE_PROPERTY);
    SetLiveRenderingProperties(store.get());
  }
  void TearDown() override { SetLiveRenderingProperties(nullptr); }
  // The value an object gets, NaN for none.
  double ValueOf(IZqDBObject* aObject, IZqDBObject* aModel, int aIndex) {
    double value = 0;
    // Folds the two results into one: false becomes NaN, so a real 0 stays distinct from no value.
    return FuncRenderingPropertyForInstance(aObject, aModel, aIndex, value, &world->Services()) ? value
                                                                                                  : std::nan("");
  }

  TZqTestHost host;
  TZqHostWorld* world = nullptr;
  Owned<CustomShaderSampleRenderingPropertyClass> store;
};

// Accepts just the one NaN pattern used for "no value", where std::isnan would accept any NaN.
bool IsNoValue(double aValue) { return std::bit_cast<uint64_t>(aValue) == 0xFFF8000000000000ull; }

}  // namespace

TEST_F(GlintworkPropertyFunctions, KindsComeFromExactClassNames) {
  struct Case {
    const char* name;
    double hue;  // NaN: no value
  };
  // The match is exact, including case: "Tree3DInstanceclass", with a small c, has a hue and
  // "Tree3DInstanceClass" has none. The sky's 0 is a real value and must not be taken for a
  // missing one.
  const Case cases[] = {
      {"CrowdCharacterInstanceClass", 80}, {"Tree3DInstanceclass", 280}, {"RoadTreeInstanceClass", 280},
      {"Tree3DInstanceClass", NAN},        {"SkyClass", 0},              {"SunClass", NAN},
      {"RoadClass", NAN},                  {"River3DClass", 300},        {"", NAN},
  };
  for (const Case& c : cases) {
    NamedObject object(c.name);
    const double value = ValueOf(&object, nullptr, 0);
    if (std::isnan(c.hue)) {
      EXPECT_TRUE(std::isnan(value)) << c.name;
    } else {
      EXPECT_EQ(value, c.hue) << c.name;
    }
  }
  EXPECT_EQ(SearchInstanceType(nullptr), NO_INSTANCE_TYPE);
}

TEST_F(GlintworkPropertyFunctions, ModelsTakeTheirGroupsValue) {
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  TZqHostThreeDeeModel* box = world->AddModel("Box", ZqModelKind::Scenery);
  IZqCarInstance* car = world->CreateCar(sedan, {0, 0, 0}, 0);
  EXPECT_EQ(ValueOf(car, sedan, 0), 20) << "Vehicle";
  // A missing model is not an error; the object gets the value of the Unknown group.
  EXPECT_EQ(ValueOf(car, nullptr, 0), 300) << "no model: Unknown";
  EXPECT_EQ(ValueOf(world->AddModelInstance(box, {1, 0, 1}, true), box, 0), 300);
  EXPECT_EQ(SearchModelGroup(car), 0) << "an instance is no model resource";
}

TEST_F(GlintworkPropertyFunctions, RoadPartsTakeTheirPartsValue) {
  TZqHostRoad* road = world->AddRoad("Main", {0, 0, 0}, 0, {{50, 0}}, 1, 3.5);
  double value = 0;
  ASSERT_TRUE(FuncRenderingPropertyForRoadPart(road, nullptr, rpBridge, 0, value));
  EXPECT_EQ(value, 120);
  // Index 5 has no meaning for a road part, and a missing road has no value at all; both are
  // reported by returning false.
  EXPECT_FALSE(FuncRenderingPropertyForRoadPart(road, nullptr, rpBridge, 5, value));
  EXPECT_FALSE(FuncRenderingPropertyForRoadPart(nullptr, nullptr, rpBridge, 0, value));

  // A river answers every index with the river's value, also where it has none.
  TZqHostRoad* river = world->AddRoad("Stream", {10, 0, 0}, 0, {{50, 0}}, 1, 6);
  river->SetRiver(true);
  ASSERT_TRUE(FuncRenderingPropertyForRoadPart(river, nullptr, rpRoad, 0, value));
  EXPECT_EQ(value, 300);
  // Set to 0 first, so that the NaN below must have been written by the call. For rivers, a true
  // result does not promise a number, and callers have to look at the value too.
  value = 0;
  ASSERT_TRUE(FuncRenderingPropertyForRoadPart(river, nullptr, rpRoad, 5, value));
  EXPECT_TRUE(IsNoValue(value));
}

TEST_F(GlintworkPropertyFunctions, DefaultsByIndex) {
  // An object without a value gets -1 for property 0. Index 8 has no default even though objects
  // can have a value for it, as the mark cases further down show.
  EXPECT_EQ(FuncRenderingPropertyDefault(0), -1);
  EXPECT_EQ(FuncRenderingPropertyDefault(5), 0);
  EXPECT_TRUE(IsNoValue(FuncRenderingPropertyDefault(8)));
  EXPECT_TRUE(IsNoValue(FuncRenderingPropertyDefault(-1)));
}

TEST_F(GlintworkPropertyFunctions, ComputedPropertiesOfTheWorldsObjects) {
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  TZqHostCharacter* walker = world->CreateCharacterWithoutModel();
  // A character's speed is set in km/h but reported in m/s: 36 / 3.6 = 10. The car below is set in
  // m/s, so its 12 comes back unchanged.
  walker->SetSpeed(36);
  EXPECT_DOUBLE_EQ(ValueOf(walker, nullptr, 4), 10);
  EXPECT_TRUE(std::isnan(ValueOf(walker, nullptr, 5))) << "no acceleration for a character";

  TZqHostCar* car = world->CreateCar(sedan, {30, 0, 40}, 0);
  car->SetSpeedMS(12);
  EXPECT_DOUBLE_EQ(ValueOf(car, sedan, 4), 12);
  EXPECT_EQ(ValueOf(car, sedan, 5), car->GetAccelerationVector().z);

  // The eye: the camera, then the driven car.
  TZqOpenGL* view = ZqMust(world->Services().GetMainForm()->GetOpenGL());
  // The other car stands at the origin, 30 from this eye point. Once a car at (30, 0, 40) is
  // driven, that car is the eye instead, and the distance becomes the root of 900 + 1600, which is
  // 50.
  view->GetCamera()->GetEyePoint()->Set(30, 0, 0);
  TZqHostCar* other = world->CreateCar(sedan, {0, 0, 0}, 0);
  EXPECT_NEAR(ValueOf(other, sedan, 6), 30, 1e-5);
  host->Scene().SetDrivenCar(car);
  EXPECT_NEAR(ValueOf(other, sedan, 6), 50, 1e-5);
  host->Scene().SetDrivenCar(nullptr);

  // Property 8 depends on the name of the object passed as model: "Soft" gives 1, "Hard" gives 2,
  // and another name or no model gives 0.
  NamedObject soft("MarkClass", "Soft"), hard("MarkClass", "Hard"), plain("MarkClass");
  EXPECT_EQ(ValueOf(car, &soft, 8), 1);
  EXPECT_EQ(ValueOf(car, &hard, 8), 2);
  EXPECT_EQ(ValueOf(car, &plain, 8), 0);
  EXPECT_EQ(ValueOf(car, nullptr, 8), 0);
  // 8 is the last index, so 9 has no value.
  EXPECT_TRUE(std::isnan(ValueOf(car, nullptr, 9)));
}

TEST_F(GlintworkPropertyFunctions, TerrainHeightIsTheFirstSurfaceHeight) {
  TZqHostRoad* road = world->AddRoad("Bridge", {50, 0, 0}, 0, {{100, 0}}, 2, 3.5);
  // The sloping profile gives the road heights other than the flat ground's, so the order in which
  // the surfaces are returned matters.
  road->SetProfile({{0, 6}, {100, 10}});
  TZqHostThreeDeeModel* box = world->AddModel("Box", ZqModelKind::Scenery);
  TZqHostModelInstance* onRoad = world->AddModelInstance(box, {50, 0, 25});
  // The expected height comes from the project's own query at the same x and z, so the test does
  // not depend on how the slope is interpolated.
  const HeightResultArrayType heights = host->GetProject()->GetHeights(50, 25, ZqGround::SurfaceKinds);
  // Has to stop the test when the list is empty, because front() on an empty vector is undefined.
  ASSERT_FALSE(heights.empty());
  EXPECT_EQ(ValueOf(onRoad, box, 7), heights.front().Height);
  EXPECT_TRUE(std::isnan(ValueOf(world->AddModelInstance(box, {500, 0, 500}), box, 7))) << "no ground there";
}
