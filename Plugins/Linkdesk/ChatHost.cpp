/*
 * Runs the host's end of the chat: a chat server, a datagram server for driver data and a file
 * server, opened by Start and shut by Stop. A connection's thread reads a line in ServerExecute,
 * acts on it under p_CS with table and view work passed to the main thread through Synchronize,
 * then relays it through the outboxes. File offers queue in p_offers and are fetched one by one
 * through p_pending. The main thread takes p_clientsLock and p_pendingLock itself, so no thread
 * may hold either while it calls Synchronize, or both would wait for ever.
 */
#include "ChatHost.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "DriveShare.h"
#include "LinkdeskClock.h"
#include "Vcl/Thread.h"

namespace {

std::string Unstarred(const std::string& name) { return !name.empty() && name[0] == '*' ? name.substr(1) : name; }

}  // namespace

TChatHost::TChatHost(IChatHostView& view) : p_view(view) {
  p_server.OnConnect = [this](TIdContext* c) { ServerConnect(c); };
  p_server.OnExecute = [this](TIdContext* c) { ServerExecute(c); };
  p_server.OnDisconnect = [this](TIdContext* c) { ServerDisconnect(c); };
  // Datagrams are read on the main thread, where the tables live.
  p_dsServer.SetThreadedEvent(false);
  p_dsServer.OnUDPRead = [this](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle* binding) {
    DriveRead(data, binding);
  };
  p_fileServer.OnConnect = [this](TIdContext* c) { FileConnect(c); };
  p_fileServer.OnExecute = [this](TIdContext* c) { FileExecute(c); };
  p_fileServer.OnDisconnect = [this](TIdContext* c) { FileDisconnect(c); };
}

void TChatHost::SetFiles(uint16_t filePort, std::filesystem::path receiveFolder) {
  p_filePort = filePort;
  p_receiveFolder = std::move(receiveFolder);
}

// The handlers capture this, so the servers must be shut before the members they use are
// destroyed.
TChatHost::~TChatHost() { Stop(); }

void TChatHost::Start(uint16_t port, const std::string& myName, const std::string& myGUID, uint16_t dsPort) {
  p_server.GetBindings().Clear();
  TIdSocketHandle* binding = p_server.GetBindings().Add();
  binding->SetIP(p_bindIP);
  binding->SetPort(port);
  p_server.SetActive(true);
  p_dsServer.GetBindings().Clear();
  TIdSocketHandle* dsBinding = p_dsServer.GetBindings().Add();
  dsBinding->SetIP(p_bindIP);
  dsBinding->SetPort(dsPort);
  p_fileServer.GetBindings().Clear();
  TIdSocketHandle* fileBinding = p_fileServer.GetBindings().Add();
  fileBinding->SetIP(p_bindIP);
  fileBinding->SetPort(p_filePort);
  // A port that cannot be opened shuts what already listens. The file server comes last, so it
  // needs no undoing here.
  try {
    p_dsServer.SetActive(true);
    p_fileServer.SetActive(true);
  } catch (...) {
    p_dsServer.SetActive(false);
    p_server.SetActive(false);
    throw;
  }
  // Changed only once all three servers listen, so a failed Start leaves the member table alone.
  // The host goes in first, at index 0.
  p_members.clear();
  p_myName = myName;
  AddMember(myName, nullptr, myGUID);
}

