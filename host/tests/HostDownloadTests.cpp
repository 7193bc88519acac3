// What the host offers plug-ins that list its models: the download dialog
// adding a model of the kind asked for, model pictures named by the tour,
// and an instance's location.
#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginCore/ZqInstances.h"

namespace {

// Types a name into the download form and presses a button.
class TDownloadAnswer : public IZqDialogResponder {
 public:
  TDownloadAnswer(std::string name, bool ok) : p_name(std::move(name)), p_ok(ok) {}
  // A failed ASSERT leaves this method at once, before asked is raised, so the caller's check of
  // asked fails as well.
  void Answer(TZqDialog& dialog) override {
    ASSERT_EQ(dialog.Kind, TZqDialogKind::ModalForm);
    ASSERT_NE(dialog.Form, nullptr);
    EXPECT_EQ(dialog.Form->GetName(), "FormDownload");
    auto* edit = dynamic_cast<TEdit*>(dialog.Form->FindComponent("EditName"));
    ASSERT_NE(edit, nullptr);
    edit->SetText(p_name);
    dialog.Result = p_ok ? mrOk : mrCancel;
    ++asked;
  }
  // Dialogs answered so far; the test expects exactly one for each call of ShowDownloadDialog.
  int asked = 0;

 private:
  std::string p_name;
  bool p_ok;
};

class HostDownload : public ::testing::Test {
 protected:
  void SetUp() override { tour.Execute("project new Models"); }
  // Asks the host at each call instead of holding a pointer from before the project was opened.
  TZqHostWorld& World() { return *ZqMust(host->World()); }

  TZqTestHost host;
  // Built from host, which therefore has to be declared above it.
  TZqTour tour{host.Host(), host.Folder().Path().string()};
};

}  // namespace

// The expected additions are running totals over the whole table, not per case. Bus raises the
// models to 1, Walker of kind 28 raises the characters to 1, and the cancelled dialog and the
// empty name leave both where they are.
TEST_F(HostDownload, OkAddsTheNamedModelOfTheKindAskedForAndCancelAddsNothing) {
  const size_t models = World().Models().size(), characters = World().QuakeIIIs().size();
  struct Case {
    int kind;
    const char* name;
    bool ok;
    size_t addedModels, addedCharacters;
  } cases[] = {{1, "Bus", true, 1, 0}, {28, "Walker", true, 1, 1}, {1, "Skipped", false, 1, 1}, {1, "", true, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDownloadAnswer answer(c.name, c.ok);
    TDialogResponderScope scope(&answer);
    // Cleared before each dialog, so the flag tells about this one alone. It must be set only for
    // OK with a name that is not empty.
    host->SetProjectChanged(false);
    host->ShowDownloadDialog(c.kind);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(World().Models().size(), models + c.addedModels);
    EXPECT_EQ(World().QuakeIIIs().size(), characters + c.addedCharacters);
    EXPECT_EQ(host->GetProjectChanged(), c.ok && *c.name);
  }
  EXPECT_EQ(World().Models().back()->GetName(), "Bus");
  EXPECT_EQ(World().QuakeIIIs().back()->GetName(), "Walker");
}

TEST_F(HostDownload, ModelsCarryThePictureTheTourNamesAndInstancesAnswerTheirLocation) {
  tour.Execute("model add Lamp signal 0.5 0.5 4 ffcc00 picture lamp.png");
  tour.Execute("model add Plain car 4 2 1.5 ff0000");
  tour.Execute("instance add L1 Lamp 12 30 0");
  // Plain was added after Lamp, so Lamp is the last but one. Plain was given no picture and
  // answers with an empty name.
  EXPECT_EQ(World().Models()[World().Models().size() - 2]->GetPicture(), "lamp.png");
  EXPECT_EQ(World().Models().back()->GetPicture(), "");
  IZqModelInstance* instance = ZqMust<IZqModelInstance>(World().ModelInstances().back());
  // Position and location are read from the same instance and must agree in every coordinate; x is
  // the 12 of the "instance add" line.
  const TPoint3D at = instance->GetPosition(), location = instance->GetLocation();
  EXPECT_EQ(location.x, at.x);
  EXPECT_EQ(location.y, at.y);
  EXPECT_EQ(location.z, at.z);
  EXPECT_EQ(location.x, 12);
}
