// The project file's records: writing them and reading them back.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>
#include <ostream>
#include <set>

#include "HostProject.h"
#include "ModelFile.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"

namespace {

// Keeps a value on one line and within one field: TAB separates fields and a line break ends a
// record, so both are written as two visible characters, and the backslash is doubled to keep it
// apart from an escape. CR is escaped too because Read drops a CR at the end of a line. A TAB
// between a and b comes out as the four characters a\tb; UnescapeInPlace turns it back.
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Num(double v) { return FloatToStr(v); }

// A single as the shortest text that reads back to the same single.
std::string Num(float v) {
  // Widening the single to a double directly would show digits it never had: 0.1f would become
  // 0.10000000149011612. to_chars finds the short text "0.1", from_chars reads that as the double
  // 0.1, and FloatToStr then writes it in the same style as the other numbers.
  char digits[32];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  double shortest = 0;
  std::from_chars(digits, end, shortest);
  return FloatToStr(shortest);
}

// Two lower-case digits a byte, high half first: the byte 63 gives "3f". HexBytes reads it back.
// The bytes must come in unsigned, since a negative value would index outside the digits.
std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// The words must stay among those ReadModelFields accepts. A kind without a word of its own
// becomes "object", which ZqAddFileModel reads back as Scenery.
const char* KindWord(int kind) {
  switch (kind) {
    case ZqModelKind::Car: return "car";
    case ZqModelKind::Truck: return "truck";
    case ZqModelKind::Signal: return "signal";
    case ZqModelKind::Character: return "character";
    default: return "object";
  }
}

// One record being written: fields joined by TAB, escaped.
class TRecord {
 public:
  // The record's name goes out unescaped, so it must hold no TAB, backslash or line break.
  TRecord(std::ostream& out, const char* name) : p_out(out) { p_out << name; }
  // The destructor ends the line. A temporary record closes at the end of its statement, but a
  // named one stays open until its scope ends, and no other record may be started on the same
  // stream before that or the two would run together.
  ~TRecord() { p_out << '\n'; }
  // A copy would end the same line a second time.
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  TRecord& operator<<(std::string_view text) {
    p_out << '\t' << Escape(text);
    return *this;
  }
  // Without this overload a string literal would pick the bool one, because pointer to bool is a
  // standard conversion and is preferred to building a string_view; "car" would then be written as
  // 1.
  TRecord& operator<<(const char* text) { return *this << std::string_view(text); }
  TRecord& operator<<(double v) { return *this << std::string_view(Num(v)); }
  // Kept apart from the double overload so that a single goes through its own Num and keeps its
  // short text.
  TRecord& operator<<(float v) { return *this << std::string_view(Num(v)); }
  TRecord& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
  TRecord& operator<<(bool v) { return *this << (v ? "1" : "0"); }
  TRecord& operator<<(const TGUID& g) { return *this << std::string_view(g.ToString()); }
  TRecord& operator<<(const TPoint3D& p) { return *this << p.x << p.y << p.z; }

 private:
  std::ostream& p_out;
};

// One record for each stored string, in the map's order of data id and then key. The path has the
// form "kind:" and GUID, or just "project", and must equal the key under which the reader keeps
// the object, or Data cannot find it again.
void WriteData(std::ostream& out, const std::string& path, const TZqPluginDataStore& data) {
  for (const auto& [idKey, value] : data.Items()) TRecord(out, "data") << path << idKey.first << idKey.second << value;
}

}  // namespace

// A listing for people, not read back by the code here. It turns angles into degrees and leaves
// out deleted instances only, so transient, replayed and traffic objects that Write skips do
// appear.
std::string TZqHostProject::DescribeWorld() {
  std::ostringstream out;
  // Whole numbers go straight to the stream here, and a global locale with digit grouping would
  // otherwise print 1200 as 1,200.
  out.imbue(std::locale::classic());
  TZqHostWorld& world = *p_world;
  auto line = [&](TZqHostModelInstance* i, const char* kind) {
    if (i->Deleted()) return;
    auto* resource = i->GetResource() ? Supports<IZqModelResource>(i->GetResource()) : nullptr;
    const TPoint3D p = i->GetPosition();
    out << kind << " " << i->GetID() << " \"" << i->GetName() << "\" model \""
        << (resource ? resource->GetName() : std::string("-")) << "\" at " << Num(p.x) << " " << Num(p.y) << " "
        << Num(p.z) << " heading " << Num(RadToDeg(i->GetYaw())) << " pitch " << Num(RadToDeg(i->GetPitch()))
        << " roll " << Num(RadToDeg(i->GetRoll())) << (i->GetVisible() ? " visible " : " hidden ") << i->GetGUID().ToString();
    auto* car = dynamic_cast<TZqHostCar*>(i);
    // The trailer model is asked for only when the instance is a car; for anything else the
    // pointer is null and the line ends without a trailer.
    if (IZqThreeDeeStudio* trailer = car ? car->GetTrailerModel() : nullptr)
      out << " trailer \"" << trailer->GetName() << "\" heading " << Num(RadToDeg(car->GetTrailerAngle()));
    out << "\n";
  };
  for (TZqHostModelInstance* i : world.ModelInstances()) line(i, "instance");
  for (TZqHostModelInstance* i : world.RoadsideInstances()) line(i, "roadside");
  for (TZqHostMovingObject* m : world.Movers())
    line(m, dynamic_cast<TZqHostCar*>(m) ? "car" : dynamic_cast<TZqHostCharacter*>(m) ? "character" : "moving");
  // Writes the part that areas and lines have in common and leaves the line open; the two loops
  // below add their own counts and end it.
  auto counter = [&](TZqHostPedestrianCounter* c, const char* kind) {
    out << kind << " " << c->GetID() << " \"" << c->Name() << "\" from " << Num(c->X0()) << " " << Num(c->Z0())
        << " to " << Num(c->X1()) << " " << Num(c->Z1());
  };
  for (TZqHostDensityArea* a : world.Areas()) {
    counter(a, "area");
    out << " pedestrians " << a->GetPedestriansNumber() << " surface " << Num(a->GetSurface()) << " "
        << a->GetGUID().ToString() << "\n";
  }
  for (TZqHostFluxLine* l : world.Lines()) {
    counter(l, "line");
    out << " crossings " << l->GetPedestriansNumber() << " since " << Num(l->AverageStart()) << " "
        << l->GetGUID().ToString() << "\n";
  }
  for (int i = 0; i < p_customObjects.Count(); ++i) {
    TZqHostCustomObjectInstance* c = p_customObjects.Get(i);
    const TPoint3S p = c->GetPosition();
    out << "custom \"" << c->GetName() << "\" class \"" << c->GetClassName() << "\" at "
        << Num(static_cast<double>(p.x)) << " " << Num(static_cast<double>(p.y)) << " "
        << Num(static_cast<double>(p.z)) << (c->GetVisible() ? " visible " : " hidden ") << c->GUID().ToString()
        << "\n";
  }
  return out.str();
}

