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
//
// A received line prints as "chatpeer NAME got: LINE". Lines are UTF-16LE
// ending CR LF. Waits pump the main-thread queue and give up after 5 s.
#pragma once

#include <ostream>
#include <string>

// Runs `command` ("chatpeer" or "form") with the rest of its line; raises
// EZqError for a bad command.
void TourChatPeerCommand(const std::string& command, const std::string& rest, std::ostream& out);
