// Brakerig's plug-in object, whose only work is to make and free the link
// controller, and the package's entry points.
#pragma once

#include <string>

#include "KELTDSSimulation.h"
#include "ZqPluginCore/ZqPluginClass.h"

class TBrakerigMain : public TZqPluginClass {
 public:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TKELTDSSimulation* Simulation() const { return p_Simulation.get(); }

 private:
  Owned<TKELTDSSimulation> p_Simulation;
};

namespace Brakerig {
extern Owned<TBrakerigMain> ABrakerig;
void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Brakerig