// The order of the records matters, because the reader resolves a GUID only among objects made by
// earlier lines: models come before instances, roads and sections before the things on them,
// events before their procedures, and plug-in data after all its owners. A new field must be added
// in the matching reader at the same position. Fields reach the stream as finished text, so its
// locale does not affect numbers.
void TZqHostProject::Write(std::ostream& out) {
  TZqHostWorld& world = *p_world;
  // The number after the TAB is the format version. This line is no record: the table of readers
  // does not know it, so it has to be consumed before Read starts.
  out << "TerravoxProject\t2\n";
  TRecord(out, "name") << p_name;
  // The GUID counter goes out as a double because it may exceed the range of an int; a double
  // holds every 32-bit number exactly, and World checks that it is whole.
  TRecord(out, "world") << world.GUID() << static_cast<double>(world.GUIDs().NextNumber()) << world.NextID()
                        << (world.DrivingSideRight() ? "right" : "left");
  auto model = [&](auto* m, const char* kind) {
    // Six digits and the closing zero fit in eight characters. The mask drops the top byte, so
    // 0xFF3366CC is written as 3366cc, and ReadModelFields insists on exactly six digits.
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", m->Colour() & 0xFFFFFFu);
    TRecord(out, "model") << m->GetGUID() << kind << m->GetName() << colour << m->GetBoundsMin() << m->GetBoundsMax()
                          << static_cast<int>(m->GetModelGroup());
  };
  for (TZqHostThreeDeeModel* m : world.Models()) model(m, KindWord(m->GetKind()));
  for (TZqHostQuakeIII* m : world.QuakeIIIs()) model(m, "character");
  // FBX scenes, with the names of their animations in order.
  for (TZqHostFBXScene* m : world.FBXScenes()) {
    model(m, "scene");
    // A scene without animations gets no second record.
    if (m->Animations().empty()) continue;
    TRecord r(out, "animations");
    r << m->GetGUID();
    for (const std::string& name : m->Animations()) r << name;
  }
  for (TZqHostSection* section : world.Sections())
    TRecord(out, "section") << section->GetGUID() << section->GetName() << section->GetLeftLaneCount()
                            << section->GetRightLaneCount() << section->GetLaneWidth() << section->GetHasSidewalks();
  // Pieces follow as pairs of length and curvature up to the end of the line, without a count.
  // Nothing can therefore be added after them in this record.
  for (const auto& road : world.Roads()) {
    TRecord r(out, "road");
    r << road->GetGUID() << road->GetName() << road->Start() << road->StartHeading() << road->GetLaneCount()
      << road->GetLaneWidth() << road->GetDirectionCount();
    for (const auto& piece : road->Pieces()) r << piece.Length << piece.Curvature;
  }
  // The mark for a river has its own record, after the roads it refers to, since the tail of a
  // road record is taken up by its pieces.
  for (const auto& road : world.Roads())
    if (road->IsRiver()) TRecord(out, "river") << road->GetGUID();
  // Things and bases naming a deleted section keep none.
  auto listed = [&](IZqSection* section) {
    // The pointer is compared and nothing is called through it; callers ask for the section's GUID
    // only after it was found. A GUID of a section without a record would make the reader refuse
    // the project.
    for (TZqHostSection* s : world.Sections())
      if (s == section) return true;
    return false;
  };
  for (const auto& road : world.Roads()) {
    // A plan is the committed flag and then five fields a point: x, y, fixed, curve length and
    // curve radius. Roads without plan points have no such record.
    if (!road->PlanPoints().empty()) {
      TRecord r(out, "plan");
      r << road->GetGUID() << road->PlanCommitted();
      for (const auto& p : road->PlanPoints())
        r << p->GetX() << p->GetY() << p->Fixed() << p->GetCurveLength() << p->GetCurveRadius();
    }
    // The values of all profile points run on in one list. The reader splits them again by tens,
    // so the number of values in a point is part of the format.
    if (!road->EditedProfile().Points().empty()) {
      TRecord r(out, "profile");
      r << road->GetGUID();
      for (const ZqRoadProfilePointType& p : road->EditedProfile().Points())
        for (double v : p.Values) r << v;
    }
    if (IZqSection* base = road->GetBaseSection(); base && listed(base))
      TRecord(out, "basesection") << road->GetGUID() << base->GetGUID();
    // The road is named before the thing's own fields because the reader adds the thing through
    // it. A dash holds the place of a section that is absent or no longer listed.
    for (TZqHostRoadThing* thing : road->Things()) {
      TRecord r(out, "thing");
      r << thing->GetGUID() << road->GetGUID() << thing->GetDistance();
      if (IZqSection* section = thing->GetSection(); section && listed(section))
        r << section->GetGUID();
      else
        r << "-";
    }
  }
  for (const auto& crossing : world.Intersections())
    TRecord(out, "intersection") << crossing->GetGUID() << crossing->GetName() << crossing->Centre()
                                 << crossing->Radius();
  for (TZqHostWaypoint* waypoint : world.Waypoints()) {
    // The commands are the open end of the record, one field for each, and none at all is allowed.
    TRecord r(out, "waypoint");
    r << waypoint->GetGUID() << waypoint->Position() << waypoint->Radius();
    for (const std::string& command : waypoint->Commands()) r << command;
  }
  // A scenario's car is saved inside its scenario record, so it must not be written as an ordinary
  // instance as well: the reader would meet its GUID twice and refuse the second.
  auto scenarioCar = [&](TZqHostModelInstance* instance) {
    for (const auto& s : world.Scenarios())
      if (s->Car() == instance) return true;
    return false;
  };
  std::vector<TZqHostModelInstance*> written;  // what later records may name
  auto instance = [&](TZqHostModelInstance* i, const char* kind) {
    // What is left out here is also left out of the written list, so that event objects cannot
    // name it further down.
    if (i->Deleted() || i->Transient() || i->GetReplayFlag() || scenarioCar(i)) return;
    auto* car = dynamic_cast<TZqHostCar*>(i);
    // Cars that belong to a traffic lane are not saved as instances.
    if (car && car->TrafficLane()) return;
    written.push_back(i);
    auto* resource = i->GetResource() ? Supports<IZqDBObject>(i->GetResource()) : nullptr;
    {
      // The surrounding block closes this record, and with it the line, before the state record
      // starts.
      TRecord r(out, "instance");
      r << i->GetGUID() << kind << i->GetID() << i->GetName();
      if (resource)
        r << resource->GetGUID();
      else
        r << "-";
      r << i->GetPosition() << i->GetYaw() << i->GetPitch() << i->GetRoll() << i->GetVisible()
        << (car ? car->GetSpeedMetresPerSecond() : 0.0);
    }
    // This and the following records for the same object name it by GUID, so they have to come
    // after its instance record.
    TRecord(out, "state") << i->GetGUID() << i->GetElevation() << i->IsActive() << i->GetMoving()
                          << i->CenterOfGravityHeight() << i->CenterOfGravityPosition() << i->RollAxisHeight();
    // The test is on the class, so cars and characters get a motion record as well as plain moving
    // objects, while model and roadside instances have none.
    if (auto* m = dynamic_cast<TZqHostMovingObject*>(i))
      TRecord(out, "motion") << i->GetGUID() << m->GetCustomID() << m->GetDontPitch() << m->GetDontRoll()
                             << m->HasBodyDynamics() << m->GetBodyRollAngle() << m->GetBodyPitchAngle()
                             << m->IsStationary() << m->IsPluginDriven();
    // A character's look, animations and walk.
    if (auto* person = dynamic_cast<TZqHostCharacter*>(i))
      TRecord(out, "character") << i->GetGUID() << person->GetSkin() << person->GetScale() << person->GetWidth()
                                << person->GetCurrentTake() << person->GetLegAnimation() << person->GetTorsoAnimation()
                                << person->GetSpeed() << person->GetAutonomous();
    // A trailer goes with its car: its model, identity and angles ("-":
    // heading as the car).
    auto* trailerModel = car && car->Trailer() ? Supports<IZqDBObject>(car->GetTrailerModel()) : nullptr;
    // Both the trailer and a model with an identity are needed, since the record names the model
    // by its GUID.
    if (trailerModel) {
      TRecord r(out, "trailer");
      r << car->GetGUID() << car->Trailer()->GetGUID() << car->Trailer()->GetID() << trailerModel->GetGUID();
      // The dash keeps a trailer that follows its car apart from one whose heading was set to the
      // same angle.
      if (car->TrailerAngleSet())
        r << car->GetTrailerAngle();
      else
        r << "-";
      r << car->GetTrailerPitchAngle();
    }
    if (car && car->IsPedalVehicle()) TRecord(out, "pedal") << car->GetGUID() << car->GetPedalTorque();
  };
  // The second argument is the word by which the reader picks how to create the object. For movers
  // the classes are tried in turn, and what is neither car nor character is written as "moving".
  for (TZqHostModelInstance* i : world.ModelInstances()) instance(i, "model");
  for (TZqHostModelInstance* i : world.RoadsideInstances()) instance(i, "roadside");
  for (TZqHostMovingObject* m : world.Movers())
    instance(m, dynamic_cast<TZqHostCar*>(m)         ? "car"
                : dynamic_cast<TZqHostCharacter*>(m) ? "character"
                                                     : "moving");
  // Only the shape and identity of areas and lines are saved, with the averaging start for a line.
  // The pedestrian count and the crossings are not in the file.
  for (TZqHostDensityArea* a : world.Areas())
    TRecord(out, "area") << a->GetGUID() << a->GetID() << a->Name() << a->X0() << a->Z0() << a->X1() << a->Z1();
  for (TZqHostFluxLine* l : world.Lines())
    TRecord(out, "line") << l->GetGUID() << l->GetID() << l->Name() << l->X0() << l->Z0() << l->X1() << l->Z1()
                         << l->AverageStart();
  for (int i = 0; i < p_customObjects.Count(); ++i) {
    TZqHostCustomObjectInstance* c = p_customObjects.Get(i);
    // Custom objects that do not belong to the project are skipped here and again where plug-in
    // data is written, so no data record names an object without its own record.
    if (!c->KeepWithProject()) continue;
    const TPoint3S p = c->GetPosition();
    TRecord(out, "custom") << c->GUID() << c->GetClassName() << c->GetName() << p.x << p.y << p.z << c->GetYawAngle()
                           << c->GetPitchAngle() << c->GetRollAngle() << c->GetVisible() << c->GetDY() << c->GetRadius()
                           << c->GetOptionFlag() << c->GetScale();
  }
  // The car's fields are optional and stand last; the reader tells a scenario without a car by the
  // end of the line after the name. The car's own name is not written, as it takes the scenario's
  // on reading.
  for (const auto& s : world.Scenarios()) {
    TRecord r(out, "scenario");
    r << s->GetGUID() << s->GetName();
    if (TZqHostCar* car = s->Car()) {
      auto* resource = car->GetResource() ? Supports<IZqDBObject>(car->GetResource()) : nullptr;
      r << car->GetGUID() << car->GetID();
      if (resource)
        r << resource->GetGUID();
      else
        r << "-";
      r << car->GetPosition() << car->GetYaw();
    }
  }
  for (const auto& s : world.Scenarios())
    if (!s->GetPicture().empty()) TRecord(out, "scenariopicture") << s->GetGUID() << s->GetPicture();
  // Events carry their scenario's GUID, and procedures and moving objects carry the event's, so
  // each event is followed directly by what depends on it.
  for (const auto& s : world.Scenarios())
    for (const auto& e : s->Events()) {
      TRecord(out, "event") << e->GetGUID() << s->GetGUID() << e->GetName() << e->GetStartTime() << e->GetEndTime();
      // A procedure's data is raw bytes of any value, and as hex it cannot disturb the line
      // structure.
      for (const TZqEventProcedure& p : e->Procedures())
        TRecord(out, "procedure") << e->GetGUID() << p.Name << Hex(p.Data.data(), p.Data.size());
      // A moving object keeps the instances written above; one left with
      // none is not written.
      for (const auto& instances : e->MovingObjects()) {
        // With a saved car and a traffic car in one group, the record names the saved car alone; a
        // group of just the traffic car leaves the list empty. Naming an instance without a record
        // would stop the project from being read.
        std::vector<TGUID> kept;
        for (IZqMovingObjectInstance* m : instances)
          if (auto* i = world.Find(m); i && std::find(written.begin(), written.end(), i) != written.end())
            kept.push_back(i->GetGUID());
        if (kept.empty()) continue;
        TRecord r(out, "eventobject");
        r << e->GetGUID();
        for (const TGUID& g : kept) r << g;
      }
    }
  for (const auto& c : world.Contexts()) TRecord(out, "context") << c->GetGUID() << c->GetName();
  // Written after the contexts, because the reader checks the index against the number of contexts
  // it has made so far.
  TRecord(out, "currentcontext") << world.CurrentContext();
  IZqWeather& w = world.Weather();
  TRecord(out, "weather") << w.GetRain() << w.GetHeaviness() << w.GetFlakeSize() << w.GetNoiseSize() << w.GetThickness()
                          << w.GetDrawSnowParicles() << w.GetUseSnowTexture() << static_cast<int>(w.GetWiperStatus());
  // The same weather object as the record above, in a second record of its own. Weather and Wipers
  // read by position, so the order of these calls is the file format.
  TRecord(out, "wipers") << w.GetCustomWiperSpeed() << w.GetWiperMaxAngle() << w.GetWiperOrigin(1)
                         << w.GetWiperOrigin(2) << w.GetCustomWiperIntervalRatio() << w.GetWiperOuterLengthRatio()
                         << w.GetWiperInnerLengthRatio() << w.GetWiperAlphaRatio() << w.GetWiperDrawTwo()
                         << w.GetWiperDistance() << static_cast<int>(w.GetWiperShape()) << w.GetWiperVerticalAngle()
                         << w.GetWiperDistanceFromEye();
  TRecord(out, "sun") << p_sun.useDateTime << p_sun.changeWithTime << p_sun.useComputerTime << p_sun.dateTime;
  int32_t nx = 0, nz = 0;
  p_terrain.GetGridSize(nx, nz);
  // The grid comes before its heights: the reader sizes the terrain from this record and checks
  // the rows against it.
  TRecord(out, "terrain") << nx << nz << p_terrain.GetStepX() << p_terrain.GetStepZ();
  // Rows and columns count from 1. A grid of 3 by 2 nodes gives two records, each with its row
  // number and three heights.
  for (int j = 1; j <= nz; ++j) {
    TRecord r(out, "heights");
    r << j;
    for (int i = 1; i <= nx; ++i) r << p_terrain.GetNodeHeight(i, j);
  }
  {
    // The record has five fields in every case: two offsets, two for the geographic system and one
    // for the Tokyo system. A missing system is filled with as many dashes as it would have had
    // fields, so that what follows keeps its place.
    TRecord r(out, "coordinates");
    r << p_csOption.GetWorldOffsetX() << p_csOption.GetWorldOffsetZ();
    if (IZqTvCoordinateSystem* g = p_csOption.GetGeographicSystem())
      r << static_cast<int>(g->GetDatum()) << g->GetPlaneZone();
    else
      r << "-" << "-";
    if (IZqTvCoordinateSystem* t = p_csOption.GetTokyoSystem())
      r << t->GetPlaneZone();
    else
      r << "-";
  }

  // Only a unit other than kilometres per hour is written. Without the record the reader leaves
  // the unit as it stands.
  if (p_meterSettings.GetSpeedMeterUnit() != smuKmPerHour)
    TRecord(out, "meters") << p_meterSettings.GetSpeedMeterUnit();
  // Plug-in data comes after every kind of object, since the reader attaches a string to an object
  // it already knows by path.
  WriteData(out, "project", p_data);
  for (TZqHostThreeDeeModel* m : world.Models()) WriteData(out, "model:" + m->GetGUID().ToString(), m->PluginData());
  for (TZqHostQuakeIII* m : world.QuakeIIIs()) WriteData(out, "model:" + m->GetGUID().ToString(), m->PluginData());
  for (TZqHostFBXScene* m : world.FBXScenes()) WriteData(out, "model:" + m->GetGUID().ToString(), m->PluginData());
  for (const auto& r : world.Roads()) WriteData(out, "road:" + r->GetGUID().ToString(), r->PluginData());
  for (const auto& r : world.Intersections())
    WriteData(out, "intersection:" + r->GetGUID().ToString(), r->PluginData());
  for (TZqHostSection* section : world.Sections())
    WriteData(out, "section:" + section->GetGUID().ToString(), section->PluginData());
  for (const auto& r : world.Roads())
    for (TZqHostRoadThing* thing : r->Things())
      WriteData(out, "thing:" + thing->GetGUID().ToString(), thing->PluginData());
  auto instanceData = [&](TZqHostModelInstance* i) {
    if (i->Deleted() || i->Transient() || i->GetReplayFlag()) return;
    auto* car = dynamic_cast<TZqHostCar*>(i);
    if (car && car->TrafficLane()) return;
    WriteData(out, "instance:" + i->GetGUID().ToString(), i->PluginData());
  };
  for (TZqHostModelInstance* i : world.ModelInstances()) instanceData(i);
  for (TZqHostModelInstance* i : world.RoadsideInstances()) instanceData(i);
  for (TZqHostMovingObject* m : world.Movers()) instanceData(m);
  // The prefix has to match the key that Custom builds for its own map in the reader.
  for (int i = 0; i < p_customObjects.Count(); ++i)
    if (TZqHostCustomObjectInstance* c = p_customObjects.Get(i); c->KeepWithProject())
      WriteData(out, "custom:" + c->GUID().ToString(), c->PluginData());
  for (const auto& s : world.Scenarios()) {
    WriteData(out, "scenario:" + s->GetGUID().ToString(), s->PluginData());
    for (const auto& e : s->Events()) WriteData(out, "event:" + e->GetGUID().ToString(), e->PluginData());
  }
  for (const auto& c : world.Contexts()) WriteData(out, "context:" + c->GetGUID().ToString(), c->PluginData());
  for (TZqHostDensityArea* a : world.Areas()) WriteData(out, "area:" + a->GetGUID().ToString(), a->PluginData());
  for (TZqHostFluxLine* l : world.Lines()) WriteData(out, "line:" + l->GetGUID().ToString(), l->PluginData());
  // Streams and renderer data are held in strings of char. The cast to unsigned bytes gives Hex
  // values from 0 to 255 even for bytes that a signed char would show as negative.
  for (const auto& [name, bytes] : p_streams)
    TRecord(out, "stream") << name << Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (const auto& [view, record] : p_renderers)
    TRecord(out, "renderer") << view << record.id
                             << Hex(reinterpret_cast<const uint8_t*>(record.stream.data()), record.stream.size());
}

