// A plug-in with a ribbon group of two glow buttons on ribbon tab 10, hosted
// from the panel of its hidden resource form. The buttons set user variable 7.
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqPluginClass.h"

namespace {

// The hidden form owns the panel and both buttons, while the ribbon group only borrows the panel.
// Setup and teardown therefore run in opposite orders: the form is built before the group, and the
// group goes before the form.
class TRibbonButtons : public TZqPluginClass {
 public:
  IZqApplicationServices* Services() const { return theApplicationServices; }

  void AfterConstruction() override {
    TZqPluginClass::AfterConstruction();
    p_form = Create<TForm>(nullptr);
    TPanel* panel = CreateComponent<TPanel>(p_form.get());
    panel->SetName("PanelDemoResource");
    panel->SetParent(p_form.get());
    panel->SetBounds(0, 0, 124, 90);
    // The buttons sit 62 apart, at 0 and 62, which fills the panel's width of 124. The last
    // argument is what a click stores: 1 for start, 2 for stop.
    AddButton(panel, "ButtonStart", "Start demo", 0, 1);
    AddButton(panel, "ButtonStop", "Stop demo", 62, 2);

    p_group = Services()->GetMainForm()->GetRibbonTab(10)->AddGroup("Demo", 500);
    p_group->SetCaption("Demo");
    p_group->SetStyle(0);
    // Four more than the panel, so 124 gives a group width of 128.
    p_group->SetWidth(panel->GetWidth() + 4);
    p_group->SetControl(panel);
    p_group->SetImageIndex(0);
  }

  void BeforeDestruction() override {
    // The group goes first because it was given a panel that p_form owns; resetting the form
    // earlier would leave it holding a destroyed control.
    Services()->GetMainForm()->GetRibbonTab(10)->RemoveGroup(p_group);
    p_form.reset();
    TZqPluginClass::BeforeDestruction();
  }

 private:
  void AddButton(TPanel* panel, const char* name, const char* caption, int left, double value) {
    TAdvGlowButton* button = CreateComponent<TAdvGlowButton>(p_form.get());
    button->SetName(name);
    button->SetParent(panel);
    button->SetLeft(left);
    button->SetCaption(caption);
    // The value is captured by copy, since the parameter is gone by the time of a click. The
    // captured this stays usable because the buttons die with p_form in BeforeDestruction.
    button->OnClick = [this, value](TObject*) { Services()->SetUserVariable(7, value); };
  }

  Owned<TForm> p_form;
  IZqRibbonGroup* p_group = nullptr;
};

Owned<TRibbonButtons> object;

}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "RibbonButtons";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { LoadPluginObject(object); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnloadPluginObject(object); }
