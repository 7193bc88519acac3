// The world's pedestrian counters: areas counting the characters inside an
// x–z rectangle, lines counting the characters whose step crosses an x–z
// segment. The world updates them after each step's moves.
#pragma once

#include <map>
#include <string>

#include "HostObject.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqPedestrians.h"

class TZqHostCharacter;

// What areas and lines share: a name, an ID, two corners or ends on the
// ground; a scene object at their centre with no model.
class TZqHostPedestrianCounter : public TZqHostDBObject, public virtual IZqSceneObject {
 public:
  // Corners or ends that are not finite, or that span nothing, raise EZqError.
  TZqHostPedestrianCounter(const TGUID& guid, int id, std::string name, double x0, double z0, double x1, double z1);

  TPoint3D GetPosition() override { return {(p_x0 + p_x1) / 2, 0, (p_z0 + p_z1) / 2}; }
  int GetID() override { return p_id; }
  int GetCustomID() override { return 0; }
  double GetYaw() override { return 0; }
  double GetPitch() override { return 0; }
  double GetRoll() override { return 0; }
  std::string GetDescription() override { return p_name; }
  IZqModelResource* GetModelResource() override { return nullptr; }

  const std::string& Name() const { return p_name; }
  double X0() const { return p_x0; }
  double Z0() const { return p_z0; }
  double X1() const { return p_x1; }
  double Z1() const { return p_z1; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

  int p_id;
  std::string p_name;
  double p_x0, p_z0, p_x1, p_z1;
};

class TZqHostDensityArea final : public TZqHostPedestrianCounter, public virtual IZqDensityArea {
 public:
  // A rectangle with no width or no depth raises EZqError.
  TZqHostDensityArea(const TGUID& guid, int id, std::string name, double x0, double z0, double x1, double z1);

  int GetPedestriansNumber() override { return p_count; }
  double GetSurface() override { return std::abs(p_x1 - p_x0) * std::abs(p_z1 - p_z0); }

  bool Contains(const TPoint3D& p) const;
  void SetCount(int count) { p_count = count; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  int p_count = 0;
};

class TZqHostFluxLine final : public TZqHostPedestrianCounter, public virtual IZqFluxLine {
 public:
  TZqHostFluxLine(const TGUID& guid, int id, std::string name, double x0, double z0, double x1, double z1);

  int GetPedestriansNumber() override { return p_crossings; }
  double GetAverageFlux(double t) override;
  void SetAverageStart(double t) override;

  double AverageStart() const { return p_start; }
  // Where a character stands after a step: a crossing when its move since
  // the last one passed over the line.
  void Track(const TZqHostCharacter* character, const TPoint3D& position);
  void Forget(const TZqHostCharacter* character) { p_last.erase(character); }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  bool Crosses(const TPoint3D& from, const TPoint3D& to) const;

  int p_crossings = 0;
  double p_start = 0;
  std::map<const TZqHostCharacter*, TPoint3D> p_last;
};
