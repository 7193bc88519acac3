// The chat line protocol: UTF-16LE lines ending CR LF, read as comma text
// whose item 0 is the tag; the texts of the lines the stations send; the
// nickname rule; and the host's relay decision for a received line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ChatTag {
inline constexpr const char* Connect = "<Connect>";
inline constexpr const char* InUser = "<InUser>";
inline constexpr const char* Disconnect = "<Disconnect>";
inline constexpr const char* DisConnectFrmSvr = "<DisConnectFrmSvr>";
inline constexpr const char* Message = "<Message>";
inline constexpr const char* None = "<None>";
inline constexpr const char* Register = "<Register>";
inline constexpr const char* SendFile = "<SendFile>";
inline constexpr const char* SendFileReq = "<SendFileReq>";
inline constexpr const char* Camera = "<Camera>";
inline constexpr const char* Sync = "<Sync>";
inline constexpr const char* SyncStart = "<SyncStart>";
inline constexpr const char* SyncEnd = "<SyncEnd>";
inline constexpr const char* ScenarioStart = "<ScenarioStart>";
inline constexpr const char* Drive = "<Drive>";
}  // namespace ChatTag

// Item of a client's "<Camera>" or "<Sync>" line that names its sender:
// after the tag, the 28 payload fields and the GUID.
inline constexpr size_t VIEW_LINE_SENDER_FIELD = 30;

// The longest line a station reads, in UTF-16 units; a longer one ends the
// connection it came on.
inline constexpr size_t CHAT_MAX_LINE_LENGTH = 16384;
// Member names are kept to this many bytes of the ANSI code page.
inline constexpr size_t CHAT_MAX_NAME_BYTES = 100;

// One received line: the raw text and its comma-text items.
struct TChatLine {
  std::string Raw;
  std::vector<std::string> Items;

  static TChatLine Parse(std::string raw);
  const std::string& Tag() const;
  // The item at that index, or "" when the line is shorter.
  const std::string& Field(size_t index) const;
  bool Has(size_t count) const { return Items.size() >= count; }
};

// A chat message's text: everything after the raw line's second comma, with
// commas, blanks and quotes as they came; none when the line has fewer than
// two commas.
std::optional<std::string> ChatMessageText(std::string_view raw);

// The nickname rule of the name box: not empty, no comma, no blank.
enum class TNameCheck { Ok, Empty, CommaOrBlank };
TNameCheck CheckName(std::string_view name);

// A name cut to CHAT_MAX_NAME_BYTES bytes of the ANSI code page, never
// inside a character.
std::string CutToAnsiBytes(const std::string& text, size_t maxBytes);

std::string ConnectLine(const std::string& guid, const std::string& nickname);
std::string InUserLine(const std::vector<std::string>& names);
std::string DisconnectLine(const std::string& nickname);
std::string DisConnectFrmSvrLine();
std::string MessageLine(const std::string& nickname, const std::string& text);
std::string NoneLine();

// What the host does with a line of a connection whose member name is
// `name` (empty before its "<Connect>"). A first "<Connect>" still has its
// name checked by the host before it counts.
struct TRelayDecision {
  bool Act = false;          // the host acts on the line
  bool Relay = false;        // the line goes to the other members
  bool BackToSender = false; // and to its own author
  std::string Line;          // what is relayed: the raw line, with the sender
                             // named as the connection's own member
};
TRelayDecision DecideRelay(const TChatLine& line, const std::string& name);

// A fresh GUID as 38 characters: braces, 32 upper-case hex digits in groups
// of 8, 4, 4, 4 and 12.
std::string NewChatGUID();
