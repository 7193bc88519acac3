// The plug-in object's side of the event editor's "Helmdeck" tab, and the
// seat-belt and CarSim actions when their event fires.
#include "HelmdeckMain.h"
#include "Vcl/ComCtrls.h"
#include "ZqPluginControls/ZqTabSheet.h"

namespace {

// The tab on the extensions page control below the editor's actions (else
// on the actions), made when there is none.
TTabSheet* EventTab(TTabSheet*& tab, TPageControl* pageControl) {
  ZQ_ASSERT(pageControl != nullptr && pageControl->GetName() == "ActionsPageControl");
  int budget = 1000;
  TPageControl* found = ZqFindExtensionsPageControl(pageControl, budget);
  TPageControl* pages = found ? found : pageControl;
  // The caller's member is passed by reference, so the new tab is remembered there. A later call
  // reuses it but still attaches it to the page control found this time.
  if (!tab) {
    tab = CreateComponent<TZqTabSheet>(pages);
    tab->SetName("HelmdeckEventTabSheet");
  }
  tab->SetPageControl(pages);
  tab->SetCaption("Helmdeck");
  return tab;
}

// The CarSim page sits below the seat-belt page, over its bottom margin.
void PlaceBelow(TFrameSeatbeltControll* belt, TFrameCarSimAuxEvent* aux) {
  // Either page may be made first, so both show methods call this and nothing moves until both
  // exist. A belt page at top 0 with height 100 puts the CarSim page at 92.
  if (belt && aux) aux->SetTop(belt->GetTop() + belt->GetHeight() - 8);
}

}  // namespace

void TZqHelmdeck::EventEditorShow2(IZqEvent* event, TPageControl* pageControl) {
  TTabSheet* tab = EventTab(HelmdeckEventTabSheet, pageControl);
  // The frame is kept between shows and freed in EventEditorClose3; a repeated show just hands it
  // the new event.
  if (!seatbeltcontrollFrame) {
    seatbeltcontrollFrame = CreateComponent<TFrameSeatbeltControll>(tab);
    seatbeltcontrollFrame->SetParent(tab);
    PlaceBelow(seatbeltcontrollFrame, CarsimAuxEventFrame);
  }
  seatbeltcontrollFrame->DoShow(event);
}

void TZqHelmdeck::EventEditorShow3(IZqEvent* event, TPageControl* pageControl) {
  TTabSheet* tab = EventTab(HelmdeckEventTabSheet, pageControl);
  if (!CarsimAuxEventFrame) {
    CarsimAuxEventFrame = CreateComponent<TFrameCarSimAuxEvent>(tab);
    CarsimAuxEventFrame->SetParent(tab);
    PlaceBelow(seatbeltcontrollFrame, CarsimAuxEventFrame);
  }
  CarsimAuxEventFrame->SetEvent(event);
  CarsimAuxEventFrame->ShowState();
}

void TZqHelmdeck::EventEditorClose3(TCustomForm* form) {
  // The member is cleared before the frame is freed, so the next show makes a new one. The frames
  // go before the tab, which owns them.
  if (TFrameCarSimAuxEvent* frame = std::exchange(CarsimAuxEventFrame, nullptr)) {
    // The edited state is taken over on OK; any other result, or no form, discards it.
    if (form && form->GetModalResult() == mrOk) frame->SetState(CarSimAuxEventStatus);
    frame->SetParent(nullptr);
    frame->Free();
  }
  if (TFrameSeatbeltControll* frame = std::exchange(seatbeltcontrollFrame, nullptr)) {
    frame->DoClose();
    frame->SetParent(nullptr);
    frame->Free();
  }
  if (TTabSheet* sheet = std::exchange(HelmdeckEventTabSheet, nullptr)) {
    sheet->SetPageControl(nullptr);
    sheet->Free();
  }
}

void TZqHelmdeck::ScenarioEventStart2(const std::string& name, const void* data, int size) {
  if (name != SEATBELT_PROCEDURE_NAME || p_currentDSType != halvar_XPSimulator) return;
  const auto record = SeatbeltControllDataType::FromBlock(data, size);
  if (!record) return;
  // Status 1 orders a lock and 2 a release; another value leaves the last order standing.
  if (record->SeatbeltStatus == 1) GetHalvarSimulation()->FSeatbeltLockOrder = sloLock;
  if (record->SeatbeltStatus == 2) GetHalvarSimulation()->FSeatbeltLockOrder = sloRelease;
}

void TZqHelmdeck::ScenarioEventStart3(const std::string& name, const void* data, int size) {
  if (name != CARSIM_AUX_PROCEDURE_NAME) return;
  const auto record = TCarSimAuxEventStatus::FromBlock(data, size);
  // A record without ChangeAux leaves the present status as it is.
  if (record && record->ChangeAux) CarSimAuxEventStatus = *record;
}
