// The picture model: proxies loading on demand through the picture cache,
// fitting rectangles, tags, the cache's limit and eviction order, shooting
// and picture locations with their pictures, every way a picture is
// deleted, and the project XML of all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "model/PointCloudModel.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureInstanceManager.h"
#include "pictures/pclPictureModel.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"
#include "pclViewTest.h"

namespace {

constexpr int64_t kMB = 1048576;

// An image that returns a fixed colour and draws nothing. The counters are static and are not
// reset between tests, so a test must note their value first and look at the difference.
class pclTestPictureClass : public pclCustomPictureClass {
 public:
  using pclCustomPictureClass::pclCustomPictureClass;
  static inline int Made = 0;
  static inline int Freed = 0;
  void AfterConstruction() override { ++Made; }
  void BeforeDestruction() override { ++Freed; }
  TColor3BA DoGetColor(const TPoint3D&) override { return {1, 2, 3, 0}; }
  void DoStretchDraw(TZqCanvas&, const TRect&) override {}
  // Defined further down, because it reads a field of the proxy class, which is not declared yet
  // at this point.
  int GetMemorySize() override;
  int GetImageWidth() override { return 4; }
  int GetImageHeight() override { return 3; }
};

// A picture kind of a chosen pixel size and memory size.
class pclTestPictureProxyClass : public pclCustomPictureProxyClass {
  PCL_DB_CLASS(pclTestPictureProxyClass)
 public:
  using pclCustomPictureProxyClass::pclCustomPictureProxyClass;
  // Open fields, so that a test can pick the shape and the memory size of a picture before it is
  // loaded. PositionChanges counts the notices that DoChangePositionProperty receives.
  int Width = 4, Height = 3, MemorySize = 8, PositionChanges = 0;
  pclProjectionType GetProjection() override { return pclProjectionType::_prPerspective; }
  pclCustomPictureClassReference GetInstanceClass() override { return pclPictureClassOf<pclTestPictureClass>(); }
  // The cast keeps the fraction: 4 / 3 as integers would be 1. It also turns a height of 0 into an
  // infinite ratio instead of an integer division by zero.
  double GetAspectRatio() override { return double(Width) / Height; }
  bool DoValidate(pclMessageClass*) override { return true; }
  bool DoIsContain(const TPoint3D&) override { return true; }
  double DoCalculateND(const TPoint3D&) override { return 0; }
  double DoCalculateNL(const TPoint3D&) override { return 0; }
  void DoChangePositionProperty() override { ++PositionChanges; }
  int GetWidth() override { return Width; }
  int GetHeight() override { return Height; }
  TPoint3D GetCentroid() override { return {}; }
  double GetRadius() override { return 0; }
};

// The cast relies on these images being made for test proxies alone. The size is read afresh at
// each call, so a test sets it before the image enters the cache and leaves it alone afterwards.
int pclTestPictureClass::GetMemorySize() { return static_cast<pclTestPictureProxyClass*>(Proxy())->MemorySize; }

// Sets up a project, a model and the cache's usual limit. The limit is put back on both sides of a
// test, since a lowered one would otherwise carry over to the next test through the single cache.
class pclPictureModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("pictures");
    model = Create<PointCloudModelClass>(nullptr);
    cache().SetCacheSizeMB(200);
  }
  // The model goes first, so that its pictures leave the cache before the limit is set again. Some
  // tests have already released the model; a second reset does nothing.
  void TearDown() override {
    model.reset();
    cache().SetCacheSizeMB(200);
  }
  static pclPictureInstanceManagerClass& cache() { return pclPictureInstanceManagerClass::GetSingleInstance(); }

  // The static cast depends on the default class of the collection, which one of the tests below
  // checks with a dynamic cast.
  pclPictureLocationClass* NewLocation() {
    return static_cast<pclPictureLocationClass*>(ZqMust(model->Locations().AddNew()));
  }
  // A picture listed by its location, as a camera rig makes them.
  template <class T = pclTestPictureProxyClass>
  T* NewPicture(pclPictureLocationClass* aLocation) {
    // Passing the location tells the picture where it belongs, but does not put it in the
    // location's list; AddPicture does that. A null location gives a picture that stands alone.
    T* picture = model->Pictures().AddNew<T>(aLocation);
    if (aLocation) aLocation->AddPicture(picture);
    return picture;
  }

  // Declared before the model, so it is destroyed after it.
  TZqTestHost host;
  Owned<PointCloudModelClass> model;
};

