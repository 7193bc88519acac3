// Recorded objects found again, made anew or placeholdered in stand-in
// projects, saved and reopened; and the road state a replay changes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DRCars.h"
#include "DRModelBinding.h"
#include "DRRecordTestTools.h"
#include "DRRoadSetting.h"
#include "DriveRecorderSettings.h"
#include "TestHost.h"
#include "ZqPluginCore/ZqText.h"

using namespace drtest;

namespace {

// Tests of this fixture follow one pattern: take a model's data from an instance in the first
// project, then reopen, change or replace that project, and ask the same data to find or make its
// instance again.
class DRModelBinding : public ::testing::Test {
 protected:
  void SetUp() override { NewProject("Recorded"); }
  void NewProject(const std::string& aName) {
    host->NewProject(aName);
    world = host->World();
  }
  // Saves, lets the text be edited, and opens the file again.
  void Reopen(const std::function<void(std::string&)>& aEdit = {}) {
    const std::string file = host.Folder().File("binding.tvp");
    host->SaveProject(file);
    if (aEdit) {
      std::string text = ZqReadFileBytes(file);
      aEdit(text);
      // Binary mode keeps the line ends as they are. The stream is a temporary that closes at the
      // end of this statement, so the text is on disk before the project is opened from it.
      std::ofstream(file, std::ios::binary) << text;
    }
    host->OpenProject(file);
    // Fetched again because world would otherwise keep the pointer taken before the file was
    // opened. Tests look up models and instances again after this for the same reason.
    world = host->World();
  }
  IZqProjectForRoad& Project() { return *host->GetProject(); }
  // The placeholders a replay makes before it binds records.
  void MakePlaceholders() {
    // Populating falls back on this model when the recorded one is not found, so it has to be set
    // before a test expects a placeholder.
    recorder.dummyModel = Project().CreateThreeDeeModel();
    recorder.dummyModel->SetName("Rewindor - Dummy 3D Model");
    recorder.dummyText = Project().CreateTextObject("?");
  }
  // A car record's payload at a pose.
  static std::vector<uint8_t> CarAt(double x, double z) {
    // The record lives only as long as this function; what is returned is a vector of its bytes.
    // The height is not set, which is why cars placed from it are expected at y 0.
    DRInstanceCollectionClass scratch;
    auto& car = static_cast<DRCar10004Class&>(scratch.AddNew(ModelType::_mtCar, nullptr, nullptr, 1));
    car.Pose().position_x = x;
    car.Pose().position_z = z;
    car.Data().direction = {0, 0, 1, 0};
    return PayloadOf(car);
  }

  TZqTestHost host;
  // Stands in for the recorder during a replay: tests set its state and placeholders here, and the
  // calls under test use them without being handed the recorder.
  FakeRecorder recorder;
  TZqHostWorld* world = nullptr;
};

// Swaps the first two model lines of a project file.
void SwapFirstModels(std::string& aText) {
  // A model's index follows the order of its line in the file, so exchanging two lines changes
  // both indexes and leaves names and GUIDs with their models.
  std::istringstream in(aText);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<size_t> models;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with("model\t")) models.push_back(i);
  // A failed ASSERT returns from this function only, with the text still unchanged; the caller
  // goes on.
  ASSERT_GE(models.size(), 2u);
  std::swap(lines[models[0]], lines[models[1]]);
  // getline dropped the line ends, so they are put back one by one.
  aText.clear();
  for (const std::string& line : lines) aText += line + "\n";
}

