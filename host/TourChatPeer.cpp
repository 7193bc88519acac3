/*
 * Runs a chat client on loopback for the tour: one peer at a time, kept between script lines,
 * holds a chat connection, a file connection and, once a car is driven, a UDP socket. A reader
 * thread appends each incoming chat line to a shared list under a mutex, while commands run on the
 * calling thread and look through that list. Their waits call CheckSynchronize in short slices,
 * because the host they talk to lives in the same process and needs its main-thread work run
 * before it can answer. A connect must come before the other verbs.
 */
#include "TourChatPeer.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>

#include "Indy/IdTCPClient.h"
#include "Indy/IdUDPClient.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqStrings.h"
#include "Vcl/Thread.h"

namespace {

// Read and Drive wait this long, and their error texts spell out 5 s, so change them together.
// Offer has its own limit.
constexpr int WAIT_MS = 5000;
constexpr size_t MAX_LINE = 65536;
constexpr const char* PEER_GUID = "{7E57C0DE-0000-4000-8000-000000000001}";

// One loopback client; a reader thread collects its lines.
class TTourChatPeer {
 public:
  TTourChatPeer(const std::string& name, uint16_t port, uint16_t filePort) : p_name(name), p_dsPort(port + 2) {
    p_client.SetHost("127.0.0.1");
    p_client.SetPort(port);
    p_client.Connect();
    // A station opens its file connection right after its chat connection.
    p_files.SetHost("127.0.0.1");
    p_files.SetPort(filePort);
    p_files.Connect();
    // Set before the reader starts, so that its first ReadLn already decodes UTF-16LE.
    p_client.GetIOHandler()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
    // The loop ends only by an exception, which closing the connection raises. ReadLn blocks
    // outside the lock, which is held just for the append, so commands can look at the list
    // meanwhile.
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
  // Closing comes before the join: a reader still blocked in ReadLn would keep join waiting. The
  // join in turn comes before the members go, since the thread uses the client, the mutex and the
  // list.
  ~TTourChatPeer() {
    if (TIdIOHandler* io = p_files.GetIOHandler()) io->Close();
    if (TIdIOHandler* io = p_client.GetIOHandler()) io->Close();
    if (p_reader.joinable()) p_reader.join();
  }
  const std::string& Name() const { return p_name; }
  void Send(const std::string& line) { p_client.GetIOHandler()->WriteLn(line); }

  // Offers the file under `offered` (its path by default) and, when the
  // host asks for it within 2 s, writes its bytes on the file connection.
  void Offer(const std::string& file, const std::string& offered, std::ostream& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EZqError("chatpeer offer: cannot read " + file);
    // Read whole up front, so the size announced in the offer is the number of bytes written
    // later.
    const std::string bytes = ZqReadRest(in);
    // Taken before the offer goes out: a quick request is not missed, and an older request for the
    // same name is not taken for this one.
    const size_t seen = Count();
    const std::time_t modified = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file))));
    std::tm local{};
    localtime_r(&modified, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    Send("<SendFile>," + p_name + "," + ZqQuoteDelimitedItem(offered) + "," + stamp + "," +
         std::to_string(bytes.size()));
    out << "chatpeer " << p_name << " offered " << offered << "\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(p_lock);
        for (size_t i = seen; i < p_lines.size(); ++i) {
          const std::vector<std::string> items = ZqSplitCommaText(p_lines[i]);
          // Other chat lines may arrive in between; they are passed over here and stay in the
          // list, as does the request itself, for a later Read to print.
          if (items.size() < 3 || items[0] != "<SendFileReq>" || items[2] != offered) continue;
          p_files.GetIOHandler()->Write(TIdBytes(bytes.begin(), bytes.end()));
          out << "chatpeer " << p_name << " sent " << offered << " (" << bytes.size() << " bytes)\n";
          return;
        }
      }
      // Outside the lock's block, so the reader can append while queued main-thread work runs.
      CheckSynchronize(5);
    }
    out << "chatpeer " << p_name << ": " << offered << " was not asked for\n";
  }

  // One "<Drive>" datagram of a car at the place; prints the groups of the
  // host's answer.
  void Drive(int vehicleID, double x, double y, double z, std::ostream& out) {
    if (!p_udp.GetActive()) {
      p_udp.SetHost("127.0.0.1");
      p_udp.SetPort(p_dsPort);
      p_udp.SetActive(true);
    }
    // Unix seconds become a day count from 1899-12-30 in the datagram: 43200 s gives 0.5 + 25569 =
    // 25569.5, noon UTC on 1970-01-01.
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string datagram = "<Drive>," + std::string(PEER_GUID) + "," + p_name + "," + FloatToStr(x) + "," +
                                 FloatToStr(y) + "," + FloatToStr(z) + ",0,0,1,0,0,0,0,0," +
                                 FloatToStr(now / 86400.0 + 25569.0) + "," + std::to_string(vehicleID);
    p_udp.SendBuffer(TIdBytes(datagram.begin(), datagram.end()));
    // The host reads datagrams on its main thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    TIdBytes answer;
    while (std::chrono::steady_clock::now() < end) {
      if (p_udp.ReceiveBuffer(answer, 5) > 0) {
        // A group takes 16 items and a remainder is dropped: 32 or 33 items both count as 2.
        const size_t items = ZqSplitCommaText(std::string(answer.begin(), answer.end())).size();
        out << "chatpeer " << p_name << " answered: " << items / 16 << " group(s)\n";
        return;
      }
      CheckSynchronize(5);
    }
    throw EZqError("chatpeer " + p_name + ": no answer came within 5 s");
  }

  // Waits for `count` lines beyond those printed and prints them.
  void Read(size_t count, std::ostream& out) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    // Lines that came earlier but were not printed count too: with 2 printed and 3 asked for, it
    // waits until the list holds 5.
    size_t want = p_printed + count;
    while (Count() < want && std::chrono::steady_clock::now() < end) CheckSynchronize(5);
    std::lock_guard<std::mutex> lock(p_lock);
    // On a timeout the lines that did come are printed before the error, and are not printed
    // again.
    for (; p_printed < p_lines.size() && p_printed < want; ++p_printed)
      out << "chatpeer " << p_name << " got: " << p_lines[p_printed] << "\n";
    if (p_printed < want) throw EZqError("chatpeer " + p_name + ": no line came within 5 s");
  }

 private:
  // Takes the lock itself, so it must not be called with p_lock held; std::mutex is not recursive.
  size_t Count() {
    std::lock_guard<std::mutex> lock(p_lock);
    return p_lines.size();
  }
  std::string p_name;
  TIdTCPClient p_client;
  TIdTCPClient p_files;
  uint16_t p_dsPort;
  TIdUDPClient p_udp;
  std::thread p_reader;
  std::mutex p_lock;
  std::vector<std::string> p_lines;
  size_t p_printed = 0;
};