// ---------------------------------------------------------------- proxies

TEST_F(pclPictureModelTest, pclPictureStretchRectCentresThePictureAtItsAspect) {
  auto* picture = NewPicture(nullptr);
  // The width of 100 limits the size: 100 * 3 / 4 = 75 high. The 125 left over split into 62.5,
  // rounded up to 63, so the top is 20 + 63 = 83 and the bottom 83 + 75 = 158.
  EXPECT_EQ(picture->GetStretchRect({10, 20, 110, 220}), (TRect{10, 83, 110, 158}));  // 4:3 in a tall box
  // Here the height limits: 60 * 4 / 3 = 80 wide, which leaves 60 on either side.
  EXPECT_EQ(picture->GetStretchRect({0, 0, 200, 60}), (TRect{60, 0, 140, 60}));      // in a wide box
  // The ratio becomes infinite, which would give an empty rectangle. The picture is fitted as a
  // square instead: 50 by 50, with 25 on either side.
  picture->Height = 0;                                                                // ratio 1
  EXPECT_EQ(picture->GetStretchRect({0, 0, 100, 50}), (TRect{25, 0, 75, 50}));
}

// A setter compares the new value with the old one first, so setting the initial 0 or repeating
// 0.5 sends no notice. A NaN is unequal even to itself, so both of the last calls send one: 1 + 2
// = 3.
TEST_F(pclPictureModelTest, pclPictureAnglesNotifyOnlyWhenTheyChange) {
  auto* picture = NewPicture(nullptr);
  picture->SetYaw(0);
  EXPECT_EQ(picture->PositionChanges, 0);
  picture->SetYaw(0.5);
  picture->SetYaw(0.5);
  EXPECT_EQ(picture->PositionChanges, 1);
  picture->SetPitch(std::nan(""));
  picture->SetPitch(std::nan(""));  // a NaN always differs
  EXPECT_EQ(picture->PositionChanges, 3);
}

TEST_F(pclPictureModelTest, pclPictureLoadsOnceAndAgainAfterTheCacheFreedIt) {
  auto* picture = NewPicture(nullptr);
  // Asked twice because the question itself must not load the image.
  EXPECT_FALSE(picture->infGetHasInstance());
  EXPECT_FALSE(picture->infGetHasInstance());
  const int made = pclTestPictureClass::Made;
  EXPECT_EQ(picture->GetColor({}), (TColor3BA{1, 2, 3, 0}));
  picture->GetColor({});
  EXPECT_EQ(pclTestPictureClass::Made, made + 1);
  EXPECT_TRUE(picture->infGetHasInstance());
  // A limit of 0 empties the cache at once. The proxy stays and simply reports that it has no
  // image, so the next colour lookup loads a second one.
  cache().SetCacheSizeMB(0);
  EXPECT_FALSE(picture->infGetHasInstance());
  cache().SetCacheSizeMB(200);
  picture->GetColor({});
  EXPECT_EQ(pclTestPictureClass::Made, made + 2);
}

TEST_F(pclPictureModelTest, pclPictureCollectionFindsByGUIDAndRemovesOnlyItsOwn) {
  pclPictureProxyCollectionClass& pictures = model->Pictures();
  auto* a = NewPicture(nullptr);
  auto* b = NewPicture(nullptr);
  EXPECT_EQ(pictures.Find(b->GUID()), b);
  // Never added to the collection, so Remove must answer 0 and leave the others in place.
  // Otherwise Remove answers the 1-based position the picture had.
  pclTestPictureProxyClass stranger(nullptr);
  EXPECT_EQ(pictures.Remove(&stranger), 0);
  EXPECT_EQ(pictures.Find(a->GUID()), a);
  // Receives ownership of the removed picture, which keeps the pointer a valid for the GUID lookup
  // below.
  Owned<pclCustomPictureProxyClass> taken;
  EXPECT_EQ(pictures.Remove(a, &taken), 1);
  EXPECT_EQ(pictures.Find(a->GUID()), nullptr);
  // The positions close up: b was second and is now first.
  EXPECT_EQ(pictures.IndexOf(b), 1);
  auto enumerator = pictures.GetEnumerator();
  std::vector<pclCustomPictureProxyClass*> seen;
  while (enumerator->MoveNext()) seen.push_back(enumerator->GetCurrent());
  EXPECT_EQ(seen, (std::vector<pclCustomPictureProxyClass*>{b}));
}

