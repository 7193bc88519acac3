// What the windows ask of the plug-in object: its settings under
// "Swarmcast", and the element the 3D camera follows with the camera's
// distance and angles. The windows get it when they are created.
#pragma once

#include <string>

class AnimationClass;
class ElementClass;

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

 protected:
  ~TSwarmcastForWindows() = default;
};
