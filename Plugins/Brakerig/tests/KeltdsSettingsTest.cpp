// The four settings groups in the registry and their class-level cache.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "ZqPluginControls/Environment.h"
#include "keltdsAnalogUnitSettingsData.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"
#include "keltdsUDPSettingData.h"
#include "keltdsUserVariableSettingsData.h"

namespace {

class KeltdsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ZqSetSettingsFolder(p_folder.Path().string());
    ZqReloadSettings();
  }
  // Finalize saves the groups a test used and empties the cache. It runs before p_folder is
  // destroyed, so the writes land in the test's own folder and no cached group reaches the next
  // test.
  void TearDown() override { keltdsRegistrySettingsClass::Finalize(); }

  static TZqRegistryKey Group(const std::string& aName) { return TZqRegistryKey(keltdsRegistryKey() + "\\" + aName); }
  // Gives nothing both for a missing value and for one that is not a string, so each comparison
  // with a text also checks the registry type.
  static std::optional<std::string> StoredText(const std::string& aGroup, const std::string& aName) {
    std::optional<TZqRegistryValue> v = Group(aGroup).ReadValue(aName);
    if (!v || v->type != TZqRegistryDataType::rdString) return std::nullopt;
    return v->text;
  }

  TZqTempFolder p_folder;
};

TEST_F(KeltdsSettings, EmptyStoreGivesTheDefaults) {
  auto* udp = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>();
  EXPECT_EQ(udp->SendIP(), "127.0.0.1");
  EXPECT_EQ(udp->SendPort(), 40000);
  EXPECT_EQ(udp->RecvIP(), "127.0.0.1");
  EXPECT_EQ(udp->RecvPort(), 40001);
  EXPECT_FALSE(udp->ConnectEnable());
  EXPECT_FALSE(udp->ConnectOnlyOnDriving());
  EXPECT_FALSE(udp->LogEnable());
  EXPECT_FALSE(udp->LogOnlyOnDriving());

  auto* unit = keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>();
  EXPECT_EQ(unit->DeviceName(), "");
  EXPECT_EQ(unit->DevicePort(), 0);
  EXPECT_FALSE(unit->ConnectEnable());
  EXPECT_FALSE(unit->LogEnable());

  auto* parameters = keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>();
  for (float limit : {parameters->SteeringMax(), parameters->SteeringMin(), parameters->BrakeMax(),
                      parameters->BrakeMin(), parameters->ACCMax(), parameters->ACCMin()})
    EXPECT_EQ(limit, 0.0f);
  EXPECT_FALSE(parameters->SteeringEnable() || parameters->BrakeEnable() || parameters->ACCEnable() ||
               parameters->AutoConnect() || parameters->GameControllerEnable());

  auto* variables = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>();
  // Every field defaults to its own index, so a new installation uses each variable number once.
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i)
    EXPECT_EQ(variables->Number(static_cast<TkeltdsUserVariable>(i)), i) << KELTDS_USER_VARIABLE_NAMES[i];
  EXPECT_FALSE(variables->UserVariableEnable());
}

TEST_F(KeltdsSettings, CacheMakesEachGroupOnceAndLoadsItFromTheStore) {
  // Written before the first GetRegistry, because a group is loaded when it is made and later
  // requests do not read the store again.
  Group("keltdsUDPSettings").WriteString("SendIP", "192.0.2.7");
  Group("keltdsUDPSettings").WriteString("SendPort", "41234");
  auto* first = keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>();
  EXPECT_EQ(first->SendIP(), "192.0.2.7");
  EXPECT_EQ(first->SendPort(), 41234);
  // Changes the object only; the store still says 41234. Reading 5 after the second request shows
  // that it did not reload.
  first->SetSendPort(5);
  EXPECT_EQ(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>(), first);
  EXPECT_EQ(first->SendPort(), 5);
}

struct StoredBooleanCase {
  const char* text;
  bool expected;
};

