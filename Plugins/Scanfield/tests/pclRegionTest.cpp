// Selection regions: the five shapes' inside tests on and around their
// boundaries, the collection, the project XML, and drawing in the test
// host's 3D view (directly and through the host's custom objects).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/PointCloudModel.h"
#include "core/PointCloudSettings.h"
#include "project/ReadPclDBObject.h"
#include "project/WritePclDBObject.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqPclModel.h"
#include "ZqSAX/ZqSAX.h"
#include "regions/pclBoxRegion.h"
#include "regions/pclCylinderRegion.h"
#include "regions/pclPlaneRegion.h"
#include "regions/pclRectangleRegion.h"
#include "regions/pclRegion.h"
#include "core/pclRenderOption.h"
#include "regions/pclSphereRegion.h"
#include "pclViewTest.h"

namespace {

// One degree in radians. The angle setters take radians, so the tests write an angle as a count of
// degrees times this.
constexpr double kDegree = DegToRad(1);

// The model the regions belong to, with the parts of it they use at hand.
class pclRegionTestModelClass : public PointCloudModelClass {
  PCL_DB_CLASS(pclRegionTestModelClass)
 public:
  using PointCloudModelClass::PointCloudModelClass;

  // The base step runs first, so the shortcuts are taken from a model that has finished its own
  // construction.
  void AfterConstruction() override {
    PointCloudModelClass::AfterConstruction();
    Setting = &Settings().View();
    Option = &RenderOption();
    // The qualified call is needed because the member Regions hides the base class method of the
    // same name.
    Regions = &PointCloudModelClass::Regions();
  }

  // These pointers are borrowed, not owned. They are null until AfterConstruction has run and are
  // valid only as long as the model lives.
  PointCloudViewSettingClass* Setting = nullptr;
  pclRenderOptionClass* Option = nullptr;
  pclRegionCollectionClass* Regions = nullptr;
};

// A shape whose drawing fails, for the clean-up after a failure.
class pclFailingRegionClass : public pclCustomRegionClass {
  PCL_DB_CLASS(pclFailingRegionClass)
 public:
  using pclCustomRegionClass::pclCustomRegionClass;
  std::string GetTypeStr() override { return "Failing"; }

 protected:
  // No test asks this shape for a point, so a fixed answer is enough to make the class concrete.
  bool DoIsInside(const TPoint3D&, double) override { return false; }
  void DoRenderOpenGL(pclRenderOptionClass*) override {
    // The matrix is changed before the throw, so the failure comes in the middle of drawing, with
    // GL state already touched, and the caller has something to put back.
    glTranslated(1, 2, 3);
    throw EZqError("drawing failed");
  }
};

}  // namespace

// ---------------------------------------------------------------- inside tests

namespace {

// One row of the table: a point in the region's own frame, the tolerance handed to IsInside, and
// the answer expected for that pair.
struct InsideCase {
  TPoint3D local;
  double tolerance;
  bool inside;
};

// A shape with its rows. The function adds a new region to the given collection, which owns it,
// and returns a borrowed pointer, so both inside tests can build the same shapes in collections of
// their own.
struct ShapeCases {
  const char* name;
  std::function<pclCustomRegionClass*(pclRegionCollectionClass&)> make;
  std::vector<InsideCase> cases;
};

// The shapes differ in how they treat a point exactly on the boundary. The rectangle and the
// cylinder compare strictly and count it as outside; the box, the plane and the sphere count it as
// inside. The negative box is the strict complement of the box, whereas both planes keep the
// points lying on them. A change from < to <= in a shape shows up in the rows that sit on a limit.
std::vector<ShapeCases> InsideTable() {
  return {
      {"rectangle 4 x 6",
       [](pclRegionCollectionClass& c) {
         // Half of each size is the limit, widened by the tolerance and compared strictly: for x
         // that is 2, so 2.5 passes with tolerance 0.6 (limit 2.6) but not with 0.5 (limit 2.5).
         // The height plays no part.
         auto* r = c.AddNew<pclRectangleRegionClass>();
         r->SetXSize(4);
         r->SetZSize(6);
         return r;
       },
       {{{2, 0, 0}, 0, false},          // on a side: outside
        {{0, 0, 3}, 0, false},
        {{1.999, 0, 2.999}, 0, true},
        {{1.5, 1e6, -2.5}, 0, true},    // far above
        {{-1.5, -1e6, 2.5}, 0, true},   // far below
        {{2.5, 0, 0}, 0.6, true},       // the tolerance widens it
        {{2.5, 0, 0}, 0.5, false},
        {{0, 0, -3.2}, 0.25, true}}},
      {"rectangle of zero size",
       [](pclRegionCollectionClass& c) { return c.AddNew<pclRectangleRegionClass>(); },
       {{{0, 0, 0}, 0, false}, {{0.0625, 7, -0.0625}, 0.125, true}, {{0.125, 0, 0}, 0.125, false}}},
      {"box 4 x 2 x 6",
       [](pclRegionCollectionClass& c) {
         // The limits are 2, 1 and 3, inclusive on all three axes. With tolerance 0.5 they become
         // 2.5, 1.5 and 3.5, which is why the widened corner (2.5, 1.5, 3.5) still counts and
         // 2.501 does not.
         auto* b = c.AddNew<pclBoxRegionClass>();
         b->SetXSize(4);
         b->SetYSize(2);
         b->SetZSize(6);
         return b;
       },
       {{{2, 0, 0}, 0, true},  // on a face: inside
        {{-2, 1, 3}, 0, true},  // a corner
        {{2.001, 0, 0}, 0, false},
        {{0, 1.001, 0}, 0, false},
        {{0, 0, -3.001}, 0, false},
        {{0, 50, 0}, 0, false},  // a box is bounded above
        {{2.5, 0, 0}, 0.5, true},
        {{2.5, 1.5, 3.5}, 0.5, true},
        {{2.501, 0, 0}, 0.5, false}}},
      {"box of zero size",
       [](pclRegionCollectionClass& c) { return c.AddNew<pclBoxRegionClass>(); },
       {{{0, 0, 0}, 0, true}, {{0.001, 0, 0}, 0, false}, {{0.001, 0, 0}, 0.001, true}}},
      {"negative box 4 x 2 x 6",
       [](pclRegionCollectionClass& c) {
         // For a negative box the tolerance shrinks the excluded core instead of growing the box.
         // At 0.5 the core reaches to 1.5 in x and 0.5 in y, so x = 1.6 is accepted, while x = 1.5
         // and y = 0.4 are still refused.
         auto* b = c.AddNew<pclBoxRegionClass>();
         b->SetXSize(4);
         b->SetYSize(2);
         b->SetZSize(6);
         b->SetNegative(true);
         return b;
       },
       {{{0, 0, 0}, 0, false},
        {{2, 0, 0}, 0, false},  // on a face: not outside
        {{2.001, 0, 0}, 0, true},
        {{0, -1.5, 0}, 0, true},
        {{100, 100, 100}, 0, true},
        {{1.6, 0, 0}, 0.5, true},  // within the band of width t inside a face
        {{1.5, 0, 0}, 0.5, false},
        {{0, 0.4, 0}, 0.5, false}}},
      {"plane",
       [](pclRegionCollectionClass& c) { return c.AddNew<pclPlaneRegionClass>(); },
       {{{0, 0, 0}, 0, true},  // on the plane
        {{1e5, -1e5, 0.001}, 0, true},
        {{3, 4, -0.001}, 0, false},
        {{0, 0, -0.125}, 0.125, true},
        {{0, 0, -0.13}, 0.125, false}}},
      {"negative plane",
       [](pclRegionCollectionClass& c) {
         // The plain plane keeps local z >= -tolerance. The negative one mirrors that to z <=
         // tolerance, so 0.125 is accepted at tolerance 0.125 and 0.13 is not.
         auto* p = c.AddNew<pclPlaneRegionClass>();
         p->SetNegative(true);
         return p;
       },
       {{{0, 0, 0}, 0, true},
        {{3, 4, -50}, 0, true},
        {{0, 0, 0.001}, 0, false},
        {{0, 0, 0.125}, 0.125, true},
        {{0, 0, 0.13}, 0.125, false}}},
      {"sphere of radius 10",
       [](pclRegionCollectionClass& c) { return c.AddNew<pclSphereRegionClass>(); },
       {{{10, 0, 0}, 0, true},  // on the surface: inside
        {{6, 8, 0}, 0, true},
        {{0, -6, 8}, 0, true},
        {{6, 8, 0.01}, 0, false},
        {{0, 0, 11}, 1, true},
        {{0, 0, -11.01}, 1, false}}},
      {"cylinder of radius 2.5 and height 5",
       [](pclRegionCollectionClass& c) { return c.AddNew<pclCylinderRegionClass>(); },
       {{{2.5, 0, 0}, 0, false},  // on the side: outside
        {{1.5, 0, 2}, 0, false},
        {{0, 2.5, 0}, 0, false},  // on the top
        {{0, -2.5, 0}, 0, false},
        {{1.5, 2.49, 1.99}, 0, true},
        {{0, 0, 0}, 0, true},
        {{2.9, 0, 0}, 0.5, true},
        {{0, -2.9, 0}, 0.5, true},
        {{3, 0, 0}, 0.5, false}}},
  };
}

}  // namespace

