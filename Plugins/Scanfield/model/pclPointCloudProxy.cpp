/*
 * Holds one point cloud: its file, its placement in the scene and, once loaded, its points. A load
 * picks a reader by file extension, the points go into a store made for known bounds, and the
 * reader's bounds, counts and messages are then taken over. The placement setters only mark the
 * coordinate system stale and the next use rebuilds it, so code that edits the cached transform
 * directly must also update the placement fields. The project XML keeps the file name, placement
 * and format but not the points, which have to be read from the file again.
 */
#include "model/pclPointCloudProxy.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "ZqCore/ZqScopeExit.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/pclAttributeText.h"
#include "core/CPPPluginResIDs.h"
#include "Korvan/ZqProgressDlg.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqPclSceneObjects.h"
#include "io/pclCsvPCLReader.h"
#include "io/pclLASReader.h"
#include "stores/pclListPoints.h"
#include "io/pclPCBReader.h"
#include "io/pclPointCloudExport.h"
#include "regions/pclPointCloudSearch.h"
#include "Utils/pclPositionConverter.h"
#include "regions/pclRegion.h"
#include "Utils/pclTerrainPatchBuilder.h"

namespace {

// Runs at static initialisation, so the class is registered without any explicit call; the comma
// expression only turns the call into a value that can initialise the constant.
[[maybe_unused]] const bool registered = (pclDBObjectClass::RegisterClass<pclPointCloudProxyClass>(), true);

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// Differs, a NaN on either side counting as a difference.
bool Differs(double a, double b) { return !(a == b); }

// The folder of the open project's file; empty without one.
std::filesystem::path ProjectFolder() {
  if (!theApplicationServices) return {};
  const std::string project = theApplicationServices->GetProjectFileName();
  if (project.empty()) return {};
  return std::filesystem::path(project).parent_path();
}

// The label of the progress dialog has no canvas here: a fixed cell per
// character, as the host's headless canvas measures.

pclPointDataType RecordOf(const TPoint3D& aPoint, uint8_t r, uint8_t g, uint8_t b) {
  // The fourth colour byte is 0 here but 255 in SetPixel, so two colours have to be compared by
  // red, green and blue alone, as SetPixel and SetLeafPointColor do.
  return pclPointDataType{ToPoint3S(aPoint), TColor4B{r, g, b, 0}};
}

}  // namespace

// ---------------------------------------------------------------- life

void pclPointCloudProxyClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  p_PlaneList = Create<PointsPlaneListClass>();
  p_CoordinateSystem = Create<ZqLinearTransformClass>();
  // Built from the placement at first use, so that a cloud draws the same
  // before and after a project round trip.
  p_CoordinateSystemValid = false;
  p_Volume = Create<ZqBoundingVolumeCalculatorClass>();
}

// The owned parts go before the base's teardown, the reverse of AfterConstruction. From here on,
// methods that use the plane list, the transform or the volume must not be called.
void pclPointCloudProxyClass::BeforeDestruction() {
  p_PlaneList.reset();
  p_CoordinateSystem.reset();
  p_Volume.reset();
  p_Instance.reset();
  p_Comment.clear();
  p_ErrorMsg.clear();
  pclDBObjectClass::BeforeDestruction();
}

int32_t pclPointCloudProxyClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPointsCloudNode>(this, aIID, aOut)) return S_OK;
  return pclDBObjectClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- identity, file

void pclPointCloudProxyClass::SetName(const std::string& aName) {
  if (p_Name != aName) p_Name = aName;
}

void pclPointCloudProxyClass::SetFilename(const std::string& aFilename) {
  if (p_FileName != aFilename) p_FileName = aFilename;
}

std::string pclPointCloudProxyClass::GetFullPathFilename() const {
  // An absolute p_FileName survives even with the relative flag set, because joining a path with
  // an absolute one yields the absolute one. A relative name without an open project is returned
  // as it stands.
  if (!p_UseRelativePath) return p_FileName;
  const std::filesystem::path folder = ProjectFolder();
  if (folder.empty()) return p_FileName;
  return (folder / p_FileName).lexically_normal().string();
}

// Splits the full path into folder and file name and expresses the folder relative to aBasePath.
// With base C:/proj, C:/proj/scans/a.las is stored as scans/a.las and C:/proj/a.las as a.las. The
// full path is worked out first, because it depends on the name and flag that are replaced below.
void pclPointCloudProxyClass::ConvertToRelativePath(const std::string& aBasePath) {
  const std::filesystem::path full(GetFullPathFilename());
  std::filesystem::path base = std::filesystem::path(aBasePath).lexically_normal();
  // A trailing separator leaves an empty last element; it is dropped so that base and folder end
  // alike when they are compared. A bare root has no relative part and is left alone.
  if (base.has_relative_path() && base.filename().empty()) base = base.parent_path();
  const std::filesystem::path folder = full.parent_path().lexically_normal();
  std::filesystem::path relative;
  if (full.is_absolute() && base.is_absolute()) relative = folder.lexically_relative(base);
  // Empty when either path is not absolute or when they have different roots, such as C: and D:.
  // The full path is stored then and the flag is cleared, so the name is not joined to the project
  // folder later.
  if (relative.empty()) {
    p_FileName = full.string();
    p_UseRelativePath = false;
    return;
  }
  p_FileName = (relative == "." ? full.filename() : relative / full.filename()).string();
  p_UseRelativePath = true;
}

void pclPointCloudProxyClass::SetViewing(bool aValue) {
  if (p_Viewing != aValue) p_Viewing = aValue;
}

void pclPointCloudProxyClass::SetEditEnabled(bool aValue) {
  if (p_EditEnabled != aValue) p_EditEnabled = aValue;
}

void pclPointCloudProxyClass::SetColorMapProcessed(bool aValue) {
  if (p_ColorMapProcessed != aValue) p_ColorMapProcessed = aValue;
}

void pclPointCloudProxyClass::SetGPSTimeMin(double aValue) {
  if (Differs(p_GPSTimeMin, aValue)) p_GPSTimeMin = aValue;
}