// A location and its pictures find their model through the collections
// they live in, so one handed to another model serves that model.
TEST_F(pclPictureModelTest, ALocationGivenToAnotherModelDrawsWithItAndTakesItsPicturesAlongWhenDeleted) {
  Owned<PointCloudModelClass> other = Create<PointCloudModelClass>(nullptr);
  // References to the base class, since that is the type Model() is compared with below.
  pclPictureModelClass& here = *model;
  pclPictureModelClass& there = *other;
  pclPictureLocationClass* location = NewLocation();
  EXPECT_EQ(location->Model(), &here);
  EXPECT_EQ(location->RenderOption(), &model->RenderOption());
  // The export moves the location instead of copying it: the pointer stays the same, and the first
  // model ends with no locations.
  ASSERT_TRUE(model->infExportPictureLocation(location, other.get()));
  EXPECT_EQ(location->Model(), &there);
  EXPECT_EQ(location->RenderOption(), &other->RenderOption());
  auto* picture = other->Pictures().AddNew<pclTestPictureProxyClass>(location);
  location->AddPicture(picture);
  EXPECT_EQ(other->Pictures().Model(), &there);
  // The picture goes too, as it is in the location's list. This shows that the location looks for
  // its pictures in the model it lives in now, not in the one that made it.
  other->Locations().Delete(location);
  EXPECT_EQ(other->GetNumberOfPictures(), 0);
  EXPECT_EQ(model->GetNumberOfLocations(), 0);
  // Belongs to no collection, so there is no model to find; the answer is null and not an error.
  pclPictureLocationClass loose(nullptr);
  EXPECT_EQ(loose.Model(), nullptr);
  EXPECT_EQ(loose.RenderOption(), nullptr);
}

// ---------------------------------------------------------------- tags

TEST_F(pclPictureModelTest, pclPictureTagsAreFoundByExactNameAndOneStreetMapTagIsMade) {
  pclPictureTagCollectionClass& tags = model->PictureTags();
  pclCustomPictureTagClass* front = tags.AddNewTag("Front");
  // Differs from "Front" in case and length, so a lookup that ignored case or matched the start of
  // a name would find it.
  tags.AddNewTag("front2");
  EXPECT_EQ(tags.FindTag("Front"), front);
  EXPECT_EQ(tags.FindTag("front"), nullptr);
  pclCustomPictureTagClass* street = tags.GetStreetMapTag();
  // The tag is made on the first call and returned on later ones, so the count below is 3 and not
  // 4.
  EXPECT_EQ(tags.GetStreetMapTag(), street);
  EXPECT_EQ(tags.GetNumberOfTags(), 3);
  EXPECT_EQ(street->GetName(), "Street Map");
  // Renaming this tag has no effect; its name is fixed.
  street->SetName("Renamed");
  EXPECT_EQ(street->GetName(), "Street Map");
  tags.DeleteTag(front);
  EXPECT_EQ(tags.IndexOfTag(front), 0);
  // Was third, and moves up to second once "Front" is gone.
  EXPECT_EQ(tags.IndexOfTag(street), 2);
}

// ---------------------------------------------------------------- cache

TEST_F(pclPictureModelTest, pclPictureCacheDefaultsTo200MB) {
  EXPECT_EQ(cache().GetCacheSizeMB(), 200);
  // 200 * 1048576 bytes.
  EXPECT_EQ(cache().GetMaxSize(), 209715200);
  // The cache must be reached through GetSingleInstance; constructing one directly throws, so
  // images can never be split between two caches.
  EXPECT_EQ(ErrorOf([] { pclPictureInstanceManagerClass direct; }), "Invalid operation. It is singleton design.");
  EXPECT_EQ(&pclPictureInstanceManagerClass::GetSingleInstance(), &cache());
}

