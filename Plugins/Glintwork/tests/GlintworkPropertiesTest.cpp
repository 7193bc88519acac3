// The rendering-property store: defaults, out-of-range indexes, the ini
// and registry storage, and the user values of the live store.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "TestHost.h"
#include "Vcl/IniFiles.h"
#include "ZqPluginControls/Environment.h"
#include "core/CustomShaderSampleRenderingProperty.h"

namespace {

using Store = CustomShaderSampleRenderingPropertyClass;

// Gives each test an empty store, a folder of its own for ini files and a host for the registry.
// Filled and ExpectStoredEqual work as a pair: one makes values that expose mix-ups and rounding,
// the other compares what a save is expected to keep.
class GlintworkProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests do not find one another's files.
    folder = std::filesystem::temp_directory_path() /
             ("glintwork-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    store = Create<Store>();
  }
  void TearDown() override {
    // The live store is a global pointer, so it is cleared before the fixture destroys the store
    // it may point to.
    SetLiveRenderingProperties(nullptr);
    std::filesystem::remove_all(folder);
  }
  std::string File(const std::string& aName) const { return (folder / aName).string(); }
  // A store whose every stored value differs.
  static Owned<Store> Filled() {
    auto s = Create<Store>();
    for (int p = 0; p < Store::PROPERTY_COUNT; ++p) {
      srSinglePropertyType v;
      v.defaultValue = p + 0.125;
      // The value shows where it came from: property 1, slot 15 gives 100 + 15 + 0.1 = 115.1. A
      // value saved under the wrong key is therefore noticed.
      for (size_t i = 0; i < v.instanceProperty.size(); ++i) v.instanceProperty[i] = p * 100 + i + 0.1;
      // A third has no finite decimal or binary form, so text with too few digits would not read
      // back equal.
      for (size_t i = 0; i < v.modelTypeProperty.size(); ++i) v.modelTypeProperty[i] = p * 100 + i + 1.0 / 3;
      // Negative values check the sign as well; property 0, slot 0 gives -0.7.
      for (size_t i = 0; i < v.roadPartsProperty.size(); ++i) v.roadPartsProperty[i] = -(p * 10.0 + i) - 0.7;
      s->SetProperty(p, v);
    }
    // Runs from -2 for parameter 0 up to about 2.5 for parameter 15.
    for (int i = 0; i < Store::GLOBAL_PARAMETER_COUNT; ++i) s->SetGlobalParameters(i, i * 0.3f - 2);
    return s;
  }
  // The values of a store as they are stored (unstored slots read back as
  // their defaults, so they are left out).
  static void ExpectStoredEqual(const Store& aSaved, const Store& aRead) {
    for (int p = 0; p < Store::PROPERTY_COUNT; ++p) {
      const srSinglePropertyType a = aSaved.GetProperty(p), b = aRead.GetProperty(p);
      // Comparing bits is stricter than ==, which takes 0 and -0 for equal.
      EXPECT_EQ(std::bit_cast<uint64_t>(a.defaultValue), std::bit_cast<uint64_t>(b.defaultValue));
      for (int k = 0; k < INSTANCE_TYPE_COUNT; ++k)
        if (IsStoredInstanceType(k)) {
          EXPECT_EQ(a.instanceProperty[static_cast<size_t>(k)], b.instanceProperty[static_cast<size_t>(k)]) << p << " " << k;
        }
      for (int g = 0; g < MODEL_GROUP_COUNT; ++g)
        if (IsStoredModelGroup(g)) {
          EXPECT_EQ(a.modelTypeProperty[static_cast<size_t>(g)], b.modelTypeProperty[static_cast<size_t>(g)]) << p << " " << g;
        }
      // Starts at slot 1, because slot 0, for part -1, is not among the values compared as stored.
      for (int r = 0; r < 5; ++r) EXPECT_EQ(a.roadPartsProperty[static_cast<size_t>(r + 1)], b.roadPartsProperty[static_cast<size_t>(r + 1)]);
    }
    EXPECT_EQ(aSaved.GetGlobalParametersArray(), aRead.GetGlobalParametersArray());
  }

  TZqTestHost host;  // keeps the registry
  std::filesystem::path folder;
  Owned<Store> store;
};

}  // namespace

TEST_F(GlintworkProperties, ANewStoreHoldsZerosAndOtherIndexesNothing) {
  EXPECT_EQ(store->GetProperty(0), NULL_SINGLE_PROPERTY);
  auto filled = Filled();
  // Valid indexes are 0 to 3. Any other index reads as the zero property instead of failing, and
  // writing to it has no effect.
  EXPECT_EQ(filled->GetProperty(4), NULL_SINGLE_PROPERTY);
  EXPECT_EQ(filled->GetProperty(-1), NULL_SINGLE_PROPERTY);
  filled->SetProperty(4, DEFAULT_HUE_PROPERTY);  // ignored
  EXPECT_EQ(DEFAULT_HUE_PROPERTY.roadPartsProperty[3], 120) << "a bridge";
  EXPECT_EQ(DEFAULT_HUE_PROPERTY.modelTypeProperty[2], 20) << "a vehicle";

  auto clone = filled->Clone();
  EXPECT_EQ(clone->GetProperty(3), filled->GetProperty(3));
  // A clone takes the properties but not the global parameters: parameter 0 is -2 in the filled
  // store and 0 in the clone.
  EXPECT_EQ(clone->GetGlobalParameters(0), 0.0f);
}

