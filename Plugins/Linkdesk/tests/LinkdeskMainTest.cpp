#include <gtest/gtest.h>

#include "TestHost.h"
#include "Vcl/Forms.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"

namespace {

TCustomForm* FindForm(const std::string& name) {
  for (int i = 0; i < Screen->GetFormCount(); ++i)
    if (Screen->GetForm(i)->GetName() == name) return Screen->GetForm(i);
  return nullptr;
}

TControl* FindControl(TWinControl* parent, const std::string& name) {
  for (int i = 0; i < parent->GetControlCount(); ++i)
    if (parent->GetControl(i)->GetName() == name) return parent->GetControl(i);
  return nullptr;
}

}  // namespace

TEST(LinkdeskMainTest, LoadsWithItsGroupWhoseButtonOpensTheChatWindow) {
  TZqTestHost host;
  TScriptedDialogResponder responder;
  // Declared after the responder it points to, so it is destroyed first.
  TDialogResponderScope answering(&responder);
  ASSERT_TRUE(host.LoadPlugin("Linkdesk")) << host.LogText();
  const auto& plugin = *host->Plugins().back();
  EXPECT_EQ(plugin.name, "Linkdesk");
  EXPECT_EQ(plugin.id, "Linkdesk");
  EXPECT_EQ(plugin.version, "14.1.0");
  EXPECT_EQ(host->GetObjectsSupporting(IZqOpenGLPlugin::IID).size(), 1u);

  IZqRibbonTab* tab = host->GetMainForm()->GetRibbonTab(10);
  ASSERT_NE(tab, nullptr);
  IZqRibbonGroup* group = nullptr;
  // The loop does not stop at a match, so with two groups of this name the last one would be
  // tested.
  for (int i = 0; i < tab->GetGroupCount(); ++i)
    if (tab->GetGroup(i)->GetName() == "Communication") group = tab->GetGroup(i);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetOrder(), 6000);
  EXPECT_EQ(group->GetCaption(), "Communication");
  EXPECT_EQ(group->GetWidth(), 100);
  TControl* button = FindControl(group->GetControl(), "MenuLinkdesk");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetCaption(), "Connect");
  EXPECT_EQ(button->GetAlign(), alClient);
  EXPECT_EQ(button->GetMargins(), (TMargins{0, 1, 4, 4}));

  RaiseEvent<ZqEvent::AbleMenus>(&host.Host(), false);
  EXPECT_FALSE(button->GetEnabled());
  RaiseEvent<ZqEvent::AbleMenus>(&host.Host(), true);
  EXPECT_TRUE(button->GetEnabled());

  EXPECT_EQ(FindForm("FormChat"), nullptr);
  button->OnClick(button);
  TCustomForm* chat = FindForm("FormChat");
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->GetVisible());
  EXPECT_EQ(chat->GetCaption(), "Linkdesk");
  EXPECT_NE(FindForm("FormAddressEdit"), nullptr);
  EXPECT_NE(FindForm("ConfigForm"), nullptr);
  // Closing hides the form without destroying it: the second click below must bring back the same
  // pointer.
  chat->Close();
  EXPECT_FALSE(chat->GetVisible());
  button->OnClick(button);
  EXPECT_EQ(FindForm("FormChat"), chat);
  EXPECT_TRUE(chat->GetVisible());
  RaiseEvent<ZqEvent::NewProject>(&host.Host());

  // From here on group, button and chat may point to destroyed objects. The checks below use the
  // tab, the host and a fresh lookup by name instead.
  host->UnloadAllPlugins();
  EXPECT_EQ(FindForm("FormChat"), nullptr);
  EXPECT_EQ(tab->GetGroupCount(), 0);
  EXPECT_TRUE(host->GetEventHandlers(ZqEvent::AbleMenus).empty());
  EXPECT_TRUE(host->GetEventHandlers(ZqEvent::NewProject).empty());
  EXPECT_TRUE(responder.GetUnexpected().empty());
}