void TChatHost::Stop() {
  // While the connections close, the main thread still runs their work:
  // nobody joins and nobody is announced as leaving any more.
  p_stopping = true;
  // ServerDisconnect looks its member up here; finding none, it calls no view method and
  // broadcasts no leaving line.
  p_members.clear();
  p_players.clear();
  p_driverInf.clear();
  {
    // The goodbye lines broadcast just before get their chance; a member
    // that takes nothing holds the stop up a second at most.
    std::lock_guard<std::mutex> lock(p_clientsLock);
    for (auto& client : p_clients) client->Outbox->CloseWhenSent();
    // One deadline serves all of them: if the first uses up the 1000 ms, left is zero or negative
    // for the next, max makes it 0, and WaitSent only reports the present state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (auto& client : p_clients) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      client->Outbox->WaitSent(static_cast<int>(std::max<int64_t>(0, left.count())));
    }
  }
  p_fileServer.SetActive(false);
  p_server.SetActive(false);
  p_dsServer.SetActive(false);
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_pending.reset();
    p_offers.clear();
    p_ownOffers.clear();
    p_received.clear();
    p_waiting.clear();
  }
  p_members.clear();
  p_players.clear();
  p_driverInf.clear();
  p_stopping = false;
}

uint16_t TChatHost::Port() {
  return p_server.GetActive() && p_server.GetBindings().Count() > 0 ? p_server.GetBindings().GetItem(0)->GetPort()
                                                                     : 0;
}

int TChatHost::OpenConnectionCount() {
  std::lock_guard<std::mutex> lock(p_clientsLock);
  return static_cast<int>(std::count_if(p_clients.begin(), p_clients.end(), [](const auto& c) {
    return c->Context->GetConnection()->Connected();
  }));
}

void TChatHost::Broadcast(const std::string& line, bool joinedOnly, bool lastFirst) {
  std::lock_guard<std::mutex> lock(p_clientsLock);
  auto send = [&](TClient& client) {
    if (!joinedOnly || client.Joined) client.Outbox->Post(line);
  };
  if (lastFirst)
    for (auto it = p_clients.rbegin(); it != p_clients.rend(); ++it) send(**it);
  else
    for (auto& client : p_clients) send(*client);
}

uint16_t TChatHost::DSPort() {
  return p_dsServer.GetActive() && p_dsServer.GetBindings().Count() > 0
             ? p_dsServer.GetBindings().GetItem(0)->GetPort()
             : 0;
}

void TChatHost::DriveRead(const TIdBytes& data, TIdSocketHandle* binding) {
  if (data.empty() || p_stopping) return;
  const double now = ToDateTime(LinkdeskNow());
  // Only a member's own datagram from its own address is taken and
  // answered; anything else could fill the table or aim answers elsewhere.
  if (!HostTakeDrive(p_players, std::string(data.begin(), data.end()), binding->GetPeerIP(), now)) return;
  const std::string answer = HostDriveAnswer(p_players, now);
  if (answer.empty()) return;
  try {
    p_dsServer.SendBuffer(binding->GetPeerIP(), binding->GetPeerPort(), TIdBytes(answer.begin(), answer.end()));
  } catch (const std::exception&) {
    // Datagrams may be lost; the next tick answers again.
  }
}

std::vector<std::string> TChatHost::MemberNames() const {
  std::vector<std::string> names;
  for (const TChatMember& m : p_members) names.push_back(m.Name);
  return names;
}

// Adds one entry to each of three tables that share their index; ServerDisconnect erases by it, so
// they must grow and shrink together.
void TChatHost::AddMember(const std::string& name, TIdContext* connection, const std::string& guid) {
  std::string kept = CutToAnsiBytes(name, CHAT_MAX_NAME_BYTES);
  p_members.push_back({kept, connection});
  TPlayerData player;
  player.Name = kept;
  player.GUID = guid;
  // Its "<Drive>" datagrams are taken only from the address it joined from.
  if (connection) player.PeerIP = connection->GetConnection()->GetPeerIP();
  p_players.push_back(player);
  TDriverInfRec car = NewDriverInf(kept);
  car.PlayerGUID = guid;
  p_driverInf.push_back(car);
}

