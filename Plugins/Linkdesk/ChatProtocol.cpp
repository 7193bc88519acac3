#include "ChatProtocol.h"

#include <cinttypes>
#include <cstdio>
#include <random>

#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqEncoding.h"

TChatLine TChatLine::Parse(std::string raw) {
  TChatLine line;
  line.Items = ZqSplitCommaText(raw);
  line.Raw = std::move(raw);
  return line;
}

const std::string& TChatLine::Tag() const { return Field(0); }

const std::string& TChatLine::Field(size_t index) const {
  static const std::string empty;
  return index < Items.size() ? Items[index] : empty;
}

std::optional<std::string> ChatMessageText(std::string_view raw) {
  size_t first = raw.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = raw.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::string(raw.substr(second + 1));
}

TNameCheck CheckName(std::string_view name) {
  if (name.empty()) return TNameCheck::Empty;
  if (name.find_first_of(", ") != std::string_view::npos) return TNameCheck::CommaOrBlank;
  return TNameCheck::Ok;
}

std::string CutToAnsiBytes(const std::string& text, size_t maxBytes) {
  if (Utf8ToAnsi(text).size() <= maxBytes) return text;
  // Drop whole characters from the end until the ANSI form fits.
  std::string cut = text;
  while (!cut.empty() && Utf8ToAnsi(cut).size() > maxBytes) {
    size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    cut.erase(end);
  }
  return cut;
}

std::string ConnectLine(const std::string& guid, const std::string& nickname) {
  return std::string(ChatTag::Connect) + "," + guid + "," + nickname;
}

std::string InUserLine(const std::vector<std::string>& names) {
  std::string line = ChatTag::InUser;
  for (const std::string& name : names) line += "," + name;
  return line;
}

std::string DisconnectLine(const std::string& nickname) { return std::string(ChatTag::Disconnect) + "," + nickname; }
std::string DisConnectFrmSvrLine() { return std::string(ChatTag::DisConnectFrmSvr) + ","; }
std::string MessageLine(const std::string& nickname, const std::string& text) {
  return std::string(ChatTag::Message) + "," + nickname + "," + text;
}
std::string NoneLine() { return ChatTag::None; }

TRelayDecision DecideRelay(const TChatLine& line, const std::string& name) {
  TRelayDecision d;
  const std::string& tag = line.Tag();
  const bool joined = !name.empty();
  if (tag == ChatTag::Connect) {
    // Only the first one joins; it names the connection's member for good.
    if (joined || !line.Has(3)) return d;
    d.Act = d.Relay = true;
    d.Line = ConnectLine(line.Field(1), CutToAnsiBytes(line.Field(2), CHAT_MAX_NAME_BYTES));
    return d;
  }
  // Nothing of a client that has not joined counts; and no client speaks
  // for the host or about another member's leaving.
  if (!joined || tag == ChatTag::Disconnect || tag == ChatTag::DisConnectFrmSvr || tag == ChatTag::InUser)
    return d;
  d.Act = true;
  d.Relay = tag != ChatTag::SendFileReq;
  d.BackToSender = tag == ChatTag::Message || tag == ChatTag::Drive || tag == ChatTag::ScenarioStart;
  d.Line = line.Raw;
  // Lines that name their sender name the connection's own member; an
  // honest line comes out as it went in.
  if (tag == ChatTag::Message || tag == ChatTag::SendFile) {
    if (std::optional<std::string> rest = ChatMessageText(line.Raw)) d.Line = tag + "," + name + "," + *rest;
  } else if (tag == ChatTag::ScenarioStart || tag == ChatTag::SyncStart || tag == ChatTag::SyncEnd) {
    d.Line = tag + "," + name;
  } else if (tag == ChatTag::Camera || tag == ChatTag::Sync) {
    // A line without its whole payload reads nowhere.
    if (!line.Has(VIEW_LINE_SENDER_FIELD - 1)) d.Relay = false;
    // The payload as it came, then the sender's GUID and its member name.
    std::vector<std::string> items = line.Items;
    items.resize(VIEW_LINE_SENDER_FIELD + 1);
    items[VIEW_LINE_SENDER_FIELD] = name;
    d.Line = ZqJoinDelimitedText(items);
  }
  return d;
}

std::string NewChatGUID() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  uint64_t a = random(), b = random();
  // Version 4, variant 1, as the system's GUIDs are.
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012" PRIX64 "}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), (b & uint64_t{0xFFFFFFFFFFFF}));
  return text;
}