// Checks each row of the table without any rotation, so the points on a boundary can be tested
// too, through the class and through the host's interface.
TEST(pclRegion, InsideTestsOnInsideAndOutsideEachBoundary) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  for (const ShapeCases& shape : InsideTable()) {
    pclCustomRegionClass* region = shape.make(*regions);
    // Moved and raised only, so that boundaries stay exact in the scene.
    region->SetPosition({10, 2, -4});
    // dY is added to the height of the position: 2 + 1 = 3, the y of the offset used to place the
    // points below.
    region->SetDY(1);
    for (const InsideCase& c : shape.cases) {
      const TPoint3D scene = c.local + TPoint3D{10, 3, -4};
      const std::string what = std::string(shape.name) + " at (" + std::to_string(c.local.x) + ", " +
                               std::to_string(c.local.y) + ", " + std::to_string(c.local.z) + ") t " +
                               std::to_string(c.tolerance);
      EXPECT_EQ(region->IsInside(scene, c.tolerance), c.inside) << what;
      // The interface method must give the same answer as the class method, since the host sees
      // only the interface.
      EXPECT_EQ(static_cast<IzqPclRegion*>(region)->infIsInside(scene, c.tolerance), c.inside) << what;
    }
  }
}

// Repeats the table with all three angles set. The expected answers stay the same because the
// points are given in the local frame and carried into the scene by the region's own Transform.
TEST(pclRegion, InsideTestsWorkInTheTurnedLocalFrame) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  for (const ShapeCases& shape : InsideTable()) {
    pclCustomRegionClass* region = shape.make(*regions);
    region->SetPosition({-30, 4, 12});
    region->SetDY(-1.5);
    region->SetYawAngle(35 * kDegree);
    region->SetPitchAngle(-20 * kDegree);
    region->SetRollAngle(10 * kDegree);
    for (const InsideCase& c : shape.cases) {
      // Keep clear of the boundary: move the point 0.01 towards the answer.
      const TPoint3D scene = region->Transform(c.local);
      // Turning a point and turning it back rounds it, so a point on a boundary may fall on either
      // side. It is recognised by an answer that changes within 1e-9 of the tolerance, and
      // skipped: the box point (2, 0, 0) at tolerance 0 is inside at +1e-9 and outside at -1e-9.
      const bool onBoundary = region->IsInside(scene, c.tolerance + 1e-9) != region->IsInside(scene, c.tolerance - 1e-9);
      if (onBoundary) continue;
      EXPECT_EQ(region->IsInside(scene, c.tolerance), c.inside) << shape.name << " " << c.local.x;
    }
    // The local origin is the centre of every shape: the scene position
    // raised by dY.
    const TPoint3D centre = region->Transform({0, 0, 0});
    // The angles must not move the origin. The height is 4 - 1.5 = 2.5, and x and z stay as set,
    // so dY acts along the scene's vertical and not along the tilted local axis.
    EXPECT_NEAR(centre.x, -30, 1e-12);
    EXPECT_NEAR(centre.y, 2.5, 1e-12);
    EXPECT_NEAR(centre.z, 12, 1e-12);
  }
  // A box turned by 90 degrees about the vertical swaps its x and z extents.
  auto* box = regions->AddNew<pclBoxRegionClass>();
  // Unturned, the box reaches 5 in x and 1 in z. After the quarter turn it reaches 1 in scene x
  // and 5 in scene z, so (0.9, 0, 4.9) is inside and the swapped point is not. The box is
  // symmetric, so the direction of the turn does not matter here.
  box->SetXSize(10);
  box->SetYSize(1);
  box->SetZSize(2);
  box->SetYawAngle(90 * kDegree);
  EXPECT_TRUE(box->IsInside({0.9, 0, 4.9}, 0));
  EXPECT_FALSE(box->IsInside({4.9, 0, 0.9}, 0));
}

