// The two catalogues of a recording: road-model records by recording ID
// and the 3D model resources the frames name.
#include <gtest/gtest.h>

#include "DRModelCatalogue.h"
#include "DRTestFiles.h"

using namespace drtest;

namespace {

constexpr TGUID kG1 = TGUID::Parse("{11111111-2222-3333-4455-66778899AABB}");
// Its bytes all differ, which shows the order in the file: the first three fields are stored low
// byte first, so 01020304 becomes 4, 3, 2, 1, while the last eight bytes stay in order. The first
// three fields of kG1 read the same both ways.
constexpr TGUID kG2 = TGUID::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}");
const std::vector<uint8_t> kG1Bytes = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33,
                                       0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
const std::vector<uint8_t> kG2Bytes = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};

// Serves both catalogues, the model records and the resources, since it needs no more than a
// SaveSection that takes a writer.
template <class Section>
std::vector<uint8_t> Saved(const Section& aSection) {
  DRWriter w;
  aSection.SaveSection(w);
  return w.Data();
}

// The version defaults to 10008; tests of older layouts pass their own.
template <class Section>
void Load(Section& aSection, const std::vector<uint8_t>& aBytes, int32_t aVersion = 10008) {
  ZqMemoryByteSource source(aBytes);
  DRReader reader(source);
  aSection.LoadSection(reader, aVersion);
}

// One catalogue holding a record of every kind, and its bytes.
struct Catalogue {
  DRModelCollectionClass models;
  Bytes bytes;
  // Each record is filled next to the bytes expected for it. The file keeps the order of adding,
  // so the two must be extended together, and the count of 7 with them.
  Catalogue() {
    bytes.I32(7);
    auto& car = static_cast<DRCarModelV130104Class&>(models.AddNew(DRModelType::_mcCarV130104, 10));
    car.IndexOf3DModel = 3;
    car._3DModelGUID = kG1;
    car._3DModelName = "Sedan";
    car.centerOfGravityHeight = 0.5;
    car.centerOfGravityPosition = 1.25;
    car.rollAxisHeight = 0.25;
    // Kind and ID come first, then the indexes of model and trailer, their GUIDs and their names.
    // The trailer was not set: index -1, a GUID of zeros and an empty name. Three doubles for the
    // centre of gravity and the roll axis end the record.
    bytes.U8(0).I32(10).I32(3).I32(-1).Raw(kG1Bytes).Zeros(16).Utf16(u"Sedan").Utf16(u"");
    bytes.F64(0.5).F64(1.25).F64(0.25);

    auto& ch = static_cast<DRCharactorModelClass&>(models.AddNew(DRModelType::_mcCharacter, 11));
    ch.IndexOfFbxScene = 2;
    ch.FbxSceneGUID = kG2;
    ch.currentTake = 4;
    ch.scale = 1.5;
    ch.width = 0.5;
    ch.speed = ch.animSpeed = 2.0;
    ch.skin = "blue";
    ch.FbxSceneName = "Walker";
    // Only the FBX side is filled, so the MD3 fields before it hold what a new record has. Index
    // 2, the scene's GUID and take 4 follow.
    bytes.U8(1).I32(11).I32(-1).Zeros(16).I32(-1).I32(-1).I32(2).Raw(kG2Bytes).I32(4);
    bytes.F64(1.5).F64(0.5).F64(2.0).F64(2.0).Utf16(u"blue").Utf16(u"").Utf16(u"Walker");

    auto& mv = static_cast<DRMovingModelClass&>(models.AddNew(DRModelType::_mcOtherMoving, 12));
    mv.IndexOf3DModel = 1;
    mv._3DModelName = "Bus";
    bytes.U8(2).I32(12).I32(1).Zeros(16).Utf16(u"Bus");

    auto& sig = static_cast<DRSignalModelClass&>(models.AddNew(DRModelType::_mcSignal, 13));
    sig.IndexOfSignal = 7;
    sig.SignalModelGUID = kG1;
    sig.SignalType = SignalModelType::_stRoadSideModel;
    sig.Position = {1.0f, 2.0f, 3.0f, 1.0f};
    sig.SignalName = "Crossing 1";
    // The type byte is 1 for a road-side model, and the position takes four floats, not three.
    bytes.U8(3).I32(13).I32(7).Raw(kG1Bytes).U8(1).F32(1).F32(2).F32(3).F32(1).Utf16(u"Crossing 1");

    auto& tr = static_cast<DRTrailerModelClass&>(models.AddNew(DRModelType::_mcTrailer, 14));
    tr.ModelIndex = 5;
    tr.ModelName = "Trailer";
    bytes.U8(4).I32(14).I32(5).Zeros(16).Utf16(u"Trailer");

    // Kind 5 uses the same class and layout as kind 0. Here only the trailer is set; the 24 zero
    // bytes at the end are the three doubles.
    auto& car5 = static_cast<DRCarModelV130104Class&>(models.AddNew(DRModelType::_mcCar, 15));
    car5.Trailer3DModel = 5;
    car5.Trailer3DModelGUID = kG2;
    car5.Trailer3DModelName = "Trailer";
    bytes.U8(5).I32(15).I32(-1).I32(5).Zeros(16).Raw(kG2Bytes).Utf16(u"").Utf16(u"Trailer").Zeros(24);

    auto& inst = static_cast<DRModelInstanceModelClass&>(models.AddNew(DRModelType::_mcModelInstace, 16));
    inst.InstanceGUID = kG2;
    inst.InstanceName = "Lights";
    bytes.U8(6).I32(16).Raw(kG2Bytes).Utf16(u"Lights");
  }
};

