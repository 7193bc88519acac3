// The tour's chat peer and form commands.
//
//   chatpeer connect PORT NAME    connects to 127.0.0.1:PORT, joins as NAME
//                                 and prints the host's first answer
//   chatpeer send LINE            sends LINE (rest of line) as it is
//   chatpeer read [COUNT]         waits for COUNT more lines (1) and prints them
//   chatpeer close                closes the connection
//   form NAME                     prints the visible form NAME and its controls
//   form NAME set CONTROL TEXT    types TEXT into an edit
//   form NAME check|uncheck CONTROL
//   form NAME click CONTROL
//   form NAME show CONTROL        one control: kind, place, state, value
//   form NAME set TRACKBAR N      moves a track bar as the user does
//   form NAME set COMBOBOX ITEM   picks the item of that text from the list
//   form NAME page TABSHEET       shows a page as a click on its tab does
//   form NAME snapshot PAINTBOX FILE  the paint box, painted now, as PNG
//   form NAME action ACTION       runs an action as its menu item does
//   form NAME rows TREE           prints every row of a table
//   form NAME select TREE ROW     selects and focuses a row (from 1)
//   form NAME cell TREE ROW COLUMN TEXT   edits one cell
//
// CONTROL, ACTION and TREE may be dotted paths (Frame.Control) where frames
// reuse their controls' names.
//
// A received line prints as "chatpeer NAME got: LINE". Lines are UTF-16LE
// ending CR LF. Waits pump the main-thread queue and give up after 5 s.
#pragma once

#include <ostream>
#include <string>

#include "Vcl/Controls.h"

class TCustomForm;

// Runs `command` ("chatpeer" or "form") with the rest of its line; raises
// EZqError for a bad command.
// Files it writes go to `outFolder`.
void TourChatPeerCommand(const std::string& command, const std::string& rest, std::ostream& out,
                         const std::string& outFolder);

// Runs "STEP; STEP ..." on a form, each step a form command without the
// form's name (click BtnRun; uncheck CheckBoxLimitRange). Returns the modal
// result of the last clicked button that has one, mrNone otherwise.
TModalResult TourFormSteps(TCustomForm& form, const std::string& steps, std::ostream& out,
                           const std::string& outFolder);
