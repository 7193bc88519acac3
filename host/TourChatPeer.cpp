#include "TourChatPeer.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Indy/IdTCPClient.h"
#include "ZqCore/ZqStrings.h"
#include "Vcl/Thread.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr size_t MAX_LINE = 65536;

// One loopback client; a reader thread collects its lines.
class TTourChatPeer {
 public:
  TTourChatPeer(const std::string& name, uint16_t port) : p_name(name) {
    p_client.SetHost("127.0.0.1");
    p_client.SetPort(port);
    p_client.Connect();
    p_client.GetIOHandler()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
    p_reader = std::thread([this] {
      try {
        for (;;) {
          std::string line = p_client.GetIOHandler()->ReadLn(MAX_LINE);
          std::lock_guard<std::mutex> lock(p_lock);
          p_lines.push_back(line);
        }
      } catch (const std::exception&) {
      }
    });
  }
  ~TTourChatPeer() {
    if (TIdIOHandler* io = p_client.GetIOHandler()) io->Close();
    if (p_reader.joinable()) p_reader.join();
  }
  const std::string& Name() const { return p_name; }
  void Send(const std::string& line) { p_client.GetIOHandler()->WriteLn(line); }

  // Waits for `count` lines beyond those printed and prints them.
  void Read(size_t count, std::ostream& out) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    size_t want = p_printed + count;
    while (Count() < want && std::chrono::steady_clock::now() < end) CheckSynchronize(5);
    std::lock_guard<std::mutex> lock(p_lock);
    for (; p_printed < p_lines.size() && p_printed < want; ++p_printed)
      out << "chatpeer " << p_name << " got: " << p_lines[p_printed] << "\n";
    if (p_printed < want) throw EZqError("chatpeer " + p_name + ": no line came within 5 s");
  }

 private:
  size_t Count() {
    std::lock_guard<std::mutex> lock(p_lock);
    return p_lines.size();
  }
  std::string p_name;
  TIdTCPClient p_client;
  std::thread p_reader;
  std::mutex p_lock;
  std::vector<std::string> p_lines;
  size_t p_printed = 0;
};

std::unique_ptr<TTourChatPeer>& Peer() {
  static std::unique_ptr<TTourChatPeer> peer;
  return peer;
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

void ChatPeer(std::istringstream& in, std::ostream& out) {
  std::string verb;
  in >> verb;
  if (verb == "connect") {
    std::string portText, name;
    in >> portText >> name;
    int port = 0;
    try {
      port = std::stoi(portText);
    } catch (const std::exception&) {
      port = -1;
    }
    if (port <= 0 || port > 65535 || name.empty()) throw EZqError("chatpeer connect takes PORT NAME");
    Peer().reset();
    Peer() = std::make_unique<TTourChatPeer>(name, static_cast<uint16_t>(port));
    Peer()->Send("<Connect>,{7E57C0DE-0000-4000-8000-000000000001}," + name);
    out << "chatpeer " << name << " connected to port " << port << "\n";
    Peer()->Read(1, out);
    return;
  }
  if (!Peer()) throw EZqError("chatpeer " + verb + ": no chat peer is connected");
  if (verb == "send") {
    std::string line = Rest(in);
    Peer()->Send(line);
    out << "chatpeer " << Peer()->Name() << " sent: " << line << "\n";
  } else if (verb == "read") {
    std::string countText;
    in >> countText;
    int count = countText.empty() ? 1 : std::atoi(countText.c_str());
    if (count <= 0) throw EZqError("chatpeer read takes a count above 0");
    Peer()->Read(static_cast<size_t>(count), out);
  } else if (verb == "close") {
    out << "chatpeer " << Peer()->Name() << " closed\n";
    Peer().reset();
  } else {
    throw EZqError("chatpeer takes connect PORT NAME, send LINE, read [COUNT] or close");
  }
}

}  // namespace

void TourChatPeerCommand(const std::string& rest, std::ostream& out) {
  std::istringstream in(rest);
  ChatPeer(in, out);
}
