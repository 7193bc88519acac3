// The advanced options page: the plug-in object's collision options.
#include "MicroSimSettings.h"

void TFormMicroSimSettings::ConnectOptionsPage() {}

void TFormMicroSimSettings::ShowOptions() {}