// The recorded data holds index, name and GUID of the car's model and of its trailer's. After the
// swap the index points to the wrong model, and the GUID has to lead to the right one.
TEST_F(DRModelBinding, ACarIsFoundByGUIDInItsProjectAfterItsModelMoved) {
  TZqHostThreeDeeModel* van = world->AddModel("Van", ZqModelKind::Car);
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  IZqCarInstance& car = *ZqMust(world->CreateCar(sedan, {0, 0, 0}, 0));
  // The van was added first, so it has index 1 and the sedan 2; indexes count from 1.
  car.SetTrailerModel(van);
  DRCarModelV140000Class info(car.GetID());
  info.GetDataFromInstance(&car);
  EXPECT_EQ(info.Trailer3DModel, 1);
  EXPECT_EQ(info.Trailer3DModelName, "Van");
  EXPECT_EQ(info.IndexOf3DModel, 2);
  EXPECT_EQ(info._3DModelName, "Sedan");
  EXPECT_EQ(info._3DModelGUID, sedan->GetGUID());

  Reopen(SwapFirstModels);
  ASSERT_EQ(Project().GetThreeDeeModel(1)->GetName(), "Sedan");  // the stored index is now wrong
  MakePlaceholders();
  recorder.state = DRStateType::_stPlaying;
  const std::vector<uint8_t> payload = CarAt(5, 6);
  // The car is made at the pose read from its payload, so the reader has to stand at the payload's
  // start.
  ZqMemoryByteSource source(payload);
  DRReader reader(source);
  // The first argument chooses the search: true goes by GUID, as for the project of the recording,
  // and false by name.
  IZqInstance* made = ZqMust(info.PopulateInstance(true, &reader));
  EXPECT_EQ(made->GetResource()->GetName(), "Sedan");
  EXPECT_EQ(made->GetPosition(), (TPoint3D{5, 0, 6}));
  // The index given is only a hint: the stale 2 and the right 1 both end at model 1, which has the
  // GUID.
  EXPECT_EQ(FindRoadModeInstanceGUID(Project(), RoadModelType::_ft3DModel, 2, info._3DModelGUID), 1);
  EXPECT_EQ(FindRoadModeInstanceGUID(Project(), RoadModelType::_ft3DModel, 1, info._3DModelGUID), 1);
  EXPECT_EQ(FindRoadModeInstanceGUID(Project(), RoadModelType::_ft3DModel, 1, TGUID{}), -1);
  // The older car kind makes its trailer beside it, found the same way.
  IZqInstance* trailer = ZqMust(info.CreateTrailer(Project(), true));
  EXPECT_EQ(trailer->GetResource()->GetName(), "Van");
  // An index of -1 stands for a car without a trailer; nothing is made, and this is no error.
  info.Trailer3DModel = -1;
  EXPECT_EQ(info.CreateTrailer(Project(), true), nullptr);
}

TEST_F(DRModelBinding, AnotherProjectBindsByExactNameAndARenamedModelGivesThePlaceholder) {
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  DRCarModelV140000Class info(1);
  info.GetDataFromInstance(ZqMust(world->CreateCar(sedan, {0, 0, 0}, 0)));

  NewProject("Elsewhere");
  // It takes index 1, the very index recorded for the sedan. A search by index, or one that
  // ignored case, would therefore pick this model and fail the check for model 2.
  world->AddModel("sedan", ZqModelKind::Car);  // not the same name
  world->AddModel("Sedan", ZqModelKind::Car);
  MakePlaceholders();
  recorder.state = DRStateType::_stPlaying;
  const std::vector<uint8_t> payload = CarAt(5, 6);
  // Builds a new reader for each call, so that every car made reads the payload from its first
  // byte.
  auto populate = [&](bool aUseGUID) {
    ZqMemoryByteSource source(payload);
    DRReader reader(source);
    return info.PopulateInstance(aUseGUID, &reader);
  };
  IZqInstance* byName = ZqMust(populate(false));
  // The cast brings both sides to the same base type, so that the addresses can be compared.
  EXPECT_EQ(byName->GetResource(), static_cast<IZqModelResource*>(Project().GetThreeDeeModel(2)));
  // The GUIDs of another project match nothing: the placeholder stands in.
  EXPECT_EQ(ZqMust(populate(true))->GetResource(), static_cast<IZqModelResource*>(recorder.dummyModel));

  // Only the lower-case "sedan" is left now, and it must not do as a match.
  Project().GetThreeDeeModel(2)->SetName("Sedan 2");
  IZqInstance* placeholder = ZqMust(populate(false));
  EXPECT_EQ(placeholder->GetResource(), static_cast<IZqModelResource*>(recorder.dummyModel));
  DRInstanceCollectionClass records;
  // Giving the record an instance of the placeholder model creates its text and hides the
  // instance, so that the question mark is seen in place of a bare dummy model.
  auto& record = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, &host.Host(), placeholder, 1));
  ASSERT_NE(record.TextInstance(), nullptr);
  EXPECT_FALSE(placeholder->GetVisible());
  ZqMemoryByteSource source(payload);
  DRReader reader(source);
  // The text has to be at the pose the record loaded, x 5 and z 6.
  record.LoadFromStream(reader, 10008);
  record.SetInfoToHostInstance();
  EXPECT_EQ(record.TextInstance()->GetTextObject()->GetText(), "?");
  EXPECT_EQ(record.TextInstance()->GetPosition(), (TPoint3S{5, 0, 6}));

  // Without a placeholder, or with one that is no 3D model, nothing is made.
  recorder.dummyModel = nullptr;
  try {
    populate(false);
    ADD_FAILURE() << "made";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "3D model interface error");
  }
}

