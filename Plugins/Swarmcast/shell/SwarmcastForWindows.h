// What the windows ask of the plug-in object: its settings under
// "Swarmcast", and the element the 3D camera follows with the camera's
// distance and angles. The windows get it when they are created.
#pragma once

#include <string>

class AnimationClass;
class ElementClass;
struct IZqApplicationServices;

class TSwarmcastForWindows {
 public:
  virtual int RegistryReadInteger(const std::string& aSubSection, const std::string& aKey, int aDefault) = 0;
  virtual void RegistryWriteInteger(const std::string& aSubSection, const std::string& aKey, int aValue) = 0;
  // nullptr stops following.
  virtual void SetFollowedElement(ElementClass* aElement) = 0;
  // Metres and radians.
  virtual void SetFollowedElementDistance(double aValue) = 0;
  virtual void SetFollowedElementLatitude(double aValue) = 0;
  virtual void SetFollowedElementLongitude(double aValue) = 0;
  // The play clock (nullptr without one), the refresh of the play windows
  // and the project's changed mark, for the play tab.
  virtual AnimationClass* PlayClock() { return nullptr; }
  virtual void UpdatePlayForms() {}
  virtual void MarkProjectChanged() {}
  // The host's services (nullptr without them), for the editor's pages.
  virtual IZqApplicationServices* Services() const { return nullptr; }
  // The collision and allow-recognize options of the options page.
  virtual bool GetAntiCollision() { return false; }
  virtual void SetAntiCollision(bool aValue) { (void)aValue; }
  virtual bool GetUnlimitedSearch() { return false; }
  virtual void SetUnlimitedSearch(bool aValue) { (void)aValue; }
  virtual bool GetBackToRawSimulation() { return false; }
  virtual void SetBackToRawSimulation(bool aValue) { (void)aValue; }
  virtual int GetCollisionRadius() { return 0; }
  virtual void SetCollisionRadius(int aValue) { (void)aValue; }
  virtual bool GetTerravoxTakeOver() { return false; }
  virtual void SetterravoxTakeOver(bool aValue) { (void)aValue; }
  virtual bool GetAllowRecognizeMicroSimVehicle() { return false; }
  virtual void SetAllowRecognizeMicroSimVehicle(bool aValue) { (void)aValue; }
  virtual void setWatchFrontCar(bool aValue) { (void)aValue; }
  // The followed element and whether its drawn path must be rebuilt.
  virtual ElementClass* FollowedElement() const { return nullptr; }
  virtual bool paramChangedForPath() const { return false; }
  virtual void SetparamChangedForPath(bool aValue) { (void)aValue; }

 protected:
  ~TSwarmcastForWindows() = default;
};
