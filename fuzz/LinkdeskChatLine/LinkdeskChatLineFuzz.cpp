/*
 * Splits the input into UTF-16 chat lines and gives each to the relay decision, as an unnamed and
 * as a named member, and then to a chat client. The client and its view live across inputs, so the
 * client is disconnected before each one.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "ChatClient.h"
#include "ChatProtocol.h"
#include "Vcl/Thread.h"
#include "ZqCore/ZqEncoding.h"

namespace {

// Ignores every event but chat text, whose length it checks.
class TQuietView : public IChatClientView {
 public:
  void ClientLineReceived(const std::string&) override {}
  void ClientChatText(const std::string& nickname, const std::string& text) override {
    // The limit is multiplied by 4 because size() counts UTF-8 bytes, not characters.
    if (nickname.size() + text.size() > CHAT_MAX_LINE_LENGTH * 4) __builtin_trap();
  }
  void ClientMemberJoined(const std::string&) override {}
  void ClientMemberLeft(int, const std::string&) override {}
  void ClientMembersChanged() override {}
  void ClientHostClosedChat() override {}
  void ClientFileText(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TQuietView view;
  static TChatClient client(view);
  client.Disconnect();  // each input starts with empty member tables
  std::u16string units;
  // Each unit is two bytes, low byte first, so 41 00 gives 'A'; an odd last byte is dropped.
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  // One line per LF unit, its CR dropped, as the connections read them.
  size_t start = 0;
  // With <= an empty last line is handled too; start then becomes size + 1, which ends the loop.
  while (start <= units.size()) {
    size_t end = units.find(u'\n', start);
    if (end == std::u16string::npos) end = units.size();
    std::u16string line = units.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    std::string raw = Utf16ToUtf8(line);
    TChatLine parsed = TChatLine::Parse(raw);
    for (const std::string& member : {std::string(), std::string("Alpha")}) {
      TRelayDecision d = DecideRelay(parsed, member);
      // A relayed line never names another sender than the connection's own.
      if (d.Relay && member.empty() && parsed.Tag() != ChatTag::Connect) __builtin_trap();
      if (d.Relay && parsed.Tag() == ChatTag::Message && ChatMessageText(raw) &&
          TChatLine::Parse(d.Line).Field(1) != member)
        __builtin_trap();
    }
    client.HandleLine(raw);
    // Runs the calls queued for the main thread now, before the next line arrives.
    CheckSynchronize();
    start = end + 1;
  }
  return 0;
}
