// The project's road sections and the section changes roads carry. The
// world keeps every section and thing it made until it closes, deleted ones
// too, so a plug-in holding one never holds a freed object.
#pragma once

#include <string>

#include "HostObject.h"
#include "ZqPluginCore/ZqRoads.h"

class TZqHostSection final : public TZqHostDBObject, public virtual IZqSection {
 public:
  TZqHostSection(const TGUID& guid, int id, std::string name) : TZqHostDBObject(guid), p_id(id), p_name(std::move(name)) {}

  std::string GetName() override { return p_name; }
  void SetName(const std::string& name) override { p_name = name; }
  int GetID() override { return p_id; }
  int GetLeftLaneCount() override { return p_left; }
  int GetRightLaneCount() override { return p_right; }
  double GetLaneWidth() override { return p_laneWidth; }
  bool GetHasSidewalks() override { return p_sidewalks; }
  void SetLanes(int left, int right, double laneWidth, bool sidewalks) override;

 protected:
  bool Answer(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqSection>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
  }

 private:
  int p_id;
  std::string p_name;
  int p_left = 1, p_right = 1;
  double p_laneWidth = 3.5;
  bool p_sidewalks = false;
};

// A section change: from its distance on, the road takes the section.
class TZqHostRoadThing final : public TZqHostDBObject, public virtual IZqRoadThing {
 public:
  TZqHostRoadThing(const TGUID& guid, IZqRoad& road, double distance, IZqSection* section)
      : TZqHostDBObject(guid), p_road(road), p_distance(distance), p_section(section) {}

  IZqRoad* GetRoad() override { return &p_road; }
  double GetDistance() override { return p_distance; }
  IZqSection* GetSection() override { return p_section; }
  void SetSection(IZqSection* section) { p_section = section; }

 protected:
  bool Answer(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqRoadThing>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
  }

 private:
  IZqRoad& p_road;
  double p_distance;
  IZqSection* p_section;
};