TEST(pclRegion, ShapesAnswerTheirTypesDefaultsAndInterfaces) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* rectangle = regions->AddNew<pclRectangleRegionClass>();
  auto* box = regions->AddNew<pclBoxRegionClass>();
  auto* plane = regions->AddNew<pclPlaneRegionClass>();
  auto* sphere = regions->AddNew<pclSphereRegionClass>();
  auto* cylinder = regions->AddNew<pclCylinderRegionClass>();
  EXPECT_EQ(rectangle->GetTypeStr(), "Rectangle");
  EXPECT_EQ(box->GetTypeStr(), "Box");
  EXPECT_EQ(plane->GetTypeStr(), "Plane");
  EXPECT_EQ(sphere->GetTypeStr(), "Sphere");
  EXPECT_EQ(cylinder->GetTypeStr(), "Cylinder");

  EXPECT_EQ(rectangle->XSize(), 0);
  EXPECT_EQ(rectangle->ZSize(), 0);
  EXPECT_EQ(box->XSize(), 0);
  EXPECT_FALSE(box->Negative());
  EXPECT_FALSE(plane->Negative());
  EXPECT_EQ(plane->DrawingShape(), pclPlaneDrawingShapeType::_pdsRectangle);
  EXPECT_EQ(plane->Width(), 15);
  EXPECT_EQ(plane->Height(), 10);
  EXPECT_EQ(plane->R(), 10);
  // The sphere and cylinder rows of InsideTable set no sizes and depend on these defaults.
  // Changing one of them changes what those rows test.
  EXPECT_EQ(sphere->R(), 10);
  EXPECT_EQ(cylinder->R(), 2.5);
  EXPECT_EQ(cylinder->YSize(), 5);
  EXPECT_EQ(box->GetColor(), (TColor3B{0, 0, 0}));

  // The interfaces reach the same fields.
  IZqPclBoxRegion* ibox = nullptr;
  // The pointer is written through the void** argument. ASSERT rather than EXPECT stops the test
  // on failure, because the next lines use the pointer.
  ASSERT_EQ(box->QueryInterface(IZqPclBoxRegion::IID, reinterpret_cast<void**>(&ibox)), S_OK);
  ibox->_infSetYSize(3);
  ibox->_infSetNegative(true);
  EXPECT_EQ(box->YSize(), 3);
  EXPECT_TRUE(ibox->_infGetNegative());
  IzqPclRegion* iregion = nullptr;
  ASSERT_EQ(box->QueryInterface(IzqPclRegion::IID, reinterpret_cast<void**>(&iregion)), S_OK);
  iregion->SetColor({1, 2, 3});
  EXPECT_EQ(box->GetColor(), (TColor3B{1, 2, 3}));
  IZqPclCustomObjectInstance* instance = nullptr;
  ASSERT_EQ(box->QueryInterface(IZqPclCustomObjectInstance::IID, reinterpret_cast<void**>(&instance)), S_OK);
  // A shape must refuse the interface of another shape, otherwise a caller could set a radius on a
  // box.
  void* other = nullptr;
  EXPECT_NE(box->QueryInterface(IZqPclSphereRegion::IID, &other), S_OK);

  IZqPclCylinderRegion* icylinder = nullptr;
  ASSERT_EQ(cylinder->QueryInterface(IZqPclCylinderRegion::IID, reinterpret_cast<void**>(&icylinder)), S_OK);
  icylinder->SetR(4);
  icylinder->SetYSize(1);
  EXPECT_EQ(icylinder->infGetR(), 4);
  EXPECT_EQ(cylinder->YSize(), 1);
  IZqPclRectangleRegion* irectangle = nullptr;
  ASSERT_EQ(rectangle->QueryInterface(IZqPclRectangleRegion::IID, reinterpret_cast<void**>(&irectangle)), S_OK);
  irectangle->infSetZSize(8);
  EXPECT_EQ(rectangle->ZSize(), 8);
  IZqPclPlaneRegion* iplane = nullptr;
  ASSERT_EQ(plane->QueryInterface(IZqPclPlaneRegion::IID, reinterpret_cast<void**>(&iplane)), S_OK);
  iplane->_infSetDrawingShape(pclPlaneDrawingShapeType::_pdsCircle);
  EXPECT_EQ(plane->DrawingShape(), pclPlaneDrawingShapeType::_pdsCircle);
  IZqPclSphereRegion* isphere = nullptr;
  ASSERT_EQ(sphere->QueryInterface(IZqPclSphereRegion::IID, reinterpret_cast<void**>(&isphere)), S_OK);
  isphere->_infSetR(2);
  EXPECT_EQ(sphere->R(), 2);
}

// ---------------------------------------------------------------- collection

TEST(pclRegion, TheCollectionNamesOwnsAndCountsFromOne) {
  // The collection stands alone, without a model as parent, which is enough for everything but
  // drawing.
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* first = regions->AddNew<pclSphereRegionClass>();
  auto* second = regions->AddNew<pclBoxRegionClass>();
  EXPECT_EQ(first->GetName(), "Region 1");
  EXPECT_EQ(second->GetName(), "Region 2");
  EXPECT_EQ(first->Parent(), regions.get());
  EXPECT_EQ(regions->GetNumberOfRegions(), 2);
  EXPECT_EQ(regions->GetRegion(1), first);
  EXPECT_EQ(regions->GetRegion(2), second);
  // IndexOf counts from zero while GetRegion counts from one: the same region is number 2 and
  // index 1. An unknown region gives -1.
  EXPECT_EQ(regions->IndexOf(second), 1);
  // With two regions the valid numbers are 1 and 2, so 0 and 3 are the nearest wrong ones at each
  // end.
  for (int bad : {0, 3}) EXPECT_NE(ErrorOf([&] { regions->GetRegion(bad); }), "no error") << bad;

  // Names follow the count, so they can repeat.
  regions->Delete(first);
  // One region is left after the deletion, so the new one is named from a count of 2, the name the
  // remaining box already has. A name therefore does not identify a region; the pointer or the
  // GUID does.
  auto* third = regions->AddNew<pclCylinderRegionClass>();
  EXPECT_EQ(third->GetName(), "Region 2");
  EXPECT_EQ(regions->IndexOf(third), 1);

  // A region of another collection is left alone.
  auto others = Create<pclRegionCollectionClass>(nullptr);
  auto* foreign = others->AddNew<pclPlaneRegionClass>();
  regions->Delete(foreign);
  regions->Delete(nullptr);
  EXPECT_EQ(regions->GetNumberOfRegions(), 2);
  EXPECT_EQ(regions->IndexOf(foreign), -1);
  EXPECT_EQ(others->GetNumberOfRegions(), 1);

  // Only shapes can be added.
  EXPECT_NE(ErrorOf([&] { regions->AddNew(pclClassOf<pclRegionCollectionClass>()); }), "no error");
  EXPECT_NE(ErrorOf([&] { regions->AddNew(pclClassOf<pclCustomRegionClass>()); }), "no error");
  // The three refused arguments are a class that is no region, the common base of the shapes, and
  // no class at all. The count below shows that a refused call leaves nothing half added.
  EXPECT_NE(ErrorOf([&] { regions->AddNew(nullptr); }), "no error");
  EXPECT_EQ(regions->GetNumberOfRegions(), 2);

  // Iteration follows the order of adding, and the gap left by the deleted region has closed.
  std::vector<pclCustomRegionClass*> seen;
  for (const auto& r : *regions) seen.push_back(r.get());
  EXPECT_EQ(seen, (std::vector<pclCustomRegionClass*>{second, third}));
  regions->Clear();
  EXPECT_EQ(regions->GetNumberOfRegions(), 0);
}