void TChatHost::ServerConnect(TIdContext* context) {
  auto client = std::make_unique<TClient>();
  client->Context = context;
  client->Accepted = client->LastLine = std::chrono::steady_clock::now();
  client->Id = p_nextClientId++;
  context->Data = client.get();
  context->GetConnection()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
  client->Outbox = Create<TChatOutbox>(context->GetConnection(), p_limits);
  client->Outbox->Start();
  // Published last, with its outbox running, so Broadcast and Relay never meet a client without
  // one. p_clients owns it; context->Data only borrows the pointer.
  std::lock_guard<std::mutex> lock(p_clientsLock);
  p_clients.push_back(std::move(client));
}

// Runs whole on the main thread, so two newcomers with one name cannot both pass the check before
// either is added. The view hears of the join while the table still lacks the newcomer.
bool TChatHost::JoinMember(TIdContext* context, const std::string& guid, const std::string& name) {
  if (p_stopping || CheckName(name) != TNameCheck::Ok || name[0] == '*') return false;
  // The host's entry is starred, so "*Taro" in the table refuses a newcomer "Taro".
  for (const TChatMember& m : p_members)
    if (Unstarred(m.Name) == name) return false;
  p_view.HostMemberJoined(name);
  AddMember(name, context, guid);
  // Queued before the member counts as joined: it comes before any relay.
  static_cast<TClient*>(context->Data)->Outbox->Post(InUserLine(MemberNames()));
  p_view.HostMembersChanged();
  return true;
}

// Indy calls this again and again while the connection lasts, one line a call. An exception leaves
// it and ends the connection, which leads to ServerDisconnect.
void TChatHost::ServerExecute(TIdContext* context) {
  TIdIOHandler* io = context->GetConnection();
  if (!io->Connected()) return;
  TChatLine line = TChatLine::Parse(io->ReadLn(TIdTextEncoding::UTF16LE, CHAT_MAX_LINE_LENGTH));
  auto& client = *static_cast<TClient*>(context->Data);
  client.LastLine = std::chrono::steady_clock::now();

  // Taken after the blocking read, so a silent connection holds nobody up, and kept through the
  // relay, so lines are queued in the order they were acted on. The main thread must never take
  // it: it would wait for a thread that waits for it.
  std::lock_guard<std::mutex> lineLock(p_CS);
  TRelayDecision decision = DecideRelay(line, client.Name);
  if (!decision.Act) return;
  const std::string& tag = line.Tag();
  if (tag == ChatTag::Connect) {
    // Cut before the check, because the table holds cut names. Of two names of 120 bytes that
    // share their first 100, the second would otherwise differ from the stored entry, pass, and be
    // stored as its double.
    std::string name = CutToAnsiBytes(line.Field(2), CHAT_MAX_NAME_BYTES);
    bool joined = false;
    // The member counts as joined before the main thread goes on: a line it
    // broadcasts right after the welcome reaches the newcomer too.
    TThread::Synchronize(nullptr, [&] {
      joined = JoinMember(context, line.Field(1), name);
      if (!joined) return;
      std::lock_guard<std::mutex> lock(p_clientsLock);
      client.Name = name;
      client.Joined = true;
    });
    if (!joined) throw EZqError("Refused the member name \"" + name + "\"");
  } else if (tag == ChatTag::Message) {
    std::optional<std::string> text = ChatMessageText(line.Raw);
    if (!text) throw EZqError("A chat message without its text");
    TThread::Synchronize(nullptr, [&] { p_view.HostChatText(client.Name, *text); });
  } else if (tag == ChatTag::SendFile) {
    if (std::optional<TFileOffer> offer = ReadFileOffer(line)) TakeOffer(client, *offer);
  } else if (tag == ChatTag::SendFileReq) {
    ServeRequest(client, line.Field(2));
  } else if (tag == ChatTag::Camera || tag == ChatTag::Sync || tag == ChatTag::SyncStart ||
             tag == ChatTag::SyncEnd) {
    bool read = true;
    TThread::Synchronize(nullptr, [&] { read = p_view.HostViewLine(line); });
    if (!read) throw EZqError("A view line that does not read");
  } else if (tag == ChatTag::ScenarioStart) {
    TThread::Synchronize(nullptr, [&] { p_view.HostScenarioStart(client.Name); });
  }
  // Reached only when nothing above raised, so a refused join or a view line that does not read
  // goes to no other member.
  Relay(client, decision);
}

