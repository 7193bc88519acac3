/*
 * Keeps the plug-in's settings in five groups, each a repository that reads its fields from stored
 * entries and writes them back. An owner object creates the groups with one common key and loads
 * each straight away; on its destruction it saves and frees them. In between, setters change only
 * the fields in memory, so a new value is stored when SaveToRegistry runs. Enumerations and points
 * are stored as text, and text that cannot be read back gives the default.
 */
#include "core/PointCloudSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Leaves the field alone when the value is equal, which spares a needless copy, for example of a
// string. A NaN never equals itself, so it is assigned each time.
template <class T>
void SetIfDiffers(T& aField, const T& aValue) {
  if (!(aField == aValue)) aField = aValue;
}

// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder() {
  std::error_code ec;
  // On Linux this link names the running program's file. Passing ec makes a failure come back as a
  // code instead of an exception.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty folder, which the caller then uses as its default.
  if (ec) return std::string();
  std::string folder = exe.parent_path().string();
  // /opt/app/bin/tool gives /opt/app/bin/. A program directly in the root has the parent "/",
  // which already ends in a slash and gets no second one.
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// An enumeration stored as its member identifier; a text that names no
// member keeps the default.
template <class E, class ToStr, class FromStr>
E LoadEnum(const TRepository& aRepository, const std::string& aName, E aDefault, ToStr aToStr,
           FromStr aFromStr) {
  // The default goes in as its own identifier, so a missing entry and a stored one take the same
  // path through aFromStr.
  std::optional<E> value = aFromStr(aRepository.Load(aName, aToStr(aDefault)));
  return value ? *value : aDefault;
}

TPoint3D LoadPoint(const TRepository& aRepository, const std::string& aName, const TPoint3D& aDefault) {
  // Works like LoadEnum, with a point's text: a missing entry reads back as the default, and text
  // that does not parse as a point falls back to it too.
  std::optional<TPoint3D> value = StrToPoint3D(aRepository.Load(aName, Point3DToStr(aDefault)));
  return value ? *value : aDefault;
}

// The order x, y, z, r, g, b is shared with the field arrays in LoadColOrder and SaveColOrder,
// which match name to field by index. Reordering one of the three alone would mix up columns.
const char* const kColumnNames[6] = {"FileCoordinate_X", "FileCoordinate_Y", "FileCoordinate_Z",
                                     "FileCoordinate_R", "FileCoordinate_G", "FileCoordinate_B"};

pclColOrderType LoadColOrder(const TRepository& aRepository) {
  pclColOrderType c;
  int32_t* fields[6] = {&c.x, &c.y, &c.z, &c.r, &c.g, &c.b};
  // Missing entries give columns 1 to 6 in the order of the names, so x defaults to 1 and b to 6.
  // Stored numbers are taken as they are; a caller that needs a range limits them itself.
  for (int i = 0; i < 6; ++i) *fields[i] = aRepository.Load(kColumnNames[i], int32_t{i + 1});
  return c;
}

void SaveColOrder(TRepository& aRepository, const pclColOrderType& aValue) {
  const int32_t fields[6] = {aValue.x, aValue.y, aValue.z, aValue.r, aValue.g, aValue.b};
  for (int i = 0; i < 6; ++i) aRepository.Save(kColumnNames[i], fields[i]);
}

}  // namespace

// The doubled backslash is one character in the key, separating the root from the plug-in's own
// part.
std::string pclSettingsKey() { return REGISTRY_ROOT + "\\Scanfield"; }

// ---------------------------------------------------------------- file format

PointCloudFileFormatSettingClass::PointCloudFileFormatSettingClass(std::string aKey)
    : TRepository(std::move(aKey)), p_FileExtensions(DefaultFileExtensions) {}