void pclPointCloudProxyClass::SetGPSTimeMax(double aValue) {
  if (Differs(p_GPSTimeMax, aValue)) p_GPSTimeMax = aValue;
}

void pclPointCloudProxyClass::AssignFileFormat(const PointCloudFileFormatSettingClass& aSetting) {
  p_FileFormat = aSetting.FileFormat();
}

const std::string& pclPointCloudProxyClass::GetErrorMsg(int i) const {
  // Messages are counted from 1, so valid indexes run from 1 to the number of messages; the vector
  // below is counted from 0.
  if (i < 1 || i > GetNumberOfErrorMsgs()) throw pclListIndexError();
  return p_ErrorMsg[static_cast<size_t>(i - 1)];
}

// ---------------------------------------------------------------- placement

void pclPointCloudProxyClass::SetOrigin(const TPoint3D& aValue) {
  // An equal origin leaves a valid coordinate system alone, which saves the rebuild.
  if (p_Origin == aValue) return;
  p_Origin = aValue;
  InvalidateCoordinateSystem();
}

void pclPointCloudProxyClass::SetAngle(double aValue) {
  // A NaN never equals itself, so setting one is taken as a change and marks the system stale even
  // when a NaN is already stored.
  if (!Differs(p_Angle, aValue)) return;
  p_Angle = aValue;
  InvalidateCoordinateSystem();
}

void pclPointCloudProxyClass::SetRollAngle(double aValue) {
  if (!Differs(p_RollAngle, aValue)) return;
  p_RollAngle = aValue;
  InvalidateCoordinateSystem();
}

void pclPointCloudProxyClass::SetPitchAngle(double aValue) {
  if (!Differs(p_PitchAngle, aValue)) return;
  p_PitchAngle = aValue;
  InvalidateCoordinateSystem();
}

void pclPointCloudProxyClass::SetScale(const TPoint3D& aValue) {
  if (p_Scale == aValue) return;
  p_Scale = aValue;
  InvalidateCoordinateSystem();
}

// Does not make the coordinate system stale: the point offset and point scale are not part of it,
// and Draw applies them on top of it.
void pclPointCloudProxyClass::SetPointOffset(const TPoint3D& aValue) {
  if (!(p_PointOffset == aValue)) p_PointOffset = aValue;
}

void pclPointCloudProxyClass::SetPointScale(const TPoint3D& aValue) {
  if (!(p_PointScale == aValue)) p_PointScale = aValue;
}

// Rebuilds the cached transform in place when it is stale. The returned reference is to that
// cached object, so changes made through it last until the next rebuild, and a later placement
// setter changes what it holds.
ZqLinearTransformClass& pclPointCloudProxyClass::GetCoordinateSystem() {
  if (!p_CoordinateSystemValid) {
    ZqLinearTransformClass& t = *p_CoordinateSystem;
    // At zero angles local x runs along scene -z and local y along scene x. UpdateRotateParam
    // reads the angles back from the matrix on this assumption, so the two axes here and its
    // formulas have to change together.
    t.SetTransformationWith(p_Origin, TPoint3D{0, 0, -1}, TPoint3D{1, 0, 0});
    // Taken after the base placement and before the turns. Rotating about this point leaves the
    // centre where the origin put it, whatever the angles are.
    const TPoint3D c = t.Transform(GetCentroid());
    // About the cloud's own centre: roll, then pitch, then yaw; scale last.
    t.ApplyTranslation(-c);
    t.ApplyRotationZ(RadToDeg(p_RollAngle));
    t.ApplyRotationX(RadToDeg(p_PitchAngle));
    t.ApplyRotationY(RadToDeg(p_Angle));
    t.ApplyTranslation(c);
    t.ApplyScale(p_Scale.x, p_Scale.y, p_Scale.z);
    p_CoordinateSystemValid = true;
  }
  return *p_CoordinateSystem;
}

TPoint3D pclPointCloudProxyClass::Trunsform(const TPoint3D& aPoint) {
  return GetCoordinateSystem().Transform(aPoint);
}

TPoint3D pclPointCloudProxyClass::UnTrunsform(const TPoint3D& aPoint) {
  return GetCoordinateSystem().UnTransform(aPoint);
}

void pclPointCloudProxyClass::TransformOpenGL() { GetCoordinateSystem().ApplyToOpenGL(); }

bool pclPointCloudProxyClass::Move(double dx, double dy, double dz) {
  // A locked cloud is refused with false and stays unchanged; true means the request was accepted,
  // even if the shift was zero.
  if (!p_EditEnabled) return false;
  SetOrigin(p_Origin + TPoint3D{dx, dy, dz});
  return true;
}

bool pclPointCloudProxyClass::Rotate(double aRad) {
  if (!p_EditEnabled) return false;
  const double a = p_Angle + aRad;
  // Whole turns are removed towards zero, so the sign is kept and the result lies between -2 pi
  // and 2 pi. From 6, adding 1 gives 7 - 6.283 = 0.717, while -7 becomes -0.717.
  SetAngle(a - std::trunc(a / kTwoPi) * kTwoPi);
  return true;
}