namespace {

// Undoes Escape on text[from, end) in place and answers the new end, so a
// huge value is never copied while it is read.
size_t UnescapeInPlace(std::string& text, size_t from, size_t end, const std::function<EZqError(std::string)>& fail) {
  // The write position never passes the read position, since an escape of two characters shrinks
  // to one; that is what makes working in place possible. The characters between the answered end
  // and the old one are leftovers, and the caller has to cut them off by resizing.
  size_t out = from;
  for (size_t i = from; i < end; ++i) {
    char c = text[i];
    if (c == '\\') {
      // A backslash as the last character has nothing to stand for. The test comes before the next
      // character is read, so the scan stays inside the range.
      if (++i == end) throw fail("dangling escape");
      switch (text[i]) {
        case '\\': c = '\\'; break;
        case 't': c = '\t'; break;
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        default: throw fail("unknown escape");
      }
    }
    text[out++] = c;
  }
  return out;
}

// Answers -1 for anything that is no hex digit. Capital letters are accepted as well, although Hex
// writes small ones.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {

using TFail = std::function<EZqError(std::string)>;

// The fields of one record line, unescaped and taken in order after the
// record's name; what is missing or malformed fails naming file and line.
class TFields {
 public:
  // Splits the whole line; with aWhole, only that many fields and the rest of
  // the line as one last value, unescaped where it stands so that a huge value
  // is never copied.
  TFields(std::string& line, const TFail& fail, size_t aWhole = 0) : p_fail(fail) {
    // For a data record aWhole is 4: in data, project, 7, key, value the first four are cut off at
    // their TABs and the value is what remains. The line is changed and finally emptied, so the
    // caller must not use it afterwards.
    if (aWhole) {
      size_t start = 0;
      for (size_t i = 0; i < aWhole; ++i) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) throw fail("missing field");
        p_fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
      }
      // A TAB inside the value was written as an escape, so a real one here means a surplus field.
      // The search must come before the escapes are undone, or a TAB that belongs to the value
      // would be refused.
      if (line.find('\t', start) != std::string::npos) throw fail("too many fields");
      for (std::string& field : p_fields) field.resize(UnescapeInPlace(field, 0, field.size(), fail));
      line.resize(UnescapeInPlace(line, start, line.size(), fail));
      // The value was unescaped where it stood; removing the fields in front of it shifts it to
      // the start of the same buffer, which then moves to p_value.
      line.erase(0, start);
      p_value = std::move(line);
      // A moved-from string has no known content, so it is given a definite empty one.
      line = std::string();
      return;
    }
    // Splitting goes by real TABs and comes before unescaping, so a TAB inside a field cannot
    // split it. Empty fields count: two TABs in a row give an empty field between them, and even
    // an empty line gives one field.
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      field.resize(UnescapeInPlace(field, 0, field.size(), fail));
      p_fields.push_back(std::move(field));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }

  EZqError Fail(const std::string& why) const { return p_fail(why); }
  bool More() const { return p_at < p_fields.size(); }
  // Fields in the line, the record's name among them.
  size_t Count() const { return p_fields.size(); }
  // Meant for a position that has not passed the end; beyond it the unsigned subtraction would
  // wrap to a huge number.
  size_t Left() const { return p_fields.size() - p_at; }
  // At the end this answers an empty text instead of failing. That looks the same as an empty
  // field, so More has to be asked where the difference counts.
  const std::string& Peek() const {
    static const std::string none;
    return More() ? p_fields[p_at] : none;
  }
  // The position may pass the end of the fields. More is then false and the next Text fails with
  // "missing field", so a line cut short is still noticed.
  void Skip(size_t n = 1) { p_at += n; }
  // The base of the typed readers below. The answer refers into the list of fields, so it stays
  // valid while this object lives.
  const std::string& Text() {
    if (!More()) throw Fail("missing field");
    return p_fields[p_at++];
  }
  // The rest of the fields, as they stand.
  std::vector<std::string> Rest() {
    // Taking the rest also moves the position to the end, so that a call of Done afterwards would
    // pass.
    std::vector<std::string> rest(p_fields.begin() + static_cast<std::ptrdiff_t>(p_at), p_fields.end());
    p_at = p_fields.size();
    return rest;
  }
  // The last value of a line split with aWhole.
  std::string& Value() { return p_value; }
  double Number() {
    const std::string& t = Text();
    double v = 0;
    // The text may parse and still be an infinity or not a number; both are refused, so code that
    // uses the result can compare and round without testing for them.
    if (!TryStrToFloat(t, v) || !std::isfinite(v)) throw Fail("bad number \"" + t + "\"");
    return v;
  }
  // A number kept as a single: one beyond its range is refused.
  float Single() { return Single(Number()); }
  float Single(double v) const {
    // A cast from a double outside the range of float is undefined in C++, so the size is tested
    // first: 1e39 is refused, as the largest single is about 3.4e38.
    if (std::abs(v) > std::numeric_limits<float>::max()) throw Fail("number too large for a single");
    return static_cast<float>(v);
  }
  int Integer() {
    // Limited to 32 bits. The GUID counter can be larger and is therefore read with Number.
    const std::string& t = Text();
    int32_t v = 0;
    if (!TryStrToInt(t, v)) throw Fail("bad number \"" + t + "\"");
    return v;
  }
  bool Flag() {
    const std::string& t = Text();
    if (t != "0" && t != "1") throw Fail("bad flag \"" + t + "\"");
    return t == "1";
  }
  TPoint3D Point() {
    TPoint3D p;
    p.x = Number();
    p.y = Number();
    p.z = Number();
    return p;
  }
  TGUID Guid() {
    const std::string& t = Text();
    // The parser's own exception knows nothing of the file, so it is replaced by one that shows
    // the text and the line.
    try {
      return TGUID::Parse(t);
    } catch (const std::exception&) {
      throw Fail("bad GUID \"" + t + "\"");
    }
  }
  std::string HexBytes() {
    const std::string& t = Text();
    // Two digits make one byte, so an odd length cannot be right. An empty field passes and gives
    // no bytes.
    if (t.size() % 2) throw Fail("bad hex data");
    std::string bytes(t.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      int hi = HexDigit(t[2 * i]), lo = HexDigit(t[2 * i + 1]);
      if (hi < 0 || lo < 0) throw Fail("bad hex data");
      // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
      bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    return bytes;
  }
  // Called when a record has been read to its last known field. A line with more fields than this
  // code understands is refused instead of being half read.
  void Done() const {
    if (More()) throw Fail("too many fields");
  }

 private:
  // A reference, not a copy: the function given to the constructor has to outlive this object.
  const TFail& p_fail;
  std::vector<std::string> p_fields;
  std::string p_value;
  size_t p_at = 1;  // after the record's name
};

