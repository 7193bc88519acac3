// Device libraries: names mapped to the stand-ins of the device folder,
// decorated exports to their aliases, failures logged and never success.
#include <dlfcn.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "Windows/ZqDeviceLibrary.h"

namespace {

struct PathCase {
  const char* name;
  const char* file;
};

class DeviceLibraryPaths : public ::testing::TestWithParam<PathCase> {};

// A plain string comparison: the expected path is the folder, a slash and the file name, and no
// library is opened.
TEST_P(DeviceLibraryPaths, MapToTheStandInOfTheBaseName) {
  TDeviceFolderScope folder("/opt/rig/devices");
  EXPECT_EQ(DeviceLibraryPath(GetParam().name), std::string("/opt/rig/devices/") + GetParam().file);
}

// Directories and the extension are dropped and .so is put on, whether the name came with .dll,
// .DLL or no extension. So C:\Program\Cluster_Serial.dll gives Cluster_Serial.so, with backslashes
// counted as separators on this platform too. The ../../etc/ row ends in caio.so below the device
// folder, so a name cannot lead out of it.
INSTANTIATE_TEST_SUITE_P(DeviceLibraryNames, DeviceLibraryPaths,
                         ::testing::Values(PathCase{"NEREVO_ASWS.dll", "NEREVO_ASWS.so"},
                                           PathCase{"TRW_DLL.DLL", "TRW_DLL.so"},
                                           PathCase{"PCANBasic", "PCANBasic.so"},
                                           PathCase{"C:\\Program\\Cluster_Serial.dll", "Cluster_Serial.so"},
                                           PathCase{"../../etc/caio.dll", "caio.so"}));

struct AliasCase {
  const char* decorated;
  const char* plain;
};

class DeviceLibraryAliases : public ::testing::TestWithParam<AliasCase> {};

// Each row is also looked up in the built TRW stand-in: the alias is what
// it exports and the decorated name is not.
TEST_P(DeviceLibraryAliases, ResolveInTheTrwStandIn) {
  EXPECT_EQ(DeviceExportAlias(GetParam().decorated), GetParam().plain);
  TStandIn trw("TRW_DLL");
  HMODULE library = LoadDeviceLibrary("TRW_DLL.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetDeviceProcAddress(library, GetParam().decorated), nullptr);
  // dlsym takes the handle as it is, so an HMODULE has to be what dlopen returned. It knows
  // nothing of aliases, which shows that the lookup above succeeded through the plain name.
  EXPECT_EQ(dlsym(library, GetParam().decorated), nullptr);
  FreeDeviceLibrary(library);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceLibraryTrw, DeviceLibraryAliases,
    ::testing::Values(AliasCase{"?fnGetTRW_Status@@YAHXZ", "fnGetTRW_Status"},
                      AliasCase{"?fnGetTRW_SteerAngle@@YAMXZ", "fnGetTRW_SteerAngle"},
                      AliasCase{"?fnGetTRW_SteerTorque@@YAMXZ", "fnGetTRW_SteerTorque"},
                      AliasCase{"?fnSetVehicle_Speed@@YAXM@Z", "fnSetVehicle_Speed"},
                      AliasCase{"?fnSet_TRWThead_Start@@YAHXZ", "fnSet_TRWThead_Start"},
                      AliasCase{"?fnSet_TRWThead_Stop@@YAXXZ", "fnSet_TRWThead_Stop"},
                      AliasCase{"?fnSet_EffectOnOff@@YAXMMH@Z", "fnSet_EffectOnOff"},
                      AliasCase{"?fnSet_DirectTorque@@YAXH@Z", "fnSet_DirectTorque"},
                      AliasCase{"?fnSet_TorqueValue@@YAXM@Z", "fnSet_TorqueValue"}));

TEST(DeviceLibrary, PlainNamesStayAsTheyAre) {
  EXPECT_EQ(DeviceExportAlias("CAN_Initialize"), "CAN_Initialize");
  // The alias is the text between the leading question mark and the double @. A name without the
  // double @, as in the next row, comes back whole.
  EXPECT_EQ(DeviceExportAlias("?unknown@@YAXXZ"), "unknown");
  EXPECT_EQ(DeviceExportAlias("?odd"), "?odd");
}

TEST(DeviceLibrary, MissingLibraryAndExportAreLoggedFailures) {
  TZqTempFolderScope empty;
  ClearDeviceLog();
  EXPECT_EQ(LoadDeviceLibrary("NEREVO_ASWS.dll"), nullptr);
  // One failed load writes exactly one line; the log was cleared just before, so earlier tests
  // cannot add to the count.
  ASSERT_EQ(DeviceLogLines().size(), 1u);
  EXPECT_NE(DeviceLogLines()[0].find("NEREVO_ASWS.dll not found"), std::string::npos);

  TDeviceFolderScope real(TV_DEVICE_DIR);
  HMODULE library = LoadDeviceLibrary("PCANBasic");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetDeviceProcAddress(library, "CAN_Nothing"), nullptr);
  EXPECT_EQ(GetDeviceProcAddress(nullptr, "CAN_Read"), nullptr);
  // The lookup on a null handle came after the one for CAN_Nothing, yet CAN_Nothing is still in
  // the last line: a null handle gives null and adds no other line behind it.
  EXPECT_NE(DeviceLogLines().back().find("CAN_Nothing not found"), std::string::npos);
  FreeDeviceLibrary(library);
}

TEST(DeviceLibrary, AFileThatIsNoLibraryIsALoggedFailure) {
  TZqTempFolderScope folder;
  { std::ofstream(folder.File("Cluster_Serial.so")) << "not a library"; }
  ClearDeviceLog();
  EXPECT_EQ(LoadDeviceLibrary("Cluster_Serial.dll"), nullptr);
  ASSERT_EQ(DeviceLogLines().size(), 1u);
  // The file exists, so the message has to differ from the "not found" of a missing one.
  EXPECT_NE(DeviceLogLines()[0].find("did not load"), std::string::npos);
}

}  // namespace
