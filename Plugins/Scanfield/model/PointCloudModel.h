// The one point-cloud model of a project: it owns the clouds and the
// selection regions, with the plug-in's settings, the render option and the
// culling object. It loads point files as new clouds and places them,
// writes recoloured clouds back to their files, draws itself into the
// host's views and is kept in the project as one XML document (plug-in data
// 38, key "Model"), from which it comes back without its points: each cloud
// reads its file again on demand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/pclFileConverter.h"
#include "core/PointCloudSettings.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPclModel.h"
#include "ZqPluginCore/ZqRoads.h"
#include "stores/pclCulling.h"
#include "core/pclDBObject.h"
#include "model/pclEvent.h"
#include "model/pclPointCloudProxyList.h"
#include "regions/pclRegion.h"
#include "core/pclRenderOption.h"
#include "core/pclTypes.h"
#include "roads/PCLRoad.h"
#include "roads/pclRoadModel.h"
#include "roads/pclSection.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclPicture.h"
#include "pictures/pclPictureModel.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"

class TZqOpenGL;
class IZqPlanCanvas;
class TZqProgressDlg;
struct IZqCoordinateSystemOption;
struct IZqProjectForRoad;
struct IZqRoad;
struct IZqSection;

// Where the model lives in the project (plug-in data pclPluginDataID).
inline constexpr const char* pclModelDataKey = "Model";