// The fields of a model after its GUID: kind, name, colour, box and, in
// newer files, its group.
TZqModelFileRecord ReadModelFields(TFields& f) {
  // Shared by the project's model records and by model files, so a change here alters both
  // formats. The fields must come in the order in which Write puts them out.
  TZqModelFileRecord m;
  m.kind = f.Text();
  static const char* const kinds[] = {"car", "truck", "signal", "object", "character", "scene"};
  if (std::find(std::begin(kinds), std::end(kinds), m.kind) == std::end(kinds))
    throw f.Fail("bad model kind \"" + m.kind + "\"");
  m.name = f.Text();
  const std::string colour = f.Text();
  // The length is tested as well as the digits, because a short or long text of valid digits would
  // otherwise give a different colour without notice.
  if (colour.size() != 6 || !std::all_of(colour.begin(), colour.end(), [](char c) { return HexDigit(c) >= 0; }))
    throw f.Fail("bad colour \"" + colour + "\"");
  for (char c : colour) m.colour = m.colour * 16 + static_cast<uint32_t>(HexDigit(c));
  m.min = f.Point();
  m.max = f.Point();
  // Older files: the kind's group; a negative one too.
  if (f.More()) m.group = std::max(f.Integer(), -1);
  // A group of -5 in the file has become -1 by now, which ZqAddFileModel takes as no choice of
  // group. Only the upper bound is left to test.
  if (m.group >= ZQ_MODEL_GROUP_COUNT) throw f.Fail("No model group " + std::to_string(m.group));
  f.Done();
  return m;
}

}  // namespace

// Reads the records of a project into it, one reader for each kind of record.
class TZqHostProject::TReader {
 public:
  // The next ID is taken from the world at the start, so a file without a world record ends with
  // the counter as it was before reading.
  TReader(TZqHostProject& project, int version)
      : p_project(project), p_world(*project.p_world), p_version(version), p_nextID(p_world.NextID()) {}

  void Record(std::string& line, const TFail& fail);
  // Readers set the world's ID counter to the saved ID of each object they are about to make,
  // which leaves it at some old value. This puts the proper next ID back and has to run after the
  // last record.
  void Finish() { p_world.SetNextID(p_nextID); }

 private:
  using TRead = void (TReader::*)(TFields&);
  // Ties a record's name to its reader and says from which version it is known and how its line is
  // to be split.
  struct TRecordKind {
    std::string_view name;
    TRead read;
    bool sinceVersion2;  // unknown to version 1 files
    size_t whole = 0;    // fields before a last value taken whole
  };
  static const TRecordKind kRecords[];

  void Name(TFields& f) { p_project.p_name = f.Text(); }
  void Data(TFields& f);
  void World(TFields& f);
  void Model(TFields& f);
  void Animations(TFields& f);
  void Road(TFields& f);
  void River(TFields& f);
  void Section(TFields& f);
  void Plan(TFields& f);
  void Profile(TFields& f);
  void BaseSection(TFields& f);
  void Thing(TFields& f);
  void Intersection(TFields& f);
  void Waypoint(TFields& f);
  void Instance(TFields& f);
  void Trailer(TFields& f);
  void Pedal(TFields& f);
  void Area(TFields& f);
  void Line(TFields& f);
  void EventObject(TFields& f);
  void Character(TFields& f);
  void State(TFields& f);
  void Motion(TFields& f);
  void Custom(TFields& f);
  void Scenario(TFields& f);
  void ScenarioPicture(TFields& f);
  void Event(TFields& f);
  void Procedure(TFields& f);
  void Context(TFields& f);
  void CurrentContext(TFields& f);
  void Weather(TFields& f);
  void Wipers(TFields& f);
  void Sun(TFields& f);
  void Terrain(TFields& f);
  void Heights(TFields& f);
  void Coordinates(TFields& f);
  void Stream(TFields& f);
  void Meters(TFields& f);
  void Renderer(TFields& f);

