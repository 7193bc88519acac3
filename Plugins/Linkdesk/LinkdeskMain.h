// Linkdesk's plug-in object: registration, the two host events, the ribbon
// button that opens the chat window, and the per-frame camera hook.
#pragma once

#include <string>

#include "LinkdeskResourceForm.h"
#include "RemoteCars.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

struct IZqRibbonGroup;
struct IZqCarInstance;
class TFormChat;
class TFormAddressEdit;
class TConfigForm;

class TLinkdesk : public TZqPluginClass, public IZqOpenGLPlugin {
 public:
  static constexpr int RIBBON_TAB = 10;
  static constexpr int RIBBON_ORDER = 6000;

  // Out of line: the forms it owns are known to its unit only.
  TLinkdesk();
  ~TLinkdesk() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return p_applicationService; }
  IZqApplicationServices* GetApplicationService() const { return p_applicationService; }

  // ---- IZqOpenGLPlugin
  void PaintScene(TZqOpenGL* view, ViewType viewType) override;
  void PaintHUD(TZqOpenGL* view, ViewType viewType) override;
  void SetupCamera(TZqOpenGL* view, ViewType viewType) override;

  void MenuLinkdeskClick();
  void NewProject();
  void AbleMenus(bool enabled);
  GLPointType NowPositionCalc(double aOldTime, double aSpeed, const GLPointType& aOldPos,
                              const GLPointType& aDir) const;

  TFormChat* GetFormChat() const { return p_formChat.get(); }
  TFormAddressEdit* GetFormAddressEdit() const { return p_formAddressEdit.get(); }
  TConfigForm* GetConfigForm() const { return p_configForm.get(); }
  IZqCarInstance* GetMyCar() const { return MyCar; }

  double MaxSpeedMPS = 0;
  double MinSpeedMPS = 0;
  IZqRibbonGroup* MenuCommunication = nullptr;
  TAdvGlowButton* ButtonCommunication = nullptr;
  TDriverInfRec MyDriverInf;

 private:
  IZqApplicationServices* p_applicationService = nullptr;
  Owned<TFormLinkdeskResource> p_resourceForm;
  Owned<TFormChat> p_formChat;
  Owned<TFormAddressEdit> p_formAddressEdit;
  Owned<TConfigForm> p_configForm;
  IZqCarInstance* MyCar = nullptr;
};

namespace Linkdesk {
extern Owned<TLinkdesk> ALinkdesk;
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Linkdesk