TEST(pclRegion, RegionsKeepTheirHostObjectsWhileTheyLive) {
  // The host is declared before the collection, so it is destroyed after it, and the regions still
  // find it when they take their objects away.
  TZqTestHost host;
  host->NewProject("regions");
  auto& objects = static_cast<TZqHostProject*>(host->GetProject())->CustomObjects();
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* box = regions->AddNew<pclBoxRegionClass>();
  // Adding a region is enough to give it a host object, even without a model.
  ASSERT_NE(box->CoInstance(), nullptr);
  EXPECT_TRUE(box->CoInstance()->GetOptionFlag());  // on for regions
  EXPECT_EQ(objects.Count(), 1);
  box->SetPosition({1, 2, 3});
  EXPECT_EQ(box->CoInstance()->GetPosition(), (TPoint3S{1, 2, 3}));
  // The host's resize gesture changes nothing of a region.
  double value = 7;
  GLPointType centre{1, 2, 3, 1};
  objects.Get(0)->Resize(value, centre);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(box->Position(), (TPoint3D{1, 2, 3}));
  // Deleting the region must take its host object along, otherwise the host would keep drawing an
  // object with no region behind it.
  regions->Delete(box);
  EXPECT_EQ(objects.Count(), 0);
}

// ---------------------------------------------------------------- XML

namespace {

// The attributes of every element named aName, in document order.
std::vector<std::vector<std::pair<std::string, std::string>>> Elements(const std::string& doc,
                                                                       const std::string& aName) {
  // Collects while the reader runs: each element whose qualified name matches gets its own list,
  // with the attributes in the order of the document.
  struct Grab : IContentHandler {
    std::string name;
    std::vector<std::vector<std::pair<std::string, std::string>>> found;
    void StartElement(const std::string&, const std::string&, const std::string& q,
                      const TAttributesImpl& a) override {
      if (q != name) return;
      // The list is added before the attributes are copied, so an element without attributes still
      // counts as found, with an empty list.
      found.emplace_back();
      for (int i = 0; i < a.GetLength(); ++i) found.back().emplace_back(a.GetQName(i), a.GetValue(i));
    }
  } grab;
  grab.name = aName;
  TSAXXMLReader reader;
  // The reader is given the address of a local object, so the parse has to finish before this
  // function returns.
  reader.SetContentHandler(&grab);
  reader.Parse(std::string_view(doc));
  return grab.found;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& aAttributes) {
  std::vector<std::string> names;
  for (const auto& [n, v] : aAttributes) names.push_back(n);
  return names;
}

// A failed write is reported as a test failure with the writer's reason. The function then returns
// whatever text came out, so the caller goes on.
std::string Write(pclDBObjectClass* aTop) {
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(WritePclDBObjectToXMLStream(aTop, out, nullptr, &error)) << error;
  return out.str();
}

// Gives back null when the document's top object is no region collection. Errors raised by the
// reader pass through to the caller, and the tests of bad values rely on that.
Owned<pclRegionCollectionClass> ReadCollection(const std::string& aDoc) {
  Owned<pclDBObjectClass> top = ReadPclDBObjectFromXMLString(aDoc);
  auto* typed = dynamic_cast<pclRegionCollectionClass*>(top.get());
  if (!typed) return nullptr;
  // Ownership moves only after the cast has succeeded. Up to here top still destroys the object,
  // so a wrong type does not leak, and releasing it before the new owner is made leaves exactly
  // one owner.
  top.release();
  return Owned<pclRegionCollectionClass>(typed);
}

// The numbers are compared exactly, without a margin: the text must bring back the very same
// doubles.
void ExpectSamePlacement(pclCustomRegionClass& a, pclCustomRegionClass& b) {
  EXPECT_EQ(a.GUID(), b.GUID());
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetColor(), b.GetColor());
  EXPECT_EQ(a.Position(), b.Position());
  EXPECT_EQ(a.DY(), b.DY());
  EXPECT_EQ(a.YawAngle(), b.YawAngle());
  EXPECT_EQ(a.RollAngle(), b.RollAngle());
  EXPECT_EQ(a.PitchAngle(), b.PitchAngle());
}

// The nine attributes shared by the shapes, in the order they are written. They take the places 0
// to 8, so a shape's own attributes start at 9.
const std::vector<std::string> kRegionAttributes = {"ID", "GUID", "Position", "dY", "Yaw", "Roll", "Pitch",
                                                    "Name", "Color"};

// The list comes in by value, so the shared constant stays as it is while the copy grows.
std::vector<std::string> With(std::vector<std::string> aNames, std::initializer_list<std::string> aMore) {
  aNames.insert(aNames.end(), aMore);
  return aNames;
}

}  // namespace

