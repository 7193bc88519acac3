// Recorded sounds: following the host's sounds while recording, replaying
// them through the sound states, the frame's two object lists and their
// damaged forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DRFrameObjects.h"
#include "DRRecordTestTools.h"
#include "Sounds.h"

using namespace drtest;

namespace {

// Host sound services published in theSoundServices for the test.
class DRSoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    p_saved = theSoundServices;
    theSoundServices = &host;
  }
  void TearDown() override { theSoundServices = p_saved; }

  IZqSound* Make(const std::vector<std::string>& aNames, ZqALSubDir aFolder = ZqALSubDir::_alsdCars) {
    host.Reset();
    host.SetFolder(aFolder);
    host.Set3D();
    host.SetGain(0.5);
    IZqSound* s = nullptr;
    EXPECT_TRUE(host.Create(s, aNames));
    return s;
  }
  // A recorded frame's sound list.
  std::vector<uint8_t> RecordFrame(DRSoundCollectionClass& aRecording) {
    aRecording.GatherHostSounds(&host);
    DRWriter w;
    aRecording.SaveToStream(w);
    return w.Data();
  }
  static void Replay(DRSoundCollectionClass& aReplay, const std::vector<uint8_t>& aBytes, int32_t aVersion = 10008) {
    ReadBytes(aBytes, [&](DRReader& r) { aReplay.LoadFromStream(r, aVersion); });
  }
  long Count(const std::string& aCall) const { return std::count(host.Calls().begin(), host.Calls().end(), aCall); }

  TZqHostSoundServices host;

 private:
  IZqSoundServices* p_saved = nullptr;
};

}  // namespace

TEST_F(DRSoundFixture, DRSoundRecordingFollowsTheHostsSoundsByTheirIds) {
  IZqSound* engine = Make({"engine.wav", "engine2.wav"});
  IZqSound* horn = Make({"horn.wav"});
  engine->SetPitch(1.25);
  engine->SetPosition({1, 2, 3});
  engine->Play();
  DRSoundCollectionClass recording;
  const std::vector<uint8_t> first = RecordFrame(recording);
  ASSERT_EQ(recording.GetNumberOfSounds(), 2);
  const TGUID engineID = recording.FindByALID(engine->GetID())->ID();
  EXPECT_EQ(recording.GetSound(1)->FileNames(), (std::vector<std::string>{"engine.wav", "engine2.wav"}));
  const DRSoundSaveData& d = recording.GetSound(1)->SaveData();
  EXPECT_EQ(d.Folder, ZqALSubDir::_alsdCars);
  EXPECT_FLOAT_EQ(d.Pitch, 1.25f);
  EXPECT_FLOAT_EQ(d.Gain, 0.5f);
  EXPECT_EQ(d.Position, (TPoint3S{1, 2, 3}));
  EXPECT_TRUE(d.in3D && d.isPlaying && !d.isStopped);
  // Type, GUID, 41 bytes, count and two names; then the horn; then -1.
  const size_t engineSize = 4 + 16 + DRSoundSaveDataSize + 4 + (4 + 10) + (4 + 11);
  const size_t hornSize = 4 + 16 + DRSoundSaveDataSize + 4 + (4 + 8);
  EXPECT_EQ(first.size(), engineSize + hornSize + 4);

  horn->Delete();  // gone from the host: its record goes, the engine's stays
  RecordFrame(recording);
  ASSERT_EQ(recording.GetNumberOfSounds(), 1);
  EXPECT_EQ(recording.GetSound(1)->ID(), engineID);
  EXPECT_EQ(recording.FindByALID(horn->GetID()), nullptr);
  EXPECT_EQ(Count("horn.wav: stop"), 0);  // a recording's records own no host sound
}