  // The GUID of an object the record makes; a file naming two objects by
  // one GUID is refused at the second.
  TGUID NewGuid(TFields& f) {
    // GUIDs are collected over all kinds of object that come through here, so a road and a model
    // cannot share one either. The set holds the parsed GUID written out again, which makes two
    // spellings of the same GUID equal.
    const TGUID g = f.Guid();
    if (!p_guids.insert(g.ToString()).second) throw f.Fail("a second object with GUID " + g.ToString());
    return g;
  }
  // The world's Add calls take no GUID. The saved one is handed to the GUID source first, and the
  // object made next receives it, so nothing else may be created in between.
  void Preset(TFields& f) { p_world.GUIDs().Preset(NewGuid(f)); }
  // An object an earlier record made, by kind and GUID; "-" is no model.
  TZqHostDBObject* Known(TFields& f, const std::string& kind) {
    const std::string& t = f.Text();
    // The dash is accepted for models alone. Where another kind may be absent, its reader has to
    // look for the dash before calling this.
    if (kind == "model" && t == "-") return nullptr;
    auto it = p_objects.find(kind + ":" + t);
    if (it == p_objects.end()) throw f.Fail("unknown " + kind + " " + t);
    return it->second;
  }
  // Files an object under its kind and its actual GUID, so the saved GUID must already be in
  // place. The kind decides the class: whatever is found as "road" was kept from AddRoad, which is
  // why readers need not test that cast. Under "instance" several classes are kept, and there the
  // readers do test.
  void Keep(const char* kind, TZqHostDBObject* object) {
    p_objects[std::string(kind) + ":" + object->GetGUID().ToString()] = object;
  }
  // A null object stays null, so the dash for no model passes straight through.
  static IZqModelResource* Resource(TZqHostDBObject* object) { return dynamic_cast<IZqModelResource*>(object); }

  TZqHostProject& p_project;
  TZqHostWorld& p_world;
  const int p_version;
  std::map<std::string, TZqHostDBObject*> p_objects;  // "kind:{GUID}"
  std::set<std::string> p_guids;
  // Custom objects have a map of their own, with keys of the form "custom:" and GUID, and Data
  // looks here before the general one.
  std::map<std::string, TZqHostCustomObjectInstance*> p_customs;
  // Kept aside while records are read, because the world's own counter is moved about by the saved
  // IDs.
  int p_nextID;
};

// Names are compared whole, so the order of the entries does not matter. Two records are open to
// version 1 files: name and data. The 4 at data counts the record's name, the path, the data id
// and the key. A new kind of record needs an entry here and a reader.
const TZqHostProject::TReader::TRecordKind TZqHostProject::TReader::kRecords[] = {
    {"name", &TReader::Name, false},
    {"data", &TReader::Data, false, 4},
    {"world", &TReader::World, true},
    {"model", &TReader::Model, true},
    {"animations", &TReader::Animations, true},
    {"road", &TReader::Road, true},
    {"river", &TReader::River, true},
    {"section", &TReader::Section, true},
    {"plan", &TReader::Plan, true},
    {"profile", &TReader::Profile, true},
    {"basesection", &TReader::BaseSection, true},
    {"thing", &TReader::Thing, true},
    {"intersection", &TReader::Intersection, true},
    {"waypoint", &TReader::Waypoint, true},
    {"instance", &TReader::Instance, true},
    {"trailer", &TReader::Trailer, true},
    {"pedal", &TReader::Pedal, true},
    {"area", &TReader::Area, true},
    {"line", &TReader::Line, true},
    {"eventobject", &TReader::EventObject, true},
    {"character", &TReader::Character, true},
    {"state", &TReader::State, true},
    {"motion", &TReader::Motion, true},
    {"custom", &TReader::Custom, true},
    {"scenario", &TReader::Scenario, true},
    {"scenariopicture", &TReader::ScenarioPicture, true},
    {"event", &TReader::Event, true},
    {"procedure", &TReader::Procedure, true},
    {"context", &TReader::Context, true},
    {"currentcontext", &TReader::CurrentContext, true},
    {"weather", &TReader::Weather, true},
    {"wipers", &TReader::Wipers, true},
    {"sun", &TReader::Sun, true},
    {"terrain", &TReader::Terrain, true},
    {"heights", &TReader::Heights, true},
    {"coordinates", &TReader::Coordinates, true},
    {"stream", &TReader::Stream, true},
    {"meters", &TReader::Meters, true},
    {"renderer", &TReader::Renderer, true},
};

void TZqHostProject::TReader::Record(std::string& line, const TFail& fail) {
  // Without a TAB the search gives npos and the whole line is the name. The view points into the
  // line, which the splitting below may empty, so it is not used after that.
  const std::string_view name = std::string_view(line).substr(0, line.find('\t'));
  const TRecordKind* kind = nullptr;
  for (const TRecordKind& k : kRecords)
    if (k.name == name) kind = &k;
  if (!kind || (kind->sinceVersion2 && p_version < 2)) throw fail("unknown record");
  TFields f(line, fail, kind->whole);
  // What the world refuses is told with the line that asked for it.
  try {
    (this->*kind->read)(f);
  } catch (const EZqError& e) {
    // An error raised through the fields already names the file and line; wrapping it again would
    // repeat that. Errors from the world or its objects have no such prefix and get it here.
    if (std::string_view(e.what()).starts_with("Project file \"")) throw;
    throw fail(e.what());
  }
}

void TZqHostProject::TReader::Data(TFields& f) {
  // The value is moved into the store, never copied.
  const std::string path = f.Text();
  // The id is looked at before it is taken so that the message can show the faulty text; Integer
  // would do, but would complain of a bad number in general terms.
  int32_t id = 0;
  if (!TryStrToInt(f.Peek(), id)) throw f.Fail("bad data id \"" + f.Peek() + "\"");
  f.Skip();
  const std::string key = f.Text();
  std::string& value = f.Value();
  // Project data is the only kind a version 1 file can hold. For later versions the path is looked
  // up among the custom objects and then among all others, and a path that matches neither stops
  // the reading.
  if (path == "project") {
    p_project.p_data.Set(id, key, std::move(value));
  } else if (p_version < 2) {
    throw f.Fail("unknown object \"" + path + "\"");
  } else if (auto c = p_customs.find(path); c != p_customs.end()) {
    c->second->SetPluginData(id, key, value);
  } else if (auto o = p_objects.find(path); o != p_objects.end()) {
    o->second->SetPluginData(id, key, value);
  } else {
    throw f.Fail("unknown object \"" + path + "\"");
  }
}

void TZqHostProject::TReader::World(TFields& f) {
  const TGUID base = f.Guid();
  const double next = f.Number();
  // Tests the range of an unsigned 32-bit number and that nothing stands after the point, so the
  // cast further down is exact: 4294967295 passes, while 0 and 1.5 are refused.
  if (next < 1 || next > 4294967295.0 || next != std::floor(next)) throw f.Fail("bad GUID count");
  // Only remembered here; Finish hands it to the world once all objects exist.
  p_nextID = f.Integer();
  const std::string& side = f.Text();
  if (side != "right" && side != "left") throw f.Fail("bad driving side \"" + side + "\"");
  p_world.GUIDs().Restore(base, static_cast<uint32_t>(next));
  p_world.SetDrivingSideRight(side == "right");
}

void TZqHostProject::TReader::Model(TFields& f) {
  const TGUID g = NewGuid(f);
  const TZqModelFileRecord model = ReadModelFields(f);
  // The GUID is handed over after all fields have been read, directly before the model that is to
  // receive it.
  p_world.GUIDs().Preset(g);
  Keep("model", ZqAddFileModel(p_world, model));
}

void TZqHostProject::TReader::Animations(TFields& f) {
  auto* scene = dynamic_cast<TZqHostFBXScene*>(Known(f, "model"));
  // A dash, or a model of another class, leaves the pointer null, and both are refused here.
  if (!scene) throw f.Fail("animations belong to an FBX scene");
  if (!scene->Animations().empty()) throw f.Fail("a second list of animations for the scene");
  for (std::string& name : f.Rest()) scene->AddAnimation(std::move(name));
}

