/*
 * Plays the serial unit at the master end of a pseudo-terminal. A worker thread polls the
 * terminal, cuts the input at each CR, records the command and works out its reply from the
 * simulated state. The setters change that state under the lock the worker takes for each batch of
 * input, so a new value counts from the next batch on. Replies go out after the lock is released,
 * or wait in a queue until the test releases them. A pipe wakes the worker when it must quit or
 * look again at whether to read, and a condition variable wakes tests waiting for a command.
 */
#include "HalvarUnitSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

struct THalvarUnitSim::TImpl {
  int master = -1;
  int slave = -1;  // held open, so the master never sees a hang-up
  // Non-blocking pipe: Wake writes to [1], Run polls [0].
  int wake[2] = {-1, -1};
  std::string devicePath;
  std::thread thread;
  std::atomic<bool> quit{false};

  // Guards the state below. The descriptors and the path above are set before the thread starts
  // and need no lock.
  mutable std::mutex lock;
  mutable std::condition_variable arrived;
  std::vector<THalvarUnitCommand> commands;
  std::string received;
  // The command still without its CR. It outlives one read, so "DM" in one read and the CR in the
  // next still make one command.
  std::string line;
  int errorCode = 0;
  int steeringCount = 0;
  int enabledMode = 3;
  int pollsBeforeReady = 0;
  std::array<int, 6> modes{};
  std::vector<int> actuators;
  THalvarReplyMode replyMode = THalvarReplyMode::Normal;
  std::vector<std::string> held;
  // Replacement replies by query name, each used once.
  std::map<std::string, std::string> garbled;
  bool reading = true;

  // Writes everything despite short writes, waiting up to 10 ms at a time while the terminal is
  // full; another error drops the rest. Callers do not hold the lock, so a wait here does not
  // block the setters.
  void Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd wait{master, POLLOUT, 0};
        poll(&wait, 1, 10);
      } else {
        return;
      }
    }
  }

  // Under the lock: the answer to one command, if any.
  std::string Answer(const std::string& command) {
    std::istringstream words(command);
    std::string name;
    words >> name;
    std::vector<int> values;
    // Stops at the first word that is not an integer: "M 2 1" gives the name "M" and the values 2
    // and 1.
    for (int v; words >> v;) values.push_back(v);
    if (name == "*") {
      modes.fill(0);
    } else if (name == "M" && values.size() == 2 && values[0] >= 0 && values[0] < 6) {
      // Any second value but 1 puts the axis back to mode 0.
      modes[static_cast<size_t>(values[0])] = values[1] == 1 ? enabledMode : 0;
    } else if (name == "G" && values.size() == 1) {
      steeringCount = values[0];
    } else if (name == "G" && values.size() == 6) {
      actuators = values;
    }
    std::string reply;
    if (name == "DE") {
      reply = "DE" + std::to_string(errorCode) + "\r";
    } else if (name == "DM") {
      reply = "DM";
      // Counts down per "DM" and leaves the stored modes alone: with 2 set, two replies show six
      // zeros and the third shows the real modes.
      bool notYet = pollsBeforeReady > 0;
      if (notYet) --pollsBeforeReady;
      for (int mode : modes) reply += " " + std::to_string(notYet ? 0 : mode);
      reply += "\r";
    } else if (name == "DG") {
      reply = "DG " + std::to_string(steeringCount) + "\r";
    } else {
      // An empty answer means that nothing is sent.
      return {};
    }
    // Looked up after the normal reply is built, so a garbled "DM" still uses up one of
    // pollsBeforeReady.
    if (auto it = garbled.find(name); it != garbled.end()) {
      reply = it->second;
      garbled.erase(it);
    }
    return reply;
  }

  void Run() {
    char buffer[512];
    while (!quit) {
      bool wantRead;
      {
        std::lock_guard guard(lock);
        wantRead = reading;
      }
      // With reading off, the master is polled for no input and the bytes stay queued.
      pollfd waits[2] = {{wake[0], POLLIN, 0}, {master, static_cast<short>(wantRead ? POLLIN : 0), 0}};
      if (poll(waits, 2, wantRead ? -1 : 5) <= 0) continue;
      if (waits[0].revents & POLLIN) {
        char drop[16];
        // Empties the pipe, or the next poll would return at once. The read end is non-blocking,
        // so the loop ends when nothing is left.
        while (read(wake[0], drop, sizeof drop) > 0) {
        }
        continue;
      }
      if (!(waits[1].revents & POLLIN)) continue;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) continue;
      // One time per read: commands that arrive together carry the same time.
      auto now = std::chrono::steady_clock::now();
      std::string replies;
      {
        std::lock_guard guard(lock);
        received.append(buffer, static_cast<size_t>(n));
        for (ssize_t i = 0; i < n; ++i) {
          if (buffer[i] != '\r') {
            line.push_back(buffer[i]);
            continue;
          }
          commands.push_back({line, now});
          std::string reply = Answer(line);
          line.clear();
          // Checked after Answer, so a silent unit still carries out its commands.
          if (reply.empty() || replyMode == THalvarReplyMode::Silent) continue;
          if (replyMode == THalvarReplyMode::Held)
            held.push_back(reply);
          else
            replies += reply;
        }
      }
      arrived.notify_all();
      if (!replies.empty()) Send(replies);
    }
  }

  void Wake() {
    char byte = 1;
    (void)!write(wake[1], &byte, 1);
  }
};

