// The project file's records: writing them and reading them back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <istream>
#include <locale>
#include <sstream>
#include <ostream>

#include "HostProject.h"
#include "ZqCore/ZqStrings.h"

namespace {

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
double Degrees(double radians) { return radians * 180 / 3.14159265358979323846; }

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
  TRecord(std::ostream& out, const char* name) : p_out(out) { p_out << name; }
  ~TRecord() { p_out << '\n'; }
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  TRecord& operator<<(std::string_view text) {
    p_out << '\t' << Escape(text);
    return *this;
  }
  TRecord& operator<<(const char* text) { return *this << std::string_view(text); }
  TRecord& operator<<(double v) { return *this << std::string_view(Num(v)); }
  TRecord& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
  TRecord& operator<<(bool v) { return *this << (v ? "1" : "0"); }
  TRecord& operator<<(const TGUID& g) { return *this << std::string_view(g.ToString()); }
  TRecord& operator<<(const TPoint3D& p) { return *this << p.x << p.y << p.z; }

 private:
  std::ostream& p_out;
};

void WriteData(std::ostream& out, const std::string& path, const TZqPluginDataStore& data) {
  for (const auto& [idKey, value] : data.Items()) TRecord(out, "data") << path << idKey.first << idKey.second << value;
}

}  // namespace

std::string TZqHostProject::DescribeWorld() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  TZqHostWorld& world = *p_world;
  auto line = [&](TZqHostModelInstance* i, const char* kind) {
    if (i->Deleted()) return;
    auto* resource = i->GetResource() ? Supports<IZqModelResource>(i->GetResource()) : nullptr;
    const TPoint3D p = i->GetPosition();
    out << kind << " " << i->GetID() << " \"" << i->GetName() << "\" model \""
        << (resource ? resource->GetName() : std::string("-")) << "\" at " << Num(p.x) << " " << Num(p.y) << " "
        << Num(p.z) << " heading " << Num(Degrees(i->GetYaw())) << " pitch " << Num(Degrees(i->GetPitch()))
        << " roll " << Num(Degrees(i->GetRoll())) << (i->GetVisible() ? " visible " : " hidden ") << i->GetGUID().ToString() << "\n";
  };
  for (TZqHostModelInstance* i : world.ModelInstances()) line(i, "instance");
  for (TZqHostModelInstance* i : world.RoadsideInstances()) line(i, "roadside");
  for (TZqHostMovingObject* m : world.Movers())
    line(m, dynamic_cast<TZqHostCar*>(m) ? "car" : dynamic_cast<TZqHostCharacter*>(m) ? "character" : "moving");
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

