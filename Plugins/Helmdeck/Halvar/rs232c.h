// One serial port over termios: the line settings, blocking block and byte
// transfers with time-outs, queue lengths, modem lines and, when line
// handlers are assigned before opening, a comm thread whose events reach
// the handlers on the main thread (through the main-thread queue, which the
// host's loop pumps). A port name ("COM6") opens the device the machine's
// serial device map gives for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "Vcl/Classes.h"
#include "Vcl/VclTypes.h"

class tcommthread;

// Member n stands for bit n of the flag word.
enum rsflow {
  dfBinary, dfParity, dfOutxCtsFlow, dfOutxDsrFlow, dfDtrControl_b0, dfDtrControl_b1, dfDsrSensitivity,
  dfTXContinueOnXoff, dfOutX, dfInX, dfErrorChar, dfNull, dfRtsControl_b0, dfRtsControl_b1, dfAbortOnError
};
using rsflowset = TSet<rsflow>;

// The comm events, as the event mask holds them.
enum : uint32_t {
  EV_RXCHAR = 0x0001, EV_RXFLAG = 0x0002, EV_TXEMPTY = 0x0004, EV_CTS = 0x0008, EV_DSR = 0x0010,
  EV_RLSD = 0x0020, EV_BREAK = 0x0040, EV_ERR = 0x0080, EV_RING = 0x0100
};

// The texts shown (with debug) when an open fails at that step.
inline constexpr const char* RS_OPEN_ERROR = "回線オープンエラー";
inline constexpr const char* RS_BUFFER_SIZE_ERROR = "バッファサイズ設定エラー";
inline constexpr const char* RS_SETTINGS_ERROR = "通信条件設定エラー";
inline constexpr const char* RS_TIMEOUT_ERROR = "タイムアウト時間設定エラー";

class Trs232c : public TObject {
 public:
  Trs232c();
  ~Trs232c() override;
  Trs232c(const Trs232c&) = delete;
  Trs232c& operator=(const Trs232c&) = delete;

  // Settings, read by rsopen only.
  std::string portname = "COM1";
  int bps = 9600;
  int AnsiCharBit = 8;
  std::string stopbit = "1";          // "1", "1.5" or "2"
  std::string paritymode = "無し";     // compared exactly with the accepted texts
  int rxbuffsize = 1024, txbuffsize = 1024;
  int readinterval = 0;
  int rxtimeout = 30000, txtimeout = 30000;  // ms
  int flowflag = 1;                   // only dfBinary
  int XonLim = 0, XoffLim = 0;
  uint8_t XonChar = 17, XoffChar = 19;
  uint8_t ErrorChar = 0, EofChar = 0, EvtChar = 0;
  int packetsize = 0;
  bool debug = false;
  TNotifyEvent OnBREAK, OnCTS, OnDSR, OnERR, OnRING, OnRLSD, OnRXCHAR, OnRXFLAG, OnTXEMPTY, OnPACKET, OnOpen,
      OnClose;

  rsflowset GetFlow() const;
  void SetFlow(rsflowset flow);

  // False when already open or a step fails (the port is then closed again).
  bool rsopen();
  // False when not open; else the result of closing the device.
  bool rsclose();
  bool IsOpen() const { return p_fd >= 0; }

  // Exactly size bytes within rxtimeout; false (and nothing taken) when
  // fewer arrive in time: what came stays queued for the next read.
  bool rsread(void* data, int size);
  // All size bytes within txtimeout.
  bool rswrite(const void* data, int size);
  bool rsreadchar(uint8_t& ch);
  bool rswritechar(uint8_t ch);
  // Byte by byte, pumping the main-thread queue after each on the main
  // thread; stops at the first failure.
  bool rswritestr(const void* data, int size);

  // Bytes waiting in the receive / transmit queue; -1 when closed.
  int rxdatalen();
  int txdatalen();
  // The device's file descriptor while open, else -1.
  int getcommhandle() const { return p_fd; }
  bool getcts();
  bool getdsr();
  bool getring();
  bool getrlsd();
  bool set_rts(bool flag);
  bool set_dtr(bool flag);
  // Drops what has been received and not read.
  void BufferClear();

  // Posts the handlers of the comm thread's last event mask, in the order
  // break, CTS, DSR, error, ring, RLSD, packet, character, event
  // character, transmit empty.
  void event_proc();
  // The receive queue length the last receive event saw.
  int GetDataSize() const { return p_dataSize; }
  bool HasCommThread() const { return p_commthd != nullptr; }

 private:
  friend class tcommthread;
  int p_fd = -1;
  uint32_t p_eventMask = 0;
  int p_dataSize = 0;
  int p_rxTimeout = 0, p_txTimeout = 0;  // as opened
  uint8_t p_evtChar = 0;
  tcommthread* p_commthd = nullptr;  // owned
  std::mutex p_rxLock;
  std::condition_variable p_rxArrived;
  std::string p_rxPending;  // read from the device, not yet taken
  std::atomic<bool> p_txBusy{false};
  std::mutex p_txLock;  // one write at a time, so commands never interleave

  bool FailOpen(const char* message);
  // Moves what the device holds into the pending bytes (p_rxLock held);
  // whether the event character came among them.
  bool FillPending();
  int ModemLines();
};