// A signal belongs to the project and is only looked up. Once it is deleted the result is null in
// both ways of searching, with no placeholder as for a car.
TEST_F(DRModelBinding, ADeletedSignalReplaysWithoutAHostInstance) {
  TZqHostThreeDeeModel* lights = world->AddModel("Lights", ZqModelKind::Signal);
  // A first signal, so that the recorded one has index 2 and not the first place by chance.
  world->AddModelInstance(lights, {1, 0, 1});
  TZqHostModelInstance* signal = world->AddModelInstance(lights, {4, 0, 9});
  signal->SetName("Crossing");
  DRSignalModelClass info(signal->GetID());
  info.GetDataFromInstance(signal);
  EXPECT_EQ(info.IndexOfSignal, 2);
  EXPECT_EQ(info.SignalType, SignalModelType::_stModel);
  EXPECT_EQ(info.SignalName, "Crossing");
  EXPECT_EQ(info.Position, (std::array<float, 4>{4, 0, 9, 1}));

  // Reopened once with the signal still there: both searches find it, so the nulls below come from
  // the deletion and not from the saving.
  Reopen();
  EXPECT_NE(info.PopulateInstance(true, nullptr), nullptr);
  EXPECT_NE(info.PopulateInstance(false, nullptr), nullptr);
  Project().DeleteModelInstance(Project().GetModelInstance(2));
  Reopen();
  EXPECT_EQ(info.PopulateInstance(true, nullptr), nullptr);
  EXPECT_EQ(info.PopulateInstance(false, nullptr), nullptr);
}

// Static instances are matched by their own GUID or name, not by those of their model.
TEST_F(DRModelBinding, StaticModelInstancesByGUIDByNameOrAsAReplayedTrailer) {
  TZqHostThreeDeeModel* gate = world->AddModel("Gate", ZqModelKind::Scenery);
  TZqHostModelInstance* side = world->AddModelInstance(gate, {}, true);
  side->SetName("Barrier");
  DRModelInstanceModelClass info(side->GetID());
  info.GetDataFromInstance(side);
  Reopen();
  IZqInstance* found = ZqMust(info.PopulateInstance(true, nullptr));
  EXPECT_EQ(found->GetName(), "Barrier");
  EXPECT_NE(Supports<IZqRoadModelInstance>(found), nullptr);
  // Such instances can be found but not created, so asking for a new one is an error.
  EXPECT_THROW(info.CreateNewRoadInstance(Project(), true, nullptr), EZqError);

  NewProject("Elsewhere");
  // Same model name and same instance name, but an instance of its own with another GUID: the
  // search by name accepts it and the search by GUID returns null.
  TZqHostModelInstance* other = world->AddModelInstance(world->AddModel("Gate", ZqModelKind::Scenery), {});
  other->SetName("Barrier");
  EXPECT_EQ(info.PopulateInstance(false, nullptr), other);
  EXPECT_EQ(info.PopulateInstance(true, nullptr), nullptr);
  IZqCarInstance& car = *ZqMust(world->CreateCar(nullptr, {}, 0));
  car.SetTrailerModel(Project().GetThreeDeeModel(1));
  // The trailer takes the GUID of the recorded instance and is made known to the recorder. The
  // same call returned null just above, so it is the trailer that answers now.
  car.SetTrailerGUID(info.InstanceGUID);
  recorder.AddTrailer(car.GetTrailer());
  EXPECT_EQ(info.PopulateInstance(true, nullptr), car.GetTrailer());
}

