// The steering and brake unit simulator (data/unit_simulator.py) in a second
// process, talked to through its stdin and stdout.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Utils/keltdsUtils.h"

// Runs the Python unit simulator as a child process and turns its line protocol into calls. The
// constructor ties two pipes to the child's stdin and stdout and waits for a first line naming its
// port. After that each call writes one command line and reads until the line that ends the
// answer, so calls block and must come one at a time. The destructor tells the child to quit and
// waits for it.
extern char** environ;

class TUnitSimulator {
 public:
  TUnitSimulator() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not keep the parent's ends: holding the write end of its own stdin, it would
    // never see end of file there.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string script = std::string(TV_TEST_DATA) + "/unit_simulator.py";
    char python[] = "python3";
    char* argv[] = {python, script.data(), nullptr};
    if (posix_spawnp(&p_pid, "python3", &actions, nullptr, argv, environ) != 0) p_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. With fromChild[1] still open here, ReadLine would wait
    // forever after the child exits instead of seeing the end.
    close(toChild[0]);
    close(fromChild[1]);
    p_in = fdopen(toChild[1], "w");
    p_out = fdopen(fromChild[0], "r");
    std::string first = ReadLine();
    // A first line of port 40000 gives 40000; after any other line, or none, p_port stays 0.
    if (first.rfind("port ", 0) == 0) p_port = std::stoi(first.substr(5));
  }
  ~TUnitSimulator() {
    if (p_in) {
      std::fputs("quit\n", p_in);
      std::fclose(p_in);
    }
    if (p_out) std::fclose(p_out);
    // Last, once the child has been told to quit; reaping it leaves no zombie behind.
    if (p_pid > 0) waitpid(p_pid, nullptr, 0);
  }

  static bool PythonPresent() { return std::system("python3 -c 'import struct' >/dev/null 2>&1") == 0; }
  int Port() const { return p_port; }

  // Returns the lines up to and including the first that begins with aLast, or fewer if the child
  // ended before.
  std::vector<std::string> Command(const std::string& aLine, const std::string& aLast) {
    std::fputs((aLine + "\n").c_str(), p_in);
    // Without the flush the command could stay in the buffer while ReadLine waits for its answer.
    std::fflush(p_in);
    std::vector<std::string> lines;
    for (;;) {
      std::string line = ReadLine();
      if (line.empty()) break;  // the simulator ended
      lines.push_back(line);
      if (line.rfind(aLast, 0) == 0) break;
    }
    return lines;
  }

  struct TDatagram {
    size_t length = 0;
    double ms = 0;
    std::vector<double> fields;  // msgID eqID appID state emer cmdack simCount sendCount dataLen velx engRPM
    bool zeros = false;
  };
  std::vector<TDatagram> Collect(int aCount, double aSeconds) {
    std::vector<TDatagram> result;
    const std::string command = "collect " + std::to_string(aCount) + " " + std::to_string(aSeconds);
    for (const std::string& line : Command(command, "end")) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word != "dgram") continue;
      TDatagram d;
      words >> d.length >> d.ms;
      std::vector<double> rest;
      double v;
      while (words >> v) rest.push_back(v);
      if (!rest.empty()) {
        // The last number is no field but the flag for zero bytes, so it is taken off the list.
        d.zeros = rest.back() == 1;
        rest.pop_back();
      }
      d.fields = rest;
      result.push_back(d);
    }
    return result;
  }
  int Count(double aSeconds) {
    std::vector<std::string> lines = Command("count " + std::to_string(aSeconds), "count");
    // The answer count 12 holds its number from character 6 on. -1 means no answer, which must not
    // pass for zero datagrams.
    return lines.empty() ? -1 : std::stoi(lines.back().substr(6));
  }
  void Send(int aPort, size_t aLength, const std::string& aFromIP, const TUDPGetDataType& d) {
    std::ostringstream line;
    // Nine significant digits bring any float back unchanged from decimal text.
    line.precision(9);
    line << "send " << aPort << ' ' << aLength << ' ' << aFromIP << ' ' << d.msgID << ' ' << int(d.appID) << ' '
         << d.sendCount << ' ' << d.dataLen << ' ' << d.ShiftPos;
    for (const TUDPGetFloatField& f : UDP_GET_FLOAT_FIELDS) line << ' ' << d.*f.field;
    Command(line.str(), "sent");
  }

 private:
  std::string ReadLine() {
    char buffer[4096];
    if (!p_out || !std::fgets(buffer, sizeof buffer, p_out)) return {};
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }
  pid_t p_pid = -1;
  FILE* p_in = nullptr;
  FILE* p_out = nullptr;
  int p_port = 0;
};

