// The load menu's import commands.
#include "MicroSimSettings.h"

void TFormMicroSimSettings::ConnectImportCommands() {}