void TChatHost::Relay(TClient& sender, const TRelayDecision& decision) {
  if (!decision.Relay) return;
  std::lock_guard<std::mutex> lock(p_clientsLock);
  for (auto& client : p_clients) {
    if (!client->Joined || (client.get() == &sender && !decision.BackToSender)) continue;
    client->Outbox->Post(decision.Line);
  }
}

// Takes the client out of p_clients first, so nothing more is queued for it, and frees it outside
// the lock. Its member goes next, and the leaving line last.
void TChatHost::ServerDisconnect(TIdContext* context) {
  bool joined = false;
  std::unique_ptr<TClient> gone;
  {
    std::lock_guard<std::mutex> lock(p_clientsLock);
    auto it = std::find_if(p_clients.begin(), p_clients.end(), [&](const auto& c) { return c->Context == context; });
    if (it == p_clients.end()) return;
    joined = (*it)->Joined;
    gone = std::move(*it);
    p_clients.erase(it);
  }
  // Its writer ends at once: the connection is closed; so does its file
  // connection, and its offers are no longer waited for.
  if (gone->File) gone->File->GetConnection()->Close();
  ForgetOffersOf(gone->Id);
  gone.reset();
  context->Data = nullptr;
  if (!joined) return;
  std::lock_guard<std::mutex> lineLock(p_CS);
  std::string name;
  TThread::Synchronize(nullptr, [&] {
    auto it = std::find_if(p_members.begin(), p_members.end(),
                           [&](const TChatMember& m) { return m.Connection == context; });
    if (it == p_members.end()) return;
    // Taken before the erase and used for all three tables. With the host, A and B at 0, 1 and 2,
    // A leaving erases entry 1 in each and B moves to 1 in all.
    auto index = it - p_members.begin();
    name = it->Name;
    p_members.erase(it);
    p_players.erase(p_players.begin() + index);
    p_driverInf.erase(p_driverInf.begin() + index);
    p_view.HostMemberLeft(static_cast<int>(index), name);
    p_view.HostMembersChanged();
  });
  if (!name.empty()) Broadcast(DisconnectLine(name), true);
}

// ---------------------------------------------------------------- files

uint16_t TChatHost::FilePort() {
  return p_fileServer.GetActive() && p_fileServer.GetBindings().Count() > 0
             ? p_fileServer.GetBindings().GetItem(0)->GetPort()
             : 0;
}

bool TChatHost::OfferFile(const std::string& path) {
  const std::optional<std::string> line = OfferLineFor(p_myName, path);
  if (!line) return false;
  {
    // Recorded before the broadcast: a member may ask at once, and ServeRequest serves a path only
    // if it finds it. The entry stays until Stop, so later requests are served as well.
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_ownOffers.insert(path);
  }
  Broadcast(*line, true);
  return true;
}