// Works the placement back out of the current transform, the inverse of GetCoordinateSystem: it
// takes off the scale, reads the three angles from the remaining rotation, undoes them about the
// centre and takes the origin that is left. It works on a copy, so the cached transform keeps its
// value.
void pclPointCloudProxyClass::UpdateRotateParam() {
  auto t = Create<ZqLinearTransformClass>();
  t->ApplyTransformation(GetCoordinateSystem());
  auto rows = [&](double (&m)[9]) {
    const TMatrix4D matrix = t->GetMatrix();
    for (int k = 0; k < 9; ++k) m[k] = matrix.m[k / 3][k % 3];
  };
  double m[9];
  rows(m);
  // The scale was applied last, along the scene axes, so it stretches the matrix columns and their
  // lengths give it back. A length is never negative, so the sign of a mirrored axis is not
  // recovered. None of the columns may have length zero, since the next step divides by these
  // values.
  const TPoint3D s{std::sqrt(m[0] * m[0] + m[3] * m[3] + m[6] * m[6]),
                   std::sqrt(m[1] * m[1] + m[4] * m[4] + m[7] * m[7]),
                   std::sqrt(m[2] * m[2] + m[5] * m[5] + m[8] * m[8])};
  t->ApplyScale(1 / s.x, 1 / s.y, 1 / s.z);
  rows(m);
  double yaw = 0, pitch = 0, roll = 0;
  // Near a pitch of -90 or +90 degrees roll and yaw turn about the same axis and cannot be told
  // apart. Roll is left at 0 and the whole turn goes to yaw. The 0.001 margin covers pitches
  // within about 2.6 degrees of the vertical.
  if (std::fabs(m[1] + 1) < 0.001) {
    pitch = -kHalfPi;
    yaw = std::atan2(-m[5], m[3]);
  } else if (std::fabs(1 - m[1]) < 0.001) {
    pitch = kHalfPi;
    yaw = std::atan2(-m[5], m[3]);
  } else {
    // Away from the vertical, m[1] is sin(pitch), while m[4] and -m[7] are sin(roll) and
    // cos(roll), both multiplied by cos(pitch). That common factor is positive here, so it drops
    // out of atan2; the same holds for yaw with -m[0] and -m[2].
    pitch = std::asin(m[1]);
    roll = std::atan2(m[4], -m[7]);
    yaw = std::atan2(-m[0], -m[2]);
  }
  const TPoint3D c = t->Transform(GetCentroid());
  // The turns are undone in the reverse order, yaw, pitch, roll, about the centre, which they had
  // left in place. What remains is the placement at zero angles, whose basis origin is the value
  // to store.
  t->ApplyTranslation(-c);
  t->ApplyRotationY(-RadToDeg(yaw));
  t->ApplyRotationX(-RadToDeg(pitch));
  t->ApplyRotationZ(-RadToDeg(roll));
  t->ApplyTranslation(c);
  // The owned transform already is this placement: it stays valid.
  p_Angle = yaw;
  p_PitchAngle = pitch;
  p_RollAngle = roll;
  p_Origin = t->GetBasisOrigin();
  p_Scale = s;
}

// Turns the cloud about its own centre by anAngle around an axis given in the terms of aTransform.
// The turn is first split into roll, pitch and yaw, then applied to the cached transform, and
// finally UpdateRotateParam brings the stored placement into line.
void pclPointCloudProxyClass::infApplyRotateOn(ZqLinearTransformClass* aTransform, const TPoint3D& anAxis,
                                               double anAngle) {
  ZQ_ASSERT(aTransform != nullptr);
  const TGLMatrix4f rotation = ZqRotateMatrixAboutAxis(anAngle, GLPointFrom(anAxis));
  double r[9];
  for (int k = 0; k < 9; ++k) r[k] = rotation.At(k / 3, k % 3);
  double yaw = 0, pitch = 0, roll = 0;
  // With roll, pitch and yaw applied in that order, r[5] is -sin(pitch), so a value near 1 means
  // -90 degrees and one near -1 means +90. As in UpdateRotateParam, roll is then left at 0 and yaw
  // takes the whole turn.
  if (std::fabs(r[5] - 1) < 0.001) {
    pitch = -kHalfPi;
    yaw = std::atan2(-r[6], r[0]);
  } else if (std::fabs(r[5] + 1) < 0.001) {
    pitch = kHalfPi;
    yaw = std::atan2(-r[6], r[0]);
  } else {
    pitch = -std::asin(r[5]);
    yaw = std::atan2(r[2], r[8]);
    roll = std::atan2(r[3], r[4]);
  }
  // Forces a rebuild from the stored fields, so the turn starts from the placement as recorded and
  // not from a transform that was assigned or adjusted in place.
  InvalidateCoordinateSystem();
  ZqLinearTransformClass& t = GetCoordinateSystem();
  const TPoint3D c = t.Transform(GetCentroid());
  // The order matters: centre to zero, into aTransform, turn, back out of aTransform, centre back.
  // Without the outer pair the cloud would swing about the scene's zero point instead of its own
  // centre.
  t.ApplyTranslation(-c);
  t.ApplyTransformation(*aTransform);
  t.ApplyRotationZ(RadToDeg(roll));
  t.ApplyRotationX(RadToDeg(pitch));
  t.ApplyRotationY(RadToDeg(yaw));
  t.ApplyUnTransformation(*aTransform);
  t.ApplyTranslation(c);
  UpdateRotateParam();
}

void pclPointCloudProxyClass::infApplyTranslateOn(ZqLinearTransformClass* aTransform, double dx, double dy,
                                                  double dz) {
  ZQ_ASSERT(aTransform != nullptr);
  if (TPoint3D{dx, dy, dz} == ZERO_VECTOR) return;
  // The offsets are reordered before use, so (1, 2, 3) becomes (-3, 2, -1). Adding the basis
  // origin on the next line cancels the shift inside UnTransform, and only the directions of
  // aTransform act on the movement.
  const TPoint3D v{-dz, dy, -dx};
  const TPoint3D w = aTransform->UnTransform(v + aTransform->GetBasisOrigin());
  GetCoordinateSystem().ApplyTranslation(w.x, w.y, w.z);
  const TPoint3D moved = p_Origin + w;
  p_Origin = TPoint3D{moved.x / p_Scale.x, moved.y / p_Scale.y, moved.z / p_Scale.z};
}

void pclPointCloudProxyClass::infAssignCoordinateSystem(IZqPclCustomObjectInstance* anInstance) {
  ZQ_ASSERT(anInstance != nullptr);
  p_CoordinateSystem->Assign(*anInstance->infGetCoordinateSystem());
  p_CoordinateSystemValid = true;
  p_Origin = anInstance->infGetPosition();
  p_Angle = 0;
}

