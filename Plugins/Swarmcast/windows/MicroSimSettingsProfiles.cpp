// The profiles and types page and the model list it offers.
#include "MicroSimSettings.h"

void TFormMicroSimSettings::ConnectProfilesPage() {}

void TFormMicroSimSettings::FillTreeViewProfile() {}

void TFormMicroSimSettings::FillTreeViewType() {}

void TFormMicroSimSettings::FillTypesList() {}

void TFormMicroSimSettings::SetmodelList() {}

void TFormMicroSimSettings::FreeModelList() { p_modelList.reset(); }

void TFormMicroSimSettings::RemoveFromModelList(IZqUnknown*) {}
