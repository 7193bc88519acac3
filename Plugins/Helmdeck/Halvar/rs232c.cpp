/*
 * Opens a serial device in raw mode, moves bytes with deadlines and turns the comm thread's event
 * masks into queued handler calls. rsopen applies the settings step by step, and a failing step
 * goes through FailOpen, which closes the device again. Received bytes pass through p_rxPending,
 * guarded by p_rxLock: the comm thread fills it when there is one, otherwise rsread does so
 * itself. rsclose has to end that thread before the descriptor is closed, since the thread polls
 * and reads it.
 */
#include "rs232c.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "HelmdeckUtils.h"
#include "HelmdeckMessages.h"
#include "Vcl/Thread.h"
#include "comthd.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TBaud {
  int bps;
  speed_t speed;
};
constexpr TBaud kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

enum class TParity { None, Odd, Even, Mark, Space };
struct TParityText {
  const char* text;
  TParity parity;
};
// Compared exactly, first match wins.
constexpr TParityText kParityTexts[] = {
    {"無し", TParity::None},     {"なし", TParity::None},       {"奇数", TParity::Odd},
    {"きすう", TParity::Odd},    {"ODD", TParity::Odd},         {"odd", TParity::Odd},
    {"ＯＤＤ", TParity::Odd},    {"ｏｄｄ", TParity::Odd},      {"偶数", TParity::Even},
    {"ぐうすう", TParity::Even}, {"EVEN", TParity::Even},       {"even", TParity::Even},
    {"ＥＶＥＮ", TParity::Even}, {"ｅｖｅｎ", TParity::Even},    {"マーク", TParity::Mark},
    {"まーく", TParity::Mark},   {"MARK", TParity::Mark},       {"mark", TParity::Mark},
    {"ＭＡＲＫ", TParity::Mark}, {"ｍａｒｋ", TParity::Mark},    {"スペース", TParity::Space},
    {"すぺーす", TParity::Space}, {"SPACE", TParity::Space},    {"space", TParity::Space},
    {"ＳＰＡＣＥ", TParity::Space}, {"ｓｐａｃｅ", TParity::Space},
};

// A device that cannot carry some bits (a pseudo-terminal keeps neither
// parity nor character size) refuses a request that changes nothing else:
// what counts is that the line now has the speed, stop bits and flow
// control asked for.
bool LineTook(int fd, const termios& wanted) {
  termios now{};
  // errno must still be the one tcsetattr left, so no other call may come between that failure and
  // this check.
  if (errno != EINVAL || tcgetattr(fd, &now) != 0) return false;
  const tcflag_t cflags = CSTOPB | CRTSCTS | CLOCAL | CREAD | PARODD | CMSPAR;
  const tcflag_t iflags = IXON | IXOFF | INPCK;
  return cfgetospeed(&now) == cfgetospeed(&wanted) && (now.c_cflag & cflags) == (wanted.c_cflag & cflags) &&
         (now.c_iflag & iflags) == (wanted.c_iflag & iflags);
}

// Whole milliseconds, rounded down: with 0.4 ms left the result is 0, which the transfer loops
// take as expired.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

Trs232c::Trs232c() = default;

Trs232c::~Trs232c() { rsclose(); }

rsflowset Trs232c::GetFlow() const {
  rsflowset flow;
  // Bits 0 to 14 map straight to the members; the default flowflag of 1 gives a set holding
  // dfBinary alone.
  for (int bit = 0; bit <= dfAbortOnError; ++bit)
    if (flowflag & (1 << bit)) flow.Include(static_cast<rsflow>(bit));
  return flow;
}

// 0x7FFF keeps the fifteen bits up to dfAbortOnError.
void Trs232c::SetFlow(rsflowset flow) { flowflag = static_cast<int>(flow.Bits() & 0x7FFF); }

// Also works when nothing was opened yet (p_fd is -1). It returns false so that rsopen can leave
// with its result directly.
bool Trs232c::FailOpen(const char* message) {
  if (p_fd >= 0) {
    tcflush(p_fd, TCIOFLUSH);
    flock(p_fd, LOCK_UN);
    close(p_fd);
    p_fd = -1;
  }
  if (debug) HelmdeckMessage(THelmdeckMessage::Error, message);
  return false;
}

