// The model as the centre lines and sections see it: the settings they are
// drawn with, the centre lines a section may be carried by, and the hook
// for a changed centre line. The point-cloud model implements it and is
// the parent of every centre line and section; roads/ reaches the model
// through nothing else.
#pragma once

class PCLRoadClass;
class PCLRoadListClass;
class PointCloudSettingsClass;

class pclRoadModelClass {
 public:
  virtual PointCloudSettingsClass& Settings() const = 0;
  virtual PCLRoadListClass& Roads() const = 0;
  // A hook for a changed binding or offset.
  virtual void ModifiedWithRoad(PCLRoadClass* aRoad) = 0;

 protected:
  ~pclRoadModelClass() = default;
};