void PointCloudFileFormatSettingClass::LoadFromRegistry() {
  // Until a data folder has been stored, the program's own folder stands in for it.
  p_CurrentDataFolder = Load("CurrentDataFolder", ExecutableFolder());
  p_FileExtensions = Load("FileExtensions", DefaultFileExtensions);
  pclFileFormatDataType& f = p_FileFormatData;
  f.ColOrder = LoadColOrder(*this);
  f.ScaningMethod = LoadEnum(*this, "ScaningMethod", pclScaningMethodType::_scNORMAL,
                             ScaningMethodToStr, StrToScaningMethod);
  // The default here is right-handed, while Initialize chooses left-handed. Underflow processing
  // differs in the same way: false here, true there. A first load and a reset therefore do not
  // give the same format.
  f.CoordinateSystem =
      LoadEnum(*this, "TypeOfCS", pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem,
               CoordinateSystemToStr, StrToCoordinateSystem);
  // Separator and decimal point share one enumeration and its text converters; only the entry name
  // tells them apart.
  f.Separator = LoadEnum(*this, "Separater", pclSeparatorType::_stSPACE, SeparatorToStr, StrToSeparator);
  f.DecimalPoint =
      LoadEnum(*this, "DecimalPoint", pclSeparatorType::_stPERIOD, SeparatorToStr, StrToSeparator);
  f.UnderflowProcessing = Load("UnderflowProcessing", false);
  f.ColorStrengthMin = Load("ColorStrengthMin", 0.0);
  f.ColorStrengthMax = Load("ColorStrengthMax", 255.0);
  f.ScaleFactor = LoadPoint(*this, "ScaleFactor", TPoint3D{1, 1, 1});
  f.ShiftQuantity = LoadPoint(*this, "ShiftQuantity", TPoint3D{0, 0, 0});
  f.ThinningOutEnabled = Load("ThinningOutEnabled", false);
  f.ThinningOutCount = Load("ThinningOutCount", int32_t{1});
  f.LasColorPriority = LoadEnum(*this, "LasColorPriority", lasColorPriorityType::_lasColorPriorityIntensity,
                                ColorPriorityToStr, StrToColorPriority);
}

// Entry names must match those in LoadFromRegistry letter for letter. A name changed on one side
// only would leave the stored value unread and bring back the default at the next load.
void PointCloudFileFormatSettingClass::SaveToRegistry() {
  const pclFileFormatDataType& f = p_FileFormatData;
  Save("CurrentDataFolder", p_CurrentDataFolder);
  Save("FileExtensions", p_FileExtensions);
  SaveColOrder(*this, f.ColOrder);
  // Stored as the member's identifier, not its number, so reordering the enumeration does no harm,
  // but renaming a member makes older entries fall back to the default.
  Save("ScaningMethod", ScaningMethodToStr(f.ScaningMethod));
  Save("TypeOfCS", CoordinateSystemToStr(f.CoordinateSystem));
  Save("Separater", SeparatorToStr(f.Separator));
  Save("DecimalPoint", SeparatorToStr(f.DecimalPoint));
  Save("UnderflowProcessing", f.UnderflowProcessing);
  Save("ColorStrengthMin", f.ColorStrengthMin);
  Save("ColorStrengthMax", f.ColorStrengthMax);
  Save("ScaleFactor", Point3DToStr(f.ScaleFactor));
  Save("ShiftQuantity", Point3DToStr(f.ShiftQuantity));
  Save("ThinningOutEnabled", f.ThinningOutEnabled);
  Save("ThinningOutCount", f.ThinningOutCount);
  Save("LasColorPriority", ColorPriorityToStr(f.LasColorPriority));
}

// Resets the extensions and the whole format in memory. The current data folder is kept, and
// nothing is stored until SaveToRegistry runs.
void PointCloudFileFormatSettingClass::Initialize() {
  p_FileExtensions = DefaultFileExtensions;
  pclFileFormatDataType& f = p_FileFormatData;
  f.ColOrder = pclColOrderType{1, 2, 3, 4, 5, 6};
  f.ScaningMethod = pclScaningMethodType::_scNORMAL;
  f.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  f.Separator = pclSeparatorType::_stSPACE;
  f.DecimalPoint = pclSeparatorType::_stPERIOD;
  f.UnderflowProcessing = true;
  f.ColorStrengthMin = 0;
  f.ColorStrengthMax = 255;
  f.ScaleFactor = TPoint3D{1, 1, 1};
  // The shift and the thinning values come from the shared DEFAULT_FILE_FORMAT, so a change there
  // reaches this reset but not the defaults written out in LoadFromRegistry.
  f.ShiftQuantity = DEFAULT_FILE_FORMAT.ShiftQuantity;
  f.ThinningOutEnabled = DEFAULT_FILE_FORMAT.ThinningOutEnabled;
  f.ThinningOutCount = DEFAULT_FILE_FORMAT.ThinningOutCount;
  f.LasColorPriority = lasColorPriorityType::_lasColorPriorityIntensity;
}

// Like the other setters, this changes memory only.
void PointCloudFileFormatSettingClass::SetCurrentDataFolder(const std::string& aValue) {
  SetIfDiffers(p_CurrentDataFolder, aValue);
}

