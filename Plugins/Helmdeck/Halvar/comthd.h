// The comm thread of a serial port: it waits for line activity (received
// bytes, modem line changes, an emptied transmit queue) and hands each
// event mask to its port's event_proc.
#pragma once

#include <cstdint>

#include "Vcl/Thread.h"

class Trs232c;

class tcommthread : public TThread {
 public:
  // Suspended; the port starts it.
  tcommthread(Trs232c* owner, int handle);
  ~tcommthread() override;

  Trs232c* oya;
  uint32_t mask = 0;  // the last event mask
  int handle;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  int p_wake[2] = {-1, -1};  // written to end the wait
};
