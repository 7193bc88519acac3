// Fuzz input as a log event's distance lines: its lines, three at a time,
// are "ModelType_n", "Argument1_n", "Argument2_n"; "@tree" in a line stands
// for the GUID text of the world's scriptable tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TallybookMain.h"
#include "ZqPluginCore/ZqScenario.h"

// The lines of the input, stored in place of the event's earlier lines.
inline std::vector<std::string> StoreFuzzLines(IZqEvent& event, const uint8_t* data, size_t size,
                                               const std::string& treeGuid) {
  std::vector<std::string> lines{""};
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  for (std::string& line : lines)
    for (size_t at; (at = line.find("@tree")) != std::string::npos;) line.replace(at, 5, treeGuid);
  event.ClearPluginData(TALLYBOOK_DATA_ID);
  for (size_t n = 0; n * 3 < lines.size(); ++n) {
    auto field = [&](size_t k) { return n * 3 + k < lines.size() ? lines[n * 3 + k] : std::string(); };
    event.SetPluginData(TALLYBOOK_DATA_ID, "ModelType_" + std::to_string(n), field(0));
    event.SetPluginData(TALLYBOOK_DATA_ID, "Argument1_" + std::to_string(n), field(1));
    event.SetPluginData(TALLYBOOK_DATA_ID, "Argument2_" + std::to_string(n), field(2));
  }
  return lines;
}
