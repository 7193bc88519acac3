/*
 * Owns the loaded pictures and keeps their total size within a limit by freeing those with the
 * oldest time stamps. CreatePicture makes and fills a picture, and Add makes room and records it
 * with its size and time. Removal runs through Delete, which also tells the proxy that its picture
 * is gone. The node list is the master; the index table is a lookup rebuilt after the list has
 * changed.
 */
#include "pictures/pclPictureInstanceManager.h"

#include <algorithm>
#include <chrono>

#include "core/PointCloudSettings.h"

namespace {

constexpr int64_t kMB = 1048576;

// The holder outlives the manager in it: after FreeSingleInstance it is empty, and the next
// GetSingleInstance builds a new manager.
Owned<pclPictureInstanceManagerClass>& ManagerInstance() {
  static Owned<pclPictureInstanceManagerClass> instance;
  return instance;
}

}  // namespace

pclPictureInstanceManagerSettingClass::pclPictureInstanceManagerSettingClass(std::string aKey)
    : TRepository(std::move(aKey)) {}

void pclPictureInstanceManagerSettingClass::LoadFromRegistry() {
  p_PictureCacheSize = Load("PictureCacheSize", int32_t{200});
}

void pclPictureInstanceManagerSettingClass::SaveToRegistry() { Save("PictureCacheSize", int32_t{p_PictureCacheSize}); }

// The manager can be built only through the constructor that takes SingletonTag, as
// GetSingleInstance does.
pclPictureInstanceManagerClass::pclPictureInstanceManagerClass() {
  throw EZqError("Invalid operation. It is singleton design.");
}

pclPictureInstanceManagerClass& pclPictureInstanceManagerClass::GetSingleInstance() {
  Owned<pclPictureInstanceManagerClass>& instance = ManagerInstance();
  if (!instance) {
    instance.reset(new pclPictureInstanceManagerClass(SingletonTag{}));
    // The object is made with a plain new, so the step that loads the setting and fixes the limit
    // is called by hand.
    instance->AfterConstruction();
  }
  return *instance;
}

void pclPictureInstanceManagerClass::FreeSingleInstance() { ManagerInstance().reset(); }

void pclPictureInstanceManagerClass::AfterConstruction() {
  TObject::AfterConstruction();
  p_Setting = Create<pclPictureInstanceManagerSettingClass>(pclSettingsKey());
  p_Setting->LoadFromRegistry();
  // Widened before multiplying, because 2048 MB is already 2147483648 bytes, one more than an
  // int32_t holds. The default of 200 gives 209715200.
  p_MaxSize = int64_t{p_Setting->PictureCacheSize()} * kMB;
  p_CurrentSize = 0;
}

void pclPictureInstanceManagerClass::BeforeDestruction() {
  // The setting reaches the registry here; SetCacheSizeMB changes it in memory only.
  if (p_Setting) p_Setting->SaveToRegistry();
  p_Setting.reset();
  TObject::BeforeDestruction();
}

int64_t pclPictureInstanceManagerClass::Now() {
  // A steady clock does not jump when the system time is changed, so the order of the time stamps
  // holds.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void pclPictureInstanceManagerClass::SetCacheSizeMB(int aValue) {
  if (aValue == p_Setting->PictureCacheSize()) return;
  p_Setting->SetPictureCacheSize(aValue);
  SetMaxSize(int64_t{aValue} * kMB);
}

void pclPictureInstanceManagerClass::SetMaxSize(int64_t aValue) {
  if (aValue == p_MaxSize) return;
  p_MaxSize = aValue;
  // Requiring 0 bytes frees pictures just until the total fits the new limit, so raising the limit
  // frees none.
  GarbageCollection(0);
}

pclCustomPictureClass* pclPictureInstanceManagerClass::CreatePicture(pclCustomPictureClassReference aClass,
                                                                     pclCustomPictureProxyClass* aProxy) {
  ZQ_ASSERT(aClass != nullptr);
  Owned<pclCustomPictureClass> picture = aClass(aProxy);
  // Has to come before Add, which measures the picture and needs it filled. If filling throws, the
  // Owned pointer frees the picture and the cache is unchanged.
  aProxy->PrepareInstance(picture.get());
  ++p_Loads;
  pclCustomPictureClass* result = picture.get();
  Add(std::move(picture));
  return result;
}

void pclPictureInstanceManagerClass::FreePicture(pclCustomPictureClass* aPicture) {
  const int i = IndexOf(aPicture);
  if (i >= 0) Delete(i);
}

int pclPictureInstanceManagerClass::Add(Owned<pclCustomPictureClass> aPicture) {
  const int size = aPicture->GetMemorySize();  // may raise: then nothing is admitted
  // Room is made before the new picture is listed, so it cannot be evicted by its own arrival. One
  // larger than the whole limit empties the cache and is still admitted.
  if (GetRemainingSize() < size) GarbageCollection(size);
  p_CurrentSize += size;
  // The size is stored so that Delete subtracts exactly what was added, even if the picture
  // reports another size later.
  p_Nodes.push_back({aPicture.release(), size, Now()});
  p_IndexTableValid = false;
  return GetNumberOfPictures() - 1;
}

void pclPictureInstanceManagerClass::Delete(int i) {
  ZQ_ASSERT(i >= 0 && i < GetNumberOfPictures());
  // A copy, since erase would invalidate a reference.
  const NodeDataType node = p_Nodes[static_cast<size_t>(i)];
  p_Nodes.erase(p_Nodes.begin() + i);
  p_IndexTableValid = false;
  p_CurrentSize -= node.Size;
  // The proxy is told before the picture is freed, so it does not keep a dangling pointer.
  if (node.Instance->Proxy()) node.Instance->Proxy()->DisappearInstance();
  TObjectFree{}(node.Instance);
}

// Positions count from 0 here, unlike those of the proxy collection, so -1 stands for absent.
int pclPictureInstanceManagerClass::IndexOf(const pclCustomPictureClass* aPicture) {
  if (!p_IndexTableValid) {
    p_IndexTable.clear();
    for (size_t i = 0; i < p_Nodes.size(); ++i) p_IndexTable.emplace(p_Nodes[i].Instance, static_cast<int>(i));
    p_IndexTableValid = true;
  }
  auto it = p_IndexTable.find(aPicture);
  return it == p_IndexTable.end() ? -1 : it->second;
}

void pclPictureInstanceManagerClass::UpdateTimeStamp(const pclCustomPictureClass* aPicture) {
  const int i = IndexOf(aPicture);
  // The order of the list is left alone, so the index table stays valid; the new time counts at
  // the next collection.
  if (i >= 0) p_Nodes[static_cast<size_t>(i)].LastTime = Now();
}

void pclPictureInstanceManagerClass::Clear() {
  p_Nodes.clear();
  p_IndexTable.clear();
  p_IndexTableValid = false;
}

void pclPictureInstanceManagerClass::GarbageCollection(int64_t aRequired) {
  // Newest first, so times 5, 9 and 7 become 9, 7 and 5 and the loop frees 5 first. Deleting from
  // the back leaves the positions still to be visited unchanged.
  std::stable_sort(p_Nodes.begin(), p_Nodes.end(),
                   [](const NodeDataType& a, const NodeDataType& b) { return a.LastTime > b.LastTime; });
  p_IndexTableValid = false;
  for (int i = GetNumberOfPictures() - 1; i >= 0; --i) {
    // Tested before each deletion, so nothing is freed when there is already enough room.
    if (GetRemainingSize() >= aRequired) break;
    Delete(i);
  }
}