void TZqHostProject::TReader::Road(TFields& f) {
  Preset(f);
  const std::string name = f.Text();
  const TPoint3D start = f.Point();
  const double heading = f.Number();
  const int lanes = f.Integer();
  const double width = f.Number();
  const int directions = f.Integer();
  std::vector<TZqHostRoad::TPiece> pieces;
  // Each round takes a length and a curvature. An odd field at the end fails with "missing field"
  // when its partner is read, and a road without pieces goes to AddRoad with an empty list.
  while (f.More()) {
    const double length = f.Number();
    pieces.push_back({length, f.Number()});
  }
  Keep("road", p_world.AddRoad(name, start, heading, std::move(pieces), lanes, width, directions));
}

void TZqHostProject::TReader::River(TFields& f) {
  auto* road = dynamic_cast<TZqHostRoad*>(Known(f, "road"));
  f.Done();
  road->SetRiver(true);
}

void TZqHostProject::TReader::Section(TFields& f) {
  Preset(f);
  const std::string name = f.Text();
  const int left = f.Integer(), right = f.Integer();
  const double width = f.Number();
  const bool sidewalks = f.Flag();
  f.Done();
  TZqHostSection* section = p_world.AddSection(name);
  section->SetName(name);
  section->SetLanes(left, right, width, sidewalks);
  Keep("section", section);
}

void TZqHostProject::TReader::Plan(TFields& f) {
  auto* road = dynamic_cast<TZqHostRoad*>(Known(f, "road"));
  const bool committed = f.Flag();
  // The points are added to those the road already has, so a second record would join two plans
  // into one.
  if (road->GetNumberOfPlanPoints() > 0) throw f.Fail("a second plan for the road");
  while (f.More()) {
    // Each variable is finished before the next begins, so x takes the first field and y the
    // second. Function arguments have no such fixed order, which is why no call here reads more
    // than one field in its argument list.
    const double x = f.Number(), y = f.Number();
    IZqRoadPlanPoint* point = road->AddPlanPoint(x, y, f.Flag());
    point->SetCurveLength(f.Number());
    point->SetCurveRadius(f.Number());
  }
  // Committing waits until all points are in. A plan saved as uncommitted keeps its points and is
  // left that way.
  if (committed && !road->CommitPlan(true)) throw f.Fail("a committed plan needs two points");
}

void TZqHostProject::TReader::Profile(TFields& f) {
  auto* road = dynamic_cast<TZqHostRoad*>(Known(f, "road"));
  // The count is tested before the old points are cleared: 30 remaining fields are three points,
  // while 31 are refused with the profile still untouched.
  if (f.Left() % 10 != 0) throw f.Fail("a profile point has ten values");
  auto& points = road->EditedProfile().Points();
  points.clear();
  while (f.More()) {
    ZqRoadProfilePointType point;
    for (double& v : point.Values) v = f.Number();
    road->EditedProfile().InsertPoint(point);
  }
  // Runs once after the last point, when the profile is complete.
  road->EditedProfile().Update();
}

void TZqHostProject::TReader::BaseSection(TFields& f) {
  auto* road = dynamic_cast<TZqHostRoad*>(Known(f, "road"));
  auto* section = dynamic_cast<TZqHostSection*>(Known(f, "section"));
  f.Done();
  road->SetBaseSection(section);
}

void TZqHostProject::TReader::Thing(TFields& f) {
  const TGUID g = NewGuid(f);
  auto* road = dynamic_cast<TZqHostRoad*>(Known(f, "road"));
  const double distance = f.Number();
  TZqHostSection* section = nullptr;
  // Known takes a dash for models only, so a missing section is recognised here. More tells a real
  // dash from the end of the line.
  if (f.Peek() == "-" && f.More())
    f.Skip();
  else
    section = dynamic_cast<TZqHostSection*>(Known(f, "section"));
  f.Done();
  // AddThing takes the GUID as an argument, so it is not handed to the GUID source as for other
  // objects.
  Keep("thing", road->AddThing(g, distance, section));
}

void TZqHostProject::TReader::Intersection(TFields& f) {
  Preset(f);
  const std::string name = f.Text();
  const TPoint3D centre = f.Point();
  const double radius = f.Number();
  f.Done();
  Keep("intersection", p_world.AddIntersection(name, centre, radius));
}

void TZqHostProject::TReader::Waypoint(TFields& f) {
  Preset(f);
  const TPoint3D position = f.Point();
  const double radius = f.Number();
  // An empty list of commands is possible, and Rest leaves no field over.
  Keep("waypoint", p_world.AddWaypoint(position, radius, f.Rest()));
}

void TZqHostProject::TReader::Instance(TFields& f) {
  const TGUID g = NewGuid(f);
  const std::string kind = f.Text();
  const int id = f.Integer();
  const std::string name = f.Text();
  IZqModelResource* model = Resource(Known(f, "model"));
  const TPoint3D position = f.Point();
  const double yaw = f.Number(), pitch = f.Number(), roll = f.Number();
  const bool visible = f.Flag();
  const double speed = f.Number();
  f.Done();
  // Both the GUID and the ID have to be set directly before the object is made, since creating it
  // uses them up. All fields are read by then, so a faulty line does not leave a prepared GUID
  // behind.
  p_world.GUIDs().Preset(g);
  p_world.SetNextID(id);
  TZqHostModelInstance* instance = nullptr;
  if (kind == "model" || kind == "roadside") {
    // Model and roadside instances differ only in the last argument.
    instance = p_world.AddModelInstance(model, position, kind == "roadside");
  } else if (kind == "car") {
    // "-": its model left the project before it was saved.
    TZqHostCar* car = model ? p_world.CreateCar(model, position, yaw) : p_world.CreateCarWithoutModel(position, yaw);
    car->SetSpeedMS(speed);
    instance = car;
  } else if (kind == "moving") {
    // Creating and listing are separate calls for moving objects and characters; without the
    // second call the object would not be entered in the world's list for its kind.
    instance = p_world.CreateMovingObject(model, false);
    p_world.List(instance, TZqInstanceList::Moving);
  } else if (kind == "character") {
    // "-": its model left the project before it was saved.
    auto* md3 = model ? Supports<IZqQuakeIII>(model) : nullptr;
    auto* fbx = model ? Supports<IZqFBXScene>(model) : nullptr;
    // At most one of the two pointers may be missing. The error carries no line number, as Record
    // adds it.
    if (model && !md3 && !fbx) throw EZqError("a character needs a character model or an FBX scene");
    instance = model ? p_world.CreateCharacter(md3, fbx, false) : p_world.CreateCharacterWithoutModel();
    p_world.List(instance, TZqInstanceList::Character);
  } else {
    throw EZqError("bad instance kind \"" + kind + "\"");
  }
  // The pose is set the same way for all kinds, whatever the creating call already used: a model
  // instance was given a position but no angles.
  instance->SetName(name);
  instance->SetPosition(position);
  instance->SetYawAngle(yaw);
  instance->SetPitch(pitch);
  instance->SetRoll(roll);
  if (!visible) instance->SetVisible(false);
  // All kinds are kept under the one word "instance", so later records need the GUID alone to find
  // the object and test its class themselves.
  Keep("instance", instance);
}

void TZqHostProject::TReader::Trailer(TFields& f) {
  auto* car = dynamic_cast<TZqHostCar*>(Known(f, "instance"));
  if (!car) throw f.Fail("a trailer goes with a car");
  const TGUID g = NewGuid(f);
  const int id = f.Integer();
  auto* model = Supports<IZqThreeDeeStudio>(Resource(Known(f, "model")));
  if (!model) throw f.Fail("a trailer needs a 3D model");
  // A dash in place of the heading means that the trailer follows its car, and then no angle is
  // set on it below.
  const bool follows = f.Peek() == "-";
  double heading = 0;
  if (follows)
    f.Skip();
  else
    heading = f.Number();
  const double pitch = f.Number();
  f.Done();
  // Comes before the GUID and ID are prepared, so a refused line does not change the world's
  // counters.
  if (car->Trailer()) throw f.Fail("the car has a trailer already");
  // The trailer is made by SetTrailerModel, so its saved GUID and ID must be waiting before that
  // call. The angles need the trailer and come after it.
  p_world.GUIDs().Preset(g);
  p_world.SetNextID(id);
  car->SetTrailerModel(model);
  if (!follows) car->SetTrailerAngle(heading);
  car->SetTrailerPitchAngle(pitch);
}

void TZqHostProject::TReader::Pedal(TFields& f) {
  auto* car = dynamic_cast<TZqHostCar*>(Known(f, "instance"));
  if (!car) throw f.Fail("a pedal vehicle is a car");
  const double torque = f.Number();
  f.Done();
  // The car is turned into a pedal vehicle first, and then its torque is set.
  car->MakePedalVehicle();
  car->SetPedalTorque(torque);
}

void TZqHostProject::TReader::Area(TFields& f) {
  const TGUID g = f.Guid();
  const int id = f.Integer();
  const std::string name = f.Text();
  const double x0 = f.Number(), z0 = f.Number(), x1 = f.Number(), z1 = f.Number();
  f.Done();
  p_world.GUIDs().Preset(g);
  p_world.SetNextID(id);
  // A rectangle without width or depth is refused by the area itself, and Record adds the file and
  // line to that error.
  Keep("area", p_world.AddArea(name, x0, z0, x1, z1));
}