// Prepares the cloud to receive centred points for a box given in the scene. The origin moves to
// the middle of the box, and the result is the same box around zero in the cloud's axes, where
// height is z. A box measuring 10 by 4 by 6 in x, y, z gives x from -5 to 5, y from -3 to 3 and z
// from -2 to 2.
TDoubleVolume pclPointCloudProxyClass::infSetPositionFromGlobalVolume(const TDoubleVolume& aVolume) {
  const TPoint3D h = GetSize(aVolume) * 0.5;
  const TPoint3D c = ::GetCentroid(aVolume);
  auto converter = Create<pclPositionConverterClass>(ZqOpenProject());
  const ZqPointType p = converter->DPosToXY(c);
  SetOrigin(c);
  // The whole format is replaced, not just adjusted: centred points and left-handed heights have
  // to agree with the origin and the centroid set here, whatever format the cloud had before.
  p_FileFormat = DEFAULT_FILE_FORMAT;
  p_FileFormat.SetUnderflowProcessing(true);
  p_FileFormat.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  // The raw centroid takes the plan coordinates from the converter and the scene's height y as its
  // z.
  p_LawCentroid = TPoint3D{p.x, p.y, c.y};
  TDoubleVolume result;
  result.x1 = -h.x;
  result.x2 = h.x;
  result.y1 = -h.z;
  result.y2 = h.z;
  result.z1 = -h.y;
  result.z2 = h.y;
  return result;
}

// ---------------------------------------------------------------- loading

pclCustomPointsClass* pclPointCloudProxyClass::CreateInstance(const TDoubleVolume& aVolume) {
  // The old store is freed before the new one is made, so the two never take up memory together.
  // The returned pointer stays owned by this object and ends with the next ClearInstance.
  ClearInstance();
  switch (p_FileFormat.ScaningMethod) {
    case pclScaningMethodType::_scNORMAL:
      p_Instance = Create<pclPointCloudClass>(aVolume);
      break;
    case pclScaningMethodType::_scMMS:
      p_Instance = Create<pclListPointsClass>(aVolume);
      break;
  }
  return p_Instance.get();
}

void pclPointCloudProxyClass::AddPoint(const pclPointDataType& aPoint) {
  // Without a store the point is silently ignored, so a store has to be made first.
  if (!p_Instance) return;
  // AddData gets a copy, so the caller's record stays untouched whatever the store does with its
  // argument.
  pclPointDataType record = aPoint;
  p_Instance->AddData(record);
}

void pclPointCloudProxyClass::AddPoints(pclPointRecordsClass aRecords, int aThreads) {
  if (p_Instance) p_Instance->AddRecords(std::move(aRecords), aThreads);
}

bool pclPointCloudProxyClass::AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource, int aThreads) {
  return p_Instance && p_Instance->AddRecordsFrom(aCount, aSource, aThreads);
}

// Has to run after the points have been added, because it asks the store how many it dropped and
// needs to know whether a store exists.
void pclPointCloudProxyClass::AssignReaderResults(const pclCustomPCLReaderClass& aReader) {
  if (aReader.VolumeCalculator().IsEmpty())
    p_Volume->Reset();
  else
    p_Volume->Reset(aReader.Volume());
  // The centre the cloud turns about may have moved.
  InvalidateCoordinateSystem();
  p_LawVolume = aReader.LawVolume();
  p_LawCentroid = aReader.LawCentroid();
  p_NumberOfPoints = aReader.PointCount();
  p_Comment = aReader.Comment();
  p_ErrorMsg = aReader.Message();

  // What the store could not keep is said, and the load is not complete.
  const auto* octree = dynamic_cast<const pclPointCloudClass*>(p_Instance.get());
  // Only the octree store is asked for dropped points; for a list store, or none, the cast gives
  // null and the count is 0.
  const int dropped = octree ? octree->NumberOfDroppedPoints() : 0;
  if (dropped > 0) {
    const std::string message = IntToStr(dropped) + " points of '" + GetFullPathFilename() +
                                "' could not be stored and were left out.";
    p_ErrorMsg.push_back(message);
  }
  // All three conditions are needed: a store exists, nothing was dropped and the reader got to its
  // end. A file read to its end with 3 points dropped is therefore usable but incomplete.
  p_LoadComplete = p_Instance != nullptr && dropped == 0 && aReader.IsComplete();
}

void pclPointCloudProxyClass::ClearInstance() {
  p_Instance.reset();
  p_LoadedFilename.clear();
}

// Reads the cloud's file into a new store. True only means that a store came out of the read;
// whether it holds everything is told by p_LoadComplete, which is cleared first so that an early
// return or an exception cannot leave an older success behind.
bool pclPointCloudProxyClass::EnsureRealSubject(TZqProgressDlg* aProgress) {
  p_LoadComplete = false;
  const std::string filename = GetFullPathFilename();
  std::error_code error;
  // The error code overload keeps an unreadable path from throwing; it ends up as the same
  // not-found message.
  if (!std::filesystem::is_regular_file(filename, error)) {
    p_ErrorMsg = {"Not found point cloud file.\r\n'" + filename + "'"};
    p_FilenameValid = false;
    return false;
  }
  p_FilenameValid = true;

  // The extension is compared in lower case, so A.LAS is read as .las. Whatever is neither .pcb
  // nor .las is taken as text and read by the format's column settings.
  const std::string ext = LowerExtension(filename);
  Owned<pclCustomPCLReaderClass> reader;
  if (ext == ".pcb") {
    reader = Create<pclPCBReaderClass>(this);
  } else if (ext == ".las") {
    auto las = Create<pclLASReaderClass>(this);
    las->LASOption().SetLasColorPriority(p_FileFormat.LasColorPriority);
    las->LASOption().SetColorStrengthMin(p_FileFormat.ColorStrengthMin);
    las->LASOption().SetColorStrengthMax(p_FileFormat.ColorStrengthMax);
    reader = std::move(las);
  } else {
    auto text = Create<pclCsvPCLReaderClass>(this);
    text->CsvOption().SetFormat(p_FileFormat);
    reader = std::move(text);
  }
  // Read anew: a store of an earlier load must not stand for a failed one.
  ClearInstance();
  reader->SetProgress(aProgress);
  reader->LoadFromFile(filename);
  // The store was cleared just before the read, so one that exists now can only come from this
  // file.
  if (p_Instance) p_LoadedFilename = filename;

  return p_Instance != nullptr;
}

