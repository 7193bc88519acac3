// The plug-in's settings repositories under the key "Scanfield" below the
// host's registry root, and the text layout of point files.
#pragma once

#include <cstdint>
#include <string>

#include "core/PointCloudUtils.h"
#include "ZqPluginControls/Environment.h"

// The text layout and reading options of a point file.
struct pclFileFormatDataType {
  pclScaningMethodType ScaningMethod;
  pclCoordinateSystemType CoordinateSystem;
  pclColOrderType ColOrder;
  pclSeparatorType Separator;
  pclSeparatorType DecimalPoint;
  bool UnderflowProcessing;  // read coordinates relative to the centroid
  double ColorStrengthMin;   // maps to 0
  double ColorStrengthMax;   // maps to 255
  TPoint3D ScaleFactor;
  TPoint3D ShiftQuantity;
  bool ThinningOutEnabled;
  int32_t ThinningOutCount;
  lasColorPriorityType LasColorPriority;

  void SetUnderflowProcessing(bool aValue) { UnderflowProcessing = aValue; }
  // Compares every field, the doubles exactly, so two formats that differ by one rounding step
  // count as different. A field added to the struct joins the comparison by itself.
  friend bool operator==(const pclFileFormatDataType&, const pclFileFormatDataType&) = default;
};

// The values are matched to the fields by position, so a field added to or moved in
// pclFileFormatDataType needs the same change here. Separator and DecimalPoint share a type, so
// the compiler would not notice if their values were swapped. Columns 1 to 6 stand for x, y, z, r,
// g, b in that order, and scale 1 with shift 0 is the identity.
inline constexpr pclFileFormatDataType DEFAULT_FILE_FORMAT{
    pclScaningMethodType::_scNORMAL,
    pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem,
    {1, 2, 3, 4, 5, 6},
    pclSeparatorType::_stCOMMA,
    pclSeparatorType::_stPERIOD,
    false,
    0,
    255,
    {1, 1, 1},
    {0, 0, 0},
    false,
    1,
    lasColorPriorityType::_lasColorPriorityRGB,
};

// REGISTRY_ROOT + "\Scanfield": the key every repository of the plug-in lives under.
std::string pclSettingsKey();

// The folder, the file masks and the point-file layout are held in memory. LoadFromRegistry and
// SaveToRegistry are the overrides for moving them in and out, so a format given to SetFileFormat
// is not stored by that call itself.
class PointCloudFileFormatSettingClass : public TRepository {
 public:
  // A default argument is evaluated at the call, so pclSettingsKey() runs each time the key is
  // left out. Passing another key keeps the values apart from the plug-in's usual ones.
  explicit PointCloudFileFormatSettingClass(std::string aKey = pclSettingsKey());

  std::string GetRepositoryName() const override { return "FileFormatSetting"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;
  // Factory values; the data folder stays.
  void Initialize();

  // Like FileExtensions and FileFormat, this returns a reference into the repository. Copy the
  // value if it must outlive the object or a later setter call.
  const std::string& CurrentDataFolder() const { return p_CurrentDataFolder; }
  void SetCurrentDataFolder(const std::string& aValue);
  const std::string& FileExtensions() const { return p_FileExtensions; }
  void SetFileExtensions(const std::string& aValue);
  const pclFileFormatDataType& FileFormat() const { return p_FileFormatData; }
  // Replaces the whole format at once. To change a single field, copy FileFormat(), alter the copy
  // and pass it back.
  void SetFileFormat(const pclFileFormatDataType& aValue) { p_FileFormatData = aValue; }

  // One text with the masks parted by semicolons; a further extension is appended as another mask
  // after a semicolon.
  static constexpr const char* DefaultFileExtensions =
      "*.dat;*.csv;*.xyz;*.txt;*.asc;*.zqdat;*.pcb;*.las";

 private:
  std::string p_CurrentDataFolder;
  std::string p_FileExtensions;
  // Starts from the built-in format, so FileFormat() is usable before anything has been loaded.
  pclFileFormatDataType p_FileFormatData = DEFAULT_FILE_FORMAT;
};

// The column numbers an export format may name: 0 (left out) to 15.
inline constexpr int32_t pclExportColumnSlots = 16;

// The getters read one FSaveData record and return the export's own values even while
// UsesImportSettings is true. A caller that wants to honour that flag has to test it first.
class pclExportFileFormatSettingClass : public TRepository {
 public:
  // Only ColOrder has initial values of its own, all zero. The other fields are indeterminate in a
  // record declared without an initializer, so fill it with braces as FSaveData does.
  struct SaveDataType {
    bool UsesImportSettings;
    pclColOrderType ColOrder;
    pclSeparatorType Separator;
    double ColorStrengthMin;
    double ColorStrengthMax;
    int32_t PointDecimalPlace;  // decimals written for coordinates
    int32_t ColorDecimalPlace;  // decimals written for colours
  };