// Empty until a connect and after a close.
std::unique_ptr<TTourChatPeer>& Peer() {
  static std::unique_ptr<TTourChatPeer> peer;
  return peer;
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

void ChatPeer(std::istringstream& in, std::ostream& out, const std::string& outFolder,
              const TTourInstanceID& instanceID) {
  std::string verb;
  in >> verb;
  if (verb == "connect") {
    std::string portText, name, filePortText;
    in >> portText >> name >> filePortText;
    auto number = [](const std::string& text) {
      try {
        size_t used = 0;
        const int n = std::stoi(text, &used);
        // The whole word must be a number: "80x" stops after two characters and gives -1.
        return used == text.size() && n > 0 && n <= 65535 ? n : -1;
      } catch (const std::exception&) {
        return -1;
      }
    };
    const int port = number(portText);
    // The file port follows the chat port unless given.
    const int filePort = filePortText.empty() ? port + 1 : number(filePortText);
    // The upper check is for the default file port: chat port 65535 would give 65536.
    if (port <= 0 || filePort <= 0 || filePort > 65535 || name.empty())
      throw EZqError("chatpeer connect takes PORT NAME [FILEPORT]");
    // Closes the old peer first; the assignment alone would drop it only after the new one had
    // connected.
    Peer().reset();
    Peer() = std::make_unique<TTourChatPeer>(name, static_cast<uint16_t>(port), static_cast<uint16_t>(filePort));
    Peer()->Send("<Connect>," + std::string(PEER_GUID) + "," + name);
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
    // A word that is no number gives 0 and is refused below.
    int count = countText.empty() ? 1 : std::atoi(countText.c_str());
    if (count <= 0) throw EZqError("chatpeer read takes a count above 0");
    Peer()->Read(static_cast<size_t>(count), out);
  } else if (verb == "offer") {
    std::string file, offered;
    in >> file >> offered;
    if (file.empty()) throw EZqError("chatpeer offer takes FILE [NAME]");
    Peer()->Offer((std::filesystem::path(outFolder) / file).string(), offered.empty() ? file : offered, out);
  } else if (verb == "drive") {
    std::string instance, coordinates[3];
    in >> instance >> coordinates[0] >> coordinates[1] >> coordinates[2];
    double place[3];
    for (int i = 0; i < 3; ++i)
      if (!TryStrToFloat(coordinates[i], place[i])) throw EZqError("chatpeer drive takes INSTANCE X Y Z");
    Peer()->Drive(instanceID(instance), place[0], place[1], place[2], out);
  } else if (verb == "close") {
    out << "chatpeer " << Peer()->Name() << " closed\n";
    Peer().reset();
  } else {
    throw EZqError(
        "chatpeer takes connect PORT NAME [FILEPORT], send LINE, read [COUNT], offer FILE [NAME], drive INSTANCE X Y Z "
        "or close");
  }
}

}  // namespace

void TourChatPeerCommand(const std::string& rest, std::ostream& out, const std::string& outFolder,
                         const TTourInstanceID& instanceID) {
  std::istringstream in(rest);
  ChatPeer(in, out, outFolder, instanceID);
}
