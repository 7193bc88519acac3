// One point cloud of the model: its name, point file and import format, its
// placement in the scene (origin, yaw, roll, pitch, scale), the volumes its
// reader reported and, once loaded, the point store holding its points (an
// octree, or the flat store for mobile-mapping scans). A cloud exists
// without its points: a restored project reads them on demand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PointCloudSettings.h"
#include "planes/PointsPlane.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqLinearTransform.h"
#include "ZqPluginCore/ZqPointsCloud.h"
#include "io/pclCloudFile.h"
#include "io/pclCustomPCLReader.h"
#include "stores/pclCloudView.h"
#include "stores/pclCustomPoints.h"
#include "core/pclDBObject.h"
#include "stores/pclOctree.h"

class TZqOpenGL;
class TZqProgressDlg;
class pclCustomRegionClass;
struct IZqCoordinateSystemOption;
struct IZqProjectForRoad;

class pclPointCloudProxyClass : public pclDBObjectClass,
                                public virtual IZqPointsCloudNode,
                                public pclPCLReaderTargetClass,
                                public pclCloudFileClass,
                                public pclCloudViewClass {
  PCL_DB_CLASS(pclPointCloudProxyClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  TObject* HostObject() override { return this; }

  // ------------------------------------------------------------ identity, file

  std::string GetName() override { return p_Name; }
  void SetName(const std::string& aName) override;
  const std::string& GetFilename() const override { return p_FileName; }
  void SetFilename(const std::string& aFilename) override;
  bool UseRelativePath() const override { return p_UseRelativePath; }
  // The file name, a relative one taken against the project file's folder.
  // The process's current folder is neither used nor changed.
  std::string GetFullPathFilename() const override;
  // Stores the file name relative to aBasePath (the project folder) when
  // one can be formed, else absolute.
  void ConvertToRelativePath(const std::string& aBasePath);
  bool FilenameValid() const { return p_FilenameValid; }

  bool GetViewing() const override { return p_Viewing; }
  void SetViewing(bool aValue);
  bool GetEditEnabled() const { return p_EditEnabled; }
  void SetEditEnabled(bool aValue);
  bool GetColorMapProcessed() const { return p_ColorMapProcessed; }
  void SetColorMapProcessed(bool aValue) override;
  double GetGPSTimeMin() const { return p_GPSTimeMin; }
  void SetGPSTimeMin(double aValue);
  double GetGPSTimeMax() const { return p_GPSTimeMax; }
  void SetGPSTimeMax(double aValue);

  const pclFileFormatDataType& GetFileFormat() const override { return p_FileFormat; }
  void SetFileFormat(const pclFileFormatDataType& aFormat) override { p_FileFormat = aFormat; }
  const pclFileFormatDataType* FileFormat() const override { return &p_FileFormat; }
  void SetGPSTimeRange(double aMin, double aMax) override {
    SetGPSTimeMin(aMin);
    SetGPSTimeMax(aMax);
  }
  void AssignFileFormat(const PointCloudFileFormatSettingClass& aSetting);

  // What the reader collected; i from 1.
  int GetNumberOfErrorMsgs() const { return static_cast<int>(p_ErrorMsg.size()); }
  const std::vector<std::string>& GetErrorMsgs() const override { return p_ErrorMsg; }
  const std::string& GetErrorMsg(int i) const;
  const std::vector<std::string>& GetComment() const override { return p_Comment; }

  // The import format a cloud starts with.
  static constexpr pclFileFormatDataType InitialFileFormat = [] {
    pclFileFormatDataType f = DEFAULT_FILE_FORMAT;
    f.CoordinateSystem = pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem;
    f.Separator = pclSeparatorType::_stSPACE;
    f.ThinningOutCount = 0;
    f.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
    return f;
  }();

  // ------------------------------------------------------------ placement

  const TPoint3D& GetOrigin() const { return p_Origin; }
  void SetOrigin(const TPoint3D& aValue);
  double GetAngle() const { return p_Angle; }  // yaw, radians
  void SetAngle(double aValue);
  double GetRollAngle() const { return p_RollAngle; }
  void SetRollAngle(double aValue);
  double GetPitchAngle() const { return p_PitchAngle; }
  void SetPitchAngle(double aValue);
  const TPoint3D& GetScale() const override { return p_Scale; }
  void SetScale(const TPoint3D& aValue);
  TPoint3D GetPointOffset() override { return p_PointOffset; }
  void SetPointOffset(const TPoint3D& aValue) override;
  TPoint3D GetPointScale() override { return p_PointScale; }
  void SetPointScale(const TPoint3D& aValue) override;

  // The cloud's own coordinates to the scene, rebuilt from the placement
  // when that changed.
  ZqLinearTransformClass& GetCoordinateSystem();
  bool CoordinateSystemValid() const { return p_CoordinateSystemValid; }
  TPoint3D Trunsform(const TPoint3D& aPoint) override;
  TPoint3D UnTrunsform(const TPoint3D& aPoint);
  void TransformOpenGL() override;
  // Only while editing is enabled; false and nothing changes otherwise.
  bool Move(double dx, double dy, double dz);
  bool Rotate(double aRad);
  // Scale, angles and origin read back from the current transform.
  void UpdateRotateParam();

  // The bounding volume of the stored points and its centre (the cloud's
  // own coordinates), and those of the raw file coordinates.
  TDoubleVolume GetVolume() const override { return p_Volume->GetVolume(); }
  TPoint3D GetCentroid() const { return p_Volume->GetCentroid(); }
  const TDoubleVolume& GetLawVolume() const override { return p_LawVolume; }
  const TPoint3D& GetLawCentroid() const override { return p_LawCentroid; }

  // ------------------------------------------------------------ loading

  void LoadPointsFromFileEx(const std::string& aFilename, const pclFileFormatDataType& aFormat,
                            bool aShowProgress);
  // A new store of the kind the scanning method selects; none for another
  // method. Any store before is freed.
  pclCustomPointsClass* CreateInstance(const TDoubleVolume& aVolume) override;
  void AddPoint(const pclPointDataType& aPoint) override;
  void AddPoints(pclPointRecordsClass aRecords, int aThreads) override;
  bool AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) override;
  void AssignReaderResults(const pclCustomPCLReaderClass& aReader) override;
  pclCustomPointsClass* GetInstance() const override { return p_Instance.get(); }
  void ClearInstance();
  // False after a load that could not keep every point the reader gave
  // (those are counted in the error messages), or when no load has run.
  bool IsLoadComplete() const override { return p_LoadComplete; }
  bool IsUpdating() const { return p_Updating; }
  // The file (full path) the points in memory were read from, or last
  // written back to; empty while they came from no file.
  const std::string& GetLoadedFilename() const { return p_LoadedFilename; }
  void SetLoadedFilename(const std::string& aFilename) { p_LoadedFilename = aFilename; }

  // ------------------------------------------------------------ points and planes

  int GetNumberOfPoints() override;
  // i from 0; the cloud must be loaded.
  GLPointType3 GetPoint(int i) override;
  TColor3B GetPixel(int i) override;
  // aColor: red + 256 green + 65536 blue. Marks the cloud for writing back
  // when the point's colour changes.
  void SetPixel(int i, uint32_t aColor);
  // Colours point j (from 1) of one of this cloud's octree leaves, marking
  // the cloud for writing back only when the colour changes; true then.
  bool SetLeafPointColor(pclOctreeCustomLeafClass& aLeaf, int j, const TColor4B& aColor);
  // The leaves of an octree store; nullptr for a flat store or no store.
  Owned<pclOctreeLeafIteratorClass> GetOctreeLeafIterator() const override;

  // i from 1.
  int GetNumberOfPlanes();
  PointsPlaneClass* GetPlane(int i);
  void CheckPlanes();
  void PopulatePlanes();
  PointsPlaneClass* AppendNewPlane();
  void ClearPlanes();

  // ------------------------------------------------------------ search, export, terrain

  // The points inside the region (every region for SearchPointsEx, whose
  // aHighestIndex is the last index of aRegions to take), each handed to the
  // callback with its scene position and colour; a false answer ends the
  // search with false. A cloud without an octree store finds nothing: true.
  bool SearchPointsBy(pclCustomRegionClass* aRegion, pclHitPointCallbackProc aHitPointCallbackProc, void* aData);
  bool SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions, int aHighestIndex,
                      pclHitPointCallbackProc aHitPointCallbackProc, void* aData);
  // Writes the points as a text file in the export format and clears the
  // recoloured mark; aProgress may be nullptr. EZqError when the file cannot
  // be written; the mark and any old file then stay.
  void SaveToFile(const std::string& aFilename, const pclExportFileFormatSettingClass& aFileFormat,
                  TZqProgressDlg* aProgress);
  // Writes a recoloured cloud back in its own format and clears the mark: a
  // PCB file as PCB; a text file with its own columns, separator and colour
  // range, numbers written so that they read back exactly; a LAS file is
  // never overwritten: the points go to a PCB file of the same name beside
  // it, which the cloud reads from afterwards. A relative file name is taken
  // against aBasePath (the project folder). The file standing there is
  // first moved to the first free name "name(n).ext". True when the cloud's
  // file name or import format had to change (the project data holding
  // them must then be written again). EZqError when the cloud is not loaded
  // or the file cannot be written; the mark and the old file then stay.
  bool SaveProcessed(const std::string& aBasePath, TZqProgressDlg* aProgress);
  // A terrain patch of the host's current project (aProject is that
  // project) from the cloud's points: over aRange when aCheckRange is set,
  // one point per cell of anAccuracy metres with aReduction; aProgress may
  // be nullptr.
  void Convert2TerrainPatch(bool aReduction, float anAccuracy, bool aCheckRange, const TDoubleRect& aRange,
                            IZqProjectForRoad* aProject, TZqProgressDlg* aProgress);

  // ------------------------------------------------------------ drawing

  // Draws the points with the placement, recording the GL matrices for
  // picking; nothing without a store.
  void Draw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting);
  // The outline of the volume in the plan view: five points (closed)
  // carried into aTerrainSystem's frame and less the project's world
  // offsets.
  std::array<TDoublePoint, 5> PlanViewOutline(const ZqLinearTransformClass& aTerrainSystem,
                                              IZqCoordinateSystemOption& aCSOption);
  // Points the camera down at the cloud's centre from 100 m above.
  void LookAt(TZqOpenGL* aOpenGL);
  // What the last Draw recorded: model-view and projection matrices and the
  // viewport. Zero before the first draw.
  void GetPickMatrix(double (&aModelMatrix)[16], double (&aProjMatrix)[16], int32_t (&aViewport)[4]) const override;

  // ------------------------------------------------------------ XML

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

  // ------------------------------------------------------------ IZqPointsCloudNode

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  TPoint3D infGetOrigin() override { return p_Origin; }
  void infSetOrigin(const TPoint3D& aOrigin) override { SetOrigin(aOrigin); }
  double infGetAngle() override { return p_Angle; }
  void infSetAngle(double aRadians) override { SetAngle(aRadians); }
  double infGetRollAngle() override { return p_RollAngle; }
  void infSetRollAngle(double aRadians) override { SetRollAngle(aRadians); }
  double infGetPitchAngle() override { return p_PitchAngle; }
  void infSetPitchAngle(double aRadians) override { SetPitchAngle(aRadians); }
  TPoint3D infGetScale() override { return p_Scale; }
  void infSetScale(const TPoint3D& aScale) override { SetScale(aScale); }
  bool infGetViewing() override { return p_Viewing; }
  void infSetViewing(bool aValue) override { SetViewing(aValue); }
  double infGetGPSTimeMin() override { return p_GPSTimeMin; }
  double infGetGPSTimeMax() override { return p_GPSTimeMax; }
  int32_t infGetNumberOfPoints() override { return GetNumberOfPoints(); }
  TPoint3D infGetPoint(int32_t aIndex) override { return ToPoint3D(GetPoint(aIndex)); }
  uint32_t infGetColor(int32_t aIndex) override;
  bool GetHasInstance() override { return p_Instance != nullptr; }
  void infClear() override { ClearInstance(); }
  void infLoadPoints(const std::vector<TPoint3D>& aPoints) override;
  void infLoadPointAndColors(const std::vector<PCLPointAndColorType>& aPoints) override;
  void infLoadPointsFromFile(const std::string& aFilename, bool aShowProgress) override;
  void infLoadPointsFromFileEx(const std::string& aFilename, const pclFileFormatExType& aFormat,
                               bool aShowProgress) override;
  void infSavePointsFromFileEx(const std::string& aFilename, const pclFileFormatExType& aFormat,
                               bool aFlag) override;
  // Always makes an octree store, whatever the scanning method.
  void BeginAddPoint(const TDoubleVolume& aVolume) override;
  void infAddPoint(const PCLPointAndColorType& aPoint) override;
  void EndAddPoint() override;
  // Reads the point file anew. False, after an error box, when there is no
  // such file; the reader's errors pass on.
  bool EnsureRealSubject(TZqProgressDlg* aProgress) override;
  TPoint3D infTrunsform(const TPoint3D& aPoint) override { return Trunsform(aPoint); }
  TPoint3D infUnTrunsform(const TPoint3D& aPoint) override { return UnTrunsform(aPoint); }
  void infAssignCoordinateSystem(IZqPclCustomObjectInstance* anInstance) override;
  void infApplyRotateOn(ZqLinearTransformClass* aTransform, const TPoint3D& anAxis, double anAngle) override;
  void infApplyTranslateOn(ZqLinearTransformClass* aTransform, double dx, double dy, double dz) override;
  void infConvertToTerrainPatch(bool aReduction, float anAccuracy, bool aCheckRange, const TDoubleRect& aRange,
                                bool aShowProgress) override;
  bool infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                         void* aData) override;
  bool infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                         pclHitPointCallbackProc aHitPointCallbackProc, void* aData) override;
  TDoubleVolume infSetPositionFromGlobalVolume(const TDoubleVolume& aVolume) override;

 private:
  void InvalidateCoordinateSystem() { p_CoordinateSystemValid = false; }
  pclCustomPointsClass& LoadedInstance() const;

  std::string p_Name;
  std::string p_FileName;
  bool p_UseRelativePath = false;
  bool p_Viewing = true;
  bool p_EditEnabled = false;
  TPoint3D p_Origin{0, 0, 0};
  double p_Angle = 0;
  double p_RollAngle = 0;
  double p_PitchAngle = 0;
  TPoint3D p_Scale{1, 1, 1};
  TPoint3D p_PointOffset{0, 0, 0};
  TPoint3D p_PointScale{1, 1, 1};
  bool p_ColorMapProcessed = false;
  double p_GPSTimeMin = 0;
  double p_GPSTimeMax = 0;
  Owned<pclCustomPointsClass> p_Instance;
  bool p_PlaneListValid = false;
  Owned<PointsPlaneListClass> p_PlaneList;
  Owned<ZqLinearTransformClass> p_CoordinateSystem;
  bool p_CoordinateSystemValid = false;
  bool p_FilenameValid = false;
  bool p_Updating = false;
  bool p_LoadComplete = false;
  std::string p_LoadedFilename;
  double p_ModelMatrix[16] = {};
  double p_ProjMatrix[16] = {};
  int32_t p_ViewPort[4] = {};
  pclFileFormatDataType p_FileFormat = InitialFileFormat;
  int32_t p_NumberOfPoints = 0;
  Owned<ZqBoundingVolumeCalculatorClass> p_Volume;
  TDoubleVolume p_LawVolume{};
  TPoint3D p_LawCentroid{0, 0, 0};
  std::vector<std::string> p_Comment;
  std::vector<std::string> p_ErrorMsg;
};

// The cloud a scan plane was cut from; nullptr for none.
pclPointCloudProxyClass* pclCloudOf(const PointsPlaneClass* aPlane);
