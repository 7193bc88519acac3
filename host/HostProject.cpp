#include "HostProject.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {

const char* const kMagic = "TerravoxProject";
const char* const kProjectPath = "project";

std::string Escape(const std::string& s) {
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

std::string Unescape(const std::string& s, int lineNo) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') { out += s[i]; continue; }
    if (++i == s.size()) throw EZqError("Project file line " + std::to_string(lineNo) + ": dangling escape");
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: throw EZqError("Project file line " + std::to_string(lineNo) + ": unknown escape");
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

TZqHostProject::TZqHostProject(std::string name, IZqApplicationServices& services, std::ostream& report)
    : p_name(std::move(name)) {
  // The scene's north edge follows the terrain's extent.
  p_terrain.SetOnResize([this](double aNorthSouth) { p_csOption.SetTerrainNorthSouthDistance(aNorthSouth); });
  std::random_device random;
  TGUID guid;
  guid.D1 = random();
  guid.D2 = static_cast<uint16_t>(random());
  guid.D3 = static_cast<uint16_t>((random() & 0x0FFF) | 0x4000);
  for (uint8_t& b : guid.D4) b = static_cast<uint8_t>(random());
  p_world = std::make_unique<TZqHostWorld>(services, guid, p_terrain, report);
}

TZqHostProject::~TZqHostProject() { p_world->Close(); }

IZqMovingObjectInstance* TZqHostProject::CreateMovingObject(IZqModelResource* model, bool transient) {
  TZqHostMovingObject* object = p_world->CreateMovingObject(model, transient);
  p_world->List(object, TZqInstanceList::Moving);
  return object;
}

void TZqHostProject::AddMovingObjectInstance(IZqMovingObjectInstance* instance) {
  auto* object = dynamic_cast<TZqHostMovingObject*>(p_world->Find(instance));
  if (!object) throw EZqError("The moving object is not of this project");
  p_world->List(object, dynamic_cast<TZqHostCar*>(object) ? TZqInstanceList::Car : TZqInstanceList::Moving);
}

void TZqHostProject::AddCharacterInstance(IZqCharacterInstance* instance) {
  auto* character = dynamic_cast<TZqHostCharacter*>(p_world->Find(instance));
  if (!character) throw EZqError("The character is not of this project");
  p_world->List(character, TZqInstanceList::Character);
}

IZqModelInstance* TZqHostProject::AddModelInstance(IZqModelResource* model, double x, double northing) {
  const double h = p_terrain.GetDistanceOfNorthEast();
  return p_world->AddModelInstance(model, {x, p_world->GroundHeight(x, h - northing), h - northing});
}

bool TZqHostProject::CreateCarInstance(IZqCarInstance*& car, IZqModelResource* model, IZqLane*,
                                       const TPoint3D& position, double yaw) {
  car = nullptr;
  auto* studio = model ? Supports<IZqThreeDeeStudio>(model) : nullptr;
  if (model && (!studio || !IsVehicleKind(studio->GetKind()))) return false;
  car = p_world->CreateCar(model, position, yaw);
  return true;
}

bool TZqHostProject::AddTrafficVehicle(IZqCarInstance*& vehicle, IZqModelResource* model, IZqLane* lane, double t,
                                       double speed, bool visible) {
  vehicle = nullptr;
  TZqHostLane* hostLane = nullptr;
  for (const auto& road : p_world->Roads())
    for (int i = 1; i <= road->GetLaneCount(); ++i)
      if (road->Lane(i) == lane) hostLane = road->Lane(i);
  if (!hostLane) return false;
  auto* studio = model ? Supports<IZqThreeDeeStudio>(model) : nullptr;
  if (model && (!studio || !IsVehicleKind(studio->GetKind()))) return false;
  TZqHostCar* car = p_world->AddTrafficVehicle(model, *hostLane, t, speed);
  car->SetVisible(visible);
  vehicle = car;
  return true;
}

bool TZqHostProject::GetGroundHeights(HeightResultType& best, HeightResultArrayType& all, const TPoint3D& point,
                                      double aPreviousY, bool aUsePrevious, double aStep, double, int kinds, bool) {
  return p_world->GroundHeights(best, all, point, aPreviousY, aUsePrevious, aStep, kinds);
}

int32_t TZqHostProject::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqPersistentObject, IZqProjectForRoad>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

std::string TZqHostProject::GetPluginData(int dataId, const std::string& key) {
  return p_data.Get(dataId, key);
}

void TZqHostProject::SetPluginData(int dataId, const std::string& key, const std::string& value) {
  p_data.Set(dataId, key, value);
  p_modified = true;
}

void TZqHostProject::ClearPluginData(int dataId) {
  p_data.Clear(dataId);
  p_modified = true;
}

void TZqHostProject::SaveToFile(const std::string& fileName) {
  std::ostringstream text;
  text << kMagic << "\t1\n" << "name\t" << Escape(p_name) << "\n";
  for (const auto& [idKey, value] : p_data.Items())
    text << "data\t" << kProjectPath << "\t" << idKey.first << "\t" << Escape(idKey.second) << "\t"
         << Escape(value) << "\n";

  // Written beside the target and renamed, so a failed write never leaves a
  // half-written project in place of a good one.
  const std::string temp = fileName + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
      std::remove(temp.c_str());
      throw EZqError("Cannot write project file \"" + fileName + "\"");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, fileName, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw EZqError("Cannot write project file \"" + fileName + "\": " + ec.message());
  }
  p_modified = false;
}

std::unique_ptr<TZqHostProject> TZqHostProject::LoadFromFile(const std::string& fileName,
                                                             IZqApplicationServices& services, std::ostream& report) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open project file \"" + fileName + "\"");
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  if (!std::getline(file, line) || (++lineNo, SplitTabs(line) != std::vector<std::string>{kMagic, "1"}))
    throw fail("not a Terravox project file");
  auto project = std::make_unique<TZqHostProject>(std::string(), services, report);
  while (std::getline(file, line)) {
    ++lineNo;
    if (line.empty()) continue;
    std::vector<std::string> f = SplitTabs(line);
    if (f[0] == "name" && f.size() == 2) {
      project->p_name = Unescape(f[1], lineNo);
    } else if (f[0] == "data" && f.size() == 5) {
      if (f[1] != kProjectPath) throw fail("unknown object \"" + f[1] + "\"");
      int id = 0;
      try {
        size_t used = 0;
        id = std::stoi(f[2], &used);
        if (used != f[2].size()) throw std::invalid_argument(f[2]);
      } catch (const std::exception&) {
        throw fail("bad data id \"" + f[2] + "\"");
      }
      project->p_data.Set(id, Unescape(f[3], lineNo), Unescape(f[4], lineNo));
    } else {
      throw fail("unknown record");
    }
  }
  return project;
}
