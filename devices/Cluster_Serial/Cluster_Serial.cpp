// Stand-in for Cluster_Serial.dll: opens only the ports it is told the
// machine has and records every call in order ("OPEN COM3", "SET 6 120",
// "CLOSE"), so tests read back what the cluster was sent.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TCluster {
  std::mutex lock;
  std::vector<std::string> ports{"COM1"};
  std::string open;  // the port open, "" when closed
  std::vector<std::string> calls;
};

TCluster cluster;

}  // namespace

EXPORT int32_t NEREVO_Cluster_OPEN(const char* port) {
  std::lock_guard guard(cluster.lock);
  std::string name = port ? port : "";
  cluster.calls.push_back("OPEN " + name);
  for (const std::string& p : cluster.ports)
    if (p == name) {
      cluster.open = name;
      return 1;
    }
  return 0;
}
EXPORT void NEREVO_Cluster_CLOSE() {
  std::lock_guard guard(cluster.lock);
  cluster.calls.push_back("CLOSE");
  cluster.open.clear();
}
// 1 when the value reached an open cluster.
EXPORT int32_t NEREVO_SetCluster_Exp(int32_t index, int32_t value) {
  std::lock_guard guard(cluster.lock);
  cluster.calls.push_back("SET " + std::to_string(index) + " " + std::to_string(value));
  return cluster.open.empty() ? 0 : 1;
}

// ------------------------------------------------------------ control

// Ports the machine has, separated by commas; forgets the calls.
EXPORT void ClusterSim_Reset(const char* ports) {
  std::lock_guard guard(cluster.lock);
  cluster.ports.clear();
  std::stringstream list(ports ? ports : "");
  for (std::string p; std::getline(list, p, ',');)
    if (!p.empty()) cluster.ports.push_back(p);
  cluster.open.clear();
  cluster.calls.clear();
}
EXPORT int32_t ClusterSim_CallCount() {
  std::lock_guard guard(cluster.lock);
  return static_cast<int32_t>(cluster.calls.size());
}
// Copies call i (zero-terminated, cut to size); false past the end.
EXPORT int32_t ClusterSim_Call(int32_t i, char* text, int32_t size) {
  std::lock_guard guard(cluster.lock);
  if (i < 0 || i >= static_cast<int32_t>(cluster.calls.size()) || size < 1) return 0;
  const std::string& call = cluster.calls[static_cast<size_t>(i)];
  size_t n = std::min(call.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, call.data(), n);
  text[n] = 0;
  return 1;
}
EXPORT void ClusterSim_ClearCalls() {
  std::lock_guard guard(cluster.lock);
  cluster.calls.clear();
}