TEST(pclRegion, EveryShapeRoundTripsThroughTheProjectXml) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* rectangle = regions->AddNew<pclRectangleRegionClass>();
  rectangle->SetXSize(100.25);
  rectangle->SetZSize(0.1);
  auto* box = regions->AddNew<pclBoxRegionClass>();
  box->SetXSize(5);
  box->SetYSize(6.5);
  // Values such as 7e-5, 0.1 and 1/3 have no exact binary or short decimal form, so they show a
  // writer that cuts digits or a reader that mishandles an exponent.
  box->SetZSize(7e-5);
  box->SetNegative(true);
  auto* plane = regions->AddNew<pclPlaneRegionClass>();
  plane->SetNegative(true);
  plane->SetDrawingShape(pclPlaneDrawingShapeType::_pdsCircle);
  plane->SetWidth(3);
  plane->SetHeight(4);
  plane->SetR(1.0 / 3);
  auto* sphere = regions->AddNew<pclSphereRegionClass>();
  sphere->SetR(12.75);
  auto* cylinder = regions->AddNew<pclCylinderRegionClass>();
  cylinder->SetR(0.2);
  cylinder->SetYSize(33);
  int k = 0;
  for (const auto& r : *regions) {
    ++k;
    // Quotes, angle brackets and the ampersand have to be escaped in an attribute. Unescaped, they
    // would break the document or change the name.
    r->SetName("Region \"" + std::to_string(k) + "\" <&>");
    r->SetColor({static_cast<uint8_t>(k), 128, 255});
    // Using k gives each region its own placement, so values swapped between two regions would be
    // noticed.
    r->SetPosition({-1234.5 + k, 0.1 * k, 1e6 / 3});
    r->SetDY(0.25 * k);
    r->SetYawAngle(0.1 * k);
    r->SetRollAngle(-0.2 * k);
    r->SetPitchAngle(1.0 / (k + 2));
  }

  const std::string doc = Write(regions.get());
  // The names are compared letter for letter because projects are read back by them. The spelling
  // "YSixe" is part of the format, and in a rectangle it holds ZSize().
  EXPECT_EQ(Names(Elements(doc, "pclRectangleRegionClass").at(0)), With(kRegionAttributes, {"XSize", "YSixe"}));
  EXPECT_EQ(Names(Elements(doc, "pclBoxRegionClass").at(0)),
            With(kRegionAttributes, {"XSize", "YSixe", "ZSixe", "Negative"}));
  EXPECT_EQ(Names(Elements(doc, "pclPlaneRegionClass").at(0)),
            With(kRegionAttributes, {"Negative", "DrawingShape", "Width", "Height", "R"}));
  EXPECT_EQ(Names(Elements(doc, "pclSphereRegionClass").at(0)), With(kRegionAttributes, {"R"}));
  EXPECT_EQ(Names(Elements(doc, "pclCylinderRegionClass").at(0)), With(kRegionAttributes, {"R", "YSize"}));
  const auto boxAttributes = Elements(doc, "pclBoxRegionClass").at(0);
  EXPECT_EQ(boxAttributes.back().second, "True");
  EXPECT_EQ(Elements(doc, "pclRectangleRegionClass").at(0).back().second, "0.1");  // the z extent
  // Place 10 follows from the nine shared attributes at 0 to 8 and Negative at 9.
  EXPECT_EQ(Elements(doc, "pclPlaneRegionClass").at(0)[10].second, "_pdsCircle");
  // Place 8 is the colour. The sphere is the fourth region, so its first component is k = 4.
  EXPECT_EQ(Elements(doc, "pclSphereRegionClass").at(0)[8].second, "4 128 255");

  auto back = ReadCollection(doc);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetNumberOfRegions(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(back->GetRegion(i)->ClassName(), regions->GetRegion(i)->ClassName());
    // The regions read back must belong to the new collection, not to the one that was written.
    EXPECT_EQ(back->GetRegion(i)->Parent(), back.get());
    ExpectSamePlacement(*back->GetRegion(i), *regions->GetRegion(i));
  }
  auto* r2 = dynamic_cast<pclRectangleRegionClass*>(back->GetRegion(1));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->XSize(), 100.25);
  EXPECT_EQ(r2->ZSize(), 0.1);
  auto* b2 = dynamic_cast<pclBoxRegionClass*>(back->GetRegion(2));
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->XSize(), 5);
  EXPECT_EQ(b2->YSize(), 6.5);
  EXPECT_EQ(b2->ZSize(), 7e-5);
  EXPECT_TRUE(b2->Negative());
  auto* p2 = dynamic_cast<pclPlaneRegionClass*>(back->GetRegion(3));
  ASSERT_NE(p2, nullptr);
  EXPECT_TRUE(p2->Negative());
  EXPECT_EQ(p2->DrawingShape(), pclPlaneDrawingShapeType::_pdsCircle);
  EXPECT_EQ(p2->Width(), 3);
  EXPECT_EQ(p2->Height(), 4);
  EXPECT_EQ(p2->R(), 1.0 / 3);
  auto* s2 = dynamic_cast<pclSphereRegionClass*>(back->GetRegion(4));
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s2->R(), 12.75);
  auto* c2 = dynamic_cast<pclCylinderRegionClass*>(back->GetRegion(5));
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->R(), 0.2);
  EXPECT_EQ(c2->YSize(), 33);

  // Written again, the document is the same.
  EXPECT_EQ(Write(back.get()), doc);
}