  explicit pclExportFileFormatSettingClass(std::string aKey = pclSettingsKey());

  std::string GetRepositoryName() const override { return "ExportFileFormat"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  bool UsesImportSettings() const { return FSaveData.UsesImportSettings; }
  void SetUsesImportSettings(bool aValue);
  const pclColOrderType& ColOrder() const { return FSaveData.ColOrder; }
  void SetColOrder(const pclColOrderType& aValue);
  pclSeparatorType Separator() const { return FSaveData.Separator; }
  void SetSeparator(pclSeparatorType aValue);
  double ColorStrengthMin() const { return FSaveData.ColorStrengthMin; }
  void SetColorStrengthMin(double aValue);
  double ColorStrengthMax() const { return FSaveData.ColorStrengthMax; }
  void SetColorStrengthMax(double aValue);
  int32_t PointDecimalPlace() const { return FSaveData.PointDecimalPlace; }
  void SetPointDecimalPlace(int32_t aValue);
  int32_t ColorDecimalPlace() const { return FSaveData.ColorDecimalPlace; }
  void SetColorDecimalPlace(int32_t aValue);

 private:
  // Matched to the SaveDataType fields by position: import settings used, columns 1 to 6, a space
  // as separator, colour strengths 0 to 255, three decimals for coordinates and none for colours.
  // With three decimals, 1.23456 takes the form 1.235.
  SaveDataType FSaveData{true, {1, 2, 3, 4, 5, 6}, pclSeparatorType::_stSPACE, 0, 255, 3, 0};
};

// Serves two kinds of caller from the same fields. The Get methods override IZqPclViewSetting and
// cover point size, the three point parameters and lighting; section, region, voxel, picture,
// camera and LOD values are reached through the class itself.
class PointCloudViewSettingClass : public TRepository, public virtual IZqPclViewSetting {
 public:
  explicit PointCloudViewSettingClass(std::string aKey = pclSettingsKey());

  std::string GetRepositoryName() const override { return "ViewSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;
  // Camera offset (0, 0, 0) and pitch 0; nothing else.
  void ResetCameraParameter();

  // IZqPclViewSetting; references are not counted, the model owns the object.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  // The constant 1 means that a release never brings a count to zero and never frees the object.
  // An interface pointer therefore must not be used after the owner has freed this repository.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  double GetPointSize() override { return p_PointSize; }
  void SetPointSize(double aValue) override;
  double GetPointParameterA() override { return p_PointParameterA; }
  void SetPointParameterA(double aValue) override;
  double GetPointParameterB() override { return p_PointParameterB; }
  void SetPointParameterB(double aValue) override;
  double GetPointParameterC() override { return p_PointParameterC; }
  void SetPointParameterC(double aValue) override;
  bool GetLighting() override { return p_Lighting; }
  void SetLighting(bool aValue) override;
  void Assign(IZqPclViewSetting* aSource) override;

  // Returns the same field as GetPointSize, but is const and not part of the interface, so it also
  // works on a const reference. The next four getters pair up in the same way.
  double PointSize() const { return p_PointSize; }
  double PointParameterA() const { return p_PointParameterA; }
  double PointParameterB() const { return p_PointParameterB; }
  double PointParameterC() const { return p_PointParameterC; }
  bool Lighting() const { return p_Lighting; }
  double SectionTransparent() const { return p_SectionTransparent; }
  void SetSectionTransparent(double aValue);
  bool Regions() const { return p_Regions; }
  void SetRegions(bool aValue);
  bool Voxels() const { return p_Voxels; }
  void SetVoxels(bool aValue);
  bool PictureFrustum() const { return p_PictureFrustum; }
  void SetPictureFrustum(bool aValue);
  bool PictureShowing() const { return p_PictureShowing; }
  void SetPictureShowing(bool aValue);
  pclFrustumShowingMethodType FrustumShowingMethod() const { return p_FrustumShowingMethod; }
  void SetFrustumShowingMethod(pclFrustumShowingMethodType aValue);
  const TPoint3D& CameraOffset() const { return p_CameraOffset; }
  void SetCameraOffset(const TPoint3D& aValue);
  double CameraPitch() const { return p_CameraPitch; }
  void SetCameraPitch(double aValue);
  double LODStartDistance() const { return p_LODStartDistance; }
  void SetLODStartDistance(double aValue);
  double LODEndDistance() const { return p_LODEndDistance; }
  void SetLODEndDistance(double aValue);

 private:
  // These initial values hold until a load or a setter replaces them.
  double p_PointSize = 5;
  double p_PointParameterA = 0;
  double p_PointParameterB = 0;
  double p_PointParameterC = 0.025;
  bool p_Lighting = true;
  double p_SectionTransparent = 0.5;
  bool p_Regions = false;
  bool p_Voxels = false;
  bool p_PictureFrustum = true;
  bool p_PictureShowing = false;
  pclFrustumShowingMethodType p_FrustumShowingMethod = pclFrustumShowingMethodType::_fsmCurrentLocationOnly;
  // Offset and pitch start at the values that ResetCameraParameter restores; keep the two in step.
  TPoint3D p_CameraOffset{0, 0, 0};
  double p_CameraPitch = 0;
  // The LOD limits are two values with separate setters; the defaults put the start, 50, below the
  // end, 500.
  double p_LODStartDistance = 50;
  double p_LODEndDistance = 500;
};

class PointCloudDefaultSettingClass : public TRepository {
 public:
  explicit PointCloudDefaultSettingClass(std::string aKey = pclSettingsKey());

