// Blobs other plug-ins hand the recorder, and the frame's two object lists
// as each file version carries them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DRFrameObjects.h"
#include "DRRecordTestTools.h"
#include "ZqPluginCore/ZqRewindor.h"

using namespace drtest;

namespace {

// Takes plug-in blobs through a whole recording cycle, using a provider that counts its references
// and logs what it is handed. A list gathers the providers' bytes, Frame writes them behind the
// sounds, and a second list reads them and gives each blob to the provider registered under its
// id. The remaining tests read an empty frame under several file versions and feed damaged records
// to the blob list.
class Provider : public IZqRewindorBlobObject {
 public:
  explicit Provider(std::string aData, int32_t aID) : data(std::move(aData)), id(aID) {}
  int32_t QueryInterface(const TGUID&, void**) override { return -1; }
  // Counts without deleting at zero, because the providers are locals of the test; the count shows
  // whether a list took or returned its reference.
  int32_t _AddRef() override { return ++refs; }
  int32_t _Release() override { return --refs; }
  void GetFrameData(int32_t& aID, int32_t& aSize, const void*& aData) override {
    aID = id;
    aSize = static_cast<int32_t>(data.size());
    // An empty blob goes out as a null pointer with size 0, so the recorder has to cope with both.
    aData = data.empty() ? nullptr : data.data();
  }
  void SetFrameData(int32_t aID, int32_t aSize, const void* aData) override {
    // A null pointer is logged as an empty string, and the size is kept apart just as it was
    // passed.
    got.push_back({aID, aData ? std::string(static_cast<const char*>(aData), static_cast<size_t>(aSize)) : "",
                   aSize});
  }

  struct Got {
    int32_t id;
    std::string bytes;
    int32_t size;
    bool operator==(const Got&) const = default;
  };
  std::string data;
  int32_t id;
  int refs = 0;
  std::vector<Got> got;
};

std::vector<uint8_t> Frame(DRSoundCollectionClass& aSounds, DRBlobListClass& aBlobs) {
  DRWriter w;
  DRWriteFrameObjects(w, aSounds, aBlobs);
  return w.Data();
}

}  // namespace

TEST(DRBlobList, GatheredWrittenReadAndHandedBack) {
  Provider first("abc", 7), second("", 9), late("zzz", 7);
  {
    DRBlobListClass list;
    list.RegisterBlobObject(&first, 7);
    list.RegisterBlobObject(&late, 7);  // the first registration of an id wins
    // Registered under 2 but reporting id 9: the key sets the order of asking, while the record
    // carries the reported id. That is why the replay list registers this provider under 9.
    list.RegisterBlobObject(&second, 2);
    EXPECT_EQ(list.GetNumberOfProviders(), 2);
    EXPECT_EQ(late.refs, 0);
    EXPECT_EQ(first.refs, 1);

    list.GatherPluginsFrameData();
    first.data = "changed";  // the recorder kept its own copy
    DRSoundCollectionClass sounds;
    const std::vector<uint8_t> frame = Frame(sounds, list);
    // -1 for the sounds; id 9 with size 0 in 12 bytes (its provider is under
    // 2, asked first); id 7 with 3 bytes; -1.
    EXPECT_EQ(frame.size(), 4u + 12u + 15u + 4u);

    DRBlobListClass replay;
    replay.RegisterBlobObject(&first, 7);
    replay.RegisterBlobObject(&second, 9);
    ReadBytes(frame, [&](DRReader& r) { DRReadFrameObjects(r, 10008, sounds, replay, false); });
    ASSERT_EQ(replay.Blobs().size(), 2u);
    // Restoring also empties the list, so a blob is handed back once.
    replay.RestorePluginsFrameData();
    EXPECT_EQ(first.got, (std::vector<Provider::Got>{{7, "abc", 3}}));
    EXPECT_EQ(second.got, (std::vector<Provider::Got>{{9, "", 0}}));
    EXPECT_TRUE(replay.Blobs().empty());

    // Read ahead: the records go by and nothing is handed over.
    ReadBytes(frame, [&](DRReader& r) { DRReadFrameObjects(r, 10008, sounds, replay, true); });
    EXPECT_TRUE(replay.Blobs().empty());

    replay.UnRegisterBlobObject(9);
    // Unregistering an id that is already gone must do nothing; a second release would spoil the
    // count checked at the end.
    replay.UnRegisterBlobObject(9);
    ReadBytes(frame, [&](DRReader& r) { DRReadFrameObjects(r, 10008, sounds, replay, false); });
    replay.RestorePluginsFrameData();  // id 9 has no provider now: dropped
    EXPECT_EQ(second.got.size(), 1u);
    EXPECT_EQ(first.got.size(), 2u);
  }
  // Both lists are destroyed by now and have released the providers they still held.
  EXPECT_EQ(first.refs, 0);
  EXPECT_EQ(second.refs, 0);
}

TEST(DRBlobFrameObjects, ListsByFileVersion) {
  DRSoundCollectionClass sounds;
  DRBlobListClass blobs;
  const std::vector<uint8_t> empty = Frame(sounds, blobs);
  EXPECT_EQ(empty, (std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
  struct Case {
    int32_t version;
    uint64_t read;
  };
  // Each empty list is one 4-byte end mark: 10002 reads neither, 10003 reads one, and from 10004
  // both are read.
  for (const Case c : {Case{10002, 0}, Case{10003, 4}, Case{10004, 8}, Case{10008, 8}})
    EXPECT_EQ(ReadBytes(empty, [&](DRReader& r) { DRReadFrameObjects(r, c.version, sounds, blobs, false); }), c.read)
        << c.version;
}

TEST(DRBlobFrameObjects, DamagedBlobRecordsRaiseBeforeAllocating) {
  // Builds one record of type, id 3, size and payload, then the end mark. The stated size and the
  // real number of payload bytes are separate arguments, so they can disagree.
  auto blob = [](int32_t aType, int32_t aSize, size_t aBytes) {
    DRWriter w;
    w.Int32(aType);
    w.Int32(3);
    w.Int32(aSize);
    w.Zeros(aBytes);
    w.Int32(-1);
    return w.Data();
  };
  DRBlobListClass list;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"size past the end", blob(1, 0x7fffffff, 4), nullptr},
      {"negative size", blob(1, -1, 0), nullptr},
      {"sound among blobs", blob(0, 0, 0), "DRSoundClass is not yet supported."},
      {"unknown type", blob(2, 0, 0), "Unknown type of object in stream."},
  };
  for (const Case& c : cases)
    ExpectFormatError(c.bytes, [&](DRReader& r) { list.LoadFromStream(r, 10008); }, c.message, c.name);
  EXPECT_TRUE(list.Blobs().empty());  // nothing half-read is kept
  // A sound record for comparison: type, id and size take 12 bytes, the payload 4 and the end mark
  // 4, which makes 20.
  EXPECT_EQ(ReadBytes(blob(1, 4, 4), [&](DRReader& r) { list.LoadFromStream(r, 10008); }), 20u);
  const void* data = nullptr;
  int32_t size = 0;
  list.Blobs().front()->GetData(data, size);
  EXPECT_EQ(size, 4);
}