TEST(pclRegion, TruthValuesShapeNamesAndMissingAttributesAsTheyAreRead) {
  // The documents are put together by hand here, since the writer would never produce these
  // spellings.
  const std::string head = "<pclRegionCollectionClass ID=\"1\" GUID=\"{11111111-2222-3333-4444-555555555555}\">";
  const std::string tail = "</pclRegionCollectionClass>";
  struct Case {
    std::string negative;
    // Words are matched in any case and with blanks around them. A number is true unless it is
    // zero, so even -2.5 gives true.
    bool value;
  } cases[] = {{"True", true}, {"FALSE", false}, {"tRuE", true}, {"false", false},
               {"0", false}, {"1", true},       {"-2.5", true}, {" true ", true}};
  for (const Case& c : cases) {
    auto regions = ReadCollection(head + "<pclBoxRegionClass ID=\"2\" Negative=\"" + c.negative + "\"/>" + tail);
    ASSERT_NE(regions, nullptr) << c.negative;
    auto* box = dynamic_cast<pclBoxRegionClass*>(regions->GetRegion(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Negative(), c.value) << c.negative;
  }
  // A box without the attribute is not negative; a plane names its shape
  // by the member in any case.
  auto regions = ReadCollection(head + "<pclBoxRegionClass ID=\"2\" XSize=\"3\"/>" +
                                "<pclPlaneRegionClass ID=\"3\" DrawingShape=\"_PDSCIRCLE\"/>" +
                                "<pclPlaneRegionClass ID=\"4\" DrawingShape=\"_pdsHexagon\"/>" + tail);
  ASSERT_NE(regions, nullptr);
  ASSERT_EQ(regions->GetNumberOfRegions(), 3);
  auto* box = dynamic_cast<pclBoxRegionClass*>(regions->GetRegion(1));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->Negative());
  EXPECT_EQ(box->XSize(), 3);
  auto* circle = dynamic_cast<pclPlaneRegionClass*>(regions->GetRegion(2));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->DrawingShape(), pclPlaneDrawingShapeType::_pdsCircle);
  // An unknown shape name does not stop the read. The plane then has a shape that is neither of
  // the two named ones, a state the drawing has to cope with.
  auto* unknown = dynamic_cast<pclPlaneRegionClass*>(regions->GetRegion(3));
  ASSERT_NE(unknown, nullptr);
  EXPECT_NE(unknown->DrawingShape(), pclPlaneDrawingShapeType::_pdsRectangle);
  EXPECT_NE(unknown->DrawingShape(), pclPlaneDrawingShapeType::_pdsCircle);

  // Text that is no value stops the read with an error.
  for (const std::string bad : {"<pclBoxRegionClass ID=\"2\" Negative=\"yes\"/>",
                                "<pclSphereRegionClass ID=\"2\" R=\"ten\"/>",
                                "<pclSphereRegionClass ID=\"2\" Color=\"1 2\"/>",
                                "<pclCylinderRegionClass ID=\"2\" YSize=\"\"/>"})
    EXPECT_NE(ErrorOf([&] { ReadCollection(head + bad + tail); }), "no error") << bad;
}

// ---------------------------------------------------------------- drawing

namespace {

// The colour tests leave a margin on each channel, so a pixel slightly changed by blending or
// smoothing still counts. They read three bytes, red, green and blue.
bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool IsCyan(const uint8_t* p) { return p[0] < 60 && p[1] > 200 && p[2] > 200; }

// Gives each drawing test a fresh model in an open host project, with a known volume to draw in.
class RegionView : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    // The project is opened before the model is made, so the regions added later have a place for
    // their host objects.
    host->NewProject("regions");
    model = Create<pclRegionTestModelClass>(nullptr);
    model->Option->SetVolume(DoubleVolume(20, -20, 20, -20, 20, -20));
  }
  // The model goes while the host is still there, since its regions have objects in the host's
  // project.
  void TearDown() override { model.reset(); }

  TZqHostCustomObjects& HostObjects() { return static_cast<TZqHostProject*>(host->GetProject())->CustomObjects(); }

  Owned<pclRegionTestModelClass> model;
};

}  // namespace

TEST_F(RegionView, ASphereShowsItsGreatCirclesInItsColourOtherShapesInCyan) {
  auto* sphere = model->Regions->AddNew<pclSphereRegionClass>();
  sphere->SetR(3);
  sphere->SetPosition({2, 0, -1});
  sphere->SetColor({255, 0, 0});
  auto* box = model->Regions->AddNew<pclBoxRegionClass>();
  box->SetXSize(4);
  box->SetYSize(4);
  box->SetZSize(4);
  box->SetPosition({-6, 0, -1});
  box->SetColor({255, 0, 0});
  LookFrom({-2, 0, 25}, {-2, 0, -1});

  const TZqGLPixels pixels = Paint([&](TZqOpenGL*) { model->Regions->RenderOpenGL(model->Option); });
  // The circle in the view plane, at its 24 points and half-way between two.
  for (int k = 0; k < 24; ++k) {
    // The 24 steps of 15 degrees go once round the circle: k = 6 is 90 degrees and gives the point
    // (2, 3, -1).
    const double a = k * 15 * kDegree;
    EXPECT_TRUE(Shows(pixels, {2 + 3 * std::cos(a), 3 * std::sin(a), -1}, IsRed)) << k;
  }
  EXPECT_TRUE(Shows(pixels, {2, 0, -1}, IsRed));  // the lines through the centre
  // This point lies about 2.12 from the centre, inside the radius of 3 but off the lines through
  // the centre, so it shows that the sphere is not filled.
  EXPECT_FALSE(Shows(pixels, {2 + 1.5, 1.5, -1}, IsRed));
  // The box draws its edges in cyan, whatever its colour.
  EXPECT_TRUE(Shows(pixels, {-8, 2, 1}, IsCyan));
  // The box reaches from -8 to -4 in x and its front face is at z = 1, so this is the middle of
  // its left front edge, between two corners.
  EXPECT_TRUE(Shows(pixels, {-8, 0, 1}, IsCyan));
  EXPECT_FALSE(Shows(pixels, {-8, 0, 1}, IsRed));
}

TEST_F(RegionView, ARectangleReachesThroughTheDrawnVolumeWithStippledWalls) {
  // The first and fourth arguments are the upper and lower height, here 5 and -5. They are smaller
  // than in SetUp so that both ends of the walls lie within the picture.
  model->Option->SetVolume(DoubleVolume(5, -20, 20, -5, 20, -20));
  auto* rectangle = model->Regions->AddNew<pclRectangleRegionClass>();
  rectangle->SetXSize(8);
  rectangle->SetZSize(2);
  rectangle->SetPosition({0, 1, 0});  // the heights are the volume's, not the region's
  LookFrom({0, 0, 30}, {0, 0, 0});
  const TZqGLPixels pixels = Paint([&](TZqOpenGL*) { model->Regions->RenderOpenGL(model->Option); });
  // The corner lines from the top of the volume to its bottom.
  EXPECT_TRUE(Shows(pixels, {-4, 4.5, 1}, IsCyan));
  // With sizes 8 and 2 the front corners are at x = -4 and 4, z = 1. The lines are visible at
  // height 4.5 and gone at 5.5, so they end with the volume at 5.
  EXPECT_TRUE(Shows(pixels, {4, -4.5, 1}, IsCyan));
  EXPECT_FALSE(Shows(pixels, {-4, 5.5, 1}, IsCyan));
  EXPECT_FALSE(Shows(pixels, {4, -5.5, 1}, IsCyan));
  // The front wall is a quarter-tone.
  double wx = 0, wy = 0, depth = 0;
  // The middle of the front wall, where neither the corner lines nor the wall's ends come near the
  // sampled square.
  ASSERT_TRUE(view->ProjectToWindow(0, 0, 1, wx, wy, depth));
  int cyan = 0;
  for (int dy = -8; dy < 8; ++dy)
    for (int dx = -8; dx < 8; ++dx) cyan += IsCyan(pixels.At(static_cast<int>(wx) + dx, static_cast<int>(wy) + dy));
  // The square has 16 x 16 = 256 pixels, so a quarter-tone colours about 64. The limits come out
  // as 38 and 89 in whole numbers, which leaves room for where the pattern starts.
  EXPECT_GT(cyan, 256 * 15 / 100);
  EXPECT_LT(cyan, 256 * 35 / 100);
}

