/*
 * Converts the comma text of an older project into a point-cloud model. Parse splits the text into
 * name=value entries, then runs three passes over the model: one appends the clouds, one gives
 * them their column order and one places them. An absent entry skips its pass, while an unreadable
 * one raises EZqError through Unreadable. LoadModelVersion099 ties this to the host by supplying
 * the project folder and the world offsets before it parses.
 */
#include "project/pclDataConverter099.h"

#include <cmath>
#include <filesystem>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqScopeExit.h"
#include "Vcl/Strings.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTerrain.h"
#include "model/pclPointCloudProxy.h"

namespace {


// The value without the characters that enclose the list, split as comma
// text.
void SplitEnclosed(const std::string& aValue, TStringList& aList) {
  // "(a,b)" becomes "a,b"; the end characters are dropped without a look at what they are. Text
  // shorter than two characters has no inside and counts as empty.
  aList.SetCommaText(aValue.size() >= 2 ? aValue.substr(1, aValue.size() - 2) : std::string());
}

[[noreturn]] void Unreadable(const std::string& aWhat, const std::string& aProblem) {
  throw EZqError("The old point-cloud settings cannot be read: " + aWhat + ": " + aProblem);
}

int32_t ReadColumn(const std::string& aText) {
  int32_t v = 0;
  // Only the number's form is checked here, not whether such a column exists.
  if (!TryStrToInt(aText, v)) Unreadable("XYZRGBAtLine", "'" + aText + "' is not a valid integer value");
  return v;
}

double ReadOffset(const std::string& aCloud, const std::string& aText) {
  double v = 0;
  // Text that parses to infinity or NaN is refused too, so neither can reach an origin or angle.
  if (!TryStrToFloat(aText, v) || !std::isfinite(v))
    Unreadable("placement of '" + aCloud + "'", "'" + aText + "' is not a valid floating point value");
  return v;
}

}  // namespace

pclModelVersion099ReaderClass::pclModelVersion099ReaderClass(std::string aStream) : p_Stream(std::move(aStream)) {}

void pclModelVersion099ReaderClass::BeforeDestruction() {
  // Both pointers are borrowed, so they are cleared and not freed.
  p_Strings = nullptr;
  p_Model = nullptr;
  TObject::BeforeDestruction();
}

void pclModelVersion099ReaderClass::SetPath(const std::string& aPath) {
  p_Path = aPath;
  if (!p_Path.empty() && p_Path.back() != '/') p_Path += '/';
}

bool pclModelVersion099ReaderClass::FindValue(const std::string& aName, std::string& aValue) const {
  // The list exists only during Parse; outside it each lookup answers false and leaves aValue as
  // it was.
  if (!p_Strings) return false;
  const int i = p_Strings->IndexOfName(aName);
  if (i < 0) return false;
  aValue = p_Strings->GetValueFromIndex(i);
  return true;
}

Owned<PointCloudModelClass> pclModelVersion099ReaderClass::Parse() {
  Owned<PointCloudModelClass> model = Create<PointCloudModelClass>(nullptr);
  Parse(*model);
  return model;
}

void pclModelVersion099ReaderClass::Parse(PointCloudModelClass& aModel) {
  Owned<TStringList> strings = Create<TStringList>();
  strings->SetCommaText(p_Stream);
  p_Strings = strings.get();
  p_Model = &aModel;
  // Runs on an exception as well. Being declared after strings, it clears the pointers before the
  // list they refer to is destroyed.
  TZqScopeExit done([this] {
    p_Strings = nullptr;
    p_Model = nullptr;
  });
  // The clouds must come first, because the next two passes work on clouds already in the model.
  PopulatePointClouds();
  PopulateFileFormats();
  AdjustOffset();
}

void pclModelVersion099ReaderClass::PopulatePointClouds() {
  std::string value;
  if (!FindValue("CPPFileNames", value)) return;
  Owned<TStringList> names = Create<TStringList>();
  SplitEnclosed(value, *names);
  for (int i = 0; i < names->GetCount(); ++i) {
    pclPointCloudProxyClass* cloud = p_Model->AppendNewPointCloud();
    // The bare name is kept apart from the path because placement entries refer to clouds by it.
    cloud->SetName(names->Get(i));
    cloud->SetFilename(p_Path + names->Get(i));
  }
}

