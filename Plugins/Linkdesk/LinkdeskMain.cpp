#include "LinkdeskMain.h"

#include "AddressEdit.h"
#include "ConfigForm.h"
#include "FormChat.h"
#include "LinkdeskClock.h"
#include "LinkdeskTexts.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"

namespace {

TPoint3D ToPoint(const GLPointType& p) { return {p.x, p.y, p.z}; }
GLPointType ToGL(const TPoint3D& p, float w) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), w};
}

// The remote cars in the open project: the sender's vehicle instance moved
// and hidden, and a moving object of its model shown in its place.
class TProjectCarScene : public IRemoteCarScene {
 public:
  TProjectCarScene(IZqProjectForRoad& project, TFormChat& chat) : p_project(project), p_chat(chat) {}

  void PlaceProjectInstance(int modelIndex, const GLPointType& place, double yaw) override {
    IZqModelInstance* instance = p_project.GetModelInstance(modelIndex);
    if (!instance) return;
    instance->SetPosition(ToPoint(place));
    instance->SetYawAngle(yaw);
    instance->SetVisible(false);
  }
  IZqUnknown* CreateModel(const std::string& modelName) override { return p_chat.CreateModel(modelName); }
  void ShowModel(IZqUnknown* model, const GLPointType& place, double yaw, double pitch, double roll,
                 bool created) override {
    auto* object = dynamic_cast<IZqMovingObjectInstance*>(model);
    if (!object) return;
    object->SetVisible(true);
    object->SetPosition(ToPoint(place));
    object->SetYawAngle(yaw);
    object->SetPitchAngle(pitch);
    object->SetRollAngle(roll);
    if (created) {
      object->SetBodyDynamics(true);
      object->SetMoving(true);
    }
  }

 private:
  IZqProjectForRoad& p_project;
  TFormChat& p_chat;
};

}  // namespace

TLinkdesk::TLinkdesk() = default;
TLinkdesk::~TLinkdesk() = default;

void TLinkdesk::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_applicationService = Supports<IZqApplicationServices>(ApplicationServices);
  MaxSpeedMPS = REMOTE_CAR_MAX_SPEED_MPS;
  MinSpeedMPS = REMOTE_CAR_MIN_SPEED_MPS;
  if (!p_applicationService) return;
  LoadLinkdeskTexts(p_applicationService->GetLanguage());
  HookEvent<ZqEvent::NewProject>(p_applicationService, this, [this] { NewProject(); });
  HookEvent<ZqEvent::AbleMenus>(p_applicationService, this, [this](bool enabled) { AbleMenus(enabled); });
  if (!p_resourceForm) p_resourceForm = Create<TFormLinkdeskResource>(nullptr);
  IZqMainForm* mainForm = p_applicationService->GetMainForm();
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  if (!tab) return;
  MenuCommunication = tab->AddGroup("Communication", RIBBON_ORDER);
  MenuCommunication->SetCaption(LinkdeskText(500));
  MenuCommunication->SetWidth(100);
  MenuCommunication->SetImages(p_resourceForm->ImageListLinkdesk);
  ButtonCommunication = p_resourceForm->GlowButtonLinkdesk;
  ButtonCommunication->SetName("MenuLinkdesk");
  ButtonCommunication->SetAlignWithMargins(true);
  ButtonCommunication->SetMargins({0, 1, 4, 4});
  ButtonCommunication->SetAlign(alClient);
  ButtonCommunication->SetCaption(LinkdeskText(501));
  ButtonCommunication->SetHint(LinkdeskText(501));
  ButtonCommunication->OnClick = [this](TObject*) { MenuLinkdeskClick(); };
  MenuCommunication->SetControl(p_resourceForm->PanelLinkdesk);
}