void TZqHostProject::Write(std::ostream& out) {
  TZqHostWorld& world = *p_world;
  out << "TerravoxProject\t2\n";
  TRecord(out, "name") << p_name;
  TRecord(out, "world") << world.GUID() << static_cast<double>(world.GUIDs().NextNumber()) << world.NextID()
                        << (world.DrivingSideRight() ? "right" : "left");
  auto model = [&](TZqHostResourceOf<IZqThreeDeeStudio>* m, const char* kind) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", m->Colour() & 0xFFFFFFu);
    TRecord(out, "model") << m->GetGUID() << kind << m->GetName() << colour << m->GetBoundsMin() << m->GetBoundsMax();
  };
  for (TZqHostThreeDeeModel* m : world.Models()) model(m, KindWord(m->GetKind()));
  for (TZqHostQuakeIII* m : world.QuakeIIIs()) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", m->Colour() & 0xFFFFFFu);
    TRecord(out, "model") << m->GetGUID() << "character" << m->GetName() << colour << m->GetBoundsMin()
                          << m->GetBoundsMax();
  }
  for (TZqHostSection* section : world.Sections())
    TRecord(out, "section") << section->GetGUID() << section->GetName() << section->GetLeftLaneCount()
                            << section->GetRightLaneCount() << section->GetLaneWidth() << section->GetHasSidewalks();
  for (const auto& road : world.Roads()) {
    TRecord r(out, "road");
    r << road->GetGUID() << road->GetName() << road->Start() << road->StartHeading() << road->GetLaneCount()
      << road->GetLaneWidth() << road->GetDirectionCount();
    for (const auto& piece : road->Pieces()) r << piece.Length << piece.Curvature;
  }
  // Things and bases naming a deleted section keep none.
  auto listed = [&](IZqSection* section) {
    for (TZqHostSection* s : world.Sections())
      if (s == section) return true;
    return false;
  };
  for (const auto& road : world.Roads()) {
    if (!road->PlanPoints().empty()) {
      TRecord r(out, "plan");
      r << road->GetGUID() << road->PlanCommitted();
      for (const auto& p : road->PlanPoints())
        r << p->GetX() << p->GetY() << p->Fixed() << p->GetCurveLength() << p->GetCurveRadius();
    }
    if (!road->EditedProfile().Points().empty()) {
      TRecord r(out, "profile");
      r << road->GetGUID();
      for (const ZqRoadProfilePointType& p : road->EditedProfile().Points())
        for (double v : p.Values) r << v;
    }
    if (IZqSection* base = road->GetBaseSection(); base && listed(base))
      TRecord(out, "basesection") << road->GetGUID() << base->GetGUID();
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
    TRecord r(out, "waypoint");
    r << waypoint->GetGUID() << waypoint->Position() << waypoint->Radius();
    for (const std::string& command : waypoint->Commands()) r << command;
  }
  auto scenarioCar = [&](TZqHostModelInstance* instance) {
    for (const auto& s : world.Scenarios())
      if (s->Car() == instance) return true;
    return false;
  };
  auto instance = [&](TZqHostModelInstance* i, const char* kind) {
    if (i->Deleted() || i->Transient() || i->GetReplayFlag() || scenarioCar(i)) return;
    auto* car = dynamic_cast<TZqHostCar*>(i);
    if (car && car->TrafficLane()) return;
    auto* resource = i->GetResource() ? Supports<IZqDBObject>(i->GetResource()) : nullptr;
    TRecord r(out, "instance");
    r << i->GetGUID() << kind << i->GetID() << i->GetName();
    if (resource)
      r << resource->GetGUID();
    else
      r << "-";
    r << i->GetPosition() << i->GetYaw() << i->GetPitch() << i->GetRoll() << i->GetVisible()
      << (car ? car->GetSpeedMetresPerSecond() : 0.0);
  };
  for (TZqHostModelInstance* i : world.ModelInstances()) instance(i, "model");
  for (TZqHostModelInstance* i : world.RoadsideInstances()) instance(i, "roadside");
  for (TZqHostMovingObject* m : world.Movers())
    instance(m, dynamic_cast<TZqHostCar*>(m)         ? "car"
                : dynamic_cast<TZqHostCharacter*>(m) ? "character"
                                                     : "moving");
  for (int i = 0; i < p_customObjects.Count(); ++i) {
    TZqHostCustomObjectInstance* c = p_customObjects.Get(i);
    if (!c->KeepWithProject()) continue;
    const TPoint3S p = c->GetPosition();
    TRecord(out, "custom") << c->GUID() << c->GetClassName() << c->GetName() << static_cast<double>(p.x) << static_cast<double>(p.y) << static_cast<double>(p.z) << c->GetYawAngle()
                           << c->GetPitchAngle() << c->GetRollAngle() << c->GetVisible();
  }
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
    for (const auto& e : s->Events()) {
      TRecord(out, "event") << e->GetGUID() << s->GetGUID() << e->GetName() << e->GetStartTime() << e->GetEndTime();
      for (const TZqEventProcedure& p : e->Procedures())
        TRecord(out, "procedure") << e->GetGUID() << p.Name << Hex(p.Data.data(), p.Data.size());
    }
  for (const auto& c : world.Contexts()) TRecord(out, "context") << c->GetGUID() << c->GetName();
  TRecord(out, "currentcontext") << world.CurrentContext();
  IZqWeather& w = world.Weather();
  TRecord(out, "weather") << w.GetRain() << w.GetHeaviness() << static_cast<double>(w.GetFlakeSize())
                          << static_cast<double>(w.GetNoiseSize()) << static_cast<double>(w.GetThickness())
                          << w.GetDrawSnowParicles() << w.GetUseSnowTexture() << static_cast<int>(w.GetWiperStatus());
  TRecord(out, "sun") << p_sun.useDateTime << p_sun.changeWithTime << p_sun.useComputerTime << p_sun.dateTime;
  int32_t nx = 0, nz = 0;
  p_terrain.GetGridSize(nx, nz);
  TRecord(out, "terrain") << nx << nz << p_terrain.GetStepX() << p_terrain.GetStepZ();
  for (int j = 1; j <= nz; ++j) {
    TRecord r(out, "heights");
    r << j;
    for (int i = 1; i <= nx; ++i) r << p_terrain.GetNodeHeight(i, j);
  }
  {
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

  WriteData(out, "project", p_data);
  for (TZqHostThreeDeeModel* m : world.Models()) WriteData(out, "model:" + m->GetGUID().ToString(), m->PluginData());
  for (TZqHostQuakeIII* m : world.QuakeIIIs()) WriteData(out, "model:" + m->GetGUID().ToString(), m->PluginData());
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
  for (int i = 0; i < p_customObjects.Count(); ++i)
    if (TZqHostCustomObjectInstance* c = p_customObjects.Get(i); c->KeepWithProject())
      WriteData(out, "custom:" + c->GUID().ToString(), c->PluginData());
  for (const auto& s : world.Scenarios()) {
    WriteData(out, "scenario:" + s->GetGUID().ToString(), s->PluginData());
    for (const auto& e : s->Events()) WriteData(out, "event:" + e->GetGUID().ToString(), e->PluginData());
  }
  for (const auto& c : world.Contexts()) WriteData(out, "context:" + c->GetGUID().ToString(), c->PluginData());
  for (const auto& [name, bytes] : p_streams)
    TRecord(out, "stream") << name << Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

namespace {

// Undoes Escape on text[from, end) in place and answers the new end, so a
// huge value is never copied while it is read.
size_t UnescapeInPlace(std::string& text, size_t from, size_t end, const std::function<EZqError(std::string)>& fail) {
  size_t out = from;
  for (size_t i = from; i < end; ++i) {
    char c = text[i];
    if (c == '\\') {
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void TZqHostProject::Read(std::istream& in, int version, const std::string& fileName, int& lineNo) {
  auto fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  TZqHostWorld& world = *p_world;
  std::map<std::string, TZqHostDBObject*> objects;  // "kind:{GUID}"
  std::map<std::string, TZqHostCustomObjectInstance*> customs;
  std::string line;
  std::vector<std::string> f;
  size_t at = 0;  // the next field to take
  auto text = [&]() -> const std::string& {
    if (at >= f.size()) throw fail("missing field");
    return f[at++];
  };
  auto number = [&]() {
    const std::string& t = text();
    double v = 0;
    if (!TryStrToFloat(t, v) || !std::isfinite(v)) throw fail("bad number \"" + t + "\"");
    return v;
  };
  auto integer = [&]() {
    const std::string& t = text();
    int32_t v = 0;
    if (!TryStrToInt(t, v)) throw fail("bad number \"" + t + "\"");
    return v;
  };
  auto flag = [&]() {
    const std::string& t = text();
    if (t != "0" && t != "1") throw fail("bad flag \"" + t + "\"");
    return t == "1";
  };
  auto point = [&]() {
    TPoint3D p;
    p.x = number();
    p.y = number();
    p.z = number();
    return p;
  };
  auto guid = [&]() {
    const std::string& t = text();
    try {
      return TGUID::Parse(t);
    } catch (const std::exception&) {
      throw fail("bad GUID \"" + t + "\"");
    }
  };
  auto preset = [&]() { world.GUIDs().Preset(guid()); };
  auto known = [&](const std::string& kind) -> TZqHostDBObject* {
    const std::string& t = text();
    if (kind == "model" && t == "-") return nullptr;
    auto it = objects.find(kind + ":" + t);
    if (it == objects.end()) throw fail("unknown " + kind + " " + t);
    return it->second;
  };
  auto hex = [&](const std::string& t) {
    if (t.size() % 2) throw fail("bad hex data");
    std::string bytes(t.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      int hi = HexDigit(t[2 * i]), lo = HexDigit(t[2 * i + 1]);
      if (hi < 0 || lo < 0) throw fail("bad hex data");
      bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    return bytes;
  };
  auto done = [&] {
    if (at != f.size()) throw fail("too many fields");
  };
  auto keep = [&](const char* kind, TZqHostDBObject* object) {
    objects[std::string(kind) + ":" + object->GetGUID().ToString()] = object;
  };
  auto resource = [&](TZqHostDBObject* object) { return dynamic_cast<IZqModelResource*>(object); };
  int nextID = world.NextID();

  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    const size_t firstTab = line.find('\t');
    const std::string record = line.substr(0, firstTab);
    if (record == "data") {
      // The value is the line's last field: unescaped where it stands and
      // moved into the store.
      size_t starts[4];
      size_t from = firstTab;
      for (size_t& s : starts) {
        if (from == std::string::npos) throw fail("missing field");
        s = from + 1;
        from = line.find('\t', s);
      }
      if (from != std::string::npos) throw fail("too many fields");
      f.clear();
      at = 0;
      for (int i = 0; i < 3; ++i) {
        std::string field = line.substr(starts[i], starts[i + 1] - 1 - starts[i]);
        field.resize(UnescapeInPlace(field, 0, field.size(), fail));
        f.push_back(std::move(field));
      }
      const std::string path = text();
      int32_t id = 0;
      if (!TryStrToInt(f[1], id)) throw fail("bad data id \"" + f[1] + "\"");
      ++at;
      const std::string key = text();
      line.resize(UnescapeInPlace(line, starts[3], line.size(), fail));
      line.erase(0, starts[3]);
      if (path == "project") {
        p_data.Set(id, key, std::move(line));
      } else if (version < 2) {
        throw fail("unknown object \"" + path + "\"");
      } else if (auto c = customs.find(path); c != customs.end()) {
        c->second->SetPluginData(id, key, line);
      } else if (auto o = objects.find(path); o != objects.end()) {
        o->second->SetPluginData(id, key, line);
      } else {
        throw fail("unknown object \"" + path + "\"");
      }
      line = std::string();
      continue;
    }
    f.clear();
    at = 1;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      field.resize(UnescapeInPlace(field, 0, field.size(), fail));
      f.push_back(std::move(field));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // What the world refuses is told with the line that asked for it.
    try {
      if (record == "name") {
        p_name = text();
      } else if (version < 2) {
        throw fail("unknown record");
      } else if (record == "world") {
        const TGUID base = guid();
        const double next = number();
        if (next < 1 || next > 4294967295.0 || next != std::floor(next)) throw fail("bad GUID count");
        nextID = integer();
        const std::string& side = text();
        if (side != "right" && side != "left") throw fail("bad driving side \"" + side + "\"");
        world.GUIDs().Restore(base, static_cast<uint32_t>(next));
        world.SetDrivingSideRight(side == "right");
      } else if (record == "model") {
        const TGUID g = guid();
        const std::string kind = text();
        const std::string name = text();
        const std::string colour = text();
        static const std::pair<const char*, int> kinds[] = {{"car", ZqModelKind::Car},
                                                            {"truck", ZqModelKind::Truck},
                                                            {"signal", ZqModelKind::Signal},
                                                            {"object", ZqModelKind::Scenery}};
        uint32_t rgb = 0;
        if (colour.size() != 6 || !std::all_of(colour.begin(), colour.end(), [](char c) { return HexDigit(c) >= 0; }))
          throw fail("bad colour \"" + colour + "\"");
        for (char c : colour) rgb = rgb * 16 + static_cast<uint32_t>(HexDigit(c));
        const TPoint3D min = point(), max = point();
        done();
        world.GUIDs().Preset(g);
        if (kind == "character") {
          TZqHostQuakeIII* m = world.AddQuakeIII(name);
          m->SetBounds(min, max);
          m->SetColour(rgb);
          keep("model", m);
        } else {
          const auto k = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& p) { return kind == p.first; });
          if (k == std::end(kinds)) throw fail("bad model kind \"" + kind + "\"");
          TZqHostThreeDeeModel* m = world.AddModel(name, k->second);
          m->SetBounds(min, max);
          m->SetColour(rgb);
          keep("model", m);
        }
      } else if (record == "road") {
        preset();
        const std::string name = text();
        const TPoint3D start = point();
        const double heading = number();
        const int lanes = integer();
        const double width = number();
        const int directions = integer();
        std::vector<TZqHostRoad::TPiece> pieces;
        while (at < f.size()) {
          const double length = number();
          pieces.push_back({length, number()});
        }
        try {
          keep("road", world.AddRoad(name, start, heading, std::move(pieces), lanes, width, directions));
        } catch (const EZqError& e) {
          throw fail(e.what());
        }
      } else if (record == "section") {
        preset();
        const std::string name = text();
        const int left = integer(), right = integer();
        const double width = number();
        const bool sidewalks = flag();
        done();
        TZqHostSection* section = world.AddSection(name);
        section->SetName(name);
        section->SetLanes(left, right, width, sidewalks);
        keep("section", section);
      } else if (record == "plan") {
        auto* road = dynamic_cast<TZqHostRoad*>(known("road"));
        const bool committed = flag();
        if (road->GetNumberOfPlanPoints() > 0) throw fail("a second plan for the road");
        while (at < f.size()) {
          const double x = number(), y = number();
          IZqRoadPlanPoint* p = road->AddPlanPoint(x, y, flag());
          p->SetCurveLength(number());
          p->SetCurveRadius(number());
        }
        if (committed && !road->CommitPlan(true)) throw fail("a committed plan needs two points");
      } else if (record == "profile") {
        auto* road = dynamic_cast<TZqHostRoad*>(known("road"));
        if ((f.size() - at) % 10 != 0) throw fail("a profile point has ten values");
        auto& points = road->EditedProfile().Points();
        points.clear();
        while (at < f.size()) {
          ZqRoadProfilePointType p;
          for (double& v : p.Values) v = number();
          road->EditedProfile().InsertPoint(p);
        }
        road->EditedProfile().Update();
      } else if (record == "basesection") {
        auto* road = dynamic_cast<TZqHostRoad*>(known("road"));
        auto* section = dynamic_cast<TZqHostSection*>(known("section"));
        done();
        road->SetBaseSection(section);
      } else if (record == "thing") {
        const TGUID g = guid();
        auto* road = dynamic_cast<TZqHostRoad*>(known("road"));
        const double distance = number();
        TZqHostSection* section = nullptr;
        if (at < f.size() && f[at] == "-")
          ++at;
        else
          section = dynamic_cast<TZqHostSection*>(known("section"));
        done();
        keep("thing", road->AddThing(g, distance, section));
      } else if (record == "intersection") {
        preset();
        const std::string name = text();
        const TPoint3D centre = point();
        const double radius = number();
        done();
        keep("intersection", world.AddIntersection(name, centre, radius));
      } else if (record == "waypoint") {
        preset();
        const TPoint3D position = point();
        const double radius = number();
        std::vector<std::string> commands(f.begin() + static_cast<std::ptrdiff_t>(at), f.end());
        at = f.size();
        keep("waypoint", world.AddWaypoint(position, radius, std::move(commands)));
      } else if (record == "instance") {
        const TGUID g = guid();
        const std::string kind = text();
        const int id = integer();
        const std::string name = text();
        IZqModelResource* model = resource(known("model"));
        const TPoint3D position = point();
        const double yaw = number(), pitch = number(), roll = number();
        const bool visible = flag();
        const double speed = number();
        done();
        world.GUIDs().Preset(g);
        world.SetNextID(id);
        TZqHostModelInstance* instance = nullptr;
        try {
          if (kind == "model" || kind == "roadside") {
            instance = world.AddModelInstance(model, position, kind == "roadside");
          } else if (kind == "car") {
            TZqHostCar* car = world.CreateCar(model, position, yaw);
            car->SetSpeedMS(speed);
            instance = car;
          } else if (kind == "moving") {
            instance = world.CreateMovingObject(model, false);
            world.List(instance, TZqInstanceList::Moving);
          } else if (kind == "character") {
            auto* md3 = model ? Supports<IZqQuakeIII>(model) : nullptr;
            if (!md3) throw EZqError("a character needs a character model");
            instance = world.CreateCharacter(md3, nullptr);
            world.List(instance, TZqInstanceList::Character);
          } else {
            throw EZqError("bad instance kind \"" + kind + "\"");
          }
          instance->SetName(name);
          instance->SetPosition(position);
          instance->SetYawAngle(yaw);
          instance->SetPitch(pitch);
          instance->SetRoll(roll);
          if (!visible) instance->SetVisible(false);
        } catch (const EZqError& e) {
          throw fail(e.what());
        }
        keep("instance", instance);
      } else if (record == "custom") {
        const TGUID g = guid();
        const std::string className = text();
        const std::string name = text();
        TPoint3S position, angles;
        position.x = static_cast<float>(number());
        position.y = static_cast<float>(number());
        position.z = static_cast<float>(number());
        angles.x = static_cast<float>(number());
        angles.y = static_cast<float>(number());
        angles.z = static_cast<float>(number());
        const bool visible = flag();
        done();
        p_customObjects.Create(className, position, {}, true);
        TZqHostCustomObjectInstance* c = p_customObjects.Get(p_customObjects.Count() - 1);
        c->SetGUID(g);
        c->SetName(name);
        c->SetYawAngle(angles.x);
        c->SetPitchAngle(angles.y);
        c->SetRollAngle(angles.z);
        c->SetVisible(visible);
        customs["custom:" + g.ToString()] = c;
      } else if (record == "scenario") {
        preset();
        TZqHostScenario* scenario = world.AddScenario(text());
        if (at < f.size()) {
          const TGUID g = guid();
          const int id = integer();
          IZqModelResource* model = resource(known("model"));
          const TPoint3D position = point();
          const double yaw = number();
          done();
          world.GUIDs().Preset(g);
          world.SetNextID(id);
          TZqHostCar* car = world.CreateCar(model, position, yaw);
          car->SetName(scenario->GetName());
          scenario->SetCar(car);
        }
        keep("scenario", scenario);
      } else if (record == "event") {
        const TGUID g = guid();
        auto* scenario = dynamic_cast<TZqHostScenario*>(known("scenario"));
        const std::string name = text();
        const double start = number(), end = number();
        done();
        keep("event", scenario->AddEvent(g, name, start, end));
      } else if (record == "procedure") {
        auto* event = dynamic_cast<TZqHostEvent*>(known("event"));
        const std::string name = text();
        const std::string bytes = hex(text());
        done();
        event->AddProcedure(name, bytes.data(), static_cast<int>(bytes.size()));
      } else if (record == "context") {
        preset();
        const std::string name = text();
        done();
        keep("context", world.AddContext(name));
      } else if (record == "currentcontext") {
        const int index = integer();
        done();
        if (index < 0 || index > static_cast<int>(world.Contexts().size())) throw fail("no context " + f[1]);
        world.SetCurrentContext(index);
      } else if (record == "weather") {
        TZqHostWeather& w = world.Weather();
        w.SetRain(flag());
        w.SetHeaviness(number());
        w.SetFlakeSize(static_cast<float>(number()));
        w.SetNoiseSize(static_cast<float>(number()));
        w.SetThickness(static_cast<float>(number()));
        w.SetDrawSnowParicles(flag());
        w.SetUseSnowTexture(flag());
        const int wiper = integer();
        done();
        if (wiper < 0 || wiper > 255) throw fail("bad wiper status");
        w.SetWiperStatus(static_cast<uint8_t>(wiper));
      } else if (record == "sun") {
        p_sun.useDateTime = flag();
        p_sun.changeWithTime = flag();
        p_sun.useComputerTime = flag();
        p_sun.dateTime = number();
        done();
      } else if (record == "terrain") {
        const int nx = integer(), nz = integer();
        const double sx = number(), sz = number();
        done();
        try {
          p_terrain.SetGrid(nx, nz, sx, sz);
        } catch (const EZqError& e) {
          throw fail(e.what());
        }
      } else if (record == "heights") {
        int32_t nx = 0, nz = 0;
        p_terrain.GetGridSize(nx, nz);
        const int j = integer();
        if (j < 1 || j > nz || f.size() != static_cast<size_t>(nx) + 2) throw fail("heights outside the terrain grid");
        for (int i = 1; i <= nx; ++i) p_terrain.SetNodeHeight(i, j, number());
      } else if (record == "coordinates") {
        const double x = number(), z = number();
        p_csOption.SetWorldOffset(x, z);
        if (at < f.size() && f[at] == "-") {
          at += 2;
          p_csOption.ClearGeographicSystem();
        } else {
          const int datum = integer();
          p_csOption.SetGeographicSystem(static_cast<TZqGeodeticDatum>(datum), integer());
        }
        if (text() == "-") {
          p_csOption.ClearTokyoSystem();
        } else {
          --at;
          p_csOption.SetTokyoSystem(integer());
        }
        done();
      } else if (record == "stream") {
        const std::string name = text();
        p_streams[name] = hex(text());
        done();
      } else {
        throw fail("unknown record");
      }
    } catch (const EZqError& e) {
      if (std::string_view(e.what()).starts_with("Project file \"")) throw;
      throw fail(e.what());
    }
  }
  world.SetNextID(nextID);
}
