/*
 * Turns what a simulated unit shows into text a test can compare: the terminal settings of its
 * device, and a command list with runs of one repeated command collapsed.
 */
#include "HalvarTestSupport.h"

#include <stdio.h>

#include <array>

std::string HalvarRigTest::Stty(const THalvarUnitSim& unit) {
  std::string command = "stty -a -F " + unit.DevicePath() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  std::array<char, 512> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
  pclose(pipe);
  // One line padded at both ends lets a test search for a whole setting, spaces included.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return " " + text + " ";
}

std::vector<std::string> FoldRepeats(const std::vector<std::string>& texts, const std::string& repeated) {
  std::vector<std::string> folded;
  for (const std::string& text : texts) {
    bool same = text.rfind(repeated, 0) == 0;
    // Only neighbours fold: G1, G2, DM, G3 with "G" gives G, DM, G.
    if (same && !folded.empty() && folded.back().rfind(repeated, 0) == 0) continue;
    folded.push_back(same ? repeated : text);
  }
  return folded;
}