void PointCloudFileFormatSettingClass::SetFileExtensions(const std::string& aValue) {
  SetIfDiffers(p_FileExtensions, aValue);
}

// ---------------------------------------------------------------- export format

pclExportFileFormatSettingClass::pclExportFileFormatSettingClass(std::string aKey)
    : TRepository(std::move(aKey)) {}

void pclExportFileFormatSettingClass::LoadFromRegistry() {
  SaveDataType& d = FSaveData;
  d.UsesImportSettings = Load("UsesImportSettings", true);
  // Columns default to 1 to 6 as for import. The loop below then forces stored numbers into the
  // writer's slots, so 20 becomes 15 and -3 becomes 0.
  d.ColOrder = LoadColOrder(*this);
  // The text writer has sixteen column slots, 0 to 15.
  for (int32_t* column : {&d.ColOrder.x, &d.ColOrder.y, &d.ColOrder.z, &d.ColOrder.r, &d.ColOrder.g, &d.ColOrder.b})
    *column = std::clamp(*column, int32_t{0}, int32_t{pclExportColumnSlots - 1});
  d.Separator = LoadEnum(*this, "Separater", pclSeparatorType::_stSPACE, SeparatorToStr, StrToSeparator);
  d.ColorStrengthMin = Load("ColorStrengthMin", 0.0);
  d.ColorStrengthMax = Load("ColorStrengthMax", 255.0);
  d.PointDecimalPlace = Load("PointDecimalPlace", int32_t{3});
  d.ColorDecimalPlace = Load("ColorDecimalPlace", int32_t{0});
}

void pclExportFileFormatSettingClass::SaveToRegistry() {
  const SaveDataType& d = FSaveData;
  Save("UsesImportSettings", d.UsesImportSettings);
  SaveColOrder(*this, d.ColOrder);
  Save("Separater", SeparatorToStr(d.Separator));
  Save("ColorStrengthMin", d.ColorStrengthMin);
  Save("ColorStrengthMax", d.ColorStrengthMax);
  Save("PointDecimalPlace", std::to_string(d.PointDecimalPlace));
  Save("ColorDecimalPlace", std::to_string(d.ColorDecimalPlace));
}

void pclExportFileFormatSettingClass::SetUsesImportSettings(bool aValue) {
  SetIfDiffers(FSaveData.UsesImportSettings, aValue);
}
// The clamp runs only in LoadFromRegistry, so callers must pass columns from 0 to 15 themselves.
void pclExportFileFormatSettingClass::SetColOrder(const pclColOrderType& aValue) {
  SetIfDiffers(FSaveData.ColOrder, aValue);
}
void pclExportFileFormatSettingClass::SetSeparator(pclSeparatorType aValue) {
  SetIfDiffers(FSaveData.Separator, aValue);
}
void pclExportFileFormatSettingClass::SetColorStrengthMin(double aValue) {
  SetIfDiffers(FSaveData.ColorStrengthMin, aValue);
}
void pclExportFileFormatSettingClass::SetColorStrengthMax(double aValue) {
  SetIfDiffers(FSaveData.ColorStrengthMax, aValue);
}
void pclExportFileFormatSettingClass::SetPointDecimalPlace(int32_t aValue) {
  SetIfDiffers(FSaveData.PointDecimalPlace, aValue);
}
void pclExportFileFormatSettingClass::SetColorDecimalPlace(int32_t aValue) {
  SetIfDiffers(FSaveData.ColorDecimalPlace, aValue);
}

// ---------------------------------------------------------------- view

PointCloudViewSettingClass::PointCloudViewSettingClass(std::string aKey) : TRepository(std::move(aKey)) {}

// Each default belongs to an entry that is missing, so a first run shows points of size 5 with
// lighting on and regions and voxels off.
void PointCloudViewSettingClass::LoadFromRegistry() {
  p_PointSize = Load("PointSize", 5.0);
  p_PointParameterA = Load("PointParameterA", 0.0);
  p_PointParameterB = Load("PointParameterB", 0.0);
  p_PointParameterC = Load("PointParameterC", 0.025);
  p_Lighting = Load("Lighting", true);
  p_SectionTransparent = Load("SectionTransparent", 0.5);
  p_Regions = Load("Regions", false);
  p_Voxels = Load("Voxels", false);
  p_PictureFrustum = Load("PictureFrustum", true);
  p_PictureShowing = Load("PictureShowing", false);
  // Stored as an identifier; an unknown one selects the current location only.
  p_FrustumShowingMethod =
      LoadEnum(*this, "FrustumShowingMethod", pclFrustumShowingMethodType::_fsmCurrentLocationOnly,
               FrustumShowingMethodToStr, StrToFrustumShowingMethod);
  p_CameraOffset = LoadPoint(*this, "CameraOffset", TPoint3D{0, 0, 0});
  p_CameraPitch = Load("CameraPitch", 0.0);
  p_LODStartDistance = Load("LODStartDistance", 50.0);
  p_LODEndDistance = Load("LODEndDistance", 500.0);
}

