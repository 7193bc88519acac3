#include "HostProject.h"

#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStrings.h"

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

// Undoes Escape on text[from, end) in place and answers the new end, so a
// huge value is never copied while it is read.
size_t UnescapeInPlace(std::string& text, size_t from, size_t end, int lineNo) {
  size_t out = from;
  for (size_t i = from; i < end; ++i) {
    char c = text[i];
    if (c == '\\') {
      if (++i == end) throw EZqError("Project file line " + std::to_string(lineNo) + ": dangling escape");
      switch (text[i]) {
        case '\\': c = '\\'; break;
        case 't': c = '\t'; break;
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        default: throw EZqError("Project file line " + std::to_string(lineNo) + ": unknown escape");
      }
    }
    text[out++] = c;
  }
  return out;
}

std::string Unescape(std::string_view s, int lineNo) {
  std::string out(s);
  out.resize(UnescapeInPlace(out, 0, out.size(), lineNo));
  return out;
}

// Where each tab-separated field of the line starts and ends.
std::vector<std::pair<size_t, size_t>> SplitTabs(const std::string& line) {
  std::vector<std::pair<size_t, size_t>> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.emplace_back(start, tab == std::string::npos ? line.size() : tab);
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The first line names the format; no project's is longer.
constexpr size_t kMaxFirstLine = 64;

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
  try {
    ZqWriteFileAtomically(fileName, text.str());
  } catch (const EZqFileWriteError& error) {
    throw EZqError(std::string("Cannot write project file: ") + error.what());
  }
  p_modified = false;
}

std::unique_ptr<TZqHostProject> TZqHostProject::LoadFromFile(const std::string& fileName,
                                                             IZqApplicationServices& services, std::ostream& report) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(fileName, ec);
  std::string refusal;
  if (ec) refusal = ec.message();
  else if (fs::is_directory(status)) refusal = "it is a folder";
  else if (!fs::is_regular_file(status)) refusal = "it is not a regular file";
  if (!refusal.empty()) throw EZqError("Cannot open project file \"" + fileName + "\": " + refusal);
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open project file \"" + fileName + "\"");
  int lineNo = 1;
  auto fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  char first[kMaxFirstLine + 1];
  file.getline(first, sizeof first);
  if (!file || std::string(first) != std::string(kMagic) + "\t1") throw fail("not a Terravox project file");

  auto project = std::make_unique<TZqHostProject>(std::string(), services, report);
  std::string line;
  while (std::getline(file, line)) {
    ++lineNo;
    if (line.empty()) continue;
    const auto f = SplitTabs(line);
    auto field = [&](size_t i) { return std::string_view(line).substr(f[i].first, f[i].second - f[i].first); };
    if (field(0) == "name" && f.size() == 2) {
      project->p_name = Unescape(field(1), lineNo);
    } else if (field(0) == "data" && f.size() == 5) {
      if (field(1) != kProjectPath) throw fail("unknown object \"" + std::string(field(1)) + "\"");
      int32_t id = 0;
      if (!TryStrToInt(field(2), id)) throw fail("bad data id \"" + std::string(field(2)) + "\"");
      std::string key = Unescape(field(3), lineNo);
      // The value is the line's last field: unescaped where it stands and
      // moved into the store.
      size_t end = UnescapeInPlace(line, f[4].first, f[4].second, lineNo);
      line.resize(end);
      line.erase(0, f[4].first);
      project->p_data.Set(id, key, std::move(line));
      line = std::string();
    } else {
      throw fail("unknown record");
    }
  }
  return project;
}