bool Trs232c::rsopen() {
  // Returns directly rather than through FailOpen, which would close the connection already in
  // use.
  if (p_fd >= 0) return false;
  std::string device = GetCOMPortDevice(portname);
  if (device.empty()) return FailOpen(RS_OPEN_ERROR);
  // O_NONBLOCK is what lets FillPending read until the device is empty and rswrite keep its own
  // deadline. O_NOCTTY keeps the line from becoming the process's controlling terminal.
  p_fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Not shared: a second port on the same device is refused.
  if (p_fd < 0 || flock(p_fd, LOCK_EX | LOCK_NB) != 0) return FailOpen(RS_OPEN_ERROR);
  if (!isatty(p_fd)) return FailOpen(RS_OPEN_ERROR);
  if (rxbuffsize <= 0 || txbuffsize <= 0) return FailOpen(RS_BUFFER_SIZE_ERROR);

  termios line{};
  if (tcgetattr(p_fd, &line) != 0) return FailOpen(RS_SETTINGS_ERROR);
  // Saved before cfmakeraw, which clears PARENB. A stopbit or paritymode text that matches nothing
  // below therefore leaves the device's own setting in force instead of failing the open.
  const tcflag_t keptParity = line.c_cflag & (PARENB | PARODD | CMSPAR);
  const tcflag_t keptStop = line.c_cflag & CSTOPB;
  cfmakeraw(&line);
  line.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CSIZE);
  line.c_cflag |= CLOCAL | CREAD | keptParity | keptStop;
  line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  // The rate must be in the table exactly: 9600 is found, while 14400 ends in RS_SETTINGS_ERROR.
  const TBaud* baud = std::find_if(std::begin(kBauds), std::end(kBauds), [&](const TBaud& b) { return b.bps == bps; });
  if (baud == std::end(kBauds)) return FailOpen(RS_SETTINGS_ERROR);
  cfsetispeed(&line, baud->speed);
  cfsetospeed(&line, baud->speed);
  // 1.5 stop bits is what the line gives for two with five data bits.
  if (stopbit == "1")
    line.c_cflag &= ~CSTOPB;
  else if (stopbit == "1.5" || stopbit == "2")
    line.c_cflag |= CSTOPB;
  for (const TParityText& p : kParityTexts) {
    if (paritymode != p.text) continue;
    line.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (p.parity) {
      case TParity::None: break;
      case TParity::Odd: line.c_cflag |= PARENB | PARODD; break;
      case TParity::Even: line.c_cflag |= PARENB; break;
      // CMSPAR makes the parity bit constant, and PARODD then selects its level: set for mark,
      // clear for space.
      case TParity::Mark: line.c_cflag |= PARENB | PARODD | CMSPAR; break;
      case TParity::Space: line.c_cflag |= PARENB | CMSPAR; break;
    }
    break;
  }
  // Only the low byte counts, and CSIZE was cleared above, so the chosen size can be or-ed in.
  switch (AnsiCharBit & 0xFF) {
    case 5: line.c_cflag |= CS5; break;
    case 6: line.c_cflag |= CS6; break;
    case 7: line.c_cflag |= CS7; break;
    case 8: line.c_cflag |= CS8; break;
    default: return FailOpen(RS_SETTINGS_ERROR);
  }
  const rsflowset flow = GetFlow();
  // The two RTS bits form one number from 0 to 3: a flowflag of 0x2001 gives 2. CRTSCTS covers
  // both directions, so either this value or dfOutxCtsFlow turns it on.
  const int rtsControl = (flowflag >> dfRtsControl_b0) & 3;
  if (flow.Contains(dfOutxCtsFlow) || rtsControl == 2) line.c_cflag |= CRTSCTS;
  if (flow.Contains(dfParity)) line.c_iflag |= INPCK;
  if (flow.Contains(dfOutX)) line.c_iflag |= IXON;
  if (flow.Contains(dfInX)) line.c_iflag |= IXOFF;
  if (XonChar) line.c_cc[VSTART] = XonChar;
  if (XoffChar) line.c_cc[VSTOP] = XoffChar;
  // With both at 0 a read returns at once with whatever is there; all waiting is done by poll or
  // the condition variable.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (tcsetattr(p_fd, TCSANOW, &line) != 0 && !LineTook(p_fd, line)) return FailOpen(RS_SETTINGS_ERROR);

  if (rxtimeout < 0 || txtimeout < 0 || readinterval < 0) return FailOpen(RS_TIMEOUT_ERROR);
  // Transfers use these copies, so changing rxtimeout, txtimeout or EvtChar while the port is open
  // has no effect until the next rsopen.
  p_rxTimeout = rxtimeout;
  p_txTimeout = txtimeout;
  p_evtChar = EvtChar;

  // Built from the handlers assigned at this moment. With none, the mask stays 0, no thread is
  // started and rsread polls the device itself. OnPACKET has no event of its own and shares
  // EV_RXCHAR.
  p_eventMask = 0;
  if (OnBREAK) p_eventMask |= EV_BREAK;
  if (OnCTS) p_eventMask |= EV_CTS;
  if (OnDSR) p_eventMask |= EV_DSR;
  if (OnERR) p_eventMask |= EV_ERR;
  if (OnRING) p_eventMask |= EV_RING;
  if (OnRLSD) p_eventMask |= EV_RLSD;
  if (OnRXCHAR || OnPACKET) p_eventMask |= EV_RXCHAR;
  if (OnRXFLAG) p_eventMask |= EV_RXFLAG;
  if (OnTXEMPTY) p_eventMask |= EV_TXEMPTY;
  BufferClear();
  if (p_eventMask != 0) {
    p_commthd = new tcommthread(this, p_fd);
    p_commthd->AfterConstruction();
    // Reset before Start, because from then on the thread may write it through event_proc.
    p_dataSize = 0;
    p_commthd->Start();
  }
  if (OnOpen) OnOpen(this);
  return true;
}