TEST_F(RegionView, APlaneDrawsItsOutlineAndGridAndAlwaysItsNormal) {
  auto* plane = model->Regions->AddNew<pclPlaneRegionClass>();  // 15 x 10
  LookFrom({0, 0, 40}, {0, 0, 0});
  // Draws the scene anew at each call, so the same plane can be painted again after its shape has
  // changed.
  auto paint = [&] { return Paint([&](TZqOpenGL*) { model->Regions->RenderOpenGL(model->Option); }); };
  // The share of cyan pixels along a vertical run of the plane at x.
  auto column = [&](const TZqGLPixels& aPixels, double x) {
    // The run goes from y = 4 to -4, inside the plane's half height of 5, so the outline is not
    // counted. Window rows grow downwards, so y = 4 gives the smaller row and the loop starts
    // there.
    double top = 0, bottom = 0, wx = 0, depth = 0;
    EXPECT_TRUE(view->ProjectToWindow(x, 4, 0, wx, top, depth));
    EXPECT_TRUE(view->ProjectToWindow(x, -4, 0, wx, bottom, depth));
    int cyan = 0, n = 0;
    for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y, ++n)
      cyan += IsCyan(aPixels.At(static_cast<int>(std::floor(wx)), y)) ? 1 : 0;
    return double(cyan) / n;
  };
  auto background = [&](const TZqGLPixels& aPixels, const TPoint3D& p) {
    // Recognises the view's background by a range. The upper limit on green keeps cyan out, so a
    // negative answer means that something was drawn over the point, whatever its colour.
    return Shows(aPixels, p, [](const uint8_t* c) { return c[0] > 120 && c[1] > 160 && c[2] > 200 && c[1] < 200; });
  };

  TZqGLPixels pixels = paint();
  EXPECT_GT(column(pixels, 3), 0.95);  // a grid line
  // Halfway between two grid lines only the fill counts. A half-tone gives about 0.5, well apart
  // from the 0.95 of a line and from an empty column.
  const double fill = column(pixels, 3.5);
  EXPECT_GT(fill, 0.3);  // the half-tone between
  EXPECT_LT(fill, 0.7);
  EXPECT_TRUE(Shows(pixels, {7.5, 4.9, 0}, IsCyan));
  EXPECT_FALSE(background(pixels, {0, 0, 5}));  // the arrow towards the viewer

  // The setter takes a member of the enumeration, so the unknown name goes in as text, the way a
  // document would bring it.
  plane->RestoreAttribute("DrawingShape", "_pdsHexagon");
  pixels = paint();
  EXPECT_LT(column(pixels, 3), 0.05);
  EXPECT_FALSE(Shows(pixels, {7.5, 4.9, 0}, IsCyan));
  // With outline and grid gone, only the arrow of the normal can cover the background here, which
  // makes this check stricter than the first one.
  EXPECT_FALSE(background(pixels, {0, 0, 5}));

  plane->SetDrawingShape(pclPlaneDrawingShapeType::_pdsCircle);
  plane->SetR(4);
  pixels = paint();
  EXPECT_TRUE(Shows(pixels, {0, 4, 0}, IsCyan));
  EXPECT_TRUE(Shows(pixels, {-4, 0, 0}, IsCyan));
  // The corner of the former rectangle must be empty: the circle of radius 4 replaces the outline
  // and is not added to it.
  EXPECT_FALSE(Shows(pixels, {7.5, 4.9, 0}, IsCyan));
}

TEST_F(RegionView, DrawingPutsTheGLStateBackAndLeavesFaceCullingOn) {
  auto* box = model->Regions->AddNew<pclBoxRegionClass>();
  box->SetXSize(1);
  // Over the three rows each switch is on at least once and off at least once, so a drawing that
  // leaves a fixed value behind fails in one of them.
  struct Before {
    bool lighting, blend, colorMaterial;
  } befores[] = {{true, true, false}, {false, false, true}, {true, false, true}};
  for (const Before& b : befores) {
    // The states are read while the view is painting and compared after it, because GL calls need
    // the current context.
    bool lighting = false, blend = false, colorMaterial = false, cull = false;
    GLint depthBefore = 0, depthAfter = 0;
    Paint([&](TZqOpenGL*) {
      auto set = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
      set(GL_LIGHTING, b.lighting);
      set(GL_BLEND, b.blend);
      set(GL_COLOR_MATERIAL, b.colorMaterial);
      // Culling is switched off first, so finding it on afterwards can only come from the drawing.
      // Unlike the other switches it is not put back.
      glDisable(GL_CULL_FACE);
      // An equal depth before and after shows that each matrix pushed while drawing was popped
      // again.
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
      model->Regions->RenderOpenGL(model->Option);
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
      lighting = glIsEnabled(GL_LIGHTING);
      blend = glIsEnabled(GL_BLEND);
      colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
      cull = glIsEnabled(GL_CULL_FACE);
    });
    EXPECT_EQ(lighting, b.lighting);
    EXPECT_EQ(blend, b.blend);
    EXPECT_EQ(colorMaterial, b.colorMaterial);
    EXPECT_TRUE(cull);
    EXPECT_EQ(depthAfter, depthBefore);
  }

  // The same when a region's drawing fails.
  Owned<pclDBObjectClass> failing = Create<pclFailingRegionClass>(model->Regions);
  // The ready-made shape is handed over to the collection. The count of 2, the box and this one,
  // confirms that it was taken in before its failure is provoked.
  model->Regions->RestoreObject(failing);
  ASSERT_EQ(model->Regions->GetNumberOfRegions(), 2);
  std::string error;
  bool lighting = false, cull = false;
  GLint depthBefore = 0, depthAfter = 0;
  Paint([&](TZqOpenGL*) {
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    // The error is caught inside the painting, so the GL state can still be read right after the
    // failure. Its own message has to come through the clean-up unchanged.
    error = ErrorOf([&] { model->Regions->RenderOpenGL(model->Option); });
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    lighting = glIsEnabled(GL_LIGHTING);
    cull = glIsEnabled(GL_CULL_FACE);
  });
  EXPECT_EQ(error, "drawing failed");
  EXPECT_TRUE(lighting);
  EXPECT_TRUE(cull);
  EXPECT_EQ(depthAfter, depthBefore);
}