// Saving the loaded catalogue must give the same bytes again, which shows that every field was
// read to its place without comparing them one by one.
TEST(DRModelCatalogue, EveryKindIsWrittenInItsLayoutAndReadBack) {
  Catalogue c;
  EXPECT_EQ(Saved(c.models), c.bytes.b);
  DRModelCollectionClass loaded;
  Load(loaded, c.bytes.b);
  ASSERT_EQ(loaded.NumberOfModels(), 7);
  EXPECT_EQ(Saved(loaded), c.bytes.b);
  for (int32_t i = 1; i <= 7; ++i) {
    // The kinds were added in the order of their numbers from 0, with IDs from 10, so position 1
    // has kind 0 and ID 10.
    EXPECT_EQ(static_cast<int>(loaded.GetModel(i).TypeOfModel()), i - 1);
    EXPECT_EQ(loaded.GetModel(i).RecordingID(), 9 + i);
  }
  // Static records are looked up in the project, dynamic ones are made for the replay; a signal is
  // the first and a character the second.
  EXPECT_EQ(loaded.FindByRecordingID(13)->CreatingMethod(), DRCreatingMethodType::_exsStatic);
  EXPECT_EQ(loaded.FindByRecordingID(11)->CreatingMethod(), DRCreatingMethodType::_exsDynamic);
  EXPECT_EQ(static_cast<DRCharactorModelClass*>(loaded.FindByRecordingID(11))->FbxSceneName, "Walker");
  EXPECT_EQ(loaded.FindByRecordingID(99), nullptr);
}

TEST(DRModelCatalogue, Version10000CarsHaveNoCentreOfGravity) {
  Bytes bytes;
  // The record ends after the two names, as version 10000 has it.
  bytes.I32(1).U8(0).I32(1).I32(2).I32(-1).Raw(kG1Bytes).Zeros(16).Utf16(u"Van").Utf16(u"");
  DRModelCollectionClass models;
  Load(models, bytes.b, 10000);
  auto& car = static_cast<DRCarModelV130104Class&>(models.GetModel(1));
  EXPECT_EQ(car._3DModelName, "Van");
  EXPECT_EQ(car.centerOfGravityHeight, 0.0);
  EXPECT_EQ(car.rollAxisHeight, 0.0);
  // The same bytes read as version 10001: the reader now wants 24 bytes more and finds the end.
  EXPECT_THROW(Load(models, bytes.b, 10001), EDRFormatError);  // the doubles are missing
}