TEST_F(DRModelBinding, AnMD3CharacterGetsItsAnimationsSkinScaleAndWidthBack) {
  TZqHostQuakeIII* md3 = world->AddQuakeIII("Walker");
  TZqHostCharacter* walker = world->CreateCharacter(md3, nullptr);
  // The legs get animation 14 and the torso 11. The 18 below is set for animation 14, the leg one,
  // and is what the data takes as animSpeed.
  walker->SetAnimations(14, 11);
  walker->SetSkin("red");
  walker->SetScale(1.5);
  walker->SetWidth(0.6);
  md3->SetSpeed(1.25);
  md3->SetAnimationSpeed(14, 18);
  DRCharactorModelClass info(walker->GetID());
  info.GetDataFromInstance(walker);
  EXPECT_EQ(info.IndexOfMD3Model, 1);
  EXPECT_EQ(info.IndexOfFbxScene, -1);
  EXPECT_EQ(info.speed, 1.25);
  EXPECT_EQ(info.animSpeed, 18);

  Reopen();
  // The speed belongs to the model, not to the character. It is set to 0 here so that the 1.25
  // expected below must have been put back by the replay.
  Project().GetQuakeIII(1)->SetSpeed(0);
  auto* made = ZqMust(Supports<IZqCharacterInstance>(info.PopulateInstance(true, nullptr)));
  EXPECT_EQ(made->GetLegAnimation(), 14);
  EXPECT_EQ(made->GetTorsoAnimation(), 11);
  EXPECT_EQ(made->GetSkin(), "red");
  EXPECT_EQ(made->GetScale(), 1.5);
  EXPECT_EQ(made->GetWidth(), 0.6);
  EXPECT_EQ(made->GetQuakeIIIModel()->GetSpeed(), 1.25);
  EXPECT_EQ(made->GetQuakeIIIModel()->GetAnimationSpeed(14), 18);
  // Made for the replay only: listed, the project still does not keep it.
  const size_t characters = world->Characters().size();
  // Listing the character by hand raises the count by one; after saving and opening the count is
  // back, so the save left it out.
  Project().AddCharacterInstance(made);
  ASSERT_EQ(world->Characters().size(), characters + 1);
  Reopen();
  EXPECT_EQ(world->Characters().size(), characters);

  // Its model gone by that name: a moving object on the placeholder.
  Project().GetQuakeIII(1)->SetName("Runner");
  MakePlaceholders();
  // A search by name, which the renaming made fail. The object made in its place does not support
  // the character interface, so callers have to test for that before using it as one.
  IZqInstance* placeholder = ZqMust(info.PopulateInstance(false, nullptr));
  EXPECT_EQ(Supports<IZqCharacterInstance>(placeholder), nullptr);
  EXPECT_EQ(placeholder->GetResource(), static_cast<IZqModelResource*>(recorder.dummyModel));
}

// An FBX scene has a single speed, so capturing it fills both speed and animSpeed with 0.8.
TEST_F(DRModelBinding, AnFBXCharacterKeepsOneSpeedForBoth) {
  TZqHostFBXScene* scene = world->AddFBXScene("Dancer");
  scene->SetSpeed(0.8);
  TZqHostCharacter* dancer = world->CreateCharacter(nullptr, scene);
  dancer->SetCurrentTake(2);
  DRCharactorModelClass info(dancer->GetID());
  info.GetDataFromInstance(dancer);
  EXPECT_EQ(info.IndexOfMD3Model, -1);
  EXPECT_EQ(info.IndexOfFbxScene, 1);
  EXPECT_EQ(info.FbxSceneName, "Dancer");
  EXPECT_EQ(info.speed, 0.8);
  EXPECT_EQ(info.animSpeed, 0.8);
  EXPECT_EQ(info.currentTake, 2);

  // Only one of the two is changed, to show which one the replay uses. The project is not reopened
  // in between, so scene is still the scene that gets the new speed.
  info.animSpeed = 1.5;
  auto* made = ZqMust(Supports<IZqCharacterInstance>(info.PopulateInstance(true, nullptr)));
  EXPECT_EQ(made->GetCurrentTake(), 2);
  EXPECT_EQ(scene->GetSpeed(), 1.5);  // replay sets the scene's speed from animSpeed
}

