// A chat peer in a second process: the Python script beside the tests,
// driven through its standard input and read through its standard output.
// Waiting pumps the main-thread queue, so the station under test goes on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Whether python3 can be started at all.
bool PythonAvailable();

class TChatPeerProcess {
 public:
  // Starts the peer against 127.0.0.1:port and waits until it connected.
  // One that does not read takes nothing after its small receive buffer;
  // fromIP is the loopback address it connects from.
  explicit TChatPeerProcess(unsigned port, bool reads = true, const std::string& fromIP = "127.0.0.1");
  ~TChatPeerProcess();
  TChatPeerProcess(const TChatPeerProcess&) = delete;
  TChatPeerProcess& operator=(const TChatPeerProcess&) = delete;

  // One line of UTF-16LE text, as the script encodes it.
  void Send(const std::string& text);
  void SendRaw(const std::string& hex);
  // count lines at once: text followed by 0 to count - 1.
  void SendMany(int count, const std::string& text);
  // One datagram to 127.0.0.1:port from a socket bound to ip; what comes
  // back to it is printed "udp IP: TEXT".
  void SendDatagram(const std::string& ip, unsigned port, const std::string& text);
  void Close();

  // Pumps the main-thread queue until `done` holds for the lines so far or
  // the time is up; answers whether it held.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, int timeoutMs = 5000);
  // Until the peer printed exactly this line.
  bool WaitForLine(const std::string& line, int timeoutMs = 5000);
  // What it printed so far ("got: ...", "closed" ...).
  std::vector<std::string> Lines();
  // Only the received lines, without "got: ".
  std::vector<std::string> Received();
  bool ClosedByStation();

 private:
  void Command(const std::string& line);
  int p_pid = -1;
  int p_in = -1, p_out = -1;
  std::thread p_reader;
  std::mutex p_lock;
  std::vector<std::string> p_lines;
};

// Pumps the main-thread queue for a while (the station's threads hand work
// to it): until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