THalvarUnitSim::THalvarUnitSim() : p_impl(std::make_unique<TImpl>()) {
  TImpl& s = *p_impl;
  s.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0)
    throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
  // Send relies on this to get EAGAIN from a full terminal instead of blocking.
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  s.devicePath = ptsname(s.master);
  s.slave = open(s.devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s.slave < 0 || pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
  // Raw, so nothing is echoed back; and on settings unlike the protocol's,
  // so that a port shows it set its own.
  termios line{};
  tcgetattr(s.slave, &line);
  cfmakeraw(&line);
  line.c_cflag |= PARENB | CSTOPB | CRTSCTS;
  line.c_iflag |= IXON;
  cfsetispeed(&line, B9600);
  cfsetospeed(&line, B9600);
  tcsetattr(s.slave, TCSANOW, &line);
  // Started last, since Run uses the descriptors opened above.
  s.thread = std::thread([&s] { s.Run(); });
}

THalvarUnitSim::~THalvarUnitSim() {
  TImpl& s = *p_impl;
  // The flag is set before the wake-up, so the worker sees it when poll returns. The join comes
  // before the closing, so no descriptor is closed while Run uses it.
  s.quit = true;
  s.Wake();
  s.thread.join();
  for (int fd : {s.master, s.slave, s.wake[0], s.wake[1]})
    if (fd >= 0) close(fd);
}

const std::string& THalvarUnitSim::DevicePath() const { return p_impl->devicePath; }

void THalvarUnitSim::SetErrorCode(int code) {
  std::lock_guard guard(p_impl->lock);
  p_impl->errorCode = code;
}

void THalvarUnitSim::SetSteeringCount(int count) {
  std::lock_guard guard(p_impl->lock);
  p_impl->steeringCount = count;
}

int THalvarUnitSim::GetSteeringCount() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->steeringCount;
}

// Counts for later "M n 1" commands; axes already enabled keep their mode.
void THalvarUnitSim::SetEnabledMode(int mode) {
  std::lock_guard guard(p_impl->lock);
  p_impl->enabledMode = mode;
}

void THalvarUnitSim::SetAxisMode(int axis, int mode) {
  std::lock_guard guard(p_impl->lock);
  if (axis >= 0 && axis < 6) p_impl->modes[static_cast<size_t>(axis)] = mode;
}

void THalvarUnitSim::SetPollsBeforeReady(int n) {
  std::lock_guard guard(p_impl->lock);
  p_impl->pollsBeforeReady = n;
}

// Replies already held stay held when the mode changes, until they are released or dropped.
void THalvarUnitSim::SetReplyMode(THalvarReplyMode mode) {
  std::lock_guard guard(p_impl->lock);
  p_impl->replyMode = mode;
}

void THalvarUnitSim::ReleaseHeldReplies() {
  std::string bytes;
  {
    std::lock_guard guard(p_impl->lock);
    for (const std::string& reply : p_impl->held) bytes += reply;
    p_impl->held.clear();
  }
  p_impl->Send(bytes);
}

void THalvarUnitSim::DropHeldReplies() {
  std::lock_guard guard(p_impl->lock);
  p_impl->held.clear();
}

void THalvarUnitSim::SetGarbledReply(const std::string& query, const std::string& bytes) {
  std::lock_guard guard(p_impl->lock);
  p_impl->garbled[query] = bytes;
}

void THalvarUnitSim::SendRaw(const std::string& bytes) { p_impl->Send(bytes); }

void THalvarUnitSim::SetReading(bool reading) {
  {
    std::lock_guard guard(p_impl->lock);
    p_impl->reading = reading;
  }
  // Without this the worker could stay in a poll that still waits for input.
  p_impl->Wake();
}

std::vector<THalvarUnitCommand> THalvarUnitSim::GetCommands() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->commands;
}

std::vector<std::string> THalvarUnitSim::GetCommandTexts() const {
  std::lock_guard guard(p_impl->lock);
  std::vector<std::string> texts;
  for (const THalvarUnitCommand& c : p_impl->commands) texts.push_back(c.text);
  return texts;
}

std::string THalvarUnitSim::GetReceivedBytes() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->received;
}

std::vector<int> THalvarUnitSim::GetActuatorCounts() const {
  std::lock_guard guard(p_impl->lock);
  return p_impl->actuators;
}

// Clears only the record: modes, counts and a half-received command stay. WaitForCommandCount then
// counts from here.
void THalvarUnitSim::ClearCommands() {
  std::lock_guard guard(p_impl->lock);
  p_impl->commands.clear();
  p_impl->received.clear();
}

bool THalvarUnitSim::WaitForCommandCount(size_t count, int timeoutMs) const {
  std::unique_lock guard(p_impl->lock);
  return p_impl->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return p_impl->commands.size() >= count; });
}

// Compares the whole text without its CR. A command already recorded satisfies it at once; false
// means the time ran out.
bool THalvarUnitSim::WaitForCommand(const std::string& text, int timeoutMs) const {
  std::unique_lock guard(p_impl->lock);
  return p_impl->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(p_impl->commands.begin(), p_impl->commands.end(),
                       [&](const THalvarUnitCommand& c) { return c.text == text; });
  });
}
