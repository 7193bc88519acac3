// Glintwork loaded in the stand-in host as a module: its identity, the
// renderer it registers, its ribbon group, and what unloading takes away.
#include <gtest/gtest.h>

#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

// Drives the plug-in through the host alone: tests load the module by name, run tour scripts and
// read the log. No Glintwork header is included, so names and numbers are repeated here as
// literals.
class GlintworkPlugin : public ::testing::Test {
 protected:
  std::string Tour(const std::string& script) {
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream in(script);
    // Remembers where the log ends now, so the returned text holds just what this script adds and
    // a search cannot match older lines.
    const size_t from = host.LogText().size();
    EXPECT_EQ(tour.Run(in, "plugin.tour"), 0) << host.LogText().substr(from);
    return host.LogText().substr(from);
  }
  IZqRibbonGroup* Group() {
    // Tab 2 is the tab the plug-in puts its group on. A null result means the group is absent,
    // which the unloading test expects after the module is gone.
    IZqRibbonTab* tab = ZqMust(host->GetMainForm()->GetRibbonTab(2));
    for (int i = 0; i < tab->GetGroupCount(); ++i)
      if (tab->GetGroup(i)->GetName() == "CustomShaderSample") return tab->GetGroup(i);
    return nullptr;
  }
  TZqTestHost host;
};

}  // namespace

TEST_F(GlintworkPlugin, LoadsWithItsRendererAndRibbonGroup) {
  ASSERT_TRUE(host.LoadPlugin("Glintwork")) << host.LogText();
  const std::string out = Tour("plugins\nribbon\nrenderer list\n");
  EXPECT_NE(out.find("plug-in Glintwork.so: name \"Glintwork\" id \"-\" version \"14.1.0\" vendor \"Terravox Plug-in Works\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("CustomShaderSample(5000) \"Custom shader sample\" [\"Setting\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("renderer CustomShaderSample \"Custom shader sample renderer\""), std::string::npos) << out;
  IZqRibbonGroup* group = ZqMust(Group());
  EXPECT_EQ(group->GetOrder(), 5000);
  EXPECT_EQ(group->GetControl()->GetName(), "PanelCustomShaderSampleResource");
  // The group is four units wider than the panel it holds.
  EXPECT_EQ(group->GetWidth(), group->GetControl()->GetWidth() + 4);
}

TEST_F(GlintworkPlugin, UnloadingTakesTheRendererAndGroupAndPutsTheViewBackOnTheDefault) {
  ASSERT_TRUE(host.LoadPlugin("Glintwork"));
  // The view has to be using and painting with the plug-in's renderer before the unload; otherwise
  // the test would not cover taking a renderer away from a view in use.
  Tour("project new Glint\nrenderer 3d CustomShaderSample\npaint\n");
  ASSERT_EQ(host->View3D().GetRendererID(), "CustomShaderSample");
  EXPECT_TRUE(host->RenderingProperties().IsEnabled(host->View3D().GetOpenGL()));
  ASSERT_TRUE(host->UnloadPluginModule("Glintwork.so"));
  EXPECT_EQ(host->View3D().GetRendererID(), "");
  EXPECT_EQ(host->Renderers().Find("CustomShaderSample"), nullptr);
  EXPECT_FALSE(host->RenderingProperties().HasFunctions(host->View3D().GetOpenGL()));
  EXPECT_EQ(Group(), nullptr);
  EXPECT_EQ(host.LogText().find("left renderers"), std::string::npos) << "it unregistered its own";
  // If the view still held anything from the unloaded module, this paint would run into code that
  // is no longer there.
  host->View3D().Paint();  // the host's own drawing again
}