TEST_F(DRSoundFixture, DRSoundReplayCreatesPlaysUpdatesAndEndsItsOwnSounds) {
  IZqSound* engine = Make({"engine.wav"}, ZqALSubDir::_alsdEnvironment);
  engine->SetLoop(3);
  engine->SetPitch(0.75);
  engine->Play();
  DRSoundCollectionClass recording;
  const std::vector<uint8_t> playing = RecordFrame(recording);
  engine->SetPitch(1.5);
  const std::vector<uint8_t> faster = RecordFrame(recording);
  engine->Delete();
  const std::vector<uint8_t> none = RecordFrame(recording);

  DRSoundCollectionClass replay;
  Replay(replay, playing);
  ASSERT_EQ(replay.GetNumberOfSounds(), 1);
  DRSoundClass* record = replay.GetSound(1);
  IZqSound* made = record->Sound();
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, engine);
  EXPECT_EQ(replay.FindByALID(made->GetID()), record);
  EXPECT_EQ(made->GetFolder(), ZqALSubDir::_alsdEnvironment);
  EXPECT_TRUE(made->GetIn3D());
  EXPECT_EQ(made->GetLoop(), 3);
  EXPECT_DOUBLE_EQ(made->GetPitch(), 0.75);
  EXPECT_TRUE(made->IsPlaying());
  EXPECT_EQ(record->State(), DRSoundStateType::_dssPLAY);
  EXPECT_EQ(Count("engine.wav: play"), 2);  // the recorded one and the replayed one

  // Reached again while playing: the values follow, the loop count and the
  // play call do not.
  made->SetLoop(7);
  Replay(replay, faster);
  EXPECT_EQ(replay.GetSound(1), record);
  EXPECT_DOUBLE_EQ(made->GetPitch(), 1.5);
  EXPECT_EQ(made->GetLoop(), 7);
  EXPECT_EQ(Count("engine.wav: play"), 2);
  EXPECT_EQ(Count("engine.wav: update"), 1);

  // A damaged list changes no sound.
  const std::vector<uint8_t> cut(faster.begin(), faster.end() - 6);
  EXPECT_THROW(Replay(replay, cut), EDRFormatError);
  EXPECT_EQ(replay.GetNumberOfSounds(), 1);
  EXPECT_TRUE(made->IsPlaying());

  replay.DisableDuringReplayPause();
  EXPECT_FALSE(made->IsPlaying());
  EXPECT_EQ(Count("engine.wav: pause"), 1);
  replay.EnableAfterReplayPause();
  EXPECT_TRUE(made->IsPlaying());
  EXPECT_EQ(Count("engine.wav: play"), 3);

  const size_t stopsBefore = Count("engine.wav: stop");
  Replay(replay, none);  // the sound ends with its record
  EXPECT_EQ(replay.GetNumberOfSounds(), 0);
  EXPECT_EQ(Count("engine.wav: stop"), static_cast<long>(stopsBefore) + 1);
  EXPECT_TRUE(host.GetSounds().empty());
}

TEST_F(DRSoundFixture, DRSoundReplayOfNamesTheBuilderRefusesMakesNoSound) {
  DRSoundCollectionClass recording;
  Make({"ok.wav"});
  std::vector<uint8_t> bytes = RecordFrame(recording);
  // Rewrite the name in place to one of the same length that leaves the folder.
  const std::string bad = "../x.w";
  auto at = std::search(bytes.begin(), bytes.end(), std::begin("ok.wav"), std::end("ok.wav") - 1);
  ASSERT_NE(at, bytes.end());
  std::copy(bad.begin(), bad.end(), at);
  host.GetSounds().front()->Delete();

  DRSoundCollectionClass replay;
  Replay(replay, bytes);
  EXPECT_EQ(replay.GetNumberOfSounds(), 0);  // not restored, so gone at the frame's end
  EXPECT_TRUE(host.GetSounds().empty());
  EXPECT_EQ(Count("refused: ../x.w"), 1);
}

TEST(DRSoundFormat, OlderBlockAndDamagedLists) {
  // A version 10007 record: 40-byte block whose byte 39 is isStopped.
  DRWriter old;
  old.Int32(0);
  old.GUID(DRNewGUID());
  old.Zeros(39);
  old.Byte(0);  // not stopped, so playing
  old.Int32(1);
  old.Utf8String("a.wav");
  old.Int32(-1);
  DRSoundCollectionClass list;
  ReadBytes(old.Data(), [&](DRReader& r) {
    ObjectType type;
    ASSERT_TRUE(DRObjectClass::PreLoadFromStream(r, type));
    const DRSoundClass s(&list, r, 10007);
    EXPECT_TRUE(s.SaveData().isPlaying);
    EXPECT_FALSE(s.SaveData().isStopped);
    EXPECT_EQ(s.FileNames(), std::vector<std::string>{"a.wav"});
    EXPECT_FALSE(DRObjectClass::PreLoadFromStream(r, type));
    EXPECT_EQ(r.Remaining(), 0u);
  });

  auto record = [](int32_t aType, int32_t aCount) {
    DRWriter w;
    w.Int32(aType);
    w.GUID(TGUID{});
    w.Zeros(DRSoundSaveDataSize);
    w.Int32(aCount);
    return w.Data();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"unknown type", record(5, 0), "Unknown type of object in stream."},
      {"blob among sounds", record(1, 0), "DRBlobClass is not yet supported."},
      {"name count past the end", record(0, 0x7fffffff), nullptr},
      {"negative name count", record(0, -3), nullptr},
      {"cut short", {0, 0, 0, 0, 1, 2}, nullptr},
  };
  for (const Case& c : cases)
    ExpectFormatError(c.bytes, [&](DRReader& r) { DRSoundCollectionClass::DummyLoad(r, 10008); }, c.message, c.name);
  // A record of another kind read as a sound.
  DRWriter blob;
  blob.Int32(1);
  blob.Zeros(40);
  ReadBytes(blob.Data(), [&](DRReader& r) {
    EXPECT_THROW(DRSoundClass(&list, r, 10008), EDRFormatError);
  });
}
