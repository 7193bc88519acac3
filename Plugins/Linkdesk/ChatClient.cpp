#include "ChatClient.h"

#include <algorithm>

#include "DriveShare.h"
#include "LinkdeskClock.h"

void TClientHandleThread::Execute() {
  TIdIOHandler* io = p_client->p_tcp.GetIOHandler();
  try {
    while (!Terminated() && io->Connected()) {
      std::string line = io->ReadLn(TIdTextEncoding::UTF16LE, CHAT_MAX_LINE_LENGTH);
      Synchronize([&] { p_client->HandleLine(line); });
    }
  } catch (const std::exception&) {
    // A closed or broken connection, or an overlong line: reading ends.
  }
  // Connected() now answers false: that is the closed notice.
  io->Close();
}

void TUDPClientHandleThread::Execute() {
  TIdBytes data;
  try {
    while (!Terminated()) {
      std::string ip;
      TIdPort port = 0;
      // Bounded, so a disconnect ends the wait soon.
      if (p_client->p_udp.ReceiveBuffer(data, 100, ip, port) <= 0) continue;
      // Only the host's answers count: anyone else could move the cars.
      if (ip != p_client->p_hostIP || port != p_client->p_udp.GetPort()) continue;
      std::string text(data.begin(), data.end());
      Synchronize([&] { p_client->HandleDrive(text); });
    }
  } catch (const std::exception&) {
    // The socket failed: no more answers.
  }
}

TChatClient::~TChatClient() { Disconnect(); }

void TChatClient::Connect(const std::string& host, uint16_t port, const std::string& guid,
                          const std::string& nickname, uint16_t dsPort) {
  Disconnect();
  p_tcp.SetHost(host);
  p_tcp.SetPort(port);
  p_tcp.Connect();
  TIdIOHandler* io = p_tcp.GetIOHandler();
  io->SetDefStringEncoding(TIdTextEncoding::UTF16LE);
  try {
    io->WriteLn(ConnectLine(guid, nickname), TIdTextEncoding::UTF16LE);
  } catch (...) {
    p_tcp.Disconnect();
    throw;
  }
  p_outbox = Create<TChatOutbox>(io, TChatSendLimits());
  p_outbox->Start();
  p_reader = Create<TClientHandleThread>(this);
  p_reader->Start();
  p_hostIP = io->GetPeerIP();
  p_udp.SetHost(p_hostIP);
  p_udp.SetPort(dsPort);
  try {
    p_udp.SetActive(true);
  } catch (...) {
    Disconnect();
    throw;
  }
  p_udpReader = Create<TUDPClientHandleThread>(this);
  p_udpReader->Start();
}

void TChatClient::Disconnect() {
  // Lines the reader still hands over while it ends change nothing.
  p_closing = true;
  if (TIdIOHandler* io = p_tcp.GetIOHandler()) io->Close();
  // Freeing the reader waits for it and drops what it still had queued.
  p_reader.reset();
  p_udpReader.reset();
  p_udp.SetActive(false);
  p_outbox.reset();
  p_tcp.Disconnect();
  p_memberList.clear();
  p_driverInf.clear();
  p_closing = false;
}

bool TChatClient::Send(const std::string& line) { return p_outbox && p_outbox->Post(line); }

bool TChatClient::SendDrive(const std::string& datagram) {
  if (!p_udpReader) return false;
  try {
    p_udp.SendBuffer(TIdBytes(datagram.begin(), datagram.end()));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

int TChatClient::HandleDrive(const std::string& text) {
  if (p_closing || text.empty()) return 0;
  return ApplyDriveAnswer(p_driverInf, p_memberList, text, ToDateTime(LinkdeskNow()));
}

void TChatClient::HandleLine(const std::string& raw) {
  if (p_closing) return;
  TChatLine line = TChatLine::Parse(raw);
  const std::string& tag = line.Tag();
  if (tag != ChatTag::None) p_view.ClientLineReceived(raw);
  if (tag == ChatTag::Message) {
    std::optional<std::string> text = ChatMessageText(raw);
    if (text && line.Has(2)) p_view.ClientChatText(line.Field(1), *text);
  } else if (tag == ChatTag::Connect) {
    if (!line.Has(3)) return;
    const std::string& name = line.Field(2);
    p_view.ClientMemberJoined(name);
    p_memberList.push_back(name);
    p_driverInf.resize(p_memberList.size());
    p_driverInf.back() = NewDriverInf(name);
    p_view.ClientMembersChanged();
  } else if (tag == ChatTag::Disconnect) {
    if (!line.Has(2)) return;
    const std::string& name = line.Field(1);
    auto it = std::find(p_memberList.begin(), p_memberList.end(), name);
    if (it == p_memberList.end()) return;
    auto index = it - p_memberList.begin();
    p_memberList.erase(it);
    if (index < static_cast<long>(p_driverInf.size())) p_driverInf.erase(p_driverInf.begin() + index);
    p_view.ClientMemberLeft(static_cast<int>(index), name);
    p_view.ClientMembersChanged();
  } else if (tag == ChatTag::DisConnectFrmSvr) {
    // The view disconnects, which waits for this reader: after this line.
    TThread::ForceQueue(p_reader.get(), [this] { p_view.ClientHostClosedChat(); });
  } else if (tag == ChatTag::InUser) {
    p_memberList.assign(line.Items.begin() + 1, line.Items.end());
    p_driverInf.clear();
    for (const std::string& name : p_memberList) p_driverInf.push_back(NewDriverInf(name));
    p_view.ClientMembersChanged();
  }
}