void pclPointCloudProxyClass::LoadPointsFromFileEx(const std::string& aFilename, const pclFileFormatDataType& aFormat,
                                                   bool aShowProgress) {
  // The host owns its dialog.
  TZqProgressDlg* dialog =
      aShowProgress && theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
  ClearInstance();
  SetFilename(aFilename);
  // Registered before the read, so the dialog is closed on an exception too.
  TZqScopeExit finish([dialog] {
    if (dialog) dialog->Finish();
  });
  if (dialog) {
    dialog->Execute(pclTextOr(150, "Loading points cloud\xE2\x80\xA6"), 1, false);
    dialog->Section(pclMinimizeName(
        aFilename, [dialog](const std::string& aText) { return dialog->GetTextWidth(aText); },
        dialog->GetLabelWidth() - 16));
  }
  p_FileFormat = aFormat;
  EnsureRealSubject(dialog);
}

void pclPointCloudProxyClass::infLoadPointsFromFile(const std::string& aFilename, bool aShowProgress) {
  LoadPointsFromFileEx(aFilename, p_FileFormat, aShowProgress);
}

void pclPointCloudProxyClass::infLoadPointsFromFileEx(const std::string& aFilename,
                                                      const pclFileFormatExType& aFormat, bool aShowProgress) {
  // Starts from the defaults because the host's record covers only some settings: the scanning
  // method, the decimal point and the LAS colour priority keep their default values.
  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.CoordinateSystem = static_cast<pclCoordinateSystemType>(aFormat.CoordinateSystem);
  format.ColOrder = pclColOrderType{aFormat.ColOrder[0], aFormat.ColOrder[1], aFormat.ColOrder[2],
                                    aFormat.ColOrder[3], aFormat.ColOrder[4], aFormat.ColOrder[5]};
  format.Separator = static_cast<pclSeparatorType>(aFormat.Separator);
  format.UnderflowProcessing = aFormat.UnderflowProcessing;
  format.ColorStrengthMin = aFormat.ColorStrengthMin;
  format.ColorStrengthMax = aFormat.ColorStrengthMax;
  format.ScaleFactor = aFormat.ScaleFactor;
  LoadPointsFromFileEx(aFilename, format, aShowProgress);
}

// Opens a sequence of infAddPoint calls that EndAddPoint closes; sequences must not be nested. The
// bounds have to be known in advance, and the store is an octree whatever scanning method the
// format names.
void pclPointCloudProxyClass::BeginAddPoint(const TDoubleVolume& aVolume) {
  ZQ_ASSERT(!p_Updating);
  ClearInstance();
  p_Instance = Create<pclPointCloudClass>(aVolume);
  p_Updating = true;
}

void pclPointCloudProxyClass::infAddPoint(const PCLPointAndColorType& aPoint) {
  ZQ_ASSERT(p_Updating);
  AddPoint(RecordOf(aPoint.Point, aPoint.Color.r, aPoint.Color.g, aPoint.Color.b));
}

void pclPointCloudProxyClass::EndAddPoint() {
  ZQ_ASSERT(p_Updating);
  p_Updating = false;
}

void pclPointCloudProxyClass::infLoadPoints(const std::vector<TPoint3D>& aPoints) {
  auto volume = Create<ZqBoundingVolumeCalculatorClass>();
  // Two passes are needed, since the store is made for fixed bounds that must be known before the
  // first point goes in. Points that come without a colour are shown in magenta.
  for (const TPoint3D& p : aPoints) volume->AddPoint(p);
  CreateInstance(volume->GetVolume());
  for (const TPoint3D& p : aPoints) AddPoint(RecordOf(p, 255, 0, 255));
}

void pclPointCloudProxyClass::infLoadPointAndColors(const std::vector<PCLPointAndColorType>& aPoints) {
  auto volume = Create<ZqBoundingVolumeCalculatorClass>();
  for (const PCLPointAndColorType& p : aPoints) volume->AddPoint(p.Point);
  CreateInstance(volume->GetVolume());
  for (const PCLPointAndColorType& p : aPoints) AddPoint(RecordOf(p.Point, p.Color.r, p.Color.g, p.Color.b));
}

// ---------------------------------------------------------------- points and planes

pclCustomPointsClass& pclPointCloudProxyClass::LoadedInstance() const {
  // Turns access to an unloaded cloud into an error that names it, instead of a null dereference.
  if (!p_Instance) throw EZqError("The points of '" + p_Name + "' are not loaded");
  return *p_Instance;
}

int pclPointCloudProxyClass::GetNumberOfPoints() {
  // Before the points are loaded, the count from the last read or from the project file stands in.
  return p_Instance ? p_Instance->GetNumberOfPoints() : p_NumberOfPoints;
}

// Callers count points from 0 and the store counts from 1, hence the + 1 here and in the colour
// methods.
GLPointType3 pclPointCloudProxyClass::GetPoint(int i) { return LoadedInstance().GetPoint(i + 1); }

TColor3B pclPointCloudProxyClass::GetPixel(int i) {
  const TColor4B c = LoadedInstance().GetColor(i + 1);
  return TColor3B{c.r, c.g, c.b};
}

uint32_t pclPointCloudProxyClass::infGetColor(int32_t aIndex) {
  const TColor3B c = GetPixel(aIndex);
  // Red is the lowest byte: (255, 128, 0) gives 255 + 256 * 128 = 33023. SetPixel takes colours
  // apart in the same order.
  return c.r + 256u * c.g + 65536u * c.b;
}

