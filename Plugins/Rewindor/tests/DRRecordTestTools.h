// What the record tests share: a recorder published in gDriveRecorder, and
// reading a record's bytes back through the checked reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "DRBinaryIO.h"
#include "DRInstances.h"
#include "DRRecorderLink.h"
#include "ZqPluginBase/ZqByteSource.h"
#include "ZqPluginCore/ZqInstances.h"

namespace drtest {

// 2024-05-01 13:02:03 as a TDateTime.
inline double May1st() {
  using namespace std::chrono;
  const sys_days day = 2024y / May / 1;
  return 25569.0 + (day.time_since_epoch().count() * 86400.0 + 13 * 3600 + 2 * 60 + 3) / 86400.0;
}

class FakeRecorder : public DRDriveRecorderIntf {
 public:
  FakeRecorder() { gDriveRecorder = this; }
  ~FakeRecorder() override { gDriveRecorder = nullptr; }
  FakeRecorder(const FakeRecorder&) = delete;
  FakeRecorder& operator=(const FakeRecorder&) = delete;

  DRStateType GetState() override { return state; }
  IZqThreeDeeStudio* DummyThreeDModel() override { return dummyModel; }
  IZqTextObject* DummyTextObject() override { return dummyText; }
  void AddTrailer(IZqModelInstance* aTrailer) override { trailers.push_back(aTrailer); }
  void RemoveTrailer(IZqModelInstance* aTrailer) override { std::erase(trailers, aTrailer); }
  IZqModelInstance* FindTrailer(const TGUID& aGUID) override {
    for (IZqModelInstance* t : trailers)
      if (t->GetGUID() == aGUID) return t;
    return nullptr;
  }

  DRStateType state = DRStateType::_stStop;
  IZqThreeDeeStudio* dummyModel = nullptr;
  IZqTextObject* dummyText = nullptr;
  std::vector<IZqModelInstance*> trailers;
};

// A record's payload, written without its header.
template <class R>
std::vector<uint8_t> PayloadOf(const R& aRecord) {
  DRWriter w;
  aRecord.SaveToStream(w);
  return {w.Data().begin() + 5, w.Data().end()};
}

// Runs f on a reader over the bytes and gives how many it read.
template <class F>
uint64_t ReadBytes(const std::vector<uint8_t>& aBytes, F&& f) {
  ZqMemoryByteSource source(aBytes);
  DRReader reader(source);
  f(reader);
  return reader.Position();
}

// Runs f on a reader over the bytes, expecting EDRFormatError, with that
// message when one is given.
template <class F>
void ExpectFormatError(const std::vector<uint8_t>& aBytes, F&& f, const char* aMessage, const char* aCase) {
  try {
    ReadBytes(aBytes, f);
    ADD_FAILURE() << aCase << ": read without error";
  } catch (const EDRFormatError& e) {
    if (aMessage) {
      EXPECT_STREQ(e.what(), aMessage) << aCase;
    }
  }
}

}  // namespace drtest
