// What both simulation fuzz targets check: any bytes load or fail with a
// clear error; whatever loaded writes a file that loads again to as many
// simulations; the loaded simulations split into frames or refuse clearly.
#pragma once

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "model/MicroSimSimulationList.h"

inline void FuzzSimulationBytes(std::string_view aBytes) {
  SimulationListClass list;
  list.LoadFromXMLBytes(aBytes, "fuzz.xml", -1);
  std::string written;
  try {
    written = XMLWriterClass::WriteString(&list);
  } catch (const std::exception&) {
    std::abort();  // whatever was read must be writable
  }
  SimulationListClass again;
  again.LoadFromXMLBytes(written, "fuzz.xml", -1);
  if (again.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i) {
    try {
      list.GetSimulation(i)->SplitInFrames(10);
    } catch (const EZqError&) {
      // picture elements cannot be split: a clear refusal
    }
  }
}