bool Trs232c::rsclose() {
  if (p_fd < 0) return false;
  if (p_commthd) {
    // The thread has to be finished before its queued events are removed, or it could still post
    // new ones; and those must go before the port closes, since each holds a pointer to this port.
    p_commthd->Terminate();
    p_commthd->WaitFor();
    TThread::RemoveQueuedEvents(p_commthd);
    TObjectFree{}(p_commthd);
    p_commthd = nullptr;
  }
  BufferClear();
  // p_fd is cleared before OnClose runs, so the handler sees a closed port and a nested rsclose
  // returns false. The local copy is what gets unlocked and closed.
  int fd = p_fd;
  p_fd = -1;
  if (OnClose) OnClose(this);
  flock(fd, LOCK_UN);
  return close(fd) == 0;
}

bool Trs232c::FillPending() {
  bool eventChar = false;
  char buffer[4096];
  while (true) {
    // Reads in blocks of up to 4096 bytes until the device has no more; end of input and errors
    // end the loop in the same way.
    ssize_t n = read(p_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // An event character of 0 switches the search off, so a zero byte cannot serve as one.
    if (p_evtChar && std::memchr(buffer, p_evtChar, static_cast<size_t>(n))) eventChar = true;
    p_rxPending.append(buffer, static_cast<size_t>(n));
  }
  return eventChar;
}

bool Trs232c::rsread(void* data, int size) {
  if (p_fd < 0 || size < 0) return false;
  const size_t wanted = static_cast<size_t>(size);
  // One deadline covers the whole block, not each byte. With a time-out of 0 the pending bytes are
  // still checked once before the read fails.
  const auto deadline = Clock::now() + std::chrono::milliseconds(p_rxTimeout);
  std::unique_lock lock(p_rxLock);
  while (true) {
    if (!p_commthd) FillPending();
    // Checked again after each wake-up, so partial arrivals and spurious wake-ups just lead to
    // another wait. A size of 0 succeeds at once.
    if (p_rxPending.size() >= wanted) break;
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    if (p_commthd) {
      // The comm thread reads the device and says when bytes came.
      p_rxArrived.wait_for(lock, std::chrono::milliseconds(left));
    } else {
      // Released while polling, so that rxdatalen and BufferClear on other threads are not held up
      // for the whole time-out.
      lock.unlock();
      pollfd wait{p_fd, POLLIN, 0};
      int ready = poll(&wait, 1, left);
      lock.lock();
      // A hang-up makes poll return immediately, so looping on it would spin. The remaining time
      // is slept away instead, and the next pass looks once more before giving up.
      if (ready > 0 && (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(wait.revents & POLLIN)) {
        // The far end has gone: nothing more will come in this time.
        lock.unlock();
        poll(nullptr, 0, RemainingMs(deadline));
        lock.lock();
      }
    }
  }
  std::memcpy(data, p_rxPending.data(), wanted);
  p_rxPending.erase(0, wanted);
  return true;
}

bool Trs232c::rswrite(const void* data, int size) {
  if (p_fd < 0 || size < 0) return false;
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  std::lock_guard writing(p_txLock);
  // Started after the lock is held, so time spent waiting for another writer does not count
  // against this one.
  const auto deadline = Clock::now() + std::chrono::milliseconds(p_txTimeout);
  size_t done = 0;
  while (done < bytes.size()) {
    // May take only part of the data; the loop continues from done. A false result can therefore
    // follow bytes that have already gone out.
    ssize_t n = write(p_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      p_txBusy = true;
      continue;
    }
    // EAGAIN means the transmit queue is full and EINTR that a signal came in; both lead to
    // another try within the deadline.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    pollfd wait{p_fd, POLLOUT, 0};
    poll(&wait, 1, left);
  }
  return true;
}

bool Trs232c::rsreadchar(uint8_t& ch) { return rsread(&ch, 1); }
bool Trs232c::rswritechar(uint8_t ch) { return rswrite(&ch, 1); }

// Each byte takes the lock and gets a full time-out of its own: ten bytes at 30000 ms may take up
// to 300 seconds, and another thread's write can fall between two of them.
bool Trs232c::rswritestr(const void* data, int size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (int i = 0; i < size; ++i) {
    if (!rswritechar(bytes[i])) return false;
    if (IsMainThread()) CheckSynchronize();
  }
  return true;
}

// Adds what the kernel still holds to what was already moved into p_rxPending. It takes p_rxLock,
// so a caller must not hold it.
int Trs232c::rxdatalen() {
  if (p_fd < 0) return -1;
  int waiting = 0;
  if (ioctl(p_fd, FIONREAD, &waiting) != 0) waiting = 0;
  std::lock_guard lock(p_rxLock);
  return waiting + static_cast<int>(p_rxPending.size());
}

int Trs232c::txdatalen() {
  if (p_fd < 0) return -1;
  int waiting = 0;
  if (ioctl(p_fd, TIOCOUTQ, &waiting) != 0) return 0;
  return waiting;
}

// A closed port and a failed query both give 0, so the four getters then report their line as off.
int Trs232c::ModemLines() {
  int lines = 0;
  if (p_fd < 0 || ioctl(p_fd, TIOCMGET, &lines) != 0) return 0;
  return lines;
}

bool Trs232c::getcts() { return (ModemLines() & TIOCM_CTS) != 0; }
bool Trs232c::getdsr() { return (ModemLines() & TIOCM_DSR) != 0; }
bool Trs232c::getring() { return (ModemLines() & TIOCM_RNG) != 0; }
bool Trs232c::getrlsd() { return (ModemLines() & TIOCM_CAR) != 0; }

bool Trs232c::set_rts(bool flag) {
  // TIOCMBIS and TIOCMBIC change just the bits passed, leaving DTR as it is.
  int bit = TIOCM_RTS;
  return p_fd >= 0 && ioctl(p_fd, flag ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool Trs232c::set_dtr(bool flag) {
  int bit = TIOCM_DTR;
  return p_fd >= 0 && ioctl(p_fd, flag ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

void Trs232c::BufferClear() {
  if (p_fd < 0) return;
  // Writes are complete when they return, so none is pending; what they
  // handed to the line stays, or a purge before a query would cut the
  // commands sent just before it.
  tcflush(p_fd, TCIFLUSH);
  std::lock_guard lock(p_rxLock);
  p_rxPending.clear();
}

void Trs232c::event_proc() {
  // Called on the comm thread; the handlers themselves are queued for the main thread.
  if (!p_commthd) return;
  const uint32_t mask = p_commthd->mask;
  auto post = [this](TNotifyEvent Trs232c::*handler) {
    if (!(this->*handler)) return;
    // Holds the member, not the handler, and tests it again when run: a handler cleared in between
    // is skipped, and a replaced one is called in its new form.
    TThread::Queue(p_commthd, [this, handler] {
      if (this->*handler) (this->*handler)(this);
    });
  };
  if (mask & EV_BREAK) post(&Trs232c::OnBREAK);
  if (mask & EV_CTS) post(&Trs232c::OnCTS);
  if (mask & EV_DSR) post(&Trs232c::OnDSR);
  if (mask & EV_ERR) post(&Trs232c::OnERR);
  if (mask & EV_RING) post(&Trs232c::OnRING);
  if (mask & EV_RLSD) post(&Trs232c::OnRLSD);
  if (mask & EV_RXCHAR) {
    int length = rxdatalen();
    p_dataSize = length;
    // With packetsize 16, a length of 20 posts OnPACKET and then OnRXCHAR and leaves p_dataSize at
    // 0; a length of 10 posts OnRXCHAR alone and leaves 10.
    if (OnPACKET && packetsize > 0 && length >= packetsize) {
      p_dataSize = 0;
      post(&Trs232c::OnPACKET);
    }
    post(&Trs232c::OnRXCHAR);
  }
  if (mask & EV_RXFLAG) post(&Trs232c::OnRXFLAG);
  if (mask & EV_TXEMPTY) post(&Trs232c::OnTXEMPTY);
}