TEST_F(GlintworkProperties, UserValuesReadTheLiveStoreAndNaNElsewhere) {
  auto filled = Filled();
  SetLiveRenderingProperties(filled.get());
  EXPECT_EQ(GetUserValueDefault(2), 2.125);
  // itSky is slot 15, hence 1 * 100 + 15 + 0.1. The expectations below follow from Filled in the
  // same way.
  EXPECT_EQ(GetUserValueForInstanceType(1, itSky), 115.1);
  EXPECT_EQ(GetUserValueForModelGroup(0, 2), 2 + 1.0 / 3);
  EXPECT_EQ(GetUserValueForRoadPart(0, -1), -0.7);
  // One bad index per case: a property above the range, one below it, a road part and a model
  // group. The result is compared by its bits, since NaN is unequal even to itself.
  for (double v : {GetUserValueDefault(4), GetUserValueForInstanceType(-1, 0), GetUserValueForRoadPart(8, 0),
                   GetUserValueForModelGroup(0, 23)})
    EXPECT_EQ(std::bit_cast<uint64_t>(v), 0xFFF8000000000000ull);
}

TEST_F(GlintworkProperties, AnIniWithOnlyProperty1ResetsThePropertiesAndKeepsTheGlobals) {
  {
    std::ofstream out(File("p1.ini"));
    out << "[Property1]\ndefaultValue=4.5\nInstance_Sky=7\nInstance_Road=9\n";
  }
  // Loading into a filled store makes a reset visible; in a new store, zeros would prove nothing.
  auto s = Filled();
  s->LoadFromIniFile(File("p1.ini"));
  // A missing section does not keep the old values. Property 0 falls back to the default hues and
  // the others to zeros, while the missing GlobalSettings section leaves the parameters alone.
  EXPECT_EQ(s->GetProperty(0), DEFAULT_HUE_PROPERTY);
  srSinglePropertyType one = NULL_SINGLE_PROPERTY;
  one.defaultValue = 4.5;
  one.instanceProperty[itSky] = 7;  // the road's own value is not stored
  EXPECT_EQ(s->GetProperty(1), one);
  EXPECT_EQ(s->GetProperty(2), NULL_SINGLE_PROPERTY);
  EXPECT_EQ(s->GetProperty(3), NULL_SINGLE_PROPERTY);
  EXPECT_EQ(s->GetGlobalParametersArray(), Filled()->GetGlobalParametersArray());
}

TEST_F(GlintworkProperties, ASaveWritesItsKeysAndKeepsTheFilesOthers) {
  {
    std::ofstream out(File("s.ini"));
    out << "[Mine]\nkept=1\n[Property0]\nforeign=2\n";
  }
  Filled()->SaveToIniFile(File("s.ini"));
  TMemIniFile ini(File("s.ini"));
  EXPECT_EQ(ini.ReadSection("GlobalSettings").size(), 16u);
  // 27 keys are the default value plus the 7 instance types, 14 model groups and 5 road parts that
  // the editor also lists.
  EXPECT_EQ(ini.ReadSection("Property1").size(), 27u);
  EXPECT_EQ(ini.ReadSection("Property0").size(), 28u) << "27 and the foreign key";
  EXPECT_EQ(ini.ReadString("Mine", "kept", ""), "1");
  auto back = Create<Store>();
  back->LoadFromIniFile(File("s.ini"));
  ExpectStoredEqual(*Filled(), *back);
}

TEST_F(GlintworkProperties, ARegistrySaveReadsBackBitForBit) {
  auto filled = Filled();
  filled->SaveToRegistry();
  // Looks at one raw value to check the format: eight binary bytes, the size of a double, so no
  // decimal conversion can round it.
  auto raw = TZqRegistryKey(Store::RegistryKey() + "\\Property2").ReadValue("ModelGroup_Cab");
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->type, TZqRegistryDataType::rdBinary);
  EXPECT_EQ(raw->bytes.size(), 8u);
  auto back = Create<Store>();
  back->LoadFromRegistry();
  ExpectStoredEqual(*filled, *back);
  EXPECT_EQ(TZqRegistryIniFile(Store::RegistryKey()).ReadSection("Property3").size(), 27u);
}

TEST_F(GlintworkProperties, AnIniWrittenUnderACommaLocaleReadsBackEqual) {
  // Copied into a string because the pointer setlocale returns may be invalid after the next call.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // German uses a comma as its decimal separator, so number conversions that follow the C locale
  // would write 0,125 for 0.125.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  auto filled = Filled();
  filled->SaveToIniFile(File("de.ini"));
  auto back = Create<Store>();
  back->LoadFromIniFile(File("de.ini"));
  std::setlocale(LC_ALL, before.c_str());
  ExpectStoredEqual(*filled, *back);
  // Reads the same file again under the restored locale: what was written must not depend on the
  // locale of whoever reads it.
  auto c = Create<Store>();
  c->LoadFromIniFile(File("de.ini"));
  ExpectStoredEqual(*filled, *c);
}
