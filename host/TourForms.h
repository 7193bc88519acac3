// The tour's form command: `form NAME` prints a form and its controls,
// `form NAME STEP` takes one step on them as the user does. The steps are
// one table (TourForms.cpp); `help` prints each step's usage and an argument
// error quotes it.
//
// NAME is a shown form, or a hidden one a panel of which stands on a shown
// form or in the 3D view (docked toolbars, hosted ribbon panels): its steps
// reach that panel's controls, the others refuse as hidden. CONTROL, ACTION
// and TREE may be dotted paths (Frame.Control) where frames reuse their
// controls' names. FILE names are relative to the tour's output folder.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Vcl/Controls.h"

class TCustomForm;
class TArgs;

// Runs `form` with the words after it; raises EZqError for a bad step.
void TourFormCommand(TArgs& args, std::ostream& out, const std::string& outFolder);

// Runs "STEP; STEP ..." on a form, each step a form command without the
// form's name (click BtnRun; uncheck CheckBoxLimitRange). A step whose
// first word is no form verb goes to `tourLine` as a whole tour line
// (step 0.01 5; form OtherForm), when one is given; a line after which the
// form's own code set its result (its modal loop ends) must be the last.
// Returns the modal result of the last clicked button that has one, mrNone
// otherwise.
TModalResult TourFormSteps(TCustomForm& form, const std::string& steps, std::ostream& out,
                           const std::string& outFolder,
                           const std::function<void(const std::string&)>& tourLine = nullptr);

// Each step's usage line, "form NAME VERB ...".
std::vector<std::string> TourFormStepUsages();
