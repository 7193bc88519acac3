/*
 * Watches an open port from its own thread. Each pass of the loop waits in poll for received
 * bytes, the wake pipe or a 5 ms tick, then compares the modem lines and the transmit queue with
 * what it knew before. Received bytes go into the port's pending string under p_rxLock, and
 * waiting readers are notified. The findings of one pass are combined in mask, and event_proc is
 * called on this same thread.
 */
#include "comthd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "rs232c.h"

namespace {
// How often modem lines and the transmit queue are looked at while nothing
// arrives.
constexpr int kLineCheckMs = 5;
}  // namespace

tcommthread::tcommthread(Trs232c* owner, int aHandle) : TThread(true), oya(owner), handle(aHandle) {
  // Without a pipe both ends stay -1; poll skips negative descriptors, and the 5 ms time-out still
  // lets the loop notice termination.
  if (pipe2(p_wake, O_CLOEXEC | O_NONBLOCK) != 0) p_wake[0] = p_wake[1] = -1;
  NameThreadForDebugging("comm thread");
}

tcommthread::~tcommthread() {
  for (int fd : p_wake)
    if (fd >= 0) close(fd);
}

void tcommthread::TerminatedSet() {
  if (p_wake[1] >= 0) {
    char byte = 1;
    (void)!write(p_wake[1], &byte, 1);
  }
}

void tcommthread::Execute() {
  const uint32_t wanted = oya->p_eventMask;
  const bool receiving = (wanted & (EV_RXCHAR | EV_RXFLAG)) != 0;
  const uint32_t lineEvents = wanted & (EV_CTS | EV_DSR | EV_RING | EV_RLSD);
  int lines = 0;
  // Taken as the baseline, so lines already raised at start cause no event.
  if (lineEvents) ioctl(handle, TIOCMGET, &lines);
  bool hungUp = false;
  while (!Terminated()) {
    pollfd waits[2] = {{p_wake[0], POLLIN, 0}, {handle, static_cast<short>(receiving && !hungUp ? POLLIN : 0), 0}};
    int ready = poll(waits, 2, kLineCheckMs);
    if (Terminated()) break;
    uint32_t events = 0;
    if (ready > 0 && (waits[1].revents & POLLIN)) {
      bool eventChar;
      {
        std::lock_guard lock(oya->p_rxLock);
        eventChar = oya->FillPending();
      }
      oya->p_rxArrived.notify_all();
      if (wanted & EV_RXCHAR) events |= EV_RXCHAR;
      if (eventChar && (wanted & EV_RXFLAG)) events |= EV_RXFLAG;
    } else if (ready > 0 && (waits[1].revents & (POLLHUP | POLLERR))) {
      // Nobody on the far end: look again at the next line check only.
      hungUp = true;
    } else {
      hungUp = false;
    }
    if (lineEvents) {
      int now = 0;
      if (ioctl(handle, TIOCMGET, &now) == 0) {
        int changed = now ^ lines;
        lines = now;
        if ((changed & TIOCM_CTS) && (wanted & EV_CTS)) events |= EV_CTS;
        if ((changed & TIOCM_DSR) && (wanted & EV_DSR)) events |= EV_DSR;
        if ((changed & TIOCM_RNG) && (wanted & EV_RING)) events |= EV_RING;
        if ((changed & TIOCM_CAR) && (wanted & EV_RLSD)) events |= EV_RLSD;
      }
    }
    // rswrite sets p_txBusy, so one drained queue gives one event, not one per tick. A failed
    // query counts as drained.
    if ((wanted & EV_TXEMPTY) && oya->p_txBusy.load()) {
      int waiting = 0;
      if (ioctl(handle, TIOCOUTQ, &waiting) != 0 || waiting == 0) {
        oya->p_txBusy = false;
        events |= EV_TXEMPTY;
      }
    }
    if (events) {
      mask = events;
      oya->event_proc();
    }
  }
}