TEST_F(pclPictureModelTest, pclPictureCacheFreesTheOldestFirst) {
  std::vector<pclTestPictureProxyClass*> pictures;
  // Three images of 100 MB against a limit of 200, so the third cannot stay beside the other two.
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(NewPicture(nullptr));
    pictures.back()->MemorySize = static_cast<int>(100 * kMB);
  }
  // Other entries may already be in the shared cache, so the size is measured as a difference.
  const int64_t before = cache().GetCurrentSize();
  pictures[0]->GetInstance();
  pictures[1]->GetInstance();
  pictures[2]->GetInstance();
  // The third load brings the total to 300 MB, and dropping the image loaded first brings it back
  // to 200. Exactly at the limit is allowed, so the second one stays.
  EXPECT_FALSE(pictures[0]->HasInstance());
  EXPECT_TRUE(pictures[1]->HasInstance());
  EXPECT_TRUE(pictures[2]->HasInstance());
  EXPECT_EQ(cache().GetCurrentSize() - before, 200 * kMB);
  cache().SetCacheSizeMB(500);  // raising frees nothing
  EXPECT_TRUE(pictures[1]->HasInstance());
  cache().SetCacheSizeMB(0);
  EXPECT_FALSE(pictures[1]->HasInstance());
  EXPECT_FALSE(pictures[2]->HasInstance());
  // With a limit of 0 nothing may remain, so the checks can use plain zeros here instead of
  // differences.
  EXPECT_EQ(cache().GetNumberOfPictures(), 0);
  EXPECT_EQ(cache().GetCurrentSize(), 0);
}

TEST_F(pclPictureModelTest, pclPictureCacheLetsAFreedProxyGoAndIgnoresStrangers) {
  auto* picture = NewPicture(nullptr);
  picture->GetInstance();
  const int listed = cache().GetNumberOfPictures();
  // A second image for the same proxy, made without the cache. FreePicture must go by the image
  // itself and not by its proxy, or it would drop the cached image instead.
  pclTestPictureClass stranger(picture);
  cache().FreePicture(&stranger);
  EXPECT_EQ(cache().GetNumberOfPictures(), listed);
  // Taken after the stranger was refused, so the difference counts just the cached image that goes
  // with its proxy.
  const int freed = pclTestPictureClass::Freed;
  model->Pictures().Delete(picture);
  EXPECT_EQ(cache().GetNumberOfPictures(), listed - 1);
  EXPECT_EQ(pclTestPictureClass::Freed, freed + 1);
}

// A file may list a picture under a location other than its own, or twice;
// the picture then moves to the listing location, once, so that freeing it
// leaves no location naming it.
TEST_F(pclPictureModelTest, pclPictureListedByAnotherLocationInAFileMovesThere) {
  pclPictureLocationClass* own = NewLocation();
  pclPictureLocationClass* other = NewLocation();
  auto* picture = NewPicture(own);
  // RestoreReference is the call by which a location gets a picture listed in a file. It has to
  // take the picture off its old location's list as well as add it to the new one.
  other->RestoreReference("Picture", picture);
  other->RestoreReference("Picture", picture);
  EXPECT_EQ(picture->Location(), other);
  EXPECT_EQ(own->GetNumberOfPictures(), 0);
  EXPECT_EQ(other->GetNumberOfPictures(), 1);
  model->Pictures().Delete(picture);
  EXPECT_EQ(other->GetNumberOfPictures(), 0);
}

// ---------------------------------------------------------------- locations

TEST_F(pclPictureModelTest, pclPictureLocationIsMadeOfTheDefaultClassWithTheLaserReach) {
  // Set before the location is made, which takes its radius from the default reach at that moment.
  model->Settings().Defaults().SetLaserReachLength(37.5);
  pclShootingLocationClass* location = model->Locations().AddNew();
  EXPECT_NE(dynamic_cast<pclPictureLocationClass*>(location), nullptr);
  EXPECT_DOUBLE_EQ(location->GetRadius(), 37.5);
  EXPECT_EQ(model->GetLocation(1), location);
  EXPECT_EQ(model->infFindPictureLocation(location->GUID()), dynamic_cast<pclPictureLocationClass*>(location));
}

