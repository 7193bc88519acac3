// The process-wide cache of loaded pictures: it makes each one, counts its
// bytes and frees the oldest when a new one does not fit under the limit
// (the "PictureCacheSize" setting in MB). A proxy whose picture was freed
// loads it again on its next need.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ZqPluginControls/Environment.h"
#include "pictures/pclPicture.h"

class pclPictureInstanceManagerSettingClass : public TRepository {
 public:
  explicit pclPictureInstanceManagerSettingClass(std::string aKey);
  std::string GetRepositoryName() const override { return "PictureManager"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;
  int PictureCacheSize() const { return p_PictureCacheSize; }  // MB
  void SetPictureCacheSize(int aValue) {
    if (p_PictureCacheSize != aValue) p_PictureCacheSize = aValue;
  }

 private:
  int p_PictureCacheSize = 200;
};

class pclPictureInstanceManagerClass : public TObject {
 public:
  // Raises "Invalid operation. It is singleton design.".
  pclPictureInstanceManagerClass();

  static pclPictureInstanceManagerClass& GetSingleInstance();
  static void FreeSingleInstance();

  void AfterConstruction() override;
  // Saves the setting; frees no picture still listed.
  void BeforeDestruction() override;

  int GetCacheSizeMB() const { return p_Setting->PictureCacheSize(); }
  void SetCacheSizeMB(int aValue);
  int64_t GetMaxSize() const { return p_MaxSize; }
  // A different limit frees pictures until the cache is within it.
  void SetMaxSize(int64_t aValue);
  int64_t GetCurrentSize() const { return p_CurrentSize; }
  int64_t GetRemainingSize() const { return p_MaxSize - p_CurrentSize; }
  int GetNumberOfPictures() const { return static_cast<int>(p_Nodes.size()); }
  // Pictures made (decoded) since the cache was created.
  int64_t GetNumberOfLoads() const { return p_Loads; }

  // A new loaded picture of that kind, filled by the proxy and admitted.
  // Errors of the filling pass on; nothing is admitted then.
  pclCustomPictureClass* CreatePicture(pclCustomPictureClassReference aClass, pclCustomPictureProxyClass* aProxy);
  void FreePicture(pclCustomPictureClass* aPicture);
  // Admits the picture (taking ownership), freeing the oldest others first
  // when it does not fit; the new entry's position.
  int Add(Owned<pclCustomPictureClass> aPicture);
  // Frees entry i (0-based), telling its proxy.
  void Delete(int i);
  // 0-based; -1 when absent.
  int IndexOf(const pclCustomPictureClass* aPicture);
  void UpdateTimeStamp(const pclCustomPictureClass* aPicture);
  // Forgets every entry without freeing or telling anyone.
  void Clear();

 private:
  struct SingletonTag {};
  explicit pclPictureInstanceManagerClass(SingletonTag) {}
  struct NodeDataType {
    pclCustomPictureClass* Instance;  // owned
    int32_t Size;
    int64_t LastTime;
  };
  void GarbageCollection(int64_t aRequired);
  static int64_t Now();

  std::vector<NodeDataType> p_Nodes;
  std::unordered_map<const pclCustomPictureClass*, int> p_IndexTable;
  bool p_IndexTableValid = false;
  int64_t p_MaxSize = 0;
  int64_t p_CurrentSize = 0;
  int64_t p_Loads = 0;
  Owned<pclPictureInstanceManagerSettingClass> p_Setting;
};