void TZqHostProject::TReader::Line(TFields& f) {
  const TGUID g = f.Guid();
  const int id = f.Integer();
  const std::string name = f.Text();
  const double x0 = f.Number(), z0 = f.Number(), x1 = f.Number(), z1 = f.Number();
  const double start = f.Number();
  f.Done();
  p_world.GUIDs().Preset(g);
  p_world.SetNextID(id);
  TZqHostFluxLine* line = p_world.AddLine(name, x0, z0, x1, z1);
  // The averaging start is the one value of a line beyond its shape that the file holds, and it
  // can be set only once the line exists.
  line->SetAverageStart(start);
  Keep("line", line);
}

void TZqHostProject::TReader::EventObject(TFields& f) {
  auto* event = dynamic_cast<TZqHostEvent*>(Known(f, "event"));
  std::vector<IZqMovingObjectInstance*> instances;
  while (f.More()) {
    auto* m = dynamic_cast<TZqHostMovingObject*>(Known(f, "instance"));
    // Model and roadside instances are known as instances too, but an event can hold moving ones
    // only.
    if (!m) throw f.Fail("an event's moving object is a moving instance");
    instances.push_back(m);
  }
  // Write leaves out groups without an instance, so an empty one is treated as a damaged record.
  if (instances.empty()) throw f.Fail("an event's moving object needs an instance");
  event->AddMovingObject(std::move(instances));
}

void TZqHostProject::TReader::Character(TFields& f) {
  auto* person = dynamic_cast<TZqHostCharacter*>(Known(f, "instance"));
  if (!person) throw f.Fail("not a character");
  const std::string skin = f.Text();
  const double scale = f.Number(), width = f.Number();
  const int take = f.Integer(), leg = f.Integer(), torso = f.Integer();
  // Older files end here: standing still, not autonomous.
  const double speed = f.More() ? f.Number() : 0;
  const bool autonomous = f.More() ? f.Flag() : false;
  f.Done();
  // Nothing on the character changes until the whole line has been read and found complete, so a
  // short or faulty line leaves it as the instance record made it.
  person->SetSkin(skin);
  person->SetScale(scale);
  person->SetWidth(width);
  person->SetCurrentTake(take);
  person->SetAnimations(leg, torso);
  person->SetSpeed(speed);
  person->SetAutonomous(autonomous);
}

void TZqHostProject::TReader::State(TFields& f) {
  // Every object kept as an instance has this class, so the cast needs no test.
  TZqHostModelInstance* instance = dynamic_cast<TZqHostModelInstance*>(Known(f, "instance"));
  const double elevation = f.Number();
  const bool active = f.Flag(), moving = f.Flag();
  const double cogHeight = f.Number(), cogPosition = f.Number(), rollAxis = f.Number();
  f.Done();
  instance->SetElevation(elevation);
  instance->SetActive(active);
  instance->SetMoving(moving);
  // This form of Single takes a value instead of the next field, so it can be called after Done.
  // The numbers were read as doubles and are narrowed here, with the range tested.
  instance->SetCenterOfGravityHeight(f.Single(cogHeight));
  instance->SetCenterOfGravityPosition(f.Single(cogPosition));
  instance->SetRollAxisHeight(f.Single(rollAxis));
}

void TZqHostProject::TReader::Motion(TFields& f) {
  auto* m = dynamic_cast<TZqHostMovingObject*>(Known(f, "instance"));
  if (!m) throw f.Fail("not a moving object");
  // The fields are first read into variables because their order is that of the file; the setters
  // follow once the line is known to be complete.
  const int customID = f.Integer();
  const bool dontPitch = f.Flag(), dontRoll = f.Flag(), body = f.Flag();
  const double bodyRoll = f.Number(), bodyPitch = f.Number();
  const bool stationary = f.Flag(), pluginDriven = f.Flag();
  f.Done();
  m->SetCustomID(customID);
  m->SetDontPitch(dontPitch);
  m->SetDontRoll(dontRoll);
  m->SetBodyDynamics(body);
  m->SetBodyRollAngle(f.Single(bodyRoll));
  m->SetBodyPitchAngle(f.Single(bodyPitch));
  m->SetStationary(stationary);
  m->SetPluginDriven(pluginDriven);
}

void TZqHostProject::TReader::Custom(TFields& f) {
  const TGUID g = NewGuid(f);
  const std::string className = f.Text();
  const std::string name = f.Text();
  TPoint3S position, angles;
  // The list fixes the order of the six fields. The three angles borrow a point's members: x holds
  // yaw, y pitch and z roll, as the setters below show.
  for (float* v : {&position.x, &position.y, &position.z, &angles.x, &angles.y, &angles.z})
    *v = f.Single();
  const bool visible = f.Flag();
  // Older files end here.
  const double dY = f.More() ? f.Number() : 0;
  // The last four fields may be missing from the end backwards: a line with just the first of them
  // gets the radius 1, the flag off and the scale 1.
  const double radius = f.More() ? f.Number() : 1;
  const bool option = f.More() ? f.Flag() : false;
  const double scale = f.More() ? f.Number() : 1;
  f.Done();
  p_project.p_customObjects.Create(className, position, {}, true);
  // Create appends to the list, so the new object is the last one, and it must be fetched before
  // another is created.
  TZqHostCustomObjectInstance* c = p_project.p_customObjects.Get(p_project.p_customObjects.Count() - 1);
  c->SetGUID(g);
  c->SetName(name);
  c->SetYawAngle(angles.x);
  c->SetPitchAngle(angles.y);
  c->SetRollAngle(angles.z);
  c->SetVisible(visible);
  c->SetDY(dY);
  c->SetRadius(radius);
  c->SetOptionFlag(option);
  c->SetScale(scale);
  p_customs["custom:" + g.ToString()] = c;
}

void TZqHostProject::TReader::Scenario(TFields& f) {
  Preset(f);
  TZqHostScenario* scenario = p_world.AddScenario(f.Text());
  // Fields after the name describe a car, and then all of them are needed. Without them the
  // scenario stays without one.
  if (f.More()) {
    const TGUID g = NewGuid(f);
    const int id = f.Integer();
    IZqModelResource* model = Resource(Known(f, "model"));
    const TPoint3D position = f.Point();
    const double yaw = f.Number();
    f.Done();
    p_world.GUIDs().Preset(g);
    p_world.SetNextID(id);
    TZqHostCar* car = model ? p_world.CreateCar(model, position, yaw) : p_world.CreateCarWithoutModel(position, yaw);
    // The record has no name for the car, so it shares that of its scenario.
    car->SetName(scenario->GetName());
    scenario->SetCar(car);
  }
  Keep("scenario", scenario);
}

void TZqHostProject::TReader::ScenarioPicture(TFields& f) {
  auto* scenario = dynamic_cast<TZqHostScenario*>(Known(f, "scenario"));
  const std::string file = f.Text();
  f.Done();
  scenario->SetPicture(file);
}

void TZqHostProject::TReader::Event(TFields& f) {
  const TGUID g = NewGuid(f);
  auto* scenario = dynamic_cast<TZqHostScenario*>(Known(f, "scenario"));
  const std::string name = f.Text();
  const double start = f.Number(), end = f.Number();
  f.Done();
  Keep("event", scenario->AddEvent(g, name, start, end));
}

void TZqHostProject::TReader::Procedure(TFields& f) {
  auto* event = dynamic_cast<TZqHostEvent*>(Known(f, "event"));
  const std::string name = f.Text();
  const std::string bytes = f.HexBytes();
  f.Done();
  // The length is passed along with the bytes, since the data may contain zeros and cannot be
  // measured by its end.
  event->AddProcedure(name, bytes.data(), static_cast<int>(bytes.size()));
}

void TZqHostProject::TReader::Context(TFields& f) {
  Preset(f);
  const std::string name = f.Text();
  f.Done();
  Keep("context", p_world.AddContext(name));
}

void TZqHostProject::TReader::CurrentContext(TFields& f) {
  // Copied before Integer moves on, so that the message can show the text as it stands in the
  // file.
  const std::string text = f.Peek();
  const int index = f.Integer();
  f.Done();
  // The number of contexts is itself a valid index: with two contexts, 0, 1 and 2 pass and 3 is
  // refused. Contexts must therefore have been read before this record.
  if (index < 0 || index > static_cast<int>(p_world.Contexts().size())) throw f.Fail("no context " + text);
  p_world.SetCurrentContext(index);
}