class PointCloudModelClass : public pclDBObjectClass,
                             public virtual IZqPointsCloudModel,
                             public virtual IZqPclModelContents,
                             public pclCloudMakerClass,
                             public pclPictureModelClass,
                             public pclRoadModelClass {
  PCL_DB_CLASS(PointCloudModelClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  PointCloudSettingsClass& Settings() const override { return *p_Settings; }
  pclRenderOptionClass& RenderOption() const override { return *p_RenderOption; }
  pclCullingClass& Culling() const { return *p_Culling; }
  pclPointCloudProxyListClass& PointClouds() const { return *p_PointCloudProxyList; }
  pclRegionCollectionClass& Regions() const { return *p_Regions; }
  pclShootingLocationCollectionClass& Locations() const override { return *p_LocationCollection; }
  // The camera-rig configurations; nullptr only while the model is freed.
  pclConfiguratinCollectionClass* Configurations() const override { return p_ConfiguratinCollection.get(); }
  pclPictureTagCollectionClass& PictureTags() const override { return *p_PictureTags; }
  pclPictureProxyCollectionClass& Pictures() const override { return *p_Pictures; }
  // False only while the model is torn down.
  bool HasPictureCollection() const override { return p_Pictures != nullptr; }

  // ------------------------------------------------------------ clouds (from 1)

  int GetNumberOfPointClouds() const { return p_PointCloudProxyList->Count(); }
  // pclListIndexError outside 1..count.
  pclPointCloudProxyClass* GetPointCloud(int i) const;
  // 0 when the cloud is not this model's.
  int IndexOfPointCloud(const pclPointCloudProxyClass* aCloud) const;
  // The first cloud of exactly that name; nullptr when none.
  pclPointCloudProxyClass* FindPointCloud(const std::string& aName) const;
  pclPointCloudProxyClass* FindPointCloud(const TGUID& aGUID) const;
  // A new cloud with the settings' import format; the listeners hear code 4
  // once it is in the list. InsertNewPointCloud puts it at the 0-based
  // position i.
  pclPointCloudProxyClass* AppendNewPointCloud();
  pclPointCloudProxyClass* InsertNewPointCloud(int i);
  // The listeners hear code 5, then the cloud is freed. False, with nothing
  // changed, when the cloud is not this model's or is still in use.
  bool DeletePointCloud(pclPointCloudProxyClass* aCloud);
  // The clouds the file converter reads through.
  pclCloudFileClass* AppendCloudFile() override;
  void DeleteCloudFile(pclCloudFileClass* aCloud) override;
  // Frees every cloud without telling the listeners.
  void ClearPointClouds();
  // Whether another object of the model refers to the cloud or to one of
  // its scan planes (a road traced on it, a section or a reference point on
  // its planes): what the project data says refers to it.
  bool UsesPointCloud(const pclPointCloudProxyClass* aCloud) const;

  // Loads each file as a new cloud, in order: aEventProc hears a load event
  // per cloud read, then the clouds read are placed, then one information
  // message carries the readers' messages. A missing file's cloud is
  // removed again. A reader that fails ends the run: the clouds read before
  // it are placed and reported, the message says which files were not
  // read, and the error passes on. Answers the number of clouds loaded.
  int LoadPointCloudFromFiles(const std::vector<std::string>& aFiles,
                              const pclLoadLoadPointCloudEventType& aEventProc);
  // Reads every cloud's file (after a project was opened); a cloud whose
  // file is missing is hidden and kept, and said in the answer (one line a
  // message, empty when every file was there). aProgress may be nullptr.
  std::string EnsurePointClouds(TZqProgressDlg* aProgress);
  // Turns the editable clouds by anAngle (radians) about the vertical: one
  // about its own centre, several together about their common centre.
  // False when no cloud may be edited.
  bool RotatePointClouds(double anAngle);

  // Writes every recoloured cloud back to the file it was read from in
  // this session, in its own format (the file there first moved to
  // "name(n).ext"). A cloud whose file name no longer leads to that file is
  // not written and keeps its mark. The clouds that can be written are;
  // then EZqError lists those that could not. True when a cloud's file name
  // or format changed, so the model's project data must be stored again.
  bool SaveProcessedPCLs(const std::string& aBasePath, TZqProgressDlg* aProgress);
  // Whether a cloud holds recoloured points not yet written back.
  bool HasChanged() const;

  // The scene box of every cloud's volume; zeros without clouds.
  TDoubleVolume CalculateVolume();

  // ------------------------------------------------------------ regions (from 1)

  int GetNumberOfRegions() const { return p_Regions->GetNumberOfRegions(); }
  pclCustomRegionClass* GetRegion(int i) const { return p_Regions->GetRegion(i); }
  pclCustomRegionClass* AddNewRegion(pclCustomRegionClassReference aClass) { return p_Regions->AddNew(aClass); }
  void DeleteRegion(pclCustomRegionClass* aRegion) { p_Regions->Delete(aRegion); }
  void ClearRegions() { p_Regions->Clear(); }

  // The points of every cloud inside the region (inside every region);
  // see pclPointCloudProxyListClass.
  bool SearchPointsBy(pclCustomRegionClass* aRegion, const pclHitPointCallbackProc& aHitPointCallbackProc,
                      void* aData);
  bool SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions, int aHighestIndex,
                      const pclHitPointCallbackProc& aHitPointCallbackProc, void* aData);

  // ------------------------------------------------------------ roads and sections (from 1)

  PCLRoadListClass& Roads() const override { return *p_RoadList; }
  pclSectionListClass& Sections() const { return *p_SectionList; }
  int GetNumberofRoads() const { return p_RoadList->Count(); }
  PCLRoadClass* GetRoad(int i) const { return p_RoadList->Get(i); }
  // A centre line traced on aPointCloud, named by the road list.
  PCLRoadClass* AppendNewRoad(pclPointCloudProxyClass* aPointCloud);
  // Sections carried by its things lose them; then it is freed. Nothing
  // for a road not in the list.
  void DeleteRoad(PCLRoadClass* aRoad);
  // A hook for a changed binding or offset.
  void ModifiedWithRoad(PCLRoadClass* aRoad) override;
  void ClearRoads();
  int GetNumberOfSections() const { return p_SectionList->Count(); }
  int32_t infGetNumberOfTags() override;
  int32_t infGetNumberOfConfigurations() override;
  int32_t infGetNumberOfRoads() override { return GetNumberofRoads(); }
  int32_t infGetNumberOfSections() override { return GetNumberOfSections(); }
  pclSectionClass* GetSection(int i) const { return p_SectionList->Get(i); }
  // A section on aPlane with a new host section "cloud name (plane serial)";
  // InsertNewSection puts it at the 0-based place i.
  pclSectionClass* AppendNewSection(PointsPlaneClass* aPlane);
  pclSectionClass* InsertNewSection(int i, PointsPlaneClass* aPlane);
  // A default host section of the current project named aName; nullptr
  // without a project.
  IZqSection* CreateNewSectionInstance(const std::string& aName);
  // Road things carrying it lose it; then it is freed.
  void DeleteSection(pclSectionClass* aSection);
  void ClearSections();
  pclSectionClass* FindSection(const PointsPlaneClass* aPlane, const TPoint3D& anOrigin) const;
  pclSectionClass* FindSection(const IZqSection* aSectionInstance) const;
  pclSectionClass* FindSection(const std::string& aName) const;
  // Host event 23: kind 1 unbinds the centre lines bound to aRoad; kind 2
  // binds those bound to anAdditionalRoad to aRoad. Whether any changed.
  bool NotifyRoad(int aKind, IZqRoad* aRoad, IZqRoad* anAdditionalRoad, int anIndex);
  // Host event 25: sections bound to the old host section take the new one,
  // or are deleted when there is none. Whether any matched.
  bool ExchangeSectionInstance(IZqSection* anOldSection, IZqSection* aNewSection);

  // ------------------------------------------------------------ locations and pictures (from 1)

  int GetNumberOfLocations() const { return p_LocationCollection->GetNumberOfLocations(); }
  pclShootingLocationClass* GetLocation(int i) const { return p_LocationCollection->GetLocation(i); }
  int GetNumberOfPictures() const { return p_Pictures->GetNumberOfProxies(); }
  pclCustomPictureProxyClass* GetPicture(int i) const { return p_Pictures->GetProxy(i); }

  // ------------------------------------------------------------ drawing

  // The 3D pass, only in GL_RENDER mode: the scene volume goes to the
  // render option, the octree leaves are culled against the view, then the
  // viewed clouds draw, then the regions when the view setting shows them.
  void Render(TZqOpenGL* aOpenGL);
  // The outline of every viewed cloud in fuchsia, in plan coordinates less
  // the project's world offsets; nothing without an option.
  void DrawPlan2D(IZqPlanCanvas* aPaintBox, IZqCoordinateSystemOption* aCSOption);
  // The vertical-curve editor of a host road: the centre lines bound to a
  // road of its id.
  void DrawVirtual2D(IZqPlanCanvas* aPaintBox, IZqRoad* aRoad);
  // The section editor: every section whose host section has its name.
  void DrawSection2D(IZqPlanCanvas* aPaintBox, IZqSection* aSection);

  // ------------------------------------------------------------ XML

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

  // ------------------------------------------------------------ IZqPointsCloudModel

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  IZqPclRenderOption* infGetRenderOption() override { return p_RenderOption.get(); }
  IZqPclViewSetting* infGetViewSetting() override { return &p_Settings->View(); }
  int32_t infGetNumberOfNodes() override { return GetNumberOfPointClouds(); }
  int32_t infGetNumberOfRegions() override { return GetNumberOfRegions(); }
  int32_t infGetNumberOfLocations() override { return GetNumberOfLocations(); }
  int32_t infGetNumberOfPictureProxies() override { return GetNumberOfPictures(); }
  IZqPointsCloudNode* infGetNode(int32_t i) override { return GetPointCloud(i); }
  IzqPclRegion* infGetRegion(int32_t i) override { return GetRegion(i); }
  IZqPclPictureLocation* infGetLocation(int32_t i) override;
  IZqPclPhotoProxy* infGetPictureProxy(int32_t i) override;
  bool infExportNode(IZqPointsCloudNode* aNode, IZqPointsCloudModel* aModel) override;
  bool infExportPictureLocation(IZqPclPictureLocation* aLocation, IZqPointsCloudModel* aModel) override;
  bool infExportPhotoProxy(IZqPclPhotoProxy* aPhoto, IZqPointsCloudModel* aModel) override;
  int32_t infLoadPointCloudFromFiles(const std::vector<std::string>& aFiles,
                                     pclInfLoadLoadPointCloudEventType aEventProc) override;
  IZqPointsCloudNode* infAppendNewNode() override { return AppendNewPointCloud(); }
  bool infDeleteNode(IZqPointsCloudNode* aNode) override;
  int32_t infIndexOfNode(IZqPointsCloudNode* aNode) override;
  IZqPointsCloudNode* infFindNodeFor(const TGUID& aGUID) override { return FindPointCloud(aGUID); }
  IZqPclPictureLocation* infAddNewPictureLocation() override;
  void infDeletePictureLocation(IZqPclPictureLocation* aLocation) override;
  IZqPclPictureLocation* infFindPictureLocation(const TGUID& aGUID) override;
  IZqPclPhotoProxy* infAddNewPhotoProxy(IZqPclPictureLocation* aLocation) override;
  void infDeletePhotoProxy(IZqPclPhotoProxy* aPhoto) override;
  IZqPclPhotoProxy* infFindPictureProxy(const TGUID& aGUID) override;
  IZqPclRectangleRegion* infAddNewRectangleRegion() override;
  IZqPclBoxRegion* infAddNewBoxRegion() override;
  IZqPclPlaneRegion* infAddNewPlaneRegion() override;
  IZqPclSphereRegion* infAddNewSphereRegion() override;
  IZqPclCylinderRegion* infAddNewCylinderRegion() override;
  void infDeleteRegion(IzqPclRegion* aRegion) override;
  bool infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                         void* aData) override;
  bool infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                         pclHitPointCallbackProc aHitPointCallbackProc, void* aData) override;
  void infRender(TZqOpenGL* aOpenGL) override { Render(aOpenGL); }

 private:
  pclPointCloudProxyClass* AddNewPointCloud(int aPosition);
  // Tells every point-cloud listener the host lists.
  void NotifyListeners(pclListenerCodeType aCode, IZqPointsCloudObject* aObject);
  // Takes a cloud from another model into this one (infExportNode).
  void AdoptPointCloud(Owned<pclPointCloudProxyClass> aCloud);

  Owned<pclPointCloudProxyListClass> p_PointCloudProxyList;
  Owned<PCLRoadListClass> p_RoadList;
  Owned<pclSectionListClass> p_SectionList;
  Owned<pclConfiguratinCollectionClass> p_ConfiguratinCollection;
  Owned<pclShootingLocationCollectionClass> p_LocationCollection;
  Owned<pclPictureTagCollectionClass> p_PictureTags;
  Owned<pclPictureProxyCollectionClass> p_Pictures;
  Owned<pclRegionCollectionClass> p_Regions;
  Owned<PointCloudSettingsClass> p_Settings;
  Owned<pclRenderOptionClass> p_RenderOption;
  Owned<pclCullingClass> p_Culling;
};

// The model's project data: the XML document of the model. The clouds'
// file names are first made relative to aBasePath (the project folder)
// where they can be. EZqError when the document cannot be written.
std::string pclWriteModelToXML(PointCloudModelClass& aModel, const std::string& aBasePath);
// A model from such a document; EZqError when the text is no model.
Owned<PointCloudModelClass> pclReadModelFromXML(const std::string& aText);
