// The catalogues against the open project: finding a recorded object's
// model or instance in the project's lists, and the project's models as
// the resource catalogue binds to them. Indexes count from 1; -1 is "not
// found".
#pragma once

#include <cstdint>
#include <string>

#include "DRHostLink.h"
#include "DRModelCatalogue.h"

struct IZqProjectForRoad;
struct IZqInstance;
struct IZqModelResource;
struct IZqThreeDeeStudio;

// The five lists a catalogue record can point into.
enum class RoadModelType : uint8_t { _ftModel, _ftRoadSideModel, _ft3DModel, _ftMD3Model, _ftFBXScene };

// The index of the instance's entry: the instance itself in the instance
// lists, its resource in the 3D models, its MD3 model or FBX scene.
int32_t FindModelIndexOnProject(IZqProjectForRoad& aProject, IZqInstance* aInstance, RoadModelType aList);
// The stored index first, when it holds the GUID (the exact name); else the
// first entry that does.
int32_t FindRoadModeInstanceGUID(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex,
                                 const TGUID& aGUID);
int32_t FindRoadModeInstanceName(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex,
                                 const std::string& aName);
// By GUID when allowed, else by name.
int32_t FindRoadModeInstance(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex, bool aUseGUID,
                             const TGUID& aGUID, const std::string& aName);
// The list's entry as a plain unknown; none out of range.
IZqUnknown* RoadModelListItem(IZqProjectForRoad& aProject, RoadModelType aList, int32_t aIndex);

// The project's 3D models and FBX scenes for the resource catalogue. The
// catalogue keeps each as its IZqModelResource.
class DRProjectModelLists : public DRHostModelLists {
 public:
  explicit DRProjectModelLists(IZqProjectForRoad& aProject) : p_Project(aProject) {}
  int32_t GetThreeDeeModelCount() override;
  void* GetThreeDeeModel(int32_t aIndex) override;
  TGUID GetThreeDeeModelGUID(int32_t aIndex) override;
  int32_t GetFBXSceneCount() override;
  void* GetFBXScene(int32_t aIndex) override;
  TGUID GetFBXSceneGUID(int32_t aIndex) override;

 private:
  IZqProjectForRoad& p_Project;
};

DRHostModelResource DRHostModelResourceOf(IZqModelResource* aModel);
IZqModelResource* DRHostModel(const DRModelResourceClass& aResource);
// The resource's ID, the model added when it is new; 0 for no model.
int32_t DRResourceIDOf(DRModelResourceCollectionClass& aResources, IZqModelResource* aModel);
// The host 3D model of a resource ID; none for 0, an unknown ID or an
// unbound resource.
IZqThreeDeeStudio* DRThreeDeeModelOf(DRModelResourceCollectionClass* aResources, int32_t aID);
