/*
 * Runs the plug-in object from load to unload. AfterConstruction loads the property store, makes
 * it live, registers the renderer with its setting frame and puts a button into the main form's
 * ribbon; BeforeDestruction takes these back. The button opens an editor that works directly on
 * the live store, with a clone held back for cancelling. The namespace functions at the end load
 * and unload the one instance held in AGlintwork.
 */
#include "shell/GlintworkMain.h"

#include "ZqPluginControls/AdvGlowButton.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqRenderers.h"
#include "core/CustomShaderSampleRenderer.h"
#include "core/GlintworkResIDs.h"
#include "windows/F_CustomShaderSampleRendererSetting.h"
#include "windows/F_CustomShaderSampleRenderingPropertyEditor.h"
#include "windows/F_GlintworkResource.h"

TGlintwork::TGlintwork() = default;
TGlintwork::~TGlintwork() = default;

void TGlintwork::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_Properties = Create<CustomShaderSampleRenderingPropertyClass>();
  // Loaded and made live before the services are looked up, so the property functions have values
  // even when the method returns early below.
  p_Properties->LoadFromRegistry();
  SetLiveRenderingProperties(p_Properties.get());
  FApplicationService = Supports<IZqApplicationServices>(ApplicationServices);
  if (!FApplicationService) return;
  // The language has to be set first: LoadResourceStr loads the table for the one GlintworkRes
  // holds.
  GlintworkRes.SetLanguage(FApplicationService->GetLanguage());
  LoadResourceStr();
  FApplicationService->RegisterRenderer(CustomShaderSampleRendererClass::GetRendererID(), GlintworkText(1),
                                        RendererClassRef::Of<CustomShaderSampleRendererClass>(),
                                        FrameClassRefOf<TFrameCustomShaderSampleRendererSetting>());
  p_ResourceForm = Create<TFormGlintworkResource>(nullptr);
  IZqMainForm* mainForm = FApplicationService->GetMainForm();
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  // Without the tab the renderer stays registered; only the ribbon group and its button are
  // missing.
  if (!tab) return;
  MenuCustomShaderSample = tab->AddGroup("CustomShaderSample", RIBBON_ORDER);
  MenuCustomShaderSample->SetCaption(GlintworkText(10));
  MenuCustomShaderSample->SetWidth(p_ResourceForm->PanelCustomShaderSampleResource->GetWidth() + 4);
  MenuCustomShaderSample->SetControl(p_ResourceForm->PanelCustomShaderSampleResource);
  p_ResourceForm->PanelCustomShaderSampleResource->SetLeft(0);
  p_ResourceForm->PanelCustomShaderSampleResource->SetTop(0);
  // Borrowed from the resource form, as the panel is; neither may be used once p_ResourceForm is
  // released.
  ButtonCustomShaderPropertySetting = p_ResourceForm->ButtonCustomShaderRenderingProperty;
  ButtonCustomShaderPropertySetting->SetName("MenuCustomShaderRenderingPropery");
  ButtonCustomShaderPropertySetting->SetCaption(GlintworkText(11));
  ButtonCustomShaderPropertySetting->SetHint(GlintworkText(12));
  ButtonCustomShaderPropertySetting->OnClick = [this](TObject*) { ButtonCustomShaderSamplePropertyClick(); };
}

void TGlintwork::BeforeDestruction() {
  if (FApplicationService) {
    FApplicationService->UnregisterRenderer(CustomShaderSampleRendererClass::GetRendererID());
    ButtonCustomShaderPropertySetting = nullptr;
    // The group shows the resource form's panel, so it leaves the ribbon before the form is
    // released.
    if (MenuCustomShaderSample) {
      IZqMainForm* mainForm = FApplicationService->GetMainForm();
      if (IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr)
        tab->RemoveGroup(MenuCustomShaderSample);
    }
    MenuCustomShaderSample = nullptr;
    p_ResourceForm.reset();
    p_Editor.reset();
    FApplicationService = nullptr;
  }
  // Cleared only if it is still this object's store, and before the release below, so the live
  // pointer does not outlast the store.
  if (GetLiveRenderingProperties() == p_Properties.get()) SetLiveRenderingProperties(nullptr);
  p_Properties.reset();
  TZqPluginClass::BeforeDestruction();
}

void TGlintwork::ButtonCustomShaderSamplePropertyClick() {
  // Built at the first click and reused until BeforeDestruction.
  if (!p_Editor) p_Editor = Create<TFormCustomShaderSampleRenderingPropertyEditor>(nullptr, this);
  Owned<CustomShaderSampleRenderingPropertyClass> backup = p_Properties->Clone();
  // The editor changes the live store itself, so the property functions see edits while the dialog
  // is open and a cancel has to copy the backup back.
  p_Editor->p_properties = p_Properties.get();
  bool ok = false;
  try {
    ok = p_Editor->ShowModal() == mrOk;
  } catch (...) {
    // As a cancel: the properties come back, then the failure goes on.
    p_Properties->Assign(*backup);
    RemakeChunksDisplayLists();
    throw;
  }
  if (ok) {
    p_Properties->SaveToRegistry();
  } else {
    // Restored values need new display lists, since those in place may have been made with the
    // edits.
    p_Properties->Assign(*backup);
    RemakeChunksDisplayLists();
  }
}

void TGlintwork::InvalidateScreens() {
  IZqMainForm* form = FApplicationService ? FApplicationService->GetMainForm() : nullptr;
  if (TZqOpenGL* view = form ? form->GetOpenGL() : nullptr) view->Invalidate();
}

void TGlintwork::RemakeChunksDisplayLists() {
  if (IZqDisplayListManager* lists = FApplicationService ? FApplicationService->GetDisplayListManager() : nullptr)
    lists->RemakeChunkDisplayLists();
}

std::string TGlintwork::DataRootFolder() { return FApplicationService ? FApplicationService->GetDataRootFolder() : ""; }

namespace Glintwork {

Owned<TGlintwork> AGlintwork;

void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor) {
  name = "Glintwork";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() { LoadPluginObject(AGlintwork); }
void UnloadPlugin() { UnloadPluginObject(AGlintwork); }

}  // namespace Glintwork