// Writes the same fields that LoadFromRegistry reads; a field added to one must be added to the
// other to survive a restart.
void PointCloudViewSettingClass::SaveToRegistry() {
  Save("PointSize", p_PointSize);
  Save("PointParameterA", p_PointParameterA);
  Save("PointParameterB", p_PointParameterB);
  Save("PointParameterC", p_PointParameterC);
  Save("Lighting", p_Lighting);
  Save("SectionTransparent", p_SectionTransparent);
  Save("Regions", p_Regions);
  Save("Voxels", p_Voxels);
  Save("PictureFrustum", p_PictureFrustum);
  Save("PictureShowing", p_PictureShowing);
  Save("FrustumShowingMethod", FrustumShowingMethodToStr(p_FrustumShowingMethod));
  Save("CameraOffset", Point3DToStr(p_CameraOffset));
  Save("CameraPitch", p_CameraPitch);
  Save("LODStartDistance", p_LODStartDistance);
  Save("LODEndDistance", p_LODEndDistance);
}

// Puts back only the offset and the pitch, to the values a first load gives them. The other view
// settings stay as they are.
void PointCloudViewSettingClass::ResetCameraParameter() {
  SetCameraOffset(TPoint3D{0, 0, 0});
  SetCameraPitch(0);
}

int32_t PointCloudViewSettingClass::QueryInterface(const TGUID& aIID, void** aOut) {
  // Answers for the base interface and the view setting interface, and for no other.
  // AnswerInterface fills aOut when the identifier matches.
  if (AnswerInterface<IZqUnknown, IZqPclViewSetting>(this, aIID, aOut)) return S_OK;
  *aOut = nullptr;
  // The out pointer was cleared just before, as COM expects on a refusal, so a caller never sees a
  // stale pointer. aOut itself must not be null.
  return E_NOINTERFACE;
}

// Copies the five values read here through the interface, so the source may be another
// implementation. Regions, voxels, pictures, camera and LOD distances keep their own values. A
// null source changes nothing.
void PointCloudViewSettingClass::Assign(IZqPclViewSetting* aSource) {
  if (!aSource) return;
  SetPointSize(aSource->GetPointSize());
  SetPointParameterA(aSource->GetPointParameterA());
  SetPointParameterB(aSource->GetPointParameterB());
  SetPointParameterC(aSource->GetPointParameterC());
  SetLighting(aSource->GetLighting());
}

// The view setters accept what they are given, without a range check, and leave storing to
// SaveToRegistry.
void PointCloudViewSettingClass::SetPointSize(double aValue) { SetIfDiffers(p_PointSize, aValue); }
void PointCloudViewSettingClass::SetPointParameterA(double aValue) { SetIfDiffers(p_PointParameterA, aValue); }
void PointCloudViewSettingClass::SetPointParameterB(double aValue) { SetIfDiffers(p_PointParameterB, aValue); }
void PointCloudViewSettingClass::SetPointParameterC(double aValue) { SetIfDiffers(p_PointParameterC, aValue); }
void PointCloudViewSettingClass::SetLighting(bool aValue) { SetIfDiffers(p_Lighting, aValue); }
void PointCloudViewSettingClass::SetSectionTransparent(double aValue) {
  SetIfDiffers(p_SectionTransparent, aValue);
}
void PointCloudViewSettingClass::SetRegions(bool aValue) { SetIfDiffers(p_Regions, aValue); }
void PointCloudViewSettingClass::SetVoxels(bool aValue) { SetIfDiffers(p_Voxels, aValue); }
void PointCloudViewSettingClass::SetPictureFrustum(bool aValue) { SetIfDiffers(p_PictureFrustum, aValue); }
void PointCloudViewSettingClass::SetPictureShowing(bool aValue) { SetIfDiffers(p_PictureShowing, aValue); }
void PointCloudViewSettingClass::SetFrustumShowingMethod(pclFrustumShowingMethodType aValue) {
  SetIfDiffers(p_FrustumShowingMethod, aValue);
}
void PointCloudViewSettingClass::SetCameraOffset(const TPoint3D& aValue) {
  SetIfDiffers(p_CameraOffset, aValue);
}
void PointCloudViewSettingClass::SetCameraPitch(double aValue) { SetIfDiffers(p_CameraPitch, aValue); }
void PointCloudViewSettingClass::SetLODStartDistance(double aValue) {
  SetIfDiffers(p_LODStartDistance, aValue);
}
void PointCloudViewSettingClass::SetLODEndDistance(double aValue) { SetIfDiffers(p_LODEndDistance, aValue); }