TEST_F(pclPictureModelTest, pclPictureDeletingALocationDeletesItsPictures) {
  pclPictureLocationClass* kept = NewLocation();
  pclPictureLocationClass* gone = NewLocation();
  NewPicture(kept);
  NewPicture(gone);
  NewPicture(gone);
  // Goes through the collection's Delete, which takes the listed pictures along: of three, the one
  // at the kept location is left.
  model->Locations().Delete(gone);
  EXPECT_EQ(model->GetNumberOfPictures(), 1);
  EXPECT_EQ(model->GetNumberOfLocations(), 1);
  model->Locations().Delete(gone);  // no longer there: nothing
  EXPECT_EQ(model->GetNumberOfPictures(), 1);
  // Takes over the removed location, so it lives on outside the model until the reset below. Its
  // picture stays in the model and must then have its pointer to the location cleared.
  Owned<pclShootingLocationClass> removed;
  EXPECT_EQ(model->Locations().Remove(kept, &removed), 1);
  EXPECT_EQ(model->GetNumberOfPictures(), 1);  // Remove leaves the pictures
  removed.reset();                              // and they forget it
  EXPECT_EQ(model->GetPicture(1)->Location(), nullptr);
}

TEST_F(pclPictureModelTest, pclPictureLeavesItsLocationWhenFreedOrMoved) {
  pclPictureLocationClass* first = NewLocation();
  pclPictureLocationClass* second = NewLocation();
  auto* moved = NewPicture(first);
  auto* freed = NewPicture(first);
  // Moving takes the picture off the first list, and AddPicture enters it in the second.
  moved->SetLocation(second);
  second->AddPicture(moved);
  EXPECT_EQ(first->Pictures(), (std::vector<pclCustomPictureProxyClass*>{freed}));
  model->Pictures().Delete(freed);
  EXPECT_EQ(first->GetNumberOfPictures(), 0);
  EXPECT_EQ(second->GetNumberOfPictures(), 1);
}

// Every road by which a picture goes leaves no dangling pointer behind
// (the sanitizer build watches).
TEST_F(pclPictureModelTest, pclPictureEveryDeletePathLeavesTheModelConsistent) {
  pclPictureLocationClass* location = NewLocation();
  auto* byCollection = NewPicture<pclPhotoProxyClass>(location);
  IZqPclPhotoProxy* byInterface = ZqMust(model->infAddNewPhotoProxy(location));
  // Loaded at once, so that the deletion of its location also has to clear an image out of the
  // cache.
  NewPicture<pclPhotoProxyClass>(location)->GetInstance();
  // Made with the location but not added to its list, hence 3 listed pictures out of 4.
  model->Pictures().AddNew<pclStreetMapProxyClass>(location);
  EXPECT_EQ(location->GetNumberOfPictures(), 3);
  model->Pictures().Delete(byCollection);
  model->infDeletePhotoProxy(byInterface);
  EXPECT_EQ(location->GetNumberOfPictures(), 1);
  // Takes the one photo still listed along. The street map survives, so its pointer to the
  // location must become null.
  model->infDeletePictureLocation(location);
  EXPECT_EQ(model->GetNumberOfPictures(), 1);  // the street map was never listed
  EXPECT_EQ(model->GetPicture(1)->Location(), nullptr);
  pclPictureLocationClass* other = NewLocation();
  NewPicture(other)->GetInstance();
  // Clearing the locations deletes their listed pictures just as deleting them one by one does;
  // the street map alone remains.
  model->Locations().Clear();
  EXPECT_EQ(model->GetNumberOfPictures(), 1);
  auto* last = NewPicture(NewLocation());
  last->GetInstance();
  model.reset();  // pictures, then locations
}

// ---------------------------------------------------------------- XML

