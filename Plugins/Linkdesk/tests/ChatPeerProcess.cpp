/*
 * Runs the Python chat peer as a child process and turns its output into lines that tests can wait
 * for. The constructor forks, joins both sides with two pipes and starts a reader thread that
 * fills p_lines under p_lock. Commands travel the other way as text lines through p_in. The
 * waiting functions poll copies of p_lines while CheckSynchronize runs work queued for the main
 * thread. Close ends the commands, and the destructor then collects the child before it joins the
 * reader.
 */
#include "ChatPeerProcess.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "Vcl/Thread.h"

bool PythonAvailable() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. The limit is real time, which VclAdvanceClock does not move.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    CheckSynchronize(5);
  }
  return true;
}

TChatPeerProcess::TChatPeerProcess(unsigned port, bool reads, const std::string& fromIP) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
  p_pid = fork();
  if (p_pid < 0) throw std::runtime_error("fork failed");
  if (p_pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // If the child kept its copy of this write end, it would never see the end of its input when
    // the parent closes p_in.
    close(toChild[1]);
    close(fromChild[0]);
    std::string portText = std::to_string(port);
    const std::string from = "--from=" + fromIP;
    // For a reading peer the first null ends the argument list and the second is surplus;
    // otherwise --no-read is the last argument.
    execlp("python3", "python3", TV_LINKDESK_PEER, portText.c_str(), from.c_str(),
           reads ? static_cast<char*>(nullptr) : "--no-read", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  close(toChild[0]);
  // With this write end still open here, the reader's read would not report the end of output
  // after the child exits.
  close(fromChild[1]);
  p_in = toChild[1];
  p_out = fromChild[0];
  p_reader = std::thread([this] {
    std::string pending;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(p_out, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      // One read may bring several lines or part of one: "ab\ncd" stores "ab" and keeps "cd" until
      // its line end arrives.
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::lock_guard<std::mutex> lock(p_lock);
        p_lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  });
  if (!WaitForLine("connected")) throw std::runtime_error("the peer did not connect");
}

TChatPeerProcess::~TChatPeerProcess() {
  Close();
  if (p_in >= 0) close(p_in);
  if (p_pid > 0) {
    int status = 0;
    // Gives the child about 3 seconds, 300 rounds of 10 ms, to leave by itself. Once it has been
    // collected here, the next waitpid returns -1 rather than 0, so no kill follows.
    for (int i = 0; i < 300 && waitpid(p_pid, &status, WNOHANG) == 0; ++i) CheckSynchronize(10);
    if (waitpid(p_pid, &status, WNOHANG) == 0) {
      kill(p_pid, SIGKILL);
      waitpid(p_pid, &status, 0);
    }
  }
  // The reader still uses p_out, so it must finish before the descriptor is closed.
  if (p_reader.joinable()) p_reader.join();
  if (p_out >= 0) close(p_out);
}

void TChatPeerProcess::Command(const std::string& line) {
  if (p_in < 0) return;
  std::string text = line + "\n";
  if (write(p_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("the peer does not take commands");
}

void TChatPeerProcess::Send(const std::string& text) { Command("send " + text); }
void TChatPeerProcess::SendRaw(const std::string& hex) { Command("raw " + hex); }
void TChatPeerProcess::SendDatagram(const std::string& ip, unsigned port, const std::string& text) {
  Command("udp " + ip + " " + std::to_string(port) + " " + text);
}
void TChatPeerProcess::SendMany(int count, const std::string& text) {
  Command("many " + std::to_string(count) + " " + text);
}

void TChatPeerProcess::Close() {
  if (p_in < 0) return;
  Command("close");
  close(p_in);
  // Makes a second Close, and any later Command, do nothing.
  p_in = -1;
}

bool TChatPeerProcess::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, int timeoutMs) {
  return PumpUntil([&] { return done(Lines()); }, timeoutMs);
}

bool TChatPeerProcess::WaitForLine(const std::string& line, int timeoutMs) {
  return WaitUntil(
      [&](const std::vector<std::string>& lines) {
        for (const std::string& l : lines)
          if (l == line) return true;
        return false;
      },
      timeoutMs);
}

std::vector<std::string> TChatPeerProcess::Lines() {
  // The reader thread may append at any moment, so callers get a copy taken under the lock.
  std::lock_guard<std::mutex> lock(p_lock);
  return p_lines;
}

std::vector<std::string> TChatPeerProcess::Received() {
  std::vector<std::string> received;
  for (const std::string& l : Lines())
    if (l.rfind("got: ", 0) == 0) received.push_back(l.substr(5));
  return received;
}

bool TChatPeerProcess::ClosedByStation() {
  for (const std::string& l : Lines())
    if (l == "closed") return true;
  return false;
}