void TChatHost::FileConnect(TIdContext* context) {
  // A client opens its file connection right after its chat connection:
  // it belongs to the earliest chat connection from its address that has
  // none yet, and to nobody else.
  // The two are accepted on threads of their own: the chat connection may
  // still be on its way.
  const std::string ip = context->GetConnection()->GetPeerIP();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do {
    {
      std::lock_guard<std::mutex> lock(p_clientsLock);
      for (auto& client : p_clients) {
        // Clients that share an address are paired in accept order: with A and B behind one, the
        // first file connection goes to A and the second to B, as A is taken by then.
        if (client->File || client->Context->GetConnection()->GetPeerIP() != ip) continue;
        client->File = context;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end && context->GetConnection()->Connected());
  throw EZqError("A file connection from " + ip + " without its chat connection");
}

// SendFileTo writes under this same lock, so the connection cannot be let go of in the middle of a
// file. Nothing matches when the client has left already.
void TChatHost::FileDisconnect(TIdContext* context) {
  std::lock_guard<std::mutex> lock(p_clientsLock);
  for (auto& client : p_clients)
    if (client->File == context) client->File = nullptr;
}

void TChatHost::FileExecute(TIdContext* context) {
  TIdIOHandler* io = context->GetConnection();
  // Waits for bytes in short rounds, so a stop ends it soon.
  if (!io->Readable(100)) return;
  std::lock_guard<std::mutex> receipt(p_CS2);
  // Ids start at 1, so 0 means the connection belongs to no client.
  int owner = 0;
  {
    std::lock_guard<std::mutex> lock(p_clientsLock);
    for (auto& client : p_clients)
      if (client->File == context) owner = client->Id;
  }
  std::optional<TPendingFile> pending;
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    if (p_pending && owner != 0 && p_pending->Owner == owner) {
      // From here ForgetOffersOf leaves the entry alone; ReceiveFile clears it on success and
      // failure alike.
      p_pending->Receiving = true;
      pending = p_pending;
    }
  }
  // Bytes nobody asked this connection for are never stored.
  if (!pending) throw EZqError("Bytes on a file connection that has no file coming");
  ReceiveFile(io, *pending);
}

// The pending lock is taken only for short updates, never during the reading, so offers and
// requests are still handled meanwhile.
void TChatHost::ReceiveFile(TIdIOHandler* io, const TPendingFile& pending) {
  const TFileOffer& offer = pending.Offer;
  std::string text;
  std::vector<int> waiting;
  try {
    const std::filesystem::path stored = StoreReceivedFile(p_receiveFolder, offer, [io](char* data, size_t size) {
      const TIdBytes bytes = io->ReadBytes(size);
      std::memcpy(data, bytes.data(), size);
    });
    text = offer.ShortName + "を受信しました。";
    std::lock_guard<std::mutex> lock(p_pendingLock);
    // Noting the copy and taking the waiting list under one lock loses no request: an earlier one
    // is in the list, a later one finds the copy. The [] makes an empty entry when nobody waits,
    // which the erase removes.
    p_received[offer.Path] = stored;
    waiting = std::move(p_waiting[offer.Path]);
    p_waiting.erase(offer.Path);
  } catch (const std::exception& e) {
    text = offer.ShortName + ": " + e.what();
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_waiting.erase(offer.Path);
  }
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_pending.reset();
  }
  ShowFileText(text);
  for (int member : waiting) SendFileTo(member, p_receiveFolder / offer.ShortName, offer.ShortName);
  // Must follow the reset above, as a set p_pending makes it return at once.
  RequestNextFile();
}

void TChatHost::TakeOffer(const TClient& client, const TFileOffer& offer) {
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_offers.push_back({offer, client.Id, false});
  }
  RequestNextFile();
}

// Asks for the next file unless one is pending. The loop is for empty files: with offers of 0, 0
// and 5000 bytes, the first two are stored here and the third is asked for, after which
// ReceiveFile calls this again.
void TChatHost::RequestNextFile() {
  for (;;) {
    TPendingFile next;
    {
      std::lock_guard<std::mutex> lock(p_pendingLock);
      // One file at a time: the next is asked for once this one is in.
      if (p_pending || p_offers.empty()) return;
      // Claimed under the lock that checked it, so two threads cannot both ask for a file.
      p_pending = p_offers.front();
      p_offers.pop_front();
      next = *p_pending;
    }
    if (next.Offer.Size == 0) {
      // Nothing will come on the wire for it: stored at once.
      std::filesystem::path stored;
      try {
        stored = StoreReceivedFile(p_receiveFolder, next.Offer, [](char*, size_t) {});
        ShowFileText(next.Offer.ShortName + "を受信しました。");
      } catch (const std::exception& e) {
        ShowFileText(next.Offer.ShortName + ": " + e.what());
      }
      std::vector<int> waiting;
      {
        std::lock_guard<std::mutex> lock(p_pendingLock);
        if (!stored.empty()) p_received[next.Offer.Path] = stored;
        p_pending.reset();
        waiting = std::move(p_waiting[next.Offer.Path]);
        p_waiting.erase(next.Offer.Path);
      }
      for (int member : waiting) SendFileTo(member, p_receiveFolder / next.Offer.ShortName, next.Offer.ShortName);
      continue;
    }
    // An owner that has just left gets no request; its ServerDisconnect then calls ForgetOffersOf,
    // which frees p_pending and moves the queue on.
    std::lock_guard<std::mutex> lock(p_clientsLock);
    for (auto& client : p_clients)
      if (client->Id == next.Owner)
        client->Outbox->Post(SendFileReqLine(p_myName, next.Offer.Path));
    return;
  }
}