  std::string GetRepositoryName() const override { return "DefaultSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  // A caller that has degrees must convert first: 60 degrees is passed to SetPictureFOV as about
  // 1.0472.
  double PictureFOV() const { return p_PictureFOV; }  // radians
  void SetPictureFOV(double aValue);
  double PicturevFOV() const { return p_PicturevFOV; }  // radians
  void SetPicturevFOV(double aValue);
  double LaserReachLength() const { return p_LaserReachLength; }  // metres
  void SetLaserReachLength(double aValue);

  // 50 * pi / 180 = 0.87266. Both picture angles start from this constant, so they are equal until
  // one is set or loaded.
  static constexpr double DefaultFOV = 0.8726646259971648;  // 50 degrees

 private:
  double p_PictureFOV = DefaultFOV;
  double p_PicturevFOV = DefaultFOV;
  double p_LaserReachLength = 50;
};

class PointCloudInputSettingClass : public TRepository {
 public:
  explicit PointCloudInputSettingClass(std::string aKey = pclSettingsKey());

  std::string GetRepositoryName() const override { return "InputSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  // The tables convert degrees with the precise conversions.
  bool HighPreciseConversions() const { return p_HighPreciseConversions; }
  void SetHighPreciseConversions(bool aValue);

 private:
  bool p_HighPreciseConversions = false;
};

// One of each repository, read when made and written back when freed.
class PointCloudSettingsClass : public TObject {
 public:
  // Only stores the key and creates no repository. The accessors below dereference their owners
  // unchecked, so they may be called only once the repositories have been made.
  explicit PointCloudSettingsClass(std::string aKey = pclSettingsKey()) : p_Key(std::move(aKey)) {}

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Const applies to the owner, not to what it owns: through a const PointCloudSettingsClass the
  // repositories can still be changed.
  PointCloudFileFormatSettingClass& FileFormat() const { return *p_FileFormat; }
  pclExportFileFormatSettingClass& ExportFileFormat() const { return *p_ExportFileFormat; }
  PointCloudViewSettingClass& View() const { return *p_View; }
  PointCloudDefaultSettingClass& Defaults() const { return *p_Defaults; }
  PointCloudInputSettingClass& Input() const { return *p_Input; }

 private:
  // Kept as a member because the repositories are made after the constructor has returned and
  // still need the key.
  std::string p_Key;
  // Members are destroyed in reverse order of declaration, so p_Input goes first and p_FileFormat
  // last.
  Owned<PointCloudFileFormatSettingClass> p_FileFormat;
  Owned<pclExportFileFormatSettingClass> p_ExportFileFormat;
  Owned<PointCloudViewSettingClass> p_View;
  Owned<PointCloudDefaultSettingClass> p_Defaults;
  Owned<PointCloudInputSettingClass> p_Input;
};
