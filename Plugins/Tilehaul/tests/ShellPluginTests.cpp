// Tilehaul and Cuesheet through their real modules.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "ZqPluginCore/ZqShellInterfaces.h"

namespace {

// A module opened directly, to call its entry points the way the host does.
class Module {
 public:
  explicit Module(const std::string& name) {
    // RTLD_LOCAL keeps the module's symbols out of global lookup, as the modules export the same
    // entry names. RTLD_NOW makes an unresolved symbol fail here and not at a later call.
    handle_ = dlopen((ZqPluginModuleFolder() + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // A throwing constructor skips the destructor, so dlclose never gets a null handle.
    if (!handle_) throw std::runtime_error(dlerror());
  }
  ~Module() { dlclose(handle_); }
  // Fits only entries without arguments or result, such as LoadPlugin and UnloadPlugin. The name
  // must be one the module exports.
  void Call(const char* entry) { reinterpret_cast<void (*)()>(dlsym(handle_, entry))(); }

 private:
  void* handle_;
};

struct Identity {
  const char* module;
  const char* name;
  const char* id;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Identity's namespace;
// without it the parameter would print as raw bytes.
void PrintTo(const Identity& identity, std::ostream* os) { *os << identity.module; }

class ShellPluginTest : public ::testing::TestWithParam<Identity> {};

TEST_P(ShellPluginTest, RegistersItsIdentityAndOneObject) {
  TZqTestHost host;
  ASSERT_TRUE(host.LoadPlugin(GetParam().module)) << host.LogText();
  const TZqLoadedPlugin& plugin = *host->Plugins().back();
  EXPECT_EQ(plugin.name, GetParam().name);
  EXPECT_EQ(plugin.id, GetParam().id);
  EXPECT_EQ(plugin.version, "14.1.0");
  EXPECT_EQ(plugin.vendor, ZQ_VENDOR_LINE);
  EXPECT_EQ(host->RegisteredObjectCount(), 1u);
  host->UnloadAllPlugins();
  EXPECT_EQ(host->RegisteredObjectCount(), 0u);
}

TEST_P(ShellPluginTest, UnloadWithoutLoadDoesNothing) {
  TZqTestHost host;
  Module module(GetParam().module);
  module.Call("UnloadPlugin");
  EXPECT_EQ(host->RegisteredObjectCount(), 0u);
}

// Covers a load that creates the object but cannot register it, then an unload that runs with
// services back in place. That unload must free the object without disturbing the count.
TEST_P(ShellPluginTest, WithoutServicesTheObjectIsNeitherRegisteredNorUnregistered) {
  TZqTestHost host;
  Module module(GetParam().module);
  // The pointer is global, so it is put back straight after the one call that must see null.
  IZqUnknown* saved = ApplicationServices;
  ApplicationServices = nullptr;
  module.Call("LoadPlugin");
  ApplicationServices = saved;
  EXPECT_EQ(host->RegisteredObjectCount(), 0u);
  module.Call("UnloadPlugin");
  // Loading again with services shows the earlier object was freed: a new
  // one is created and this time registered.
  module.Call("LoadPlugin");
  EXPECT_EQ(host->RegisteredObjectCount(), 1u);
  module.Call("UnloadPlugin");
  EXPECT_EQ(host->RegisteredObjectCount(), 0u);
}

TEST_P(ShellPluginTest, LoadingTwiceReusesTheObject) {
  TZqTestHost host;
  Module module(GetParam().module);
  module.Call("LoadPlugin");
  auto first = host->GetObjectsSupporting(IZqUnknown::IID);
  module.Call("LoadPlugin");
  auto second = host->GetObjectsSupporting(IZqUnknown::IID);
  ASSERT_EQ(first.size(), 1u);
  // Compares the object pointers, so a second load that replaced the object would fail even with
  // the count still at 1.
  EXPECT_EQ(first, second);
  module.Call("UnloadPlugin");
  EXPECT_EQ(host->RegisteredObjectCount(), 0u);
}

// The last argument names each case after its module, as in LoadingTwiceReusesTheObject/Tilehaul.
// Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shells, ShellPluginTest,
                         ::testing::Values(Identity{"Tilehaul", "Tilehaul", "Tilehaul"},
                                           Identity{"Cuesheet", "Cuesheet", "Cuesheet"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.module); });

TEST(ShellPlugins, OnlyTilehaulAnswersItsMarkerInterface) {
  TZqTestHost host;
  ASSERT_TRUE(host.LoadPlugin("Cuesheet"));
  ASSERT_TRUE(host.LoadPlugin("Tilehaul"));
  std::vector<IZqUnknown*> found = host->GetObjectsSupporting(IZqTilehaul::IID);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(host->OwnerOf(found[0])->name, "Tilehaul");
  // The base interface's operations are reached through the marker too.
  IZqTilehaul* marker = Supports<IZqTilehaul>(found[0]);
  ASSERT_NE(marker, nullptr);
  // A counting pair would return two different numbers. Both answer 1, so references do not govern
  // the object's life and the release here does not free it.
  EXPECT_EQ(marker->_AddRef(), 1);
  EXPECT_EQ(marker->_Release(), 1);
  EXPECT_EQ(host->GetObjectsSupporting(IZqUnknown::IID).size(), 2u);
}

}  // namespace