void TChatHost::ForgetOffersOf(int owner) {
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    std::erase_if(p_offers, [&](const TPendingFile& f) { return f.Owner == owner; });
    // A file on its way ends with its connection; one only asked for is given up.
    if (p_pending && p_pending->Owner == owner && !p_pending->Receiving) p_pending.reset();
  }
  RequestNextFile();
}

// The host's own offers win over received copies of the same path. Raising here ends the
// requester's connection.
void TChatHost::ServeRequest(const TClient& requester, const std::string& path) {
  std::filesystem::path file;
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    if (p_ownOffers.count(path)) {
      file = path;
    } else if (auto it = p_received.find(path); it != p_received.end()) {
      file = it->second;
    } else {
      // A relayed offer whose copy is still coming is served on arrival;
      // a path nobody offered gets nothing.
      const bool coming = (p_pending && p_pending->Offer.Path == path) ||
                          std::any_of(p_offers.begin(), p_offers.end(),
                                      [&](const TPendingFile& f) { return f.Offer.Path == path; });
      // Ids, not pointers, are kept: the requester may have left by the time the file is in, and
      // SendFileTo then finds nobody.
      if (coming) p_waiting[path].push_back(requester.Id);
      return;
    }
  }
  if (!std::filesystem::is_regular_file(file))
    throw EZqError("The requested file " + file.string() + " cannot be opened");
  SendFileTo(requester.Id, file, GetShortFileName(path));
}

bool TChatHost::SendFileTo(int member, const std::filesystem::path& file, const std::string& shortName) {
  if (!std::filesystem::is_regular_file(file)) return false;
  // A member's file connection may still be on its way when its first
  // request comes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    // Taken afresh each round, so FileConnect can set File in between, and the client is looked up
    // anew, as it may leave meanwhile. During the writing the lock stays held, which keeps io
    // valid.
    std::unique_lock<std::mutex> lock(p_clientsLock);
    auto it = std::find_if(p_clients.begin(), p_clients.end(), [&](const auto& c) { return c->Id == member; });
    if (it == p_clients.end()) return false;
    if (!(*it)->File) {
      lock.unlock();
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    TIdIOHandler* io = (*it)->File->GetConnection();
    try {
      if (!SendFileBytes(file, [io](const char* data, size_t size) { io->Write(TIdBytes(data, data + size)); }))
        return false;
    } catch (const std::exception&) {
      // The member's file connection broke: it ends, and so does the file.
      return false;
    }
    break;
  }
  // Outside the loop's lock, since this waits for the main thread, which may itself be waiting for
  // p_clientsLock.
  ShowFileText(shortName + "を送信しました。");
  return true;
}

// p_stopping is read inside the call, as it belongs to the main thread; during Stop the text is
// dropped.
void TChatHost::ShowFileText(const std::string& text) {
  TThread::Synchronize(nullptr, [&] {
    if (!p_stopping) p_view.HostFileText(text);
  });
}