void TZqHostProject::TReader::Weather(TFields& f) {
  TZqHostWeather& w = p_world.Weather();
  // The values are set as they are read, so the order of these lines is the order of the fields
  // and must match Write.
  w.SetRain(f.Flag());
  w.SetHeaviness(f.Number());
  w.SetFlakeSize(f.Single());
  w.SetNoiseSize(f.Single());
  w.SetThickness(f.Single());
  w.SetDrawSnowParicles(f.Flag());
  w.SetUseSnowTexture(f.Flag());
  const int wiper = f.Integer();
  f.Done();
  // Tested before the cast to a byte, where 256 would otherwise wrap round to 0.
  if (wiper < 0 || wiper > 255) throw f.Fail("bad wiper status");
  w.SetWiperStatus(static_cast<uint8_t>(wiper));
}

void TZqHostProject::TReader::Wipers(TFields& f) {
  TZqHostWeather& w = p_world.Weather();
  const float speed = f.Single(), maxAngle = f.Single(), x = f.Single(), y = f.Single();
  const float interval = f.Single(), outer = f.Single(), inner = f.Single(), alpha = f.Single();
  const bool drawTwo = f.Flag();
  const float distance = f.Single();
  const std::string shapeText = f.Peek();
  const int shape = f.Integer();
  const float vertical = f.Single(), fromEye = f.Single();
  f.Done();
  // Like the status in Weather, the shape must fit a byte. Here the test comes before any setter,
  // so a bad shape leaves all wiper settings as they were.
  if (shape < 0 || shape > 255) throw f.Fail("bad wiper shape " + shapeText);
  w.SetCustomWiperSpeed(speed);
  w.SetWiperMaxAngle(maxAngle);
  w.SetWiperOrigin(1, x);
  w.SetWiperOrigin(2, y);
  w.SetCustomWiperIntervalRatio(interval);
  w.SetWiperOuterLengthRatio(outer);
  w.SetWiperInnerLengthRatio(inner);
  w.SetWiperAlphaRatio(alpha);
  w.SetWiperDrawTwo(drawTwo);
  w.SetWiperDistance(distance);
  w.SetWiperShape(static_cast<uint8_t>(shape));
  w.SetWiperVerticalAngle(vertical);
  w.SetWiperDistanceFromEye(fromEye);
}

void TZqHostProject::TReader::Sun(TFields& f) {
  // A reference to the project's own settings, so each flag takes effect as soon as it is read.
  TSun& sun = p_project.p_sun;
  sun.useDateTime = f.Flag();
  sun.changeWithTime = f.Flag();
  sun.useComputerTime = f.Flag();
  sun.dateTime = f.Number();
  f.Done();
}

void TZqHostProject::TReader::Terrain(TFields& f) {
  const int nx = f.Integer(), nz = f.Integer();
  const double sx = f.Number(), sz = f.Number();
  f.Done();
  // Has to run before any heights are read, because their rows and columns are checked against
  // this grid.
  p_project.p_terrain.SetGrid(nx, nz, sx, sz);
}

void TZqHostProject::TReader::Heights(TFields& f) {
  int32_t nx = 0, nz = 0;
  p_project.p_terrain.GetGridSize(nx, nz);
  const int j = f.Integer();
  // Two fields come on top of the heights, the record's name and the row number, so a grid 3 nodes
  // wide needs exactly 5. The exact count also rules out surplus fields.
  if (j < 1 || j > nz || f.Count() != static_cast<size_t>(nx) + 2) throw f.Fail("heights outside the terrain grid");
  for (int i = 1; i <= nx; ++i) p_project.p_terrain.SetNodeHeight(i, j, f.Number());
}

void TZqHostProject::TReader::Meters(TFields& f) {
  const int unit = f.Integer();
  if (unit != smuKmPerHour && unit != smuMilesPerHour) throw f.Fail("speed-meter unit neither 0 nor 1");
  p_project.p_meterSettings.SetSpeedMeterUnit(unit);
}

void TZqHostProject::TReader::Coordinates(TFields& f) {
  TZqHostCoordinateSystemOption& cs = p_project.p_csOption;
  const double x = f.Number(), z = f.Number();
  cs.SetWorldOffset(x, z);
  if (f.More() && f.Peek() == "-") {
    // Both dashes of the geographic system are passed over. If the second is missing, the position
    // runs past the end and reading the Tokyo system fails with "missing field".
    f.Skip(2);
    cs.ClearGeographicSystem();
  } else {
    // The datum is read in its own statement, since the order in which two arguments of one call
    // are evaluated is not fixed and the fields could be swapped.
    const int datum = f.Integer();
    cs.SetGeographicSystem(static_cast<TZqGeodeticDatum>(datum), f.Integer());
  }
  if (f.Peek() == "-" && f.More()) {
    f.Skip();
    cs.ClearTokyoSystem();
  } else {
    cs.SetTokyoSystem(f.Integer());
  }
  f.Done();
}

void TZqHostProject::TReader::Stream(TFields& f) {
  const std::string name = f.Text();
  // A later stream of the same name replaces the earlier one.
  p_project.p_streams[name] = f.HexBytes();
  f.Done();
}

void TZqHostProject::TReader::Renderer(TFields& f) {
  const std::string view = f.Text();
  TRendererRecord record;
  record.id = f.Text();
  record.stream = f.HexBytes();
  f.Done();
  // An empty field is a valid text for the reader, so the id has to be tested on its own before
  // the record is stored under its view.
  if (record.id.empty()) throw f.Fail("a renderer record without its id");
  p_project.p_renderers[view] = std::move(record);
}

// Reads what follows the header, line by line. The caller passes the version and a running line
// number, which goes on counting from what was read before, so messages show the true place in the
// file. An error leaves by exception, with the records before it already applied.
void TZqHostProject::Read(std::istream& in, int version, const std::string& fileName, int& lineNo) {
  // Both names are captured by reference, so a message made later carries the line being read at
  // that moment.
  const TFail fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  TReader reader(*this, version);
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written elsewhere with CR LF
    // Blank lines are passed over but still counted.
    if (!line.empty()) reader.Record(line, fail);
  }
  // Reached only when all records were accepted.
  reader.Finish();
}

// ------------------------------------------------------------ model files

TZqModelFileRecord ZqReadModelFile(std::string_view bytes, const std::string& source) {
  int lineNo = 0;
  const TFail fail = [&](const std::string& why) {
    return EZqError("Model file \"" + source + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  std::vector<std::string> lines;
  // Without a further line break the search gives npos, and the minimum turns that into the end of
  // the bytes. A break at the very end adds no empty line: "a", break, "b", break gives two lines.
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  lineNo = 1;
  // The first line must match exactly, version number included.
  if (lines.empty() || lines[0] != "TerravoxModel\t1") throw fail("not a Terravox model file");
  lineNo = 2;
  if (lines.size() < 2) throw fail("no model");
  // Tested with its TAB, so a longer word that merely begins with "model" is not taken for the
  // record's name.
  if (!lines[1].starts_with("model\t")) throw fail("not a model record");
  TFields f(lines[1], fail);
  TZqModelFileRecord model = ReadModelFields(f);
  // Equal values pass, so a flat box is allowed. Comparing is enough because the fields cannot
  // hold anything that is not a number.
  if (model.min.x > model.max.x || model.min.y > model.max.y || model.min.z > model.max.z)
    throw fail("the box's minimum lies above its maximum");
  // Any third line is refused, an empty one too, and the line number is moved on so that the
  // message points at it.
  if (lines.size() > 2) {
    lineNo = 3;
    throw fail("more than one model");
  }
  return model;
}

TZqHostDBObject* ZqAddFileModel(TZqHostWorld& world, const TZqModelFileRecord& record, int aGroup) {
  static const std::pair<const char*, int> kinds[] = {{"car", ZqModelKind::Car},
                                                      {"truck", ZqModelKind::Truck},
                                                      {"signal", ZqModelKind::Signal},
                                                      {"object", ZqModelKind::Scenery}};
  // A group given by the caller goes before the one in the record. If both are negative, no group
  // is set and the model keeps the one it was made with.
  const int group = aGroup >= 0 ? aGroup : record.group;
  // Refused before anything is added.
  if (group >= ZQ_MODEL_GROUP_COUNT) throw EZqError("No model group " + std::to_string(group));
  // The three kinds of model are different classes with the same setters, so the steps are written
  // once for whatever type comes in, and the result is answered as their common base.
  auto place = [&](auto* m) -> TZqHostDBObject* {
    m->SetBounds(record.min, record.max);
    m->SetColour(record.colour);
    if (group >= 0) m->SetModelGroup(group);
    return m;
  };
  // These two words are made by calls of their own and are therefore missing from the table above.
  if (record.kind == "character") return place(world.AddQuakeIII(record.name));
  if (record.kind == "scene") return place(world.AddFBXScene(record.name));
  const auto k = std::find_if(std::begin(kinds), std::end(kinds),
                              [&](const auto& entry) { return record.kind == entry.first; });
  // ReadModelFields has checked the word already, but a record can also be filled in by other
  // code, and the iterator must not be used when nothing was found.
  if (k == std::end(kinds)) throw EZqError("bad model kind \"" + record.kind + "\"");
  return place(world.AddModel(record.name, k->second));
}