void pclModelVersion099ReaderClass::PopulateFileFormats() {
  std::string value;
  if (!FindValue("XYZRGBAtLine", value)) return;
  Owned<TStringList> columns = Create<TStringList>();
  SplitEnclosed(value, *columns);
  // Checked before the reads below, which go up to index 5. Further columns are ignored.
  if (columns->GetCount() < 6)
    Unreadable("XYZRGBAtLine", IntToStr(columns->GetCount()) + " column numbers where 6 are needed");
  // A braced list is evaluated left to right, so the first bad column is the one reported.
  const pclColOrderType order{ReadColumn(columns->Get(0)), ReadColumn(columns->Get(1)), ReadColumn(columns->Get(2)),
                              ReadColumn(columns->Get(3)), ReadColumn(columns->Get(4)), ReadColumn(columns->Get(5))};
  // Cloud numbers start at 1. The loop covers the whole model, including clouds it held before
  // this Parse.
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i) {
    pclPointCloudProxyClass* cloud = p_Model->GetPointCloud(i);
    // The format is copied, changed and set back, so its other settings survive.
    pclFileFormatDataType format = cloud->GetFileFormat();
    format.ColOrder = order;
    cloud->SetFileFormat(format);
  }
}

void pclModelVersion099ReaderClass::AdjustOffset() {
  std::string value;
  if (!FindValue("MultiObjNameOffsetXYZRotateXYZScale", value)) return;
  Owned<TStringList> entries = Create<TStringList>();
  Owned<TStringList> items = Create<TStringList>();
  SplitEnclosed(value, *entries);
  for (int i = 0; i < entries->GetCount(); ++i) {
    // name, offset x y z, rotation x y z, scale; only the yaw is taken.
    SplitEnclosed(entries->Get(i), *items);
    if (items->GetCount() == 0) Unreadable("MultiObjNameOffsetXYZRotateXYZScale", "an entry names no cloud");
    const std::string& name = items->Get(0);
    pclPointCloudProxyClass* cloud = p_Model->FindPointCloud(name);
    // Entries for clouds not in the model are passed over before their items are counted or read,
    // so a malformed one does no harm.
    if (!cloud) continue;
    // Index 5 is the highest one read, so six items are enough; the rotations about x and z and
    // the scale are never parsed.
    if (items->GetCount() < 6)
      Unreadable("placement of '" + name + "'", IntToStr(items->GetCount()) + " items where 8 are expected");
    const double x = ReadOffset(name, items->Get(1));
    const double y = ReadOffset(name, items->Get(2));
    const double z = ReadOffset(name, items->Get(3));
    const double yaw = ReadOffset(name, items->Get(5));
    // World x is reduced by its offset while z is increased by two. With offsets 4 and 5 and a
    // distance of 100, an entry at (10, 2, 30) gets the origin (6, 2, 135).
    cloud->SetOrigin({x - p_Placement.WorldOffsetX, y,
                      z + p_Placement.DistanceOfNorthEast + p_Placement.WorldOffsetZ});
    cloud->SetAngle(DegToRad(yaw));
  }
}

// ---------------------------------------------------------------- host

Owned<PointCloudModelClass> LoadModelVersion099(const std::string& aStream) {
  Owned<pclModelVersion099ReaderClass> reader = Create<pclModelVersion099ReaderClass>(aStream);
  // Path and placement must be set before Parse, which builds file names and origins from them.
  reader->SetPath(pclModelVersion099HostPath());
  reader->SetPlacement(pclModelVersion099HostPlacement());
  return reader->Parse();
}

pclModelVersion099PlacementType pclModelVersion099HostPlacement() {
  pclModelVersion099PlacementType placement;
  IZqProjectForRoad* project = ZqOpenProject();
  // Whatever the host lacks, be it project, option or terrain, leaves its fields at zero, so those
  // placements are not shifted.
  if (!project) return placement;
  if (IZqCoordinateSystemOption* option = project->GetCoordinateSystemOption()) {
    placement.WorldOffsetX = option->GetWorldOffsetX();
    placement.WorldOffsetZ = option->GetWorldOffsetZ();
  }
  if (IZqTerrain* terrain = project->GetTerrain()) placement.DistanceOfNorthEast = terrain->GetDistanceOfNorthEast();
  return placement;
}

std::string pclModelVersion099HostPath() {
  if (!theApplicationServices) return {};
  const std::string project = theApplicationServices->GetProjectFileName();
  if (project.empty()) return {};
  std::string folder = std::filesystem::path(project).parent_path().string();
  // "C:/jobs/road.x" gives "C:/jobs/". A bare file name has no folder and stays empty, since a
  // lone "/" would point at the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}
