// A plug-in with a page in the scenario event editor: a tab "Test" with the
// check box "CheckBoxArmed" on 99; on 100 after OK it stores the box as the
// one-byte procedure "EditsEvents.Armed" and frees its tab. It logs both
// events with their arguments.
#include <cstdint>
#include <string>

#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

class TEditsEvents : public TZqPluginClass {
 public:
  IZqApplicationServices* Services() const { return theApplicationServices; }

  void AfterConstruction() override {
    TZqPluginClass::AfterConstruction();
    HookEvent<ZqEvent::EventEditorShow>(Services(), this, [this](IZqEvent* event, TPageControl* pages) {
      Services()->LogMessage(0, 0, "EditsEvents 99 " + event->GetName() + " " + pages->GetName());
      auto* target = dynamic_cast<TPageControl*>(pages->FindDescendant("ExtensionsPageControl"));
      p_event = event;
      p_tab = Create<TTabSheet>(nullptr);
      p_tab->SetName("TabSheetTest");
      p_tab->SetCaption("Test");
      p_tab->SetPageControl(target ? target : pages);
      p_box = CreateComponent<TCheckBox>(p_tab.get());
      p_box->SetName("CheckBoxArmed");
      p_box->SetCaption("Armed");
      p_box->SetParent(p_tab.get());
    });
    HookEvent<ZqEvent::EventEditorClose>(Services(), this, [this](TCustomForm* form) {
      Services()->LogMessage(0, 0,
                             "EditsEvents 100 " + std::to_string(form->GetModalResult()) + " " + form->GetName());
      if (p_event && form->GetModalResult() == mrOk) {
        const uint8_t armed = p_box->GetChecked() ? 1 : 0;
        p_event->DeleteProcedure("EditsEvents.Armed");
        p_event->AddProcedure("EditsEvents.Armed", &armed, 1);
      }
      p_tab.reset();
      p_event = nullptr;
    });
  }

 private:
  Owned<TTabSheet> p_tab;
  TCheckBox* p_box = nullptr;
  IZqEvent* p_event = nullptr;
};

Owned<TEditsEvents> object;

}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "EditsEvents";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { LoadPluginObject(object); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnloadPluginObject(object); }