void TLinkdesk::BeforeDestruction() {
  ButtonCommunication = nullptr;
  if (p_applicationService && MenuCommunication) {
    IZqMainForm* mainForm = p_applicationService->GetMainForm();
    if (IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr)
      tab->RemoveGroup(MenuCommunication);
  }
  MenuCommunication = nullptr;
  p_resourceForm.reset();
  if (p_formChat && p_formChat->GetVisible()) {
    // A window still open writes its logs and settings as a close would.
    p_formChat->OnCloseQuery = nullptr;
    p_formChat->Close();
  }
  // The address book and the options dialog refer to the chat window.
  if (p_formChat) {
    p_formChat->FormAddressEdit = nullptr;
    p_formChat->ConfigForm = nullptr;
  }
  p_formAddressEdit.reset();
  p_configForm.reset();
  p_formChat.reset();
  if (p_applicationService) {
    UnhookEvent(p_applicationService, ZqEvent::NewProject, this);
    UnhookEvent(p_applicationService, ZqEvent::AbleMenus, this);
  }
  p_applicationService = nullptr;
  TZqPluginClass::BeforeDestruction();
}

int32_t TLinkdesk::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqOpenGLPlugin>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

void TLinkdesk::MenuLinkdeskClick() {
  if (!p_formChat) {
    p_formChat = Create<TFormChat>(nullptr);
    p_formChat->Services = p_applicationService;
  }
  if (!p_configForm) {
    p_configForm = Create<TConfigForm>(nullptr, p_formChat.get());
    p_formChat->ConfigForm = p_configForm.get();
  }
  if (!p_formAddressEdit) {
    p_formAddressEdit = Create<TFormAddressEdit>(nullptr, p_formChat.get());
    p_formChat->FormAddressEdit = p_formAddressEdit.get();
  }
  if (!p_formChat->GetVisible()) p_formChat->Show();
}

void TLinkdesk::NewProject() {
  if (p_formChat) p_formChat->RefreshVehicleLists();
}

void TLinkdesk::AbleMenus(bool enabled) {
  if (ButtonCommunication) ButtonCommunication->SetEnabled(enabled);
}

void TLinkdesk::PaintScene(TZqOpenGL*, ViewType) {}
void TLinkdesk::PaintHUD(TZqOpenGL*, ViewType) {}

void TLinkdesk::SetupCamera(TZqOpenGL*, ViewType) {
  if (!p_formChat || !p_applicationService) return;
  IZqMainForm* mainForm = p_applicationService->GetMainForm();
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  MyCar = driver ? driver->GetCar() : nullptr;
  if (MyCar && MyCar->GetSkipFlag()) MyCar = nullptr;

  IZqProjectForRoad* project = ZqOpenProject(p_applicationService);
  std::vector<TDriverInfRec>* cars = p_formChat->DriverInf();
  if (project && cars) {
    TRemoteCarFrame frame;
    frame.CarReceiving = p_formChat->CarReceiving();
    frame.Interpolating = p_formChat->Interpolating();
    frame.MyName = p_formChat->GetMyName();
    frame.Now = ToDateTime(LinkdeskNow());
    frame.LabelEnabled = [this](int index) { return p_formChat->PlayerLabelEnabled(index); };
    TProjectCarScene scene(*project, *p_formChat);
    PlaceRemoteCars(*cars, frame, scene);
  }

  if (MyCar) {
    MyDriverInf.position = ToGL(MyCar->GetPosition(), 1);
    MyDriverInf.yawAngle = MyCar->GetYawAngle();
    MyDriverInf.pitchAngle = MyCar->GetPitchAngle();
    MyDriverInf.rollAngle = MyCar->GetRollAngle();
    MyDriverInf.direction = ToGL(MyCar->GetDirectionVector(), 0);
    MyDriverInf.speedInKmPerHour = MyCar->GetSpeed();
    MyDriverInf.speedInMetresPerSecond = MyCar->GetSpeedMetresPerSecond();
  }
  p_formChat->SetMyDriverInf(MyCar ? &MyDriverInf : nullptr);

  if (TZqOpenGL* view = mainForm ? mainForm->GetOpenGL() : nullptr) p_formChat->ViewStep(*view, project);
}

GLPointType TLinkdesk::NowPositionCalc(double aOldTime, double aSpeed, const GLPointType& aOldPos,
                                       const GLPointType& aDir) const {
  return ::NowPositionCalc(aOldTime, aSpeed, aOldPos, aDir, ToDateTime(LinkdeskNow()), MaxSpeedMPS, MinSpeedMPS);
}

namespace Linkdesk {

Owned<TLinkdesk> ALinkdesk;

void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Linkdesk";
  id = "Linkdesk";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(ALinkdesk); }
void UnloadPlugin() { UnloadPluginObject(ALinkdesk); }

}  // namespace Linkdesk