// Deriving from the fixture gives each text its own empty folder, so no case sees a value stored
// by another.
class KeltdsSettingsBoolean : public KeltdsSettings, public ::testing::WithParamInterface<StoredBooleanCase> {};

TEST_P(KeltdsSettingsBoolean, StoredTextReadsAsBoolean) {
  const StoredBooleanCase& c = GetParam();
  Group("keltdsUDPSettings").WriteString("ConnectEnable", c.text);
  // Made directly rather than through GetRegistry, so it is outside the cache: it has to be loaded
  // by hand, and Finalize does not save it.
  auto settings = Create<TkeltdsUDPSettingData>();
  settings->LoadFromRegistry();
  EXPECT_EQ(settings->ConnectEnable(), c.expected) << '"' << c.text << '"';
}

// Any number other than zero is true, and the words are accepted in any case with blanks around
// them. The default of ConnectEnable is false, so an unreadable text gives the same result as a
// stored false.
INSTANTIATE_TEST_SUITE_P(Texts, KeltdsSettingsBoolean,
                         ::testing::Values(StoredBooleanCase{"-1", true}, StoredBooleanCase{"1", true},
                                           StoredBooleanCase{"0", false}, StoredBooleanCase{"7", true},
                                           StoredBooleanCase{"TRUE", true}, StoredBooleanCase{"false", false},
                                           StoredBooleanCase{" True ", true},
                                           // Not a Boolean: the default.
                                           StoredBooleanCase{"yes", false}, StoredBooleanCase{"", false}));

TEST_F(KeltdsSettings, ValuesAreWrittenAsRegistryStrings) {
  auto settings = Create<TkeltdsParameterSettingsData>();
  settings->SetSteeringEnable(true);
  settings->SetSteeringMax(0.1f);
  settings->SetBrakeMin(-2.5f);
  settings->SaveToRegistry();
  // True is written as -1, not 1, though both read back as true.
  EXPECT_EQ(StoredText("keltdsParameterSettings", "SteeringEnable"), "-1");
  EXPECT_EQ(StoredText("keltdsParameterSettings", "BrakeEnable"), "0");
  // 0.1f is slightly more than 0.1. Widened to double and written with 15 significant digits it
  // gives this text, which is enough to get the identical float back below.
  EXPECT_EQ(StoredText("keltdsParameterSettings", "SteeringMax"), "0.100000001490116");
  EXPECT_EQ(StoredText("keltdsParameterSettings", "BrakeMin"), "-2.5");
  EXPECT_EQ(StoredText("keltdsParameterSettings", "ACCMax"), "0");

  auto udp = Create<TkeltdsUDPSettingData>();
  udp->SetRecvPort(-3);
  udp->SaveToRegistry();
  EXPECT_EQ(StoredText("keltdsUDPSettings", "RecvPort"), "-3");
  // Saving writes the whole group, so a value that was never set is stored with its default.
  EXPECT_EQ(StoredText("keltdsUDPSettings", "SendIP"), "127.0.0.1");

  // A second object, so the values can only have come from the store. Exact equality is intended:
  // the text must lose nothing.
  auto again = Create<TkeltdsParameterSettingsData>();
  again->LoadFromRegistry();
  EXPECT_EQ(again->SteeringMax(), 0.1f);
  EXPECT_EQ(again->BrakeMin(), -2.5f);
  EXPECT_TRUE(again->SteeringEnable());
}

struct StoredFloatCase {
  const char* text;
  float expected;
};

class KeltdsSettingsFloat : public KeltdsSettings, public ::testing::WithParamInterface<StoredFloatCase> {};

TEST_P(KeltdsSettingsFloat, StoredTextReadsAsLimit) {
  const StoredFloatCase& c = GetParam();
  Group("keltdsParameterSettings").WriteString("BrakeMax", c.text);
  auto settings = Create<TkeltdsParameterSettingsData>();
  settings->LoadFromRegistry();
  EXPECT_EQ(settings->BrakeMax(), c.expected) << '"' << c.text << '"';
}

