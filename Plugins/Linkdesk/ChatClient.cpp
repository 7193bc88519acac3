/*
 * Runs a station's link to the host over a chat connection, a datagram socket and an optional file
 * connection, each with its own reader thread. The readers hand what they receive to the main
 * thread through Synchronize, so the member list, the car table and the view are touched there
 * alone. Outgoing lines pass through the outbox, except the first, which Connect writes itself.
 * The file thread shares the pending offer with the main thread under p_pendingLock. Disconnect
 * must end the threads before it clears what they use.
 */
#include "ChatClient.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "DriveShare.h"
#include "LinkdeskClock.h"
#include "LinkdeskTexts.h"

void TClientHandleThread::Execute() {
  TIdIOHandler* io = p_client->p_tcp.GetIOHandler();
  try {
    while (!Terminated() && io->Connected()) {
      // Blocks until a line comes; Disconnect closes the handler from the main thread to end the
      // wait.
      std::string line = io->ReadLn(TIdTextEncoding::UTF16LE, CHAT_MAX_LINE_LENGTH);
      // Synchronize returns only after the main thread ran the call, so capturing the local line
      // by reference holds, and lines are handled in the order they came.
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

void TFileClientHandleThread::Execute() {
  TChatClient& c = *p_client;
  TIdIOHandler* io = c.p_fileTcp.GetIOHandler();
  try {
    while (!Terminated() && io->Connected()) {
      bool pending = false, stale = false;
      {
        // The wait releases the lock, so RequestNextFile can set the pending offer meanwhile; its
        // notify ends the wait early. The 100 ms limit lets the loop notice termination or a
        // closed connection.
        std::unique_lock<std::mutex> lock(c.p_pendingLock);
        // Without a file asked for, wait for one.
        c.p_pendingArrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return c.p_pending.has_value(); });
        pending = c.p_pending.has_value();
        // Age counts from the request: with kFileWait at 30 s, an offer asked for 31 s ago is
        // stale, but it is given up only if no byte is waiting either.
        stale = pending && std::chrono::steady_clock::now() - c.p_pending->Asked > TChatClient::kFileWait;
      }
      if (!pending) {
        // Bytes nobody asked for are never stored.
        if (io->Readable(0)) break;
        continue;
      }
      if (!io->Readable(100)) {
        if (stale) {
          // No byte came: the next offer may be asked for.
          Synchronize([&] {
            {
              // The inner block frees the lock before RequestNextFile, which takes the same
              // non-recursive mutex and would otherwise deadlock.
              std::lock_guard<std::mutex> lock(c.p_pendingLock);
              c.p_pending.reset();
            }
            c.RequestNextFile();
          });
        }
        continue;
      }
      std::lock_guard<std::mutex> receipt(c.p_CS3);
      TFileOffer offer;
      {
        std::lock_guard<std::mutex> lock(c.p_pendingLock);
        // The offer tested above is still there: while this thread runs, only its own Synchronize
        // calls clear it, and Disconnect does so after the thread has ended. The copy lets the
        // long receipt run without the lock.
        c.p_pending->Receiving = true;
        offer = c.p_pending->Offer;
      }
      std::string text;
      try {
        // StoreReceivedFile pulls the content through this callback. ReadBytes blocks until the
        // asked size is in, and its exception on a broken connection becomes the text shown for
        // the file.
        StoreReceivedFile(c.p_receiveFolder, offer, [io](char* data, size_t size) {
          const TIdBytes bytes = io->ReadBytes(size);
          std::memcpy(data, bytes.data(), size);
        });
        text = offer.ShortName + LinkdeskText(207);
      } catch (const std::exception& e) {
        text = offer.ShortName + ": " + e.what();
      }
      Synchronize([&] {
        {
          std::lock_guard<std::mutex> lock(c.p_pendingLock);
          c.p_pending.reset();
        }
        // While Disconnect is waiting for this thread, the view gets no more file texts.
        if (!c.p_closing) c.p_view.ClientFileText(text);
        c.RequestNextFile();
      });
    }
  } catch (const std::exception&) {
    // The file connection broke: no more files.
  }
  io->Close();
}

TChatClient::~TChatClient() { Disconnect(); }

// The order matters: the connect line goes out before the outbox exists, so no other line can
// precede it, and p_hostIP is set before the datagram reader starts, which compares each sender
// with it. A failure at any step closes what was opened and rethrows.
void TChatClient::Connect(const std::string& host, uint16_t port, const std::string& guid,
                          const std::string& nickname, uint16_t dsPort, uint16_t filePort) {
  // Ends an earlier connection first, so connecting again starts with empty tables and no old
  // threads.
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
  // The peer's numeric address rather than the given host, which may be a name and would then
  // never equal a datagram's sender.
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
  p_nickname = nickname;
  // Without a file connection p_fileReader stays null, and OfferFile, SendOwnFile and incoming
  // offers all test that and do nothing.
  if (filePort == 0) return;
  // Right after the chat connection, so the host pairs the two.
  p_fileTcp.SetHost(p_hostIP);
  p_fileTcp.SetPort(filePort);
  try {
    p_fileTcp.Connect();
  } catch (...) {
    Disconnect();
    throw;
  }
  p_fileReader = Create<TFileClientHandleThread>(this);
  p_fileReader->Start();
}

bool TChatClient::OfferFile(const std::string& path) {
  if (!p_outbox || !p_fileReader) return false;
  const std::optional<std::string> line = OfferLineFor(p_nickname, path);
  if (!line) return false;
  // Recorded before the offer is sent, as SendOwnFile answers requests only for paths found here.
  p_ownOffers.insert(path);
  return Send(*line);
}

// Loops only past empty files: queued sizes 0, 0, 500 store two files at once, then request the
// third and return. It runs after each new offer and whenever the pending one is finished or given
// up.
void TChatClient::RequestNextFile() {
  for (;;) {
    TFileOffer next;
    {
      std::lock_guard<std::mutex> lock(p_pendingLock);
      // One file at a time: the next is asked for once this one is in.
      if (p_pending || p_offers.empty()) return;
      next = p_offers.front();
      p_offers.pop_front();
      if (next.Size > 0) {
        // Set before the request is sent; otherwise the file thread could meet the first bytes
        // with nothing pending and close the connection.
        p_pending = TPendingFile{next, std::chrono::steady_clock::now(), false};
        p_pendingArrived.notify_all();
      }
    }
    if (next.Size > 0) {
      Send(SendFileReqLine(p_nickname, next.Path));
      return;
    }
    // Nothing comes on the wire for an empty file: stored at once.
    try {
      StoreReceivedFile(p_receiveFolder, next, [](char*, size_t) {});
      p_view.ClientFileText(next.ShortName + LinkdeskText(207));
    } catch (const std::exception& e) {
      p_view.ClientFileText(next.ShortName + ": " + e.what());
    }
  }
}

// Runs on the main thread from HandleLine, and the file's bytes are written before it returns. The
// path must match the offered one exactly.
void TChatClient::SendOwnFile(const std::string& path) {
  // Only a file this station offered goes out.
  if (!p_ownOffers.count(path) || !p_fileReader) return;
  TIdIOHandler* io = p_fileTcp.GetIOHandler();
  try {
    if (!SendFileBytes(path, [io](const char* data, size_t size) { io->Write(TIdBytes(data, data + size)); })) return;
  } catch (const std::exception&) {
    return;  // the file connection broke
  }
  p_view.ClientFileText(GetShortFileName(path) + LinkdeskText(206));
}

void TChatClient::Disconnect() {
  // Lines the reader still hands over while it ends change nothing.
  p_closing = true;
  // Closing the handler makes the reader's blocked ReadLn fail, so freeing the thread next does
  // not wait for another line.
  if (TIdIOHandler* io = p_tcp.GetIOHandler()) io->Close();
  // Freeing the reader waits for it and drops what it still had queued.
  p_reader.reset();
  p_udpReader.reset();
  if (TIdIOHandler* io = p_fileTcp.GetIOHandler()) io->Close();
  // Must come before the pending offer is cleared, because the thread reads it without testing it
  // again during a receipt.
  p_fileReader.reset();
  p_fileTcp.Disconnect();
  {
    std::lock_guard<std::mutex> lock(p_pendingLock);
    p_pending.reset();
    p_offers.clear();
  }
  p_ownOffers.clear();
  p_udp.SetActive(false);
  // The outbox writes through the chat connection's handler, so it goes before that connection is
  // taken down.
  p_outbox.reset();
  p_tcp.Disconnect();
  p_memberList.clear();
  p_driverInf.clear();
  // Cleared last, so a later Connect handles lines again.
  p_closing = false;
}

bool TChatClient::Send(const std::string& line) { return p_outbox && p_outbox->Post(line); }

bool TChatClient::SendDrive(const std::string& datagram) {
  // The datagram reader exists only while the station is connected, so it stands for an open
  // socket here.
  if (!p_udpReader) return false;
  try {
    p_udp.SendBuffer(TIdBytes(datagram.begin(), datagram.end()));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

int TChatClient::HandleDrive(const std::string& text) {
  // Answers that arrive while closing, or while the view takes none, are dropped, not kept for
  // later.
  if (p_closing || text.empty() || !p_view.ClientTakesDrives()) return 0;
  const int updated = ApplyDriveAnswer(p_driverInf, p_memberList, text, ToDateTime(LinkdeskNow()));
  if (updated > 0) p_view.ClientDrivesUpdated();
  return updated;
}

// Dispatches one line by its tag. Lines with too few fields are logged by the view but change
// nothing, and an unknown tag is ignored after the log.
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
    // The car table runs parallel to the member list: entry i belongs to member i. Resizing to the
    // list's length restores that before the last entry is filled.
    p_driverInf.resize(p_memberList.size());
    p_driverInf.back() = NewDriverInf(name);
    p_view.ClientMembersChanged();
  } else if (tag == ChatTag::Disconnect) {
    if (!line.Has(2)) return;
    const std::string& name = line.Field(1);
    auto it = std::find(p_memberList.begin(), p_memberList.end(), name);
    if (it == p_memberList.end()) return;
    // Taken before the erase, which invalidates the iterator; the same index then removes the car
    // entry and tells the view where the member stood.
    auto index = it - p_memberList.begin();
    p_memberList.erase(it);
    if (index < static_cast<long>(p_driverInf.size())) p_driverInf.erase(p_driverInf.begin() + index);
    p_view.ClientMemberLeft(static_cast<int>(index), name);
    p_view.ClientMembersChanged();
  } else if (tag == ChatTag::DisConnectFrmSvr) {
    // The view disconnects, which waits for this reader: after this line.
    TThread::ForceQueue(p_reader.get(), [this] { p_view.ClientHostClosedChat(); });
  } else if (tag == ChatTag::SendFile) {
    if (!p_fileReader) return;
    if (std::optional<TFileOffer> offer = ReadFileOffer(line)) {
      {
        std::lock_guard<std::mutex> lock(p_pendingLock);
        // Queued even while another file is pending; RequestNextFile then returns at once and the
        // offer waits its turn.
        p_offers.push_back(*offer);
      }
      RequestNextFile();
    }
  } else if (tag == ChatTag::SendFileReq) {
    SendOwnFile(line.Field(2));
  } else if (tag == ChatTag::Camera || tag == ChatTag::Sync || tag == ChatTag::SyncStart ||
             tag == ChatTag::SyncEnd) {
    p_view.ClientViewLine(line);
  } else if (tag == ChatTag::ScenarioStart) {
    if (line.Has(2)) p_view.ClientScenarioStart(line.Field(1));
  } else if (tag == ChatTag::InUser) {
    // Replaces the whole list with the names after the tag, so "tag,A,B" gives A and B. The car
    // table is rebuilt to match, which drops the state of cars already known.
    p_memberList.assign(line.Items.begin() + 1, line.Items.end());
    p_driverInf.clear();
    for (const std::string& name : p_memberList) p_driverInf.push_back(NewDriverInf(name));
    p_view.ClientMembersChanged();
  }
}
