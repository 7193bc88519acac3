#include "ChatHost.h"

#include <algorithm>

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
}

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
  try {
    p_dsServer.SetActive(true);
  } catch (...) {
    p_server.SetActive(false);
    throw;
  }
  p_members.clear();
  AddMember(myName, nullptr, myGUID);
}

void TChatHost::Stop() {
  // While the connections close, the main thread still runs their work:
  // nobody joins and nobody is announced as leaving any more.
  p_stopping = true;
  p_members.clear();
  p_players.clear();
  p_driverInf.clear();
  {
    // The goodbye lines broadcast just before get their chance; a member
    // that takes nothing holds the stop up a second at most.
    std::lock_guard<std::mutex> lock(p_clientsLock);
    for (auto& client : p_clients) client->Outbox->CloseWhenSent();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (auto& client : p_clients) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      client->Outbox->WaitSent(static_cast<int>(std::max<int64_t>(0, left.count())));
    }
  }
  p_server.SetActive(false);
  p_dsServer.SetActive(false);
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
  context->Data = client.get();
  context->GetConnection()->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
  client->Outbox = Create<TChatOutbox>(context->GetConnection(), p_limits);
  client->Outbox->Start();
  std::lock_guard<std::mutex> lock(p_clientsLock);
  p_clients.push_back(std::move(client));
}

bool TChatHost::JoinMember(TIdContext* context, const std::string& guid, const std::string& name) {
  if (p_stopping || CheckName(name) != TNameCheck::Ok || name[0] == '*') return false;
  for (const TChatMember& m : p_members)
    if (Unstarred(m.Name) == name) return false;
  p_view.HostMemberJoined(name);
  AddMember(name, context, guid);
  // Queued before the member counts as joined: it comes before any relay.
  static_cast<TClient*>(context->Data)->Outbox->Post(InUserLine(MemberNames()));
  p_view.HostMembersChanged();
  return true;
}

void TChatHost::ServerExecute(TIdContext* context) {
  TIdIOHandler* io = context->GetConnection();
  if (!io->Connected()) return;
  TChatLine line = TChatLine::Parse(io->ReadLn(TIdTextEncoding::UTF16LE, CHAT_MAX_LINE_LENGTH));
  auto& client = *static_cast<TClient*>(context->Data);
  client.LastLine = std::chrono::steady_clock::now();

  std::lock_guard<std::mutex> lineLock(p_CS);
  TRelayDecision decision = DecideRelay(line, client.Name);
  if (!decision.Act) return;
  const std::string& tag = line.Tag();
  if (tag == ChatTag::Connect) {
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
  }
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
  // Its writer ends at once: the connection is closed.
  gone.reset();
  context->Data = nullptr;
  if (!joined) return;
  std::lock_guard<std::mutex> lineLock(p_CS);
  std::string name;
  TThread::Synchronize(nullptr, [&] {
    auto it = std::find_if(p_members.begin(), p_members.end(),
                           [&](const TChatMember& m) { return m.Connection == context; });
    if (it == p_members.end()) return;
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