// ---------------------------------------------------------------- defaults, input

PointCloudDefaultSettingClass::PointCloudDefaultSettingClass(std::string aKey)
    : TRepository(std::move(aKey)) {}

void PointCloudDefaultSettingClass::LoadFromRegistry() {
  p_PictureFOV = Load("PictureFOV", DefaultFOV);
  // A separate entry from the one above, told apart by the single v in its name, with the same
  // default.
  p_PicturevFOV = Load("PicturevFOV", DefaultFOV);
  p_LaserReachLength = Load("LaserReachLength", 50.0);
}

void PointCloudDefaultSettingClass::SaveToRegistry() {
  Save("PictureFOV", p_PictureFOV);
  Save("PicturevFOV", p_PicturevFOV);
  Save("LaserReachLength", p_LaserReachLength);
}

void PointCloudDefaultSettingClass::SetPictureFOV(double aValue) { SetIfDiffers(p_PictureFOV, aValue); }
void PointCloudDefaultSettingClass::SetPicturevFOV(double aValue) { SetIfDiffers(p_PicturevFOV, aValue); }
void PointCloudDefaultSettingClass::SetLaserReachLength(double aValue) {
  SetIfDiffers(p_LaserReachLength, aValue);
}

PointCloudInputSettingClass::PointCloudInputSettingClass(std::string aKey)
    : TRepository(std::move(aKey)) {}

void PointCloudInputSettingClass::LoadFromRegistry() {
  // Off unless an entry says otherwise.
  p_HighPreciseConversions = Load("HighPreciseConversions", false);
}

void PointCloudInputSettingClass::SaveToRegistry() {
  Save("HighPreciseConversions", p_HighPreciseConversions);
}

void PointCloudInputSettingClass::SetHighPreciseConversions(bool aValue) {
  SetIfDiffers(p_HighPreciseConversions, aValue);
}

// ---------------------------------------------------------------- the five together

void PointCloudSettingsClass::AfterConstruction() {
  // The base class goes first. Each group is then created and loaded before the next, so its
  // stored values are in place once this method returns.
  TObject::AfterConstruction();
  // Creating a group reads nothing from storage; the stored values arrive with the
  // LoadFromRegistry call that follows. All five groups get the same key.
  p_FileFormat = Create<PointCloudFileFormatSettingClass>(p_Key);
  p_FileFormat->LoadFromRegistry();
  p_ExportFileFormat = Create<pclExportFileFormatSettingClass>(p_Key);
  p_ExportFileFormat->LoadFromRegistry();
  p_View = Create<PointCloudViewSettingClass>(p_Key);
  p_View->LoadFromRegistry();
  p_Defaults = Create<PointCloudDefaultSettingClass>(p_Key);
  p_Defaults->LoadFromRegistry();
  p_Input = Create<PointCloudInputSettingClass>(p_Key);
  p_Input->LoadFromRegistry();
}

// This is where the owner stores changes made through the setters. A process that ends without
// destroying the owner loses those not saved by a direct SaveToRegistry call.
void PointCloudSettingsClass::BeforeDestruction() {
  // Generic because the five groups are of different types. Taking the owner by reference lets
  // reset empty the member itself.
  auto saveAndFree = [](auto& repository) {
    // A member that is empty, either never filled or already freed, is skipped, so it is not saved
    // twice.
    if (!repository) return;
    repository->SaveToRegistry();
    repository.reset();
  };
  saveAndFree(p_FileFormat);
  saveAndFree(p_ExportFileFormat);
  saveAndFree(p_View);
  saveAndFree(p_Defaults);
  saveAndFree(p_Input);
  // The base class comes last, mirroring AfterConstruction, when the groups have been saved and
  // freed.
  TObject::BeforeDestruction();
}