void pclPointCloudProxyClass::SetPixel(int i, uint32_t aColor) {
  pclCustomPointsClass& store = LoadedInstance();
  const TColor4B color{static_cast<uint8_t>(aColor & 0xFF), static_cast<uint8_t>((aColor >> 8) & 0xFF),
                       static_cast<uint8_t>((aColor >> 16) & 0xFF), 255};
  // The old colour has to be read before the new one is stored, or the comparison below would find
  // no change.
  const TColor4B old = store.GetColor(i + 1);
  store.SetColor(i + 1, color);
  // Only red, green and blue are written back.
  if (old.r != color.r || old.g != color.g || old.b != color.b) SetColorMapProcessed(true);
}

bool pclPointCloudProxyClass::SetLeafPointColor(pclOctreeCustomLeafClass& aLeaf, int j, const TColor4B& aColor) {
  const TColor4B old = aLeaf.GetColor(j);
  aLeaf.SetColor(j, aColor);
  // A difference in the fourth byte alone is stored but reported as no change, and the cloud is
  // not marked as recoloured.
  if (old.r == aColor.r && old.g == aColor.g && old.b == aColor.b) return false;
  SetColorMapProcessed(true);
  return true;
}

Owned<pclOctreeLeafIteratorClass> pclPointCloudProxyClass::GetOctreeLeafIterator() const {
  // Only the octree store has leaves; the result is null for a list store and for a cloud that is
  // not loaded.
  if (auto* octree = dynamic_cast<const pclPointCloudClass*>(p_Instance.get())) return octree->GetOctreeLeafIterator();
  return nullptr;
}

int pclPointCloudProxyClass::GetNumberOfPlanes() {
  CheckPlanes();
  return p_PlaneList->Count();
}

PointsPlaneClass* pclPointCloudProxyClass::GetPlane(int i) {
  CheckPlanes();
  if (i < 1 || i > p_PlaneList->Count()) throw pclListIndexError();
  return p_PlaneList->Items(i - 1);
}

void pclPointCloudProxyClass::CheckPlanes() {
  if (p_PlaneListValid) return;
  // The flag is set only after the planes are built, so an exception here leaves the list to be
  // built again at the next request.
  PopulatePlanes();
  p_PlaneListValid = true;
}

void pclPointCloudProxyClass::PopulatePlanes() {
  PopulatePointsPlanes(*this, *p_PlaneList);
}

PointsPlaneClass* pclPointCloudProxyClass::AppendNewPlane() { return AppendNewPointsPlane(*this, *p_PlaneList); }

// The valid flag is left as it is, so a list that was already built stays empty and is not
// populated again by CheckPlanes.
void pclPointCloudProxyClass::ClearPlanes() { p_PlaneList->Clear(); }

// ---------------------------------------------------------------- drawing

void pclPointCloudProxyClass::Draw(TZqOpenGL* aOpenGL, PointCloudViewSettingClass& aViewSetting) {
  if (!p_Instance) return;
  {
    TZqGLMatrixScope matrix;
    TransformOpenGL();
    // OpenGL applies the last call to a vertex first: the offset is added, then the point scale
    // multiplies, then the placement acts. With an offset of 10 and a scale of 0.5, a stored 4 is
    // drawn at 7.
    glScaled(p_PointScale.x, p_PointScale.y, p_PointScale.z);
    glTranslated(p_PointOffset.x, p_PointOffset.y, p_PointOffset.z);
    // Read inside the matrix scope, after all the transforms, so that GetPickMatrix returns the
    // state in which the points were last drawn. Moving the cloud does not update it until the
    // next Draw.
    glGetDoublev(GL_MODELVIEW_MATRIX, p_ModelMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, p_ProjMatrix);
    glGetIntegerv(GL_VIEWPORT, p_ViewPort);
    p_Instance->Draw(aOpenGL, aViewSetting);
    DoInfDraw(aOpenGL);
  }
}

std::array<TDoublePoint, 5> pclPointCloudProxyClass::PlanViewOutline(const ZqLinearTransformClass& aTerrainSystem,
                                                                      IZqCoordinateSystemOption& aCSOption) {
  const TDoubleVolume v = GetVolume();
  const TPoint3D corners[4] = {{v.x1, v.y2, v.z1}, {v.x2, v.y2, v.z1}, {v.x2, v.y1, v.z1}, {v.x1, v.y1, v.z1}};
  const double offsetX = aCSOption.GetWorldOffsetX(), offsetZ = aCSOption.GetWorldOffsetZ();
  auto plan = [&](const TPoint3D& p) {
    // Goes from the cloud's own coordinates to the scene, then into the terrain's system, and last
    // takes off the world offset. Only the corners at z1 are used, so a tilted cloud is outlined
    // by that one face.
    const TPoint3D q = aTerrainSystem.UnTransform(Trunsform(p));
    return TDoublePoint{q.x - offsetX, q.y - offsetZ};
  };
  // From P4 round through P1, P2, P3 and back to P4.
  return {plan(corners[3]), plan(corners[0]), plan(corners[1]), plan(corners[2]), plan(corners[3])};
}

void pclPointCloudProxyClass::LookAt(TZqOpenGL* aOpenGL) {
  const TPoint3D c = Trunsform(GetCentroid());
  GLCameraClass* camera = aOpenGL->GetCamera();
  // The eye stands 100 units straight above the cloud's centre and looks down at it. The camera's
  // coordinates are counted from 1.
  const double eye[3] = {c.x, c.y + 100, c.z};
  const double at[3] = {c.x, c.y, c.z};
  for (int i = 0; i < 3; ++i) {
    camera->GetEyePoint()->SetIt(i + 1, static_cast<float>(eye[i]));
    camera->GetViewPoint()->SetIt(i + 1, static_cast<float>(at[i]));
  }
}

void pclPointCloudProxyClass::GetPickMatrix(double (&aModelMatrix)[16], double (&aProjMatrix)[16],
                                            int32_t (&aViewport)[4]) const {
  std::copy(std::begin(p_ModelMatrix), std::end(p_ModelMatrix), aModelMatrix);
  std::copy(std::begin(p_ProjMatrix), std::end(p_ProjMatrix), aProjMatrix);
  std::copy(std::begin(p_ViewPort), std::end(p_ViewPort), aViewport);
}

