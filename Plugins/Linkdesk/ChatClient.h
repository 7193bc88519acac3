// A client station's side of the chat: its connection to the host, the
// reader thread that hands each line to the main thread, the outbox whose
// thread writes the station's lines, and the member list and remote-car
// table as the host announces them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChatOutbox.h"
#include "ChatProtocol.h"
#include "FileTransfer.h"
#include "Indy/IdTCPClient.h"
#include "Indy/IdUDPClient.h"
#include "RemoteCars.h"
#include "Vcl/Thread.h"

// What a client shows of the chat; called on the main thread.
class IChatClientView {
 public:
  virtual ~IChatClientView() = default;
  // Every received line but "<None>", as it came (the client log).
  virtual void ClientLineReceived(const std::string& raw) = 0;
  virtual void ClientChatText(const std::string& nickname, const std::string& text) = 0;
  virtual void ClientMemberJoined(const std::string& name) = 0;
  // index: where the member stood (0-based).
  virtual void ClientMemberLeft(int index, const std::string& name) = 0;
  virtual void ClientMembersChanged() = 0;
  // The host sent "<DisConnectFrmSvr>"; called after the line's handling,
  // so the view may disconnect.
  virtual void ClientHostClosedChat() = 0;
  // A file arrived, went out or was cut off: the line for the display and log.
  virtual void ClientFileText(const std::string& text) = 0;
  // A view line; one that does not read is dropped.
  virtual void ClientViewLine(const TChatLine&) {}
  // A member (or the host) started the scenario on every station.
  virtual void ClientScenarioStart(const std::string&) {}
  // Whether "<Drive>" answers are taken now; after one updated entries.
  virtual bool ClientTakesDrives() { return true; }
  virtual void ClientDrivesUpdated() {}
};

class TChatClient;

class TClientHandleThread : public TThread {
 public:
  explicit TClientHandleThread(TChatClient* client) : TThread(true), p_client(client) {}

 protected:
  void Execute() override;

 private:
  TChatClient* p_client;
};

// Waits for the host's "<Drive>" answers and hands each one that came from
// the host's DS address to the main thread.
class TUDPClientHandleThread : public TThread {
 public:
  explicit TUDPClientHandleThread(TChatClient* client) : TThread(true), p_client(client) {}

 protected:
  void Execute() override;

 private:
  TChatClient* p_client;
};

// Stores the files the host sends on the file connection, one pending
// offer at a time.
class TFileClientHandleThread : public TThread {
 public:
  explicit TFileClientHandleThread(TChatClient* client) : TThread(true), p_client(client) {}

 protected:
  void Execute() override;

 private:
  TChatClient* p_client;
};

class TChatClient {
 public:
  explicit TChatClient(IChatClientView& view) : p_view(view) {}
  ~TChatClient();
  TChatClient(const TChatClient&) = delete;
  TChatClient& operator=(const TChatClient&) = delete;

  // Connects, sends "<Connect>,GUID,nickname" and starts the reader, and
  // the datagram reader for the host's DS port. Raises EIdSocketError with
  // nothing left open.
  // With a file port, it also opens its file connection there and takes
  // offered files into the receive folder.
  void Connect(const std::string& host, uint16_t port, const std::string& guid, const std::string& nickname,
               uint16_t dsPort = 0, uint16_t filePort = 0);
  void SetReceiveFolder(std::filesystem::path folder) { p_receiveFolder = std::move(folder); }
  // Main thread: offers a file to the others; false when it cannot be read
  // or the station is not connected.
  bool OfferFile(const std::string& path);
  // How long an asked-for file may keep the next offer waiting before it is
  // given up.
  static constexpr std::chrono::seconds kFileWait{30};
  // Closes the connection, waits for the reader and empties the tables.
  void Disconnect();
  // False once the connection closed, whoever closed it.
  bool Connected() const { return p_tcp.Connected(); }
  // Queues one line for the host (its own thread writes it); false when the
  // connection is closed or the host has stopped taking lines.
  bool Send(const std::string& line);
  // One "<Drive>" datagram to the host's DS port; false when it could not go.
  bool SendDrive(const std::string& datagram);
  // The local port the host's answers come to (0 while not connected).
  uint16_t DriveLocalPort() const { return p_udp.GetLocalPort(); }

  const std::vector<std::string>& MemberList() const { return p_memberList; }
  std::vector<TDriverInfRec>& DriverInf() { return p_driverInf; }

  // Main thread: what a received line does.
  void HandleLine(const std::string& raw);
  // Main thread: a datagram from the host; answers how many entries it
  // updated.
  int HandleDrive(const std::string& text);

 private:
  friend class TClientHandleThread;
  friend class TUDPClientHandleThread;
  friend class TFileClientHandleThread;
  struct TPendingFile {
    TFileOffer Offer;
    std::chrono::steady_clock::time_point Asked;
    bool Receiving = false;
  };
  // Main thread: asks for the next queued offer when none is pending.
  void RequestNextFile();
  void SendOwnFile(const std::string& path);
  IChatClientView& p_view;
  TIdTCPClient p_tcp;
  Owned<TClientHandleThread> p_reader;
  TIdUDPClient p_udp;
  std::string p_hostIP;  // the host's address, as the connection reached it
  Owned<TUDPClientHandleThread> p_udpReader;
  Owned<TChatOutbox> p_outbox;
  bool p_closing = false;
  std::vector<std::string> p_memberList;
  std::vector<TDriverInfRec> p_driverInf;
  // ---- files
  std::string p_nickname;
  std::filesystem::path p_receiveFolder;
  TIdTCPClient p_fileTcp;
  Owned<TFileClientHandleThread> p_fileReader;
  std::mutex p_CS3;  // one receipt at a time
  std::mutex p_pendingLock;
  std::condition_variable p_pendingArrived;
  std::optional<TPendingFile> p_pending;
  std::deque<TFileOffer> p_offers;
  std::set<std::string> p_ownOffers;
};