TEST(DRModelCatalogue, BadRecordsFailTheLoadAndKeepTheCatalogue) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Each row spoils one thing: a kind past the last one, 6; an ID used twice; a count and a name
  // length far beyond the bytes that follow; a type byte that is neither 0 nor 1. The last column
  // is a piece of the message that tells the errors apart.
  const std::vector<Case> cases = {
      {"kind 7", Bytes().I32(1).U8(7).I32(1).Raw(kG1Bytes).Utf16(u"").b, "Load model info type error"},
      {"duplicate ID", Bytes().I32(2).U8(6).I32(1).Raw(kG1Bytes).I32(0).U8(6).I32(1).Raw(kG1Bytes).I32(0).b,
       "recording ID 1"},
      {"huge count", Bytes().I32(1 << 30).Zeros(40).b, "count of model records"},
      {"huge name", Bytes().I32(1).U8(6).I32(1).Raw(kG1Bytes).I32(0x7FFFFFFF).Zeros(8).b, "model instance"},
      {"signal type 2", Bytes().I32(1).U8(3).I32(1).I32(1).Raw(kG1Bytes).U8(2).Zeros(20).b, "unknown type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRModelCollectionClass models;
    // Present before the load, so that a load which emptied the catalogue before checking the new
    // records would be noticed.
    models.AddNew(DRModelType::_mcTrailer, 42);
    try {
      Load(models, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(models.NumberOfModels(), 1);
    EXPECT_TRUE(models.Contains(42));
  }
}

// ---------------------------------------------------------------- resources

struct FakeProject : DRHostModelLists {
  struct Entry {
    // Only its address matters: it plays the part of the host's object that a resource gets bound
    // to.
    int object;
    TGUID guid;
  };
  // Bound resources point into these vectors, so a test fills them before it binds and must not
  // let them grow afterwards.
  std::vector<Entry> models, scenes;
  int32_t GetThreeDeeModelCount() override { return static_cast<int32_t>(models.size()); }
  // The host counts from 1 and the vector from 0. at() throws on an index out of range instead of
  // reading past the list.
  void* GetThreeDeeModel(int32_t i) override { return &models.at(static_cast<size_t>(i - 1)).object; }
  TGUID GetThreeDeeModelGUID(int32_t i) override { return models.at(static_cast<size_t>(i - 1)).guid; }
  int32_t GetFBXSceneCount() override { return static_cast<int32_t>(scenes.size()); }
  void* GetFBXScene(int32_t i) override { return &scenes.at(static_cast<size_t>(i - 1)).object; }
  TGUID GetFBXSceneGUID(int32_t i) override { return scenes.at(static_cast<size_t>(i - 1)).guid; }
};

// IDs are given from 1 upwards. The refused scene must leave no trace, and the bytes saved at the
// end hold just the two accepted models.
TEST(DRModelResources, NewResourcesAreNumberedAndOnlyThreeDeeStudioModelsAreTaken) {
  DRModelResourceCollectionClass resources;
  EXPECT_EQ(Saved(resources), Bytes().I32(0).b);
  int a = 0, b = 0;
  EXPECT_EQ(resources.AddNew({&a, true, kG1, "Sedan"}).ID, 1);
  EXPECT_EQ(resources.AddNew({&b, true, kG2, "Bus"}).ID, 2);
  try {
    // The flag false says that the resource is no 3D model of the accepted sort; its object and
    // GUID would otherwise do.
    resources.AddNew({&b, false, kG2, "Scene"});
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Rewindor: Not support type of model resource.");
  }
  EXPECT_EQ(resources.FindByGUID(kG2)->p_HostResource, &b);
  EXPECT_EQ(resources.FindByID(1)->Name, "Sedan");
  EXPECT_EQ(Saved(resources),
            Bytes().I32(2).U8(0).I32(1).Raw(kG1Bytes).Utf16(u"Sedan").U8(0).I32(2).Raw(kG2Bytes).Utf16(u"Bus").b);
}

TEST(DRModelResources, RefindBindsEachResourceByGUIDOrToNone) {
  const TGUID missing = TGUID::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");
  Bytes bytes;
  bytes.I32(3).U8(0).I32(1).Raw(kG1Bytes).Utf16(u"Sedan");
  bytes.U8(1).I32(2).Raw(kG2Bytes).Utf16(u"Walker");
  // The GUID of the third resource occurs nowhere in the project below, so it has to end up bound
  // to nothing.
  bytes.U8(0).I32(3).Zeros(4).I32(0x44444444).Zeros(8).Utf16(u"Gone");
  DRModelResourceCollectionClass resources;
  Load(resources, bytes.b);
  ASSERT_EQ(resources.NumberOfResources(), 3);
  EXPECT_EQ(resources.GetResource(2).GetResourceClassID(), DRModelResourceClassIDType::_drFBXModel);
  EXPECT_EQ(Saved(resources), bytes.b);

  // Moved in the lists, and a 3D model that shares the scene's GUID: the
  // first object found for a GUID wins.
  FakeProject project;
  project.models = {{1, missing}, {2, kG2}, {3, kG1}};
  project.scenes = {{4, kG2}};
  resources.RefindHostResources(project);
  EXPECT_EQ(resources.FindByID(1)->p_HostResource, &project.models[2].object);
  // This resource is recorded as an FBX model and still gets the 3D model, since only the GUID is
  // compared and the 3D models are searched first.
  EXPECT_EQ(resources.FindByID(2)->p_HostResource, &project.models[1].object);
  EXPECT_EQ(resources.FindByID(3)->p_HostResource, nullptr);
  // Binding again starts afresh: the second resource now falls through to the scene, and the first
  // goes back to null instead of keeping a pointer to an entry that is gone.
  project.models.clear();
  resources.RefindHostResources(project);
  EXPECT_EQ(resources.FindByID(2)->p_HostResource, &project.scenes[0].object);
  EXPECT_EQ(resources.FindByID(1)->p_HostResource, nullptr);
}

TEST(DRModelResources, AnUnknownClassByteIsRefused) {
  DRModelResourceCollectionClass resources;
  try {
    // Class bytes 0 and 1 are known, 2 is the first that is not.
    Load(resources, Bytes().I32(1).U8(2).I32(1).Raw(kG1Bytes).Utf16(u"X").b);
    FAIL();
  } catch (const EDRFormatError& e) {
    EXPECT_STREQ(e.what(), "Error: Unknown value of DRModelResourceClassIDType.");
  }
  // A hundred resources are announced and one byte follows.
  EXPECT_THROW(Load(resources, Bytes().I32(100).U8(0).b), EDRFormatError);
}

}  // namespace
