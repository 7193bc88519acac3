// What the editor window asks of the plug-in object: its simulations,
// element types and profiles, its play clock and the host's services, the
// followed element and the path flag, and the collision options. The window
// gets it when it is created.
#pragma once

#include <vector>

#include "ZqPluginCore/ZqBase.h"

class AnimationClass;
class ElementClass;
class InstanceTypeClass;
class ProfileClass;
class SimulationListClass;
struct IZqApplicationServices;

class TSwarmcastEditorForWindows {
 public:
  virtual SimulationListClass& Simulations() = 0;
  virtual std::vector<Owned<InstanceTypeClass>>& EntityTypes() = 0;
  virtual std::vector<Owned<ProfileClass>>& Profiles() = 0;
  virtual AnimationClass& Animation() = 0;
  // nullptr outside the host.
  virtual IZqApplicationServices* Services() const = 0;
  virtual ElementClass* FollowedElement() const = 0;
  // nullptr stops following.
  virtual void SetFollowedElement(ElementClass* aElement) = 0;
  virtual bool paramChangedForPath() const = 0;
  virtual void SetparamChangedForPath(bool aValue) = 0;
  virtual bool GetAntiCollision() = 0;
  virtual void SetAntiCollision(bool aValue) = 0;
  virtual bool GetUnlimitedSearch() = 0;
  virtual void SetUnlimitedSearch(bool aValue) = 0;
  virtual bool GetBackToRawSimulation() = 0;
  virtual void SetBackToRawSimulation(bool aValue) = 0;
  virtual int GetCollisionRadius() = 0;
  virtual void SetCollisionRadius(int aValue) = 0;
  virtual bool GetTerravoxTakeOver() = 0;
  virtual void SetterravoxTakeOver(bool aValue) = 0;
  virtual bool GetAllowRecognizeMicroSimVehicle() = 0;
  virtual void SetAllowRecognizeMicroSimVehicle(bool aValue) = 0;
  virtual void setWatchFrontCar(bool aValue) = 0;

 protected:
  ~TSwarmcastEditorForWindows() = default;
};
