/*
 * Checks that the plug-in's settings survive a trip through the registry store, and which value is
 * used when a stored one is absent or unreadable. A settings object takes its values from the
 * store and writes them back when it is freed, so the tests let one object go, reload the store
 * and look with a second object or at the raw keys. The store is shared by the whole process; the
 * fixture points it at an empty folder before each test. Resetting, assigning and saving at once
 * are tested on live objects.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>

#include "core/PointCloudSettings.h"
#include "TestHost.h"

namespace {

// Each test gets an empty registry of its own, kept in files.
class Settings : public ::testing::Test {
 protected:
  // The folder has to be set before the reload, as the reload is what replaces values held in
  // memory by those of the new, empty folder.
  void SetUp() override {
    ZqSetSettingsFolder(p_folder.Path().string());
    ZqReloadSettings();
  }
  // Runs while p_folder still exists, since members are destroyed after TearDown.
  void TearDown() override { ZqReloadSettings(); }

  // Reads the files again, as a new process would.
  static void Restart() { ZqReloadSettings(); }

  // Gives direct access to one group below the plug-in's key, so a test can see or plant stored
  // values without going through the settings classes.
  static TZqRegistryKey Key(const std::string& repository) {
    return TZqRegistryKey(pclSettingsKey() + "\\" + repository);
  }

  TZqTempFolder p_folder;
};

// Each value set here differs from its default, so one that is lost on the way shows up. Numbers
// such as 1e-9, 1e15 and -12345.678 also show whether the text form keeps small, large and
// fractional values exactly.
pclFileFormatDataType SampleFormat() {
  pclFileFormatDataType f = DEFAULT_FILE_FORMAT;
  f.ScaningMethod = pclScaningMethodType::_scMMS;
  f.CoordinateSystem = pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem;
  f.ColOrder = {6, 5, 4, 3, 2, 1};
  f.Separator = pclSeparatorType::_stTAB;
  f.DecimalPoint = pclSeparatorType::_stCOMMA;
  f.UnderflowProcessing = true;
  f.ColorStrengthMin = 0.1;
  f.ColorStrengthMax = 65535.5;
  f.ScaleFactor = {0.001, 1e-9, 3};
  f.ShiftQuantity = {-12345.678, 0.3, 1e15};
  f.ThinningOutEnabled = true;
  f.ThinningOutCount = 7;
  f.LasColorPriority = lasColorPriorityType::_lasColorPriorityRGB;
  return f;
}

}  // namespace

TEST_F(Settings, EmptyStoreGivesEveryDefault) {
  auto s = Create<PointCloudSettingsClass>();
  const PointCloudFileFormatSettingClass& ff = s->FileFormat();
  EXPECT_FALSE(ff.CurrentDataFolder().empty());
  // The default folder depends on the machine, so only its form is checked: not empty and ending
  // with a slash.
  EXPECT_EQ(ff.CurrentDataFolder().back(), '/');
  EXPECT_EQ(ff.FileExtensions(), "*.dat;*.csv;*.xyz;*.txt;*.asc;*.zqdat;*.pcb;*.las");
  const pclFileFormatDataType& f = ff.FileFormat();
  EXPECT_EQ(f.ColOrder, (pclColOrderType{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.ScaningMethod, pclScaningMethodType::_scNORMAL);
  EXPECT_EQ(f.CoordinateSystem, pclCoordinateSystemType::_PCL_csRightHandedCoordinateSystem);
  EXPECT_EQ(f.Separator, pclSeparatorType::_stSPACE);
  EXPECT_EQ(f.DecimalPoint, pclSeparatorType::_stPERIOD);
  EXPECT_FALSE(f.UnderflowProcessing);
  EXPECT_EQ(f.ColorStrengthMin, 0);
  EXPECT_EQ(f.ColorStrengthMax, 255);
  EXPECT_EQ(f.ScaleFactor, (TPoint3D{1, 1, 1}));
  EXPECT_EQ(f.ShiftQuantity, (TPoint3D{0, 0, 0}));
  EXPECT_FALSE(f.ThinningOutEnabled);
  EXPECT_EQ(f.ThinningOutCount, 1);
  EXPECT_EQ(f.LasColorPriority, lasColorPriorityType::_lasColorPriorityIntensity);

  const pclExportFileFormatSettingClass& ex = s->ExportFileFormat();
  EXPECT_TRUE(ex.UsesImportSettings());
  EXPECT_EQ(ex.ColOrder(), (pclColOrderType{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ex.Separator(), pclSeparatorType::_stSPACE);
  EXPECT_EQ(ex.ColorStrengthMin(), 0);
  EXPECT_EQ(ex.ColorStrengthMax(), 255);
  EXPECT_EQ(ex.PointDecimalPlace(), 3);
  EXPECT_EQ(ex.ColorDecimalPlace(), 0);

  const PointCloudViewSettingClass& v = s->View();
  EXPECT_EQ(v.PointSize(), 5);
  EXPECT_EQ(v.PointParameterA(), 0);
  EXPECT_EQ(v.PointParameterB(), 0);
  EXPECT_EQ(v.PointParameterC(), 0.025);
  EXPECT_TRUE(v.Lighting());
  EXPECT_EQ(v.SectionTransparent(), 0.5);
  EXPECT_FALSE(v.Regions());
  EXPECT_FALSE(v.Voxels());
  EXPECT_TRUE(v.PictureFrustum());
  EXPECT_FALSE(v.PictureShowing());
  EXPECT_EQ(v.FrustumShowingMethod(), pclFrustumShowingMethodType::_fsmCurrentLocationOnly);
  EXPECT_EQ(v.CameraOffset(), (TPoint3D{0, 0, 0}));
  EXPECT_EQ(v.CameraPitch(), 0);
  EXPECT_EQ(v.LODStartDistance(), 50);
  EXPECT_EQ(v.LODEndDistance(), 500);

  // 50 degrees in radians, for both fields of view.
  EXPECT_EQ(s->Defaults().PictureFOV(), 0.8726646259971648);
  EXPECT_EQ(s->Defaults().PicturevFOV(), 0.8726646259971648);
  EXPECT_EQ(s->Defaults().LaserReachLength(), 50);
  EXPECT_FALSE(s->Input().HighPreciseConversions());
}

TEST_F(Settings, EveryValueRoundTripsThroughTheStore) {
  {
    auto s = Create<PointCloudSettingsClass>();
    // The escapes are the UTF-8 bytes of one character outside ASCII, so the path also tests the
    // encoding of the store. The last escape ends at the slash, which is no hex digit.
    s->FileFormat().SetCurrentDataFolder("/data/scans \xE7\x82\xB9/");
    s->FileFormat().SetFileExtensions("*.las;*.pcb");
    s->FileFormat().SetFileFormat(SampleFormat());
    auto& ex = s->ExportFileFormat();
    ex.SetUsesImportSettings(false);
    ex.SetColOrder({2, 1, 3, 6, 4, 5});
    ex.SetSeparator(pclSeparatorType::_stCOMMA);
    ex.SetColorStrengthMin(1.5);
    ex.SetColorStrengthMax(4095);
    ex.SetPointDecimalPlace(4);
    ex.SetColorDecimalPlace(2);
    auto& v = s->View();
    v.SetPointSize(2.75);
    v.SetPointParameterA(0.1);
    v.SetPointParameterB(0.2);
    // One third has no finite decimal form. The exact comparison after the restart holds only if
    // enough digits are written, up to 17 for a double.
    v.SetPointParameterC(1.0 / 3.0);
    v.SetLighting(false);
    v.SetSectionTransparent(0.35);
    v.SetRegions(true);
    v.SetVoxels(true);
    v.SetPictureFrustum(false);
    v.SetPictureShowing(true);
    v.SetFrustumShowingMethod(pclFrustumShowingMethodType::_fsmAllLocations);
    v.SetCameraOffset({0.5, -1.25, 1e-3});
    v.SetCameraPitch(-0.17453292519943295);
    v.SetLODStartDistance(12.5);
    v.SetLODEndDistance(1234.5);
    s->Defaults().SetPictureFOV(1.0471975511965976);
    s->Defaults().SetPicturevFOV(0.7853981633974483);
    s->Defaults().SetLaserReachLength(80.25);
    s->Input().SetHighPreciseConversions(true);
  }  // written back when freed
  // Without this the second object could be served from memory, and the test would say nothing
  // about the files.
  Restart();
  auto s = Create<PointCloudSettingsClass>();
  EXPECT_EQ(s->FileFormat().CurrentDataFolder(), "/data/scans \xE7\x82\xB9/");
  EXPECT_EQ(s->FileFormat().FileExtensions(), "*.las;*.pcb");
  EXPECT_EQ(s->FileFormat().FileFormat(), SampleFormat());
  auto& ex = s->ExportFileFormat();
  EXPECT_FALSE(ex.UsesImportSettings());
  EXPECT_EQ(ex.ColOrder(), (pclColOrderType{2, 1, 3, 6, 4, 5}));
  EXPECT_EQ(ex.Separator(), pclSeparatorType::_stCOMMA);
  EXPECT_EQ(ex.ColorStrengthMin(), 1.5);
  EXPECT_EQ(ex.ColorStrengthMax(), 4095);
  EXPECT_EQ(ex.PointDecimalPlace(), 4);
  EXPECT_EQ(ex.ColorDecimalPlace(), 2);
  auto& v = s->View();
  EXPECT_EQ(v.PointSize(), 2.75);
  EXPECT_EQ(v.PointParameterA(), 0.1);
  EXPECT_EQ(v.PointParameterB(), 0.2);
  EXPECT_EQ(v.PointParameterC(), 1.0 / 3.0);
  EXPECT_FALSE(v.Lighting());
  EXPECT_EQ(v.SectionTransparent(), 0.35);
  EXPECT_TRUE(v.Regions());
  EXPECT_TRUE(v.Voxels());
  EXPECT_FALSE(v.PictureFrustum());
  EXPECT_TRUE(v.PictureShowing());
  EXPECT_EQ(v.FrustumShowingMethod(), pclFrustumShowingMethodType::_fsmAllLocations);
  EXPECT_EQ(v.CameraOffset(), (TPoint3D{0.5, -1.25, 1e-3}));
  EXPECT_EQ(v.CameraPitch(), -0.17453292519943295);
  EXPECT_EQ(v.LODStartDistance(), 12.5);
  EXPECT_EQ(v.LODEndDistance(), 1234.5);
  EXPECT_EQ(s->Defaults().PictureFOV(), 1.0471975511965976);
  EXPECT_EQ(s->Defaults().PicturevFOV(), 0.7853981633974483);
  EXPECT_EQ(s->Defaults().LaserReachLength(), 80.25);
  EXPECT_TRUE(s->Input().HighPreciseConversions());
}

TEST_F(Settings, StoredFormsAreIdentifiersPointTextsAndDecimalText) {
  {
    auto s = Create<PointCloudSettingsClass>();
    s->FileFormat().SetFileFormat(SampleFormat());
    s->ExportFileFormat().SetPointDecimalPlace(4);
    s->View().SetPointSize(2.5);
  }
  // Key names and texts, odd spellings included, are the stored format. Changing one here and in
  // the code would leave values that users have already stored unread.
  EXPECT_EQ(Key("FileFormatSetting").ReadString("TypeOfCS", ""), "_PCL_csLeftHandedCoordinateSystem");
  EXPECT_EQ(Key("FileFormatSetting").ReadString("Separater", ""), "_stTAB");
  EXPECT_EQ(Key("FileFormatSetting").ReadString("ShiftQuantity", ""), "-12345.678 0.3 1E15");
  // The column order is stored as one integer for each column; this is the last entry of the
  // sample's order 6, 5, 4, 3, 2, 1.
  EXPECT_EQ(Key("FileFormatSetting").ReadInteger("FileCoordinate_B", 0), 1);
  EXPECT_EQ(Key("ExportFileFormat").ReadString("PointDecimalPlace", ""), "4");
  EXPECT_EQ(Key("ViewSettings").ReadString("PointSize", ""), "2.5");
  // This value was not set above, so defaults are written out as well.
  EXPECT_EQ(Key("ViewSettings").ReadString("FrustumShowingMethod", ""), "_fsmCurrentLocationOnly");
}

TEST_F(Settings, WhatCannotBeReadKeepsItsDefault) {
  Key("FileFormatSetting").WriteString("ScaningMethod", "_SCMMS");  // letter case is ignored
  // No separator has this identifier, so the default, a space, stays.
  Key("FileFormatSetting").WriteString("Separater", "_stSemicolon");
  // Two numbers do not make a point. The whole default (1, 1, 1) stays, and the 2 and 3 are not
  // taken over.
  Key("FileFormatSetting").WriteString("ScaleFactor", "2 3");
  // Stored numbers use a period whatever the file format's decimal sign is. The text is refused as
  // a whole and not cut to 12, so 255 stays.
  Key("FileFormatSetting").WriteString("ColorStrengthMax", "12,5");
  Key("ExportFileFormat").WriteString("PointDecimalPlace", "4");
  Key("ViewSettings").WriteString("CameraOffset", "1 2 3");
  // Created after the raw values are planted, so that it finds them in the store.
  auto s = Create<PointCloudSettingsClass>();
  const pclFileFormatDataType& f = s->FileFormat().FileFormat();
  EXPECT_EQ(f.ScaningMethod, pclScaningMethodType::_scMMS);
  EXPECT_EQ(f.Separator, pclSeparatorType::_stSPACE);
  EXPECT_EQ(f.ScaleFactor, (TPoint3D{1, 1, 1}));
  EXPECT_EQ(f.ColorStrengthMax, 255);
  EXPECT_EQ(s->ExportFileFormat().PointDecimalPlace(), 4);
  EXPECT_EQ(s->View().CameraOffset(), (TPoint3D{1, 2, 3}));
}

TEST_F(Settings, ResetDiffersFromAbsentValues) {
  auto s = Create<PointCloudSettingsClass>();
  auto& ff = s->FileFormat();
  ff.SetCurrentDataFolder("/kept/");
  ff.SetFileExtensions("*.x");
  ff.SetFileFormat(SampleFormat());
  // The reset keeps the data folder, the coordinate system and the underflow switch, and puts the
  // other values checked here back. An empty store, by contrast, gives the right-handed system and
  // no underflow processing.
  ff.Initialize();
  const pclFileFormatDataType& f = ff.FileFormat();
  EXPECT_EQ(ff.CurrentDataFolder(), "/kept/");
  EXPECT_EQ(ff.FileExtensions(), PointCloudFileFormatSettingClass::DefaultFileExtensions);
  EXPECT_EQ(f.CoordinateSystem, pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem);
  EXPECT_TRUE(f.UnderflowProcessing);
  EXPECT_EQ(f.ColOrder, (pclColOrderType{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.ScaningMethod, pclScaningMethodType::_scNORMAL);
  EXPECT_EQ(f.Separator, pclSeparatorType::_stSPACE);
  EXPECT_EQ(f.DecimalPoint, pclSeparatorType::_stPERIOD);
  EXPECT_EQ(f.ColorStrengthMin, 0);
  EXPECT_EQ(f.ColorStrengthMax, 255);
  EXPECT_EQ(f.ScaleFactor, (TPoint3D{1, 1, 1}));
  EXPECT_EQ(f.ShiftQuantity, (TPoint3D{0, 0, 0}));
  EXPECT_FALSE(f.ThinningOutEnabled);
  EXPECT_EQ(f.ThinningOutCount, 1);
  EXPECT_EQ(f.LasColorPriority, lasColorPriorityType::_lasColorPriorityIntensity);
}

TEST_F(Settings, AssignCopiesFiveValuesAndCameraResetTouchesTheCamera) {
  auto a = Create<PointCloudViewSettingClass>();
  auto b = Create<PointCloudViewSettingClass>();
  b->SetPointSize(9);
  b->SetPointParameterA(1);
  b->SetPointParameterB(2);
  b->SetPointParameterC(3);
  b->SetLighting(false);
  b->SetRegions(true);
  b->SetVoxels(true);
  b->SetPictureFrustum(false);
  b->SetCameraPitch(1);
  b->SetLODStartDistance(1);
  // Point size, the three point parameters and lighting are copied. The rest of b is set to other
  // values beforehand, so the checks on a would notice if more came across.
  a->Assign(Supports<IZqPclViewSetting>(b.get()));
  EXPECT_EQ(a->PointSize(), 9);
  EXPECT_EQ(a->PointParameterA(), 1);
  EXPECT_EQ(a->PointParameterB(), 2);
  EXPECT_EQ(a->PointParameterC(), 3);
  EXPECT_FALSE(a->Lighting());
  EXPECT_FALSE(a->Regions());
  EXPECT_FALSE(a->Voxels());
  EXPECT_TRUE(a->PictureFrustum());
  EXPECT_EQ(a->CameraPitch(), 0);
  EXPECT_EQ(a->LODStartDistance(), 50);

  b->SetCameraOffset({1, 2, 3});
  // Clears the camera's offset and pitch and leaves the distance and point size set above.
  b->ResetCameraParameter();
  EXPECT_EQ(b->CameraOffset(), (TPoint3D{0, 0, 0}));
  EXPECT_EQ(b->CameraPitch(), 0);
  EXPECT_EQ(b->LODStartDistance(), 1);
  EXPECT_EQ(b->PointSize(), 9);

  IZqPclViewSetting* intf = Supports<IZqPclViewSetting>(a.get());
  ASSERT_NE(intf, nullptr);
  // Both calls return 1, so the count does not move: the object's life is ruled by its Owned
  // holder, and releasing the interface does not free it.
  EXPECT_EQ(intf->_AddRef(), 1);
  EXPECT_EQ(intf->_Release(), 1);
  void* out = nullptr;
  EXPECT_EQ(a->QueryInterface(IZqPointsCloudObject::IID, &out), E_NOINTERFACE);
}

TEST_F(Settings, ImmediateSaveWritesAtOnce) {
  auto s = Create<PointCloudSettingsClass>();
  s->ExportFileFormat().SetColorDecimalPlace(5);
  // The object is still alive when the store is read again, so the value found cannot come from
  // the write made when it is freed.
  s->ExportFileFormat().ImmediateSaveToRegistry();
  Restart();
  EXPECT_EQ(Key("ExportFileFormat").ReadInteger("ColorDecimalPlace", 0), 5);
}
