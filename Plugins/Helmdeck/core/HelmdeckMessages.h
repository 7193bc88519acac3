// The device code's message boxes and questions. The device units show no
// dialog themselves: they ask through here, and the plug-in's shell answers
// with the host's message boxes (HelmdeckMessageBoxes). Nobody installed:
// nothing is shown and every question is answered no.
#pragma once

#include <string>

enum class THelmdeckMessage {
  Plain,          // a plain message, OK
  Error,          // an error, OK
  Information,    // information, OK
  OkCancel,       // information, OK or Cancel: true for OK
  YesNo           // a confirmation, Yes or No: true for Yes
};

// timeOutSeconds > 0: the box closes by itself after that long.
using THelmdeckMessageProc = bool (*)(THelmdeckMessage kind, const std::string& text, int timeOutSeconds);

void SetHelmdeckMessageProc(THelmdeckMessageProc proc);
THelmdeckMessageProc GetHelmdeckMessageProc();

// Main thread only.
bool HelmdeckMessage(THelmdeckMessage kind, const std::string& text, int timeOutSeconds = 0);
