// The hosting station's side of the chat: a TCP server with a thread per
// connection, the open connections (`Clients`), the member table and the
// relay. Each line of a connection is handled under the line lock (`CS`):
// its actions run on the main thread, which the connection's thread waits
// for, and then it is relayed with `Clients` locked. Relays and broadcasts
// only queue the line in each connection's outbox, whose own thread writes
// it: a member that stops reading is cut off as a lost connection while
// the others go on.
//
// A connection joins with its first "<Connect>", whose name must not be
// empty, starred, hold a comma or blank, or be a member's already (the host's
// own without its star included); else the connection is closed. Before it
// joins nothing it sends counts and nothing is relayed to it; afterwards
// every relayed line that names its sender names the connection's own
// member, and its "<Disconnect>", "<DisConnectFrmSvr>", "<InUser>" and
// further "<Connect>" lines go nowhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ChatOutbox.h"
#include "ChatProtocol.h"
#include "FileTransfer.h"
#include "Indy/IdTCPServer.h"
#include "Indy/IdUDPServer.h"
#include "RemoteCars.h"

// What the host shows of the chat; called on the main thread.
class IChatHostView {
 public:
  virtual ~IChatHostView() = default;
  // A member joined: the connection line.
  virtual void HostMemberJoined(const std::string& name) = 0;
  virtual void HostChatText(const std::string& nickname, const std::string& text) = 0;
  // The member at that index left (its entries are gone already).
  virtual void HostMemberLeft(int index, const std::string& name) = 0;
  virtual void HostMembersChanged() = 0;
  // A file arrived, went out or was cut off: the line for the display and log.
  virtual void HostFileText(const std::string& text) = 0;
  // A view line ("<Camera>", "<Sync>", "<SyncStart>", "<SyncEnd>"); false
  // when it does not read, which ends the connection it came on.
  virtual bool HostViewLine(const TChatLine&) { return true; }
  // A member asked every station to start the scenario.
  virtual void HostScenarioStart(const std::string&) {}
};

struct TChatMember {
  std::string Name;               // at most 100 ANSI bytes
  TIdContext* Connection = nullptr;  // none for the host itself
};

// A member's driver-datagram slot.
struct TPlayerData {
  std::string Data;
  std::string PeerIP;  // where the member joined from; none for the host
  std::string Name;
  std::string GUID;
  bool Fresh = false;
  double UpdateTime = 0;
};

class TChatHost {
 public:
  explicit TChatHost(IChatHostView& view);
  ~TChatHost();
  TChatHost(const TChatHost&) = delete;
  TChatHost& operator=(const TChatHost&) = delete;

  // The address the server listens on ("" every interface).
  void SetBindIP(const std::string& ip) { p_bindIP = ip; }
  // For connections accepted from now on.
  void SetSendLimits(const TChatSendLimits& limits) { p_limits = limits; }
  // Adds the host's own member (myName starred), listens on the chat port and
  // takes "<Drive>" datagrams on the DS port (0: the system chooses). Raises
  // EIdSocketError with nothing changed.
  void Start(uint16_t port, const std::string& myName, const std::string& myGUID, uint16_t dsPort = 0);
  // Empties the member table, gives each connection up to a second to take
  // what is queued for it, then closes every connection and stops listening
  // (so no "<Disconnect>" goes out).
  void Stop();
  bool Active() const { return p_server.GetActive(); }
  uint16_t Port();
  uint16_t DSPort();

  // ---- files: offers go as chat lines, bytes over a second connection
  // of each client on the file port, received files into the folder.
  // Set before Start (port 0: the system chooses).
  void SetFiles(uint16_t filePort, std::filesystem::path receiveFolder);
  uint16_t FilePort();
  // Main thread: offers one of the host's files to every member; false when
  // it cannot be read.
  bool OfferFile(const std::string& path);

  int OpenConnectionCount();
  // Queues the line for every open connection (joined ones only when
  // joinedOnly), in accept order or last accepted first. A connection that
  // cannot take it is skipped. Never waits for a connection.
  void Broadcast(const std::string& line, bool joinedOnly, bool lastFirst = false);

  // The member table (main thread).
  const std::vector<TChatMember>& MemberListSrv() const { return p_members; }
  std::vector<TPlayerData>& PlayerDatas() { return p_players; }
  std::vector<TDriverInfRec>& DriverInf() { return p_driverInf; }
  std::vector<std::string> MemberNames() const;

 private:
  struct TClient {
    TIdContext* Context = nullptr;
    std::chrono::steady_clock::time_point Accepted, LastLine;
    std::string Name;  // set when it joined (its thread only)
    bool Joined = false;  // under the Clients lock
    Owned<TChatOutbox> Outbox;
    int Id = 0;
    TIdContext* File = nullptr;  // its file connection, under the Clients lock
  };
  // An offer from a client; Owner is the offering client's Id.
  struct TPendingFile {
    TFileOffer Offer;
    int Owner = 0;
    bool Receiving = false;
  };

  void ServerConnect(TIdContext* context);
  void ServerExecute(TIdContext* context);
  void ServerDisconnect(TIdContext* context);
  // Main thread: checks the name and adds the member; false when refused.
  bool JoinMember(TIdContext* context, const std::string& guid, const std::string& name);
  void AddMember(const std::string& name, TIdContext* connection, const std::string& guid);
  void Relay(TClient& sender, const TRelayDecision& decision);
  // Main thread: a datagram on the DS port, answered when a member sent it.
  void DriveRead(const TIdBytes& data, TIdSocketHandle* binding);
  // ---- files
  void FileConnect(TIdContext* context);
  void FileExecute(TIdContext* context);
  void FileDisconnect(TIdContext* context);
  // Queues a client's offer; the host requests one offer at a time.
  void TakeOffer(const TClient& client, const TFileOffer& offer);
  void RequestNextFile();
  // A client's offers go with it (so a pending one no longer waits).
  void ForgetOffersOf(int owner);
  void ReceiveFile(TIdIOHandler* io, const TPendingFile& pending);
  // Answers a member's request: one of the host's own files, its received
  // copy of a relayed one, or later, when that copy is still coming.
  void ServeRequest(const TClient& requester, const std::string& path);
  // Writes the file to the member's file connection; false when it has none.
  bool SendFileTo(int member, const std::filesystem::path& file, const std::string& shortName);
  void ShowFileText(const std::string& text);

  IChatHostView& p_view;
  std::string p_bindIP;
  TChatSendLimits p_limits;
  bool p_stopping = false;  // main thread
  TIdTCPServer p_server;
  TIdUDPServer p_dsServer;
  std::mutex p_CS;
  std::mutex p_clientsLock;
  std::vector<std::unique_ptr<TClient>> p_clients;
  std::vector<TChatMember> p_members;
  std::vector<TPlayerData> p_players;
  std::vector<TDriverInfRec> p_driverInf;
  int p_nextClientId = 1;
  std::string p_myName;  // as Start gave it
  // ---- files
  uint16_t p_filePort = 0;
  std::filesystem::path p_receiveFolder;
  TIdTCPServer p_fileServer;
  std::mutex p_CS2;          // one receipt at a time
  std::mutex p_pendingLock;  // what follows, for short looks only
  std::optional<TPendingFile> p_pending;
  std::deque<TPendingFile> p_offers;
  std::set<std::string> p_ownOffers;
  std::map<std::string, std::filesystem::path> p_received;  // offered path: the copy
  std::map<std::string, std::vector<int>> p_waiting;        // offered path: members asking
};