// ---------------------------------------------------------------- search, export, terrain

bool pclPointCloudProxyClass::SearchPointsBy(pclCustomRegionClass* aRegion,
                                             pclHitPointCallbackProc aHitPointCallbackProc, void* aData) {
  ZQ_ASSERT(aRegion != nullptr);
  return pclSearchCloudPointsBy(*this, *aRegion, aHitPointCallbackProc, aData);
}

bool pclPointCloudProxyClass::SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions, int aHighestIndex,
                                             pclHitPointCallbackProc aHitPointCallbackProc, void* aData) {
  return pclSearchCloudPointsEx(*this, pclRegionsUpTo(aRegions, aHighestIndex), aHitPointCallbackProc, aData);
}

bool pclPointCloudProxyClass::infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                                                void* aData) {
  pclCustomRegionClass* region = pclRegionOf(aRegion);
  // A region that is not this plug-in's own cannot be searched, and an exception tells it apart
  // from the false result of a search.
  if (!region) throw EZqError("The region to search is not a region of the point-cloud plug-in");
  return SearchPointsBy(region, aHitPointCallbackProc, aData);
}

bool pclPointCloudProxyClass::infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                                                pclHitPointCallbackProc aHitPointCallbackProc, void* aData) {
  const std::vector<pclCustomRegionClass*> regions = pclRegionsOf(aRegions, aHighestIndex);
  // The highest index has been applied in the conversion, so all the regions it returned are
  // searched; an empty list gives -1.
  return SearchPointsEx(regions, static_cast<int>(regions.size()) - 1, aHitPointCallbackProc, aData);
}

void pclPointCloudProxyClass::SaveToFile(const std::string& aFilename, const pclExportFileFormatSettingClass& aFileFormat,
                                         TZqProgressDlg* aProgress) {
  pclWritePointsAsText(*this, aFilename, pclExportLayoutOf(aFileFormat, p_FileFormat), aProgress);
  // Cleared only after the write has returned, so a failed export leaves the cloud marked as
  // having unsaved colours.
  SetColorMapProcessed(false);
}

void pclPointCloudProxyClass::infSavePointsFromFileEx(const std::string& aFilename, const pclFileFormatExType& aFormat,
                                                      bool) {
  auto format = Create<pclExportFileFormatSettingClass>();
  // The export has to follow the layout passed in here and not the one the cloud was imported
  // with. Coordinates get 4 decimals and colours are written as whole numbers.
  format->SetUsesImportSettings(false);
  format->SetColOrder(pclColOrderType{aFormat.ColOrder[0], aFormat.ColOrder[1], aFormat.ColOrder[2],
                                      aFormat.ColOrder[3], aFormat.ColOrder[4], aFormat.ColOrder[5]});
  format->SetSeparator(static_cast<pclSeparatorType>(aFormat.Separator));
  format->SetColorStrengthMin(aFormat.ColorStrengthMin);
  format->SetColorStrengthMax(aFormat.ColorStrengthMax);
  format->SetPointDecimalPlace(4);
  format->SetColorDecimalPlace(0);
  SaveToFile(aFilename, *format, nullptr);
}

bool pclPointCloudProxyClass::SaveProcessed(const std::string& aBasePath, TZqProgressDlg* aProgress) {
  return pclSaveProcessedPointCloud(*this, aBasePath, aProgress);
}

void pclPointCloudProxyClass::Convert2TerrainPatch(bool aReduction, float anAccuracy, bool aCheckRange,
                                                   const TDoubleRect& aRange, IZqProjectForRoad*,
                                                   TZqProgressDlg* aProgress) {
  // The builder works on the host's current project, which owns the patch.
  auto builder = Create<pclTerrainPatchBuilderClass>();
  builder->SetReduction(aReduction);
  builder->SetAccurate(anAccuracy);
  builder->SetProgress(aProgress);
  builder->Execute(this, aRange, aCheckRange);
}

void pclPointCloudProxyClass::infConvertToTerrainPatch(bool aReduction, float anAccuracy, bool aCheckRange,
                                                       const TDoubleRect& aRange, bool aShowProgress) {
  TZqProgressDlg* progress =
      aShowProgress && theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
  IZqProjectForRoad* project = ZqOpenProject();
  Convert2TerrainPatch(aReduction, anAccuracy, aCheckRange, aRange, project, progress);
}

// ---------------------------------------------------------------- XML

void pclPointCloudProxyClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  // Takes the planes as they are, without CheckPlanes, so saving does not build a plane list
  // nobody has asked for. SaveXMLObjects goes through the same list.
  for (const auto& plane : *p_PlaneList) plane->RegisterToWriter(aWriter);
}

// The names must match those in RestoreAttribute, which reads them back one at a time. The format
// is saved with the placement because a text file cannot be read again without its column
// settings.
void pclPointCloudProxyClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  const pclFileFormatDataType& f = p_FileFormat;
  aWriter.SetAttribute("Name", p_Name);
  aWriter.SetAttribute("Filename", p_FileName);
  aWriter.SetAttribute("UseRelativePath", pclBoolToStr(p_UseRelativePath));
  aWriter.SetAttribute("View", pclBoolToStr(p_Viewing));
  aWriter.SetAttribute("EditEnabled", pclBoolToStr(p_EditEnabled));
  aWriter.SetAttribute("Origin", Point3DToStr(p_Origin));
  aWriter.SetAttribute("Angle", FloatToStr(p_Angle));
  aWriter.SetAttribute("RollAngle", FloatToStr(p_RollAngle));
  aWriter.SetAttribute("PitchAngle", FloatToStr(p_PitchAngle));
  aWriter.SetAttribute("Scale3D", Point3DToStr(p_Scale));
  aWriter.SetAttribute("NumberOfPoints", IntToStr(p_NumberOfPoints));
  aWriter.SetAttribute("Volume", DoubleVolumeToStr(GetVolume()));
  aWriter.SetAttribute("LawVolume", DoubleVolumeToStr(p_LawVolume));
  aWriter.SetAttribute("LawCentroid", Point3DToStr(p_LawCentroid));
  aWriter.SetAttribute("ffScaningMethod", ScaningMethodToStr(f.ScaningMethod));
  aWriter.SetAttribute("ffCoordinateSystem", CoordinateSystemToStr(f.CoordinateSystem));
  aWriter.SetAttribute("ffColOrder", ColOrderToStr(f.ColOrder));
  aWriter.SetAttribute("ffSeparator", SeparatorToStr(f.Separator));
  aWriter.SetAttribute("ffDecimalPoint", SeparatorToStr(f.DecimalPoint));
  aWriter.SetAttribute("ffUnderflowProcessing", pclBoolToStr(f.UnderflowProcessing));
  aWriter.SetAttribute("ffColorStrengthMin", FloatToStr(f.ColorStrengthMin));
  aWriter.SetAttribute("ffColorStrengthMax", FloatToStr(f.ColorStrengthMax));
  aWriter.SetAttribute("ffScaleFactor", Point3DToStr(f.ScaleFactor));
  aWriter.SetAttribute("ffLasColorPriority", ColorPriorityToStr(f.LasColorPriority));
}

void pclPointCloudProxyClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (const auto& plane : *p_PlaneList) plane->SaveToXML(aWriter);
}

// Called once per attribute. The placement goes through the setters so that the coordinate system
// becomes stale; the remaining fields have no dependants and are assigned directly.
void pclPointCloudProxyClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  pclFileFormatDataType& f = p_FileFormat;
  if (aName == "Name") {
    p_Name = aValue;
  } else if (aName == "Filename") {
    p_FileName = aValue;
  } else if (aName == "UseRelativePath") {
    p_UseRelativePath = pclAttributeBool(aName, aValue);
  } else if (aName == "View") {
    p_Viewing = pclAttributeBool(aName, aValue);
  } else if (aName == "EditEnabled") {
    p_EditEnabled = pclAttributeBool(aName, aValue);
  } else if (aName == "Origin") {
    SetOrigin(pclAttributePoint(aName, aValue));
  } else if (aName == "Angle") {
    SetAngle(pclAttributeFloat(aName, aValue));
  } else if (aName == "RollAngle") {
    SetRollAngle(pclAttributeFloat(aName, aValue));
  } else if (aName == "PitchAngle") {
    SetPitchAngle(pclAttributeFloat(aName, aValue));
  } else if (aName == "Scale3D") {
    SetScale(pclAttributePoint(aName, aValue));
  } else if (aName == "Scale") {
    // A single number is accepted as well as the Scale3D form that is written, and applies to all
    // three axes: 2 becomes (2, 2, 2). ffPointScaleFactor is handled in the same way.
    const double s = pclAttributeFloat(aName, aValue);
    SetScale(TPoint3D{s, s, s});
  } else if (aName == "NumberOfPoints") {
    p_NumberOfPoints = pclAttributeInt(aName, aValue);
  } else if (aName == "Volume") {
    p_Volume->Reset(pclAttributeVolume(aName, aValue));
    // The cloud turns about the centre of this volume, so new bounds change the transform even
    // when origin and angles stay the same.
    InvalidateCoordinateSystem();
  } else if (aName == "LawVolume") {
    p_LawVolume = pclAttributeVolume(aName, aValue);
  } else if (aName == "LawCentroid") {
    p_LawCentroid = pclAttributePoint(aName, aValue);
  } else if (aName == "ffScaningMethod") {
    f.ScaningMethod = pclRequiredAttribute(StrToScaningMethod(aValue), aName, aValue);
  } else if (aName == "ffCoordinateSystem") {
    f.CoordinateSystem = pclRequiredAttribute(StrToCoordinateSystem(aValue), aName, aValue);
  } else if (aName == "ffColOrder") {
    f.ColOrder = pclRequiredAttribute(StrToColOrder(aValue), aName, aValue);
  } else if (aName == "ffSeparator") {
    f.Separator = pclRequiredAttribute(StrToSeparator(aValue), aName, aValue);
  } else if (aName == "ffDecimalPoint") {
    f.DecimalPoint = pclRequiredAttribute(StrToSeparator(aValue), aName, aValue);
  } else if (aName == "ffUnderflowProcessing") {
    f.UnderflowProcessing = pclAttributeBool(aName, aValue);
  } else if (aName == "ffColorStrengthMin") {
    f.ColorStrengthMin = pclAttributeFloat(aName, aValue);
  } else if (aName == "ffColorStrengthMax") {
    f.ColorStrengthMax = pclAttributeFloat(aName, aValue);
  } else if (aName == "ffScaleFactor") {
    f.ScaleFactor = pclAttributePoint(aName, aValue);
  } else if (aName == "ffPointScaleFactor") {
    const double s = pclAttributeFloat(aName, aValue);
    f.ScaleFactor = TPoint3D{s, s, s};
  } else if (aName == "ffLasColorPriority") {
    f.LasColorPriority = pclRequiredAttribute(StrToColorPriority(aValue), aName, aValue);
  } else {
    // Names not known here belong to the base class, which has to see them or they would be lost.
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

void pclPointCloudProxyClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (auto* plane = dynamic_cast<PointsPlaneClass*>(aChild.get())) {
    // Ownership is given up only once the cast has succeeded, and the plane is wrapped again at
    // once. A child of another type still belongs to aChild when the base gets it.
    aChild.release();
    p_PlaneList->Add(Owned<PointsPlaneClass>(plane));
    // Restored planes count as the built list; otherwise CheckPlanes would populate it again on
    // top of them.
    p_PlaneListValid = true;
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}

pclPointCloudProxyClass* pclCloudOf(const PointsPlaneClass* aPlane) {
  // Null for a null plane and for one whose parent is not a point cloud, so callers have to test
  // the result.
  return aPlane ? dynamic_cast<pclPointCloudProxyClass*>(aPlane->Parent()) : nullptr;
}
