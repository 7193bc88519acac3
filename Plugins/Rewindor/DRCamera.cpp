/*
 * Reads and sets the main form's camera distance, doing nothing without a form.
 */
#include "DRCamera.h"

#include "ZqPluginCore/ZqMainForm.h"

double DRCameraClass::GetSpinDistance() const { return p_MainForm ? p_MainForm->GetCameraDistance() : 0; }

void DRCameraClass::SetSpinDistance(double aDistance) {
  if (p_MainForm) p_MainForm->SetCameraDistance(aDistance);
}