TEST_F(pclPictureModelTest, pclPictureModelRoundTripsThroughTheProjectXml) {
  pclPictureLocationClass* location = NewLocation();
  location->SetPosition({1.5, 2, -3});
  location->SetYawAngle(0.25);
  pclCustomPictureTagClass* tag = model->PictureTags().AddNewTag("Front");
  pclCustomPictureTagClass* street = model->PictureTags().GetStreetMapTag();
  auto* photo = NewPicture<pclPhotoProxyClass>(location);
  // The backslash must come back unchanged, since the name is kept as text and not normalised as a
  // path.
  photo->SetFilename("Front\\0001.jpg");
  photo->SetFilepath("/data/Front/0001.jpg");
  photo->SetFOV(0.9);
  photo->SetvFOV(0.7);
  photo->SetYaw(0.1);
  photo->SetPitch(-0.05);
  photo->SetTag(tag);
  auto* map = model->Pictures().AddNew<pclStreetMapProxyClass>(location);
  map->SetTag(street);
  // An empty list of pictures has to survive writing and reading as well.
  model->Locations().AddNew<pclPictureLocationClass>();  // without pictures

  const std::string xml = pclWriteModelToXML(*model, "");
  Owned<PointCloudModelClass> back = pclReadModelFromXML(xml);
  ASSERT_EQ(back->GetNumberOfLocations(), 2);
  ASSERT_EQ(back->GetNumberOfPictures(), 2);
  ASSERT_EQ(back->PictureTags().GetNumberOfTags(), 2);
  auto* backLocation = dynamic_cast<pclPictureLocationClass*>(back->GetLocation(1));
  ASSERT_NE(backLocation, nullptr);
  // Locations keep their GUID, so that something referring to one by GUID still finds it after a
  // reload.
  EXPECT_EQ(backLocation->GUID(), location->GUID());
  EXPECT_EQ(backLocation->Position(), location->Position());
  auto* backPhoto = dynamic_cast<pclPhotoProxyClass*>(back->GetPicture(1));
  ASSERT_NE(backPhoto, nullptr);
  EXPECT_EQ(backPhoto->Filename(), "Front\\0001.jpg");
  EXPECT_EQ(backPhoto->Filepath(), "/data/Front/0001.jpg");
  EXPECT_DOUBLE_EQ(backPhoto->FOV(), 0.9);
  EXPECT_DOUBLE_EQ(backPhoto->Pitch(), -0.05);
  EXPECT_EQ(backPhoto->Location(), backLocation);
  EXPECT_EQ(backPhoto->Tag(), back->PictureTags().FindTag("Front"));
  // The far distance was not set on this photo by the test; the photo read back has the default
  // laser reach.
  EXPECT_DOUBLE_EQ(backPhoto->GetFrustum().FarDistance(), model->Settings().Defaults().LaserReachLength());
  auto* backMap = dynamic_cast<pclStreetMapProxyClass*>(back->GetPicture(2));
  ASSERT_NE(backMap, nullptr);
  EXPECT_EQ(backMap->GetMapCell(), nullptr);
  EXPECT_EQ(backMap->Tag(), back->PictureTags().GetStreetMapTag());
  // The street map names this location but was never listed by it, and reading must not add it to
  // the list.
  EXPECT_EQ(backLocation->Pictures(), (std::vector<pclCustomPictureProxyClass*>{backPhoto}));
  EXPECT_EQ(back->Locations().DefaultClass(), pclClassOf<pclPictureLocationClass>());
  // The broadest check: writing the model read back gives the same text, so what is written, its
  // order included, survives the round trip.
  EXPECT_EQ(pclWriteModelToXML(*back, ""), xml);
}

// Builds a file that is well formed but has a reference leading to an object of the wrong class.
// Reading must stop with an error, not store a location where a tag is expected.
TEST_F(pclPictureModelTest, pclPictureReferenceOfAnotherClassIsRefused) {
  pclPictureLocationClass* location = NewLocation();
  NewPicture<pclPhotoProxyClass>(location)->SetTag(model->PictureTags().AddNewTag("Front"));
  const std::string xml = pclWriteModelToXML(*model, "");
  // The photo's "Tag" made to name the location.
  auto idAfter = [&](const std::string& aKey) {
    const size_t at = xml.find(aKey);
    EXPECT_NE(at, std::string::npos) << aKey;
    const size_t from = xml.find("ID=\"", at) + 4;
    return std::make_pair(from, xml.substr(from, xml.find('"', from) - from));
  };
  const auto [tagAt, tagID] = idAfter("Property=\"Tag\"");
  const std::string locationID = idAfter("<pclPictureLocationClass").second;
  // An untouched copy, so the position found in the first text is valid in it too. The replacement
  // uses the length of the old ID, as the new one may be longer or shorter.
  std::string bad = xml;
  bad.replace(tagAt, tagID.size(), locationID);
  const std::string refused = ErrorOf([&] { pclReadModelFromXML(bad); });
  // The message must name the class that was expected, so that the error is known to come from the
  // type check.
  EXPECT_NE(refused.find("pclCustomPictureTagClass"), std::string::npos) << refused;
}

}  // namespace
