// The vehicle page that Helmdeck adds to the host's 3D model editor while
// it is open.
#include "HelmdeckMain.h"
#include "HelmdeckResIDs.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "VehicleFrame.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginCore/ZqModelEditor.h"
#include "ZqPluginCore/ZqModels.h"

void TZqHelmdeck::FormImportModelShow(TCustomForm* form, IZqThreeDeeStudio* model) {
  ZQ_ASSERT(form && form->GetName() == "FormThreeDeeModelEditor");
  // A second show without a close takes the page off the first one.
  FormImportModelClose();
  p_form = dynamic_cast<IFormImportModel*>(form);
  TPageControl* pages = nullptr;
  // Looks at the form's direct children only and takes the first match. Without one no tab is
  // made, yet p_form stays set until the close.
  for (int i = 0; i < form->GetControlCount() && !pages; ++i)
    if (auto* p = dynamic_cast<TPageControl*>(form->GetControl(i)); p && p->GetName() == "PageControl") pages = p;
  if (!pages) return;
  p_TabSheetVehicleEditor = CreateComponent<TTabSheet>(pages);
  p_TabSheetVehicleEditor->SetName("TabSheetVehicleEditor");
  p_TabSheetVehicleEditor->SetCaption(HelmdeckText(TEXT_VEHICLE_DYNAMICS));
  p_TabSheetVehicleEditor->SetPageControl(pages);
  p_VehicleFrame = CreateComponent<TFrameVehicle>(p_TabSheetVehicleEditor);
  p_VehicleFrame->SetParent(p_TabSheetVehicleEditor);
  SetFontLanguage(p_VehicleFrame);
  // The frame gets its model before DoOnShow runs.
  p_VehicleFrame->SetModel(model);
  p_VehicleFrame->DoOnShow();
}

void TZqHelmdeck::FormImportModelClose() {
  // DoOnClose runs while the frame and its sheet still exist. The frame is not freed by name: the
  // sheet owns it and takes it along in Free.
  if (p_VehicleFrame) p_VehicleFrame->DoOnClose();
  p_VehicleFrame = nullptr;
  p_form = nullptr;
  if (!p_TabSheetVehicleEditor) return;
  TTabSheet* sheet = p_TabSheetVehicleEditor;
  // Cleared before the sheet goes, so GetVehicleTab never hands out a dying tab and a second close
  // returns early.
  p_TabSheetVehicleEditor = nullptr;
  sheet->SetPageControl(nullptr);
  sheet->Free();
}
