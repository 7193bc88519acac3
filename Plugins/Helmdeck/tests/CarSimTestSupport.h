// The CarSim solver stand-in ("CarSimSolver") as the tests steer and read
// it, and simfiles naming it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "DeviceTestSupport.h"

class TCarSimSolverStandIn {
 public:
  TCarSimSolverStandIn() { solver.Get<void()>("CarSimSim_Reset")(); }

  void SetProduct(const char* text) const { solver.Get<void(const char*)>("CarSimSim_SetProduct")(text); }
  void SetUnknown(const char* name) const { solver.Get<void(const char*)>("CarSimSim_SetUnknown")(name); }
  // Refers to the solver's own memory, so a test can both read a value and plant one for the next
  // step. An unknown name throws.
  double& Variable(const char* name) const {
    double* p = solver.Get<double*(const char*)>("CarSimSim_Variable")(name);
    if (!p) throw std::runtime_error(std::string("the solver has no ") + name);
    return *p;
  }
  int32_t Runs() const { return solver.Get<int32_t()>("CarSimSim_Runs")(); }
  int32_t Steps() const { return solver.Get<int32_t()>("CarSimSim_Steps")(); }
  int32_t Reads() const { return solver.Get<int32_t()>("CarSimSim_Reads")(); }
  int32_t Terminates() const { return solver.Get<int32_t()>("CarSimSim_Terminates")(); }
  int32_t Imports() const { return solver.Get<int32_t()>("CarSimSim_Imports")(); }
  std::string LastSimfile() const { return solver.Get<const char*()>("CarSimSim_LastSimfile")(); }

  TStandIn solver{"CarSimSolver"};
};

// A simfile whose "DLLFILE" line names the stand-in as a vendor path.
inline std::string WriteSimfile(const std::string& path,
                                const std::string& dllLine = "DLLFILE   C:\\CarSim\\Programs\\CarSimSolver.dll") {
  // Opening replaces the old content, so a test can rewrite a simfile in place. Binary mode keeps
  // the CR LF endings as written.
  std::ofstream out(path, std::ios::binary);
  out << "#FullDataName CarSim run\r\n" << dllLine << "\r\nEND\r\n";
  return path;
}
