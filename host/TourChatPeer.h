// The tour's chat peer: a loopback member of a Linkdesk chat.
//
//   chatpeer connect PORT NAME [FILEPORT]
//                                 connects to 127.0.0.1:PORT, joins as NAME
//                                 and prints the host's first answer; opens
//                                 its file connection on FILEPORT (PORT + 1)
//   chatpeer send LINE            sends LINE (rest of line) as it is
//   chatpeer read [COUNT]         waits for COUNT more lines (1) and prints them
//   chatpeer offer FILE [NAME]    offers FILE (of the output folder) under
//                                 NAME (FILE) and sends its bytes on the file
//                                 connection when the host asks within 2 s
//   chatpeer drive INSTANCE X Y Z sends one "<Drive>" datagram to the DS port
//                                 (PORT + 2): its car at X Y Z heading +z in
//                                 the vehicle INSTANCE; prints how many groups
//                                 the host's answer holds
//   chatpeer close                closes the connection
//
// A received line prints as "chatpeer NAME got: LINE". Lines are UTF-16LE
// ending CR LF. Waits pump the main-thread queue and give up after 5 s.
#pragma once

#include <functional>
#include <ostream>
#include <string>

// The id of the project's instance of that name; raises EZqError for none.
using TTourInstanceID = std::function<int(const std::string& name)>;

// Runs `chatpeer` with the rest of its line; raises EZqError for a bad command.
void TourChatPeerCommand(const std::string& rest, std::ostream& out, const std::string& outFolder,
                         const TTourInstanceID& instanceID);