// A single comma counts as the decimal point, but two make the text unreadable. 1e300 fits a
// double but is far beyond the float range of about 3.4e38, so it falls back to the default 0 like
// the unreadable texts.
INSTANTIATE_TEST_SUITE_P(Texts, KeltdsSettingsFloat,
                         ::testing::Values(StoredFloatCase{"0.100000001490116", 0.1f},
                                           StoredFloatCase{"0,100000001490116", 0.1f},  // decimal comma of before
                                           StoredFloatCase{"-12.5", -12.5f}, StoredFloatCase{"3", 3.0f},
                                           StoredFloatCase{"1,5,0", 0.0f}, StoredFloatCase{"1e300", 0.0f},
                                           StoredFloatCase{"limit", 0.0f}));

TEST_F(KeltdsSettings, UnreadableIntegersFallBackToTheirDefaults) {
  Group("keltdsUserVariableSettings").WriteString("strgAngVel", "one");
  Group("keltdsUserVariableSettings").WriteString("brkStrk", "311");
  Group("keltdsUserVariableSettings").WriteString("UserVariableEnable", "-1");
  auto settings = Create<TkeltdsUserVariableSettingsData>();
  settings->LoadFromRegistry();
  // The 1 is the field's default, its own index, and not a reading of the word. The bad text
  // leaves the other values of the group alone, as 311 shows.
  EXPECT_EQ(settings->Number(TkeltdsUserVariable::strgAngVel), 1);
  EXPECT_EQ(settings->Number(TkeltdsUserVariable::brkStrk), 311);
  EXPECT_TRUE(settings->UserVariableEnable());
}

TEST_F(KeltdsSettings, UnloadingSavesEveryGroupThatWasUsed) {
  keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>()->SetSendIP("10.1.2.3");
  // Requested but not changed: being used is enough for a group to be saved.
  keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>();
  keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>()->SetACCMax(4.75f);
  keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>()->SetNumber(
      TkeltdsUserVariable::SteeringDeg, 511);
  // The setters above touch only the cached objects; nothing reaches the store before Finalize.
  EXPECT_FALSE(Group("keltdsUDPSettings").Exists());

  keltdsRegistrySettingsClass::Finalize();
  // Drops what is held in memory, so the checks below see what was really written to the folder.
  ZqReloadSettings();  // what a new process would read
  EXPECT_EQ(StoredText("keltdsUDPSettings", "SendIP"), "10.1.2.3");
  EXPECT_EQ(StoredText("keltdsAnalogUnitSettings", "DeviceName"), "");
  EXPECT_EQ(StoredText("keltdsAnalogUnitSettings", "LogOnlyOnDriving"), "0");
  EXPECT_EQ(StoredText("keltdsParameterSettings", "ACCMax"), "4.75");
  EXPECT_EQ(StoredText("keltdsUserVariableSettings", "SteeringDeg"), "511");
  // Only SteeringDeg was changed in this group, and this field is saved with its default, index
  // 15.
  EXPECT_EQ(StoredText("keltdsUserVariableSettings", "averageVoltInput"), "15");

  // The next request after unloading starts from the store again.
  EXPECT_EQ(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>()->SendIP(), "10.1.2.3");
}

TEST_F(KeltdsSettings, UnloadingSavesNothingThatWasNotUsed) {
  keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>();
  keltdsRegistrySettingsClass::Finalize();
  // The group exists although no value in it was set, while the two that were never requested
  // leave no key behind.
  EXPECT_TRUE(Group("keltdsAnalogUnitSettings").Exists());
  EXPECT_FALSE(Group("keltdsUDPSettings").Exists());
  EXPECT_FALSE(Group("keltdsUserVariableSettings").Exists());
}

}  // namespace
