// The transformation tools: the transformation list, the placement fields
// of the detail strip and the rotate, scale and translate tools.
#include "MicroSimSettings.h"

void TFormMicroSimSettings::ConnectTransformTools() {}

// The transformation of the selected row of CheckListBoxTrans, or none.
SpatialTransformationClass* TFormMicroSimSettings::GetCurrentTransform() const { return nullptr; }

void TFormMicroSimSettings::UpdateTransformationPanel() {}

void TFormMicroSimSettings::UpdateSimulationDetailsPanel() {}

void TFormMicroSimSettings::DisplayTranslationValues() {}

void TFormMicroSimSettings::ParamsUpdated() {}
