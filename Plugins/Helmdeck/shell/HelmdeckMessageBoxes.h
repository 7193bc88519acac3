// The host's message boxes for the device code's messages (core/HelmdeckMessages.h).
#pragma once

#include <string>

#include "HelmdeckMessages.h"

bool HelmdeckMessageBoxes(THelmdeckMessage kind, const std::string& text, int timeOutSeconds);