TEST_F(RegionView, TheHostDrawsRegionsOnlyWhileTheViewSettingShowsThem) {
  auto* cylinder = model->Regions->AddNew<pclCylinderRegionClass>();
  cylinder->SetColor({255, 0, 0});
  ASSERT_EQ(HostObjects().Count(), 1);
  LookFrom({0, 0.5, 20}, {0, 0.5, 0});
  // This goes through the host's list of objects, not through the collection's RenderOpenGL, so
  // the view setting is asked on the way.
  auto paintHostObjects = [&](TZqOpenGL* v) { HostObjects().DrawAll(DrawModeType::dmNormal, v); };

  model->Setting->SetRegions(false);
  TZqGLPixels pixels = Paint(paintHostObjects);
  EXPECT_EQ(Count(pixels, IsRed), 0);
  EXPECT_EQ(Count(pixels, IsCyan), 0);

  model->Setting->SetRegions(true);
  pixels = Paint(paintHostObjects);
  // The rings at the top and the bottom, and no marker while rendering.
  EXPECT_TRUE(Shows(pixels, {0, 2.5, 2.5}, IsRed));
  // The default cylinder reaches 2.5 to each side and from -2.5 to 2.5 in height. These points are
  // the front of the rings, and (2.5, 0, 0) lies on a line down the side.
  EXPECT_TRUE(Shows(pixels, {0, -2.5, 2.5}, IsRed));
  EXPECT_TRUE(Shows(pixels, {2.5, 0, 0}, IsRed));
  EXPECT_EQ(Count(pixels, IsCyan), 0);

  // The user moves the region with the host's model tool: it follows.
  HostObjects().Get(0)->MoveByUser({6, 0, 0}, 0, 0, 0, 0);
  pixels = Paint(paintHostObjects);
  EXPECT_EQ(cylinder->Position(), (TPoint3D{6, 0, 0}));
  // Moved by 6, the cylinder spans x from 3.5 to 8.5, so its right side shows at 8.5 and the old
  // place at 2.5 is empty.
  EXPECT_TRUE(Shows(pixels, {6 + 2.5, 0, 0}, IsRed));
  EXPECT_FALSE(Shows(pixels, {2.5, 0, 0}, IsRed));
}

TEST_F(RegionView, PickingDrawsTheMarkerOfTheRegionToo) {
  // Seen from above, the cylinder's rings leave its centre free: only the
  // marker can be hit there.
  auto* cylinder = model->Regions->AddNew<pclCylinderRegionClass>();
  cylinder->SetR(4);
  model->Setting->SetRegions(true);
  // The small z keeps the line of sight from being exactly vertical, where the view's upward
  // direction would be undefined.
  LookFrom({0, 30, 0.01}, {0, 0, 0});
  auto hitsAtCentre = [&](int32_t aMode) {
    // Starts at -1, so a painting that never reaches the end is not mistaken for no hits.
    GLint hits = -1;
    Paint([&](TZqOpenGL* v) {
      double wx = 0, wy = 0, depth = 0;
      ASSERT_TRUE(v->ProjectToWindow(0, 0, 0, wx, wy, depth));
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      GLdouble projection[16];
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      GLuint buffer[64];
      // GL wants the selection buffer before selection mode is entered. A record with one name
      // takes four entries, so 64 hold sixteen such records.
      glSelectBuffer(64, buffer);
      if (aMode == ZQ_GL_SELECT) glRenderMode(GL_SELECT);
      // The name stack is only active in selection mode, so it is set up after the switch. One
      // name is pushed so that hits have a name to be recorded under.
      glInitNames();
      glPushName(1);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      // The pick matrix has to stand to the left of the projection, hence the identity first and
      // the saved projection multiplied after it. It wants y counted from below, while wy counts
      // from above: row 100 of 400 becomes 300. Only the 4 x 4 pixels around the point can then
      // produce hits.
      gluPickMatrix(wx, viewport[3] - wy, 4, 4, viewport);
      glMultMatrixd(projection);
      glMatrixMode(GL_MODELVIEW);
      HostObjects().DrawAll(aMode == ZQ_GL_SELECT ? DrawModeType::dmSelection : DrawModeType::dmNormal, v);
      // The projection is put back and the modelview matrix made current again, so the rest of the
      // painting is not confined to the pick area.
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      // Going back to render mode is what yields the number of hits, and it has to happen before
      // the painting ends, because nothing is drawn to the screen in selection mode.
      hits = aMode == ZQ_GL_SELECT ? glRenderMode(GL_RENDER) : 0;
    });
    return hits;
  };
  EXPECT_EQ(hitsAtCentre(ZQ_GL_SELECT), 1);
  // A small marker off the centre leaves nothing there to hit.
  cylinder->SetRadius(0.1);
  // SetRadius sizes the marker and SetR the cylinder. The marker now covers only x from 0.9 to
  // 1.1, and the rings of radius 4 reach from -3 to 5, so the centre is clear of both.
  cylinder->SetPosition({1, 0, 0});
  EXPECT_EQ(hitsAtCentre(ZQ_GL_SELECT), 0);
  // And with regions hidden not even the marker is drawn.
  cylinder->SetPosition({0, 0, 0});
  // The marker is back at the centre and large enough to be hit, so the 0 below can only come from
  // the hidden regions.
  cylinder->SetRadius(1);
  model->Setting->SetRegions(false);
  EXPECT_EQ(hitsAtCentre(ZQ_GL_SELECT), 0);
}

TEST_F(RegionView, DrawingARegionWithoutAModelIsAProgrammingError) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* sphere = regions->AddNew<pclSphereRegionClass>();
  // Only this call draws it: the host leaves hidden objects alone.
  sphere->CoInstance()->SetVisible(false);
  std::string error;
  // Calls the region's drawing as the host would. The error is caught within the painting, so the
  // view can finish.
  Paint([&](TZqOpenGL* v) { error = ErrorOf([&] { sphere->CoDraw(sphere->CoInstance(), DrawModeType::dmNormal, v); }); });
  // Looking for the text also fails when nothing was thrown, since "no error" does not contain it.
  EXPECT_NE(error.find("pclRegion"), std::string::npos) << error;
}