TEST_F(DRModelBinding, TheResourceCatalogueBindsToTheProjectsModels) {
  TZqHostThreeDeeModel* sedan = world->AddModel("Sedan", ZqModelKind::Car);
  DRModelResourceCollectionClass resources;
  // Asking again for a model already listed returns its ID and does not add a second entry.
  const int32_t id = DRResourceIDOf(resources, sedan);
  EXPECT_EQ(DRResourceIDOf(resources, sedan), id);
  Reopen();
  DRProjectModelLists lists(Project());
  // The catalogue was filled before the project was reopened, so its IDs lead to the new model
  // objects only after this call. An ID of 0 leads to none.
  resources.RefindHostResources(lists);
  EXPECT_EQ(DRThreeDeeModelOf(&resources, id), Project().GetThreeDeeModel(1));
  EXPECT_EQ(DRThreeDeeModelOf(&resources, 0), nullptr);
}

// ------------------------------------------------------------ road state

class DRRoadSetting : public DRModelBinding {};

// Starting a replay changes the project's switch, visibility and keys; ending it must restore what
// was there before, not a fixed default. Hence one character that was visible and one that was
// not.
TEST_F(DRRoadSetting, AReplayGivesBackTrafficCharactersAndTheirKeys) {
  TZqHostQuakeIII* md3 = world->AddQuakeIII("Walker");
  TZqHostCharacter* shown = world->CreateCharacter(md3, nullptr);
  TZqHostCharacter* hidden = world->CreateCharacter(md3, nullptr);
  world->List(shown, TZqInstanceList::Character);
  world->List(hidden, TZqInstanceList::Character);
  hidden->SetVisible(false);
  TZqHostModelInstance* signal = world->AddModelInstance(world->AddModel("Lights", ZqModelKind::Signal), {});
  TZqHostModelInstance* post = world->AddModelInstance(world->AddModel("Post", ZqModelKind::Scenery), {});
  // Started as false, so that both the change to true and the way back can be seen.
  host->SetSimulationSwitch(1, false);

  auto settings = Create<DriveRecorderSettingsClass>();
  DRRoadSettingClass road;
  road.InitializeRoadState(&host.Host(), *settings);
  EXPECT_TRUE(host->GetSimulationSwitch(1));  // host traffic off
  EXPECT_FALSE(shown->GetVisible());
  EXPECT_EQ(shown->GetPluginData(39, "CharacterControlledByPlugin"), "True");
  EXPECT_EQ(signal->GetPluginData(39, "InterSectionControlledByPlugin"), "True");
  // A model instance that is no signal is left without the key.
  EXPECT_EQ(post->GetPluginData(39, "InterSectionControlledByPlugin"), "");

  road.ReturnRoadState(&host.Host(), *settings);
  EXPECT_FALSE(host->GetSimulationSwitch(1));
  EXPECT_TRUE(shown->GetVisible());
  EXPECT_FALSE(hidden->GetVisible());
  EXPECT_EQ(shown->GetPluginData(39, "CharacterControlledByPlugin"), "");
  EXPECT_EQ(signal->GetPluginData(39, "InterSectionControlledByPlugin"), "");
  EXPECT_FALSE(road.SaveDataFlag());
  // Hidden by hand after the first return. If the second call restored the state again, the
  // character would turn visible.
  shown->SetVisible(false);
  road.ReturnRoadState(&host.Host(), *settings);  // once only
  EXPECT_FALSE(shown->GetVisible());
}

// With both options off, the start of the replay leaves the switch and the characters as they are,
// and the return must not change them either.
TEST_F(DRRoadSetting, SwitchedOffOptionsLeaveTrafficAndCharactersAlone) {
  TZqHostCharacter* walker = world->CreateCharacter(world->AddQuakeIII("Walker"), nullptr);
  world->List(walker, TZqInstanceList::Character);
  host->SetSimulationSwitch(1, false);
  auto settings = Create<DriveRecorderSettingsClass>();
  settings->SetReplayModelDelete(false);
  settings->SetReplayNotCreate(false);
  DRRoadSettingClass road;
  road.InitializeRoadState(&host.Host(), *settings);
  EXPECT_FALSE(host->GetSimulationSwitch(1));
  EXPECT_TRUE(walker->GetVisible());
  road.ReturnRoadState(&host.Host(), *settings);
  EXPECT_TRUE(walker->GetVisible());
}

}  // namespace
