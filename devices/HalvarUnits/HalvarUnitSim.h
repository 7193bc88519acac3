// A simulated Halvar serial unit (the steering unit or the six-actuator
// platform) on the master side of a pseudo-terminal, on its own thread. It
// reads CR-ended commands, records each with the time it came, and answers
// from its axis states: "DE" with "DE" and its error code ("DE0"), "DM"
// with "DM" and the six axis modes, "DG" with "DG" and the steering count,
// each ended by CR. "*" resets the axes (mode 0), "M n 1" readies axis n
// (mode 3), "G n" moves the steering count, "G" with six counts moves the
// actuators. It can stay silent, hold its replies back until released, or
// send a garbled reply in place of one.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct THalvarUnitCommand {
  std::string text;  // without its CR
  std::chrono::steady_clock::time_point time;
};

enum class THalvarReplyMode { Normal, Silent, Held };

class THalvarUnitSim {
 public:
  // Raises std::system_error when no pseudo-terminal can be made.
  THalvarUnitSim();
  ~THalvarUnitSim();
  THalvarUnitSim(const THalvarUnitSim&) = delete;
  THalvarUnitSim& operator=(const THalvarUnitSim&) = delete;

  // The device the port opens ("/dev/pts/N").
  const std::string& DevicePath() const;

  void SetErrorCode(int code);
  void SetSteeringCount(int count);
  int GetSteeringCount() const;
  // Axes enabled with "M n 1" report this mode (3: ready).
  void SetEnabledMode(int mode);
  void SetAxisMode(int axis, int mode);
  // The next n "DM" replies report every axis at mode 0.
  void SetPollsBeforeReady(int n);
  void SetReplyMode(THalvarReplyMode mode);
  // Sends the replies held back so far, in order.
  void ReleaseHeldReplies();
  void DropHeldReplies();
  // The next reply to that query ("DG") is these bytes instead, sent as
  // they stand (add the CR when one is wanted).
  void SetGarbledReply(const std::string& query, const std::string& bytes);
  // Bytes sent to the port unasked.
  void SendRaw(const std::string& bytes);
  // Stops reading: what the port writes stays in the terminal's queue.
  void SetReading(bool reading);

  std::vector<THalvarUnitCommand> GetCommands() const;
  std::vector<std::string> GetCommandTexts() const;
  // Every byte that came, as it came.
  std::string GetReceivedBytes() const;
  // The last six counts of a platform "G".
  std::vector<int> GetActuatorCounts() const;
  void ClearCommands();
  // Waits (at most timeoutMs) until that many commands came in all, or
  // until one with that text came.
  bool WaitForCommandCount(size_t count, int timeoutMs) const;
  bool WaitForCommand(const std::string& text, int timeoutMs) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> p_impl;
};
