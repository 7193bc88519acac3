/*
 * Carries calls on a project to the parts that do the work: the world for roads, cars and
 * characters, the terrain for its extent, and the project's own stores for text, textures, streams
 * and plug-in data. The constructor ties terrain, coordinate option and world together with
 * callbacks. Positions given as a northing become a scene z by subtraction from the terrain's
 * north-south distance. Changes to plug-in data, streams and renderer records set the modified
 * flag, and a successful save clears it. Loading checks the first line, then lets Read fill a
 * fresh project from the rest.
 */
#include "HostProject.h"

#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStrings.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "SceneDrawing.h"
#include "ZqCore/ZqCrc.h"

namespace {

// The first line names the format; no project's is longer.
constexpr size_t kMaxFirstLine = 64;

}  // namespace

// Both callbacks set here capture this, so the project must stay at one address for as long as the
// terrain and the world may call them.
TZqHostProject::TZqHostProject(std::string name, IZqApplicationServices& services, std::ostream& report)
    : p_name(std::move(name)) {
  // The scene's north edge follows the terrain's extent.
  p_terrain.SetOnResize([this](double aNorthSouth) { p_csOption.SetTerrainNorthSouthDistance(aNorthSouth); });
  std::random_device random;
  TGUID guid;
  guid.D1 = random();
  guid.D2 = static_cast<uint16_t>(random());
  // The top four bits are forced to 4, the version number of a random GUID: 0xABCD becomes 0x4BCD.
  guid.D3 = static_cast<uint16_t>((random() & 0x0FFF) | 0x4000);
  for (uint8_t& b : guid.D4) b = static_cast<uint8_t>(random());
  p_world = std::make_unique<TZqHostWorld>(services, guid, p_terrain, report);
  // Plan coordinates lose the world offset in x but gain it in z, because scene z runs against the
  // northing. With offsets of 100 and 50, the point (130, -20) becomes (30, 30).
  p_world->SetPlanToScene([this](double& x, double& z) {
    x -= p_csOption.GetWorldOffsetX();
    z += p_csOption.GetWorldOffsetZ();
  });
}

// The world is closed while the other members are still alive; they are destroyed only after this
// body has run.
TZqHostProject::~TZqHostProject() { p_world->Close(); }

std::string TZqHostProject::GetTextureFolderName(int aCategory) {
  return aCategory == ZQ_TEXTURE_CATEGORY_GROUND ? "Ground" : "Category" + std::to_string(aCategory);
}

// Rebuilds one category's list from its folder. The list holds plain pointers into p_texturesRead,
// which owns the textures and is only added to here, so pointers given out before a refresh stay
// good. A file already read is matched by GUID and its texture reused without loading the file
// again.
void TZqHostProject::RefreshTextures(int aCategory) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(p_world->Services().GetDataRootFolder()) / "Textures" / GetTextureFolderName(aCategory);
  std::vector<fs::path> files;
  std::error_code ec;
  // With ec given, a missing folder yields no entries instead of throwing, and the category ends
  // up empty.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string extension = LowerExtension(entry.path().string());
    if (entry.is_regular_file() && (extension == ".png" || extension == ".bmp")) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes an index from 1 mean the same file as long as
  // the folder's contents stay the same.
  std::sort(files.begin(), files.end());
  std::vector<TZqHostTexture*> textures;
  for (const fs::path& file : files) {
    // The GUID follows the category and the name, so a lot's texture is
    // found again in another project.
    const std::string name = file.filename().string();
    TGUID guid;
    guid.D1 = static_cast<uint32_t>(aCategory);
    // Each CRC is seeded with the one before, giving 96 bits from the name alone. They fill D2, D3
    // and D4 from the high end: an a of 0x12345678 gives D2 0x1234 and D3 0x5678. Changing this
    // would change the GUIDs by which textures are found again.
    const uint32_t a = CRC_FromBytes(name.data(), name.size()), b = CRC_FromBytes(name.data(), name.size(), a),
                   c = CRC_FromBytes(name.data(), name.size(), b);
    guid.D2 = static_cast<uint16_t>(a >> 16);
    guid.D3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 4; ++i) guid.D4[i] = static_cast<uint8_t>(b >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) guid.D4[4 + i] = static_cast<uint8_t>(c >> (24 - 8 * i));
    auto known = std::find_if(p_texturesRead.begin(), p_texturesRead.end(),
                              [&](const auto& t) { return t->GetGUID() == guid; });
    if (known != p_texturesRead.end()) {
      textures.push_back(known->get());
      continue;
    }
    TBitmap picture;
    try {
      picture.LoadFromFile(file.string());
    } catch (const EZqError& e) {
      p_world->Services().ReportMessage(ZQ_REPORT_WARNING, e.what());
      // A picture that cannot be read costs a warning and its place in the list; the files after
      // it move up by one index.
      continue;
    }
    p_texturesRead.push_back(Create<TZqHostTexture>(guid, picture, file.string()));
    textures.push_back(p_texturesRead.back().get());
  }
  p_categoryTextures[aCategory] = std::move(textures);
}

int TZqHostProject::GetTextureCount(int aCategory) {
  auto at = p_categoryTextures.find(aCategory);
  return at == p_categoryTextures.end() ? 0 : static_cast<int>(at->second.size());
}

IZqTexture* TZqHostProject::GetTexture(int aCategory, int aIndex) {
  // This check also keeps the operator[] below from adding an empty entry for a category that was
  // never refreshed.
  if (aIndex < 1 || aIndex > GetTextureCount(aCategory)) return nullptr;
  return p_categoryTextures[aCategory][static_cast<size_t>(aIndex - 1)];
}

void TZqHostProject::DeleteCustomObjectInstance(IZqCustomObjectInstance* aInstance) {
  p_customObjects.Delete(aInstance, [this](TZqHostCustomObjectInstance& gone) {
    // The event gets the IZqObject base reached through IZqDBObject.
    RaiseEvent<ZqEvent::ObjectRemoved>(&p_world->Services(), static_cast<IZqObject*>(static_cast<IZqDBObject*>(&gone)));
  });
}

bool TZqHostProject::LatLongToScenePosition(double aLatitude, double aLongitude, TPoint3S& aPosition) {
  if (!p_convertor)
    p_convertor = std::make_unique<TZqHostCoordinateConvertor>([this] { return &p_csOption; });
  ZqPointType scene;
  // The convertor takes longitude as x and latitude as y, the reverse of this method's parameter
  // order. The plan's y comes back as the scene's z, and the height is set to 0.
  const bool done = p_convertor->Convert(TZqCoordinateCode::csGeodetic, TZqCoordinateCode::csScene,
                                         ZqPointType{aLongitude, aLatitude}, scene);
  aPosition = TPoint3S{static_cast<float>(scene.x), 0.0f, static_cast<float>(scene.y)};
  return done;
}

// Unlike CreateMovingObjectInstance, this also enters the new object in the world's Moving list,
// so no AddMovingObjectInstance is needed after it.
IZqMovingObjectInstance* TZqHostProject::CreateMovingObject(IZqModelResource* model, bool transient) {
  TZqHostMovingObject* object = p_world->CreateMovingObject(model, transient);
  p_world->List(object, TZqInstanceList::Moving);
  return object;
}

// The instance is looked up in the world before it is listed, and one that does not turn up there
// as a moving object is refused with an exception. Cars are moving objects too, so the narrower
// type is tested to choose the list.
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

// Turns the northing into a scene z: with a north-south distance of 1000, a northing of 300 gives
// z 700. The ground height is taken at that same z.
IZqModelInstance* TZqHostProject::AddModelInstance(IZqModelResource* model, double x, double northing) {
  const double h = p_terrain.GetDistanceOfNorthEast();
  return p_world->AddModelInstance(model, {x, p_world->GroundHeight(x, h - northing), h - northing});
}

// A null model is accepted and makes a car without one. A model that is not a ThreeDeeStudio of a
// vehicle kind is refused, leaving car null. The lane is not used.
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
  // Set to null first, so a caller that gets false never holds an old pointer.
  vehicle = nullptr;
  TZqHostLane* hostLane = nullptr;
  // The world needs its own lane type, so the given pointer is only compared with the lanes the
  // world holds. One found neither on a road nor in an intersection makes the call return false.
  for (const auto& road : p_world->Roads())
    for (int i = 1; i <= road->GetLaneCount(); ++i)
      if (road->Lane(i) == lane) hostLane = road->Lane(i);
  // The lanes through intersections carry traffic too.
  for (const auto& intersection : p_world->Intersections())
    for (int i = 1; i <= intersection->GetPathCount(); ++i)
      if (IZqLane* through = intersection->GetPath(i)->GetLane(); through == lane)
        hostLane = dynamic_cast<TZqHostLane*>(through);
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

IZqTextObject* TZqHostProject::CreateTextObject(const std::string& text) {
  p_textObjects.push_back(std::make_unique<TZqHostTextObject>(p_world->GUIDs().Next(), text));
  return p_textObjects.back().get();
}

// Instances hold a reference to their text object, so they must be erased before it; the other
// order would leave them referring to freed memory for a moment.
void TZqHostProject::DeleteTextObject(IZqTextObject* object) {
  // Its instances go with it.
  std::erase_if(p_textInstances, [&](const auto& i) { return i->GetTextObject() == object; });
  std::erase_if(p_textObjects, [&](const auto& o) { return static_cast<IZqTextObject*>(o.get()) == object; });
}

// Returns nullptr when the text object is not one of this project's. Otherwise the instance is set
// on the ground, with z worked out from the northing as in AddModelInstance.
IZqTextInstance* TZqHostProject::CreateTextInstance(IZqTextObject* object, double x, double northing) {
  for (const auto& o : p_textObjects)
    if (static_cast<IZqTextObject*>(o.get()) == object) {
      const double z = p_terrain.GetDistanceOfNorthEast() - northing;
      p_textInstances.push_back(std::make_unique<TZqHostTextInstance>(
          *o, TPoint3S{static_cast<float>(x), static_cast<float>(p_world->GroundHeight(x, z)), static_cast<float>(z)}));
      return p_textInstances.back().get();
    }
  return nullptr;
}

void TZqHostProject::DeleteTextInstance(IZqTextInstance* instance) {
  std::erase_if(p_textInstances, [&](const auto& i) { return static_cast<IZqTextInstance*>(i.get()) == instance; });
}

void TZqHostProject::SetSunDateTime(double value) {
  // Checked before the store, so NaN or an infinity leaves the earlier value in place.
  if (!std::isfinite(value)) throw EZqError("The sun's date and time must be a number");
  p_sun.dateTime = value;
}

void TZqHostProject::SetPluginDataStream(const std::string& name, const std::string& bytes) {
  p_streams[name] = bytes;
  p_modified = true;
}

// An unknown name returns false and leaves bytes as it was, so an empty stream can be told from
// one never set.
bool TZqHostProject::GetPluginDataStream(const std::string& name, std::string& bytes) {
  auto it = p_streams.find(name);
  if (it == p_streams.end()) return false;
  bytes = it->second;
  return true;
}

void TZqHostProject::SaveToFile(const std::string& fileName) {
  std::ostringstream text;
  // The classic locale keeps '.' as the decimal point and leaves out digit grouping, whatever the
  // global locale is.
  text.imbue(std::locale::classic());
  Write(text);

  // Written beside the target and renamed, so a failed write never leaves a
  // half-written project in place of a good one.
  try {
    ZqWriteFileAtomically(fileName, text.str());
  } catch (const EZqFileWriteError& error) {
    throw EZqError(std::string("Cannot write project file: ") + error.what());
  }
  // Reached only when the write succeeded; after an exception the project still counts as
  // modified.
  p_modified = false;
}

std::unique_ptr<TZqHostProject> TZqHostProject::LoadFromFile(const std::string& fileName,
                                                             IZqApplicationServices& services, std::ostream& report) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The kind of file is checked before opening because on some platforms a folder opens as a
  // stream and fails only when read.
  const fs::file_status status = fs::status(fileName, ec);
  std::string refusal;
  if (ec) refusal = ec.message();
  else if (fs::is_directory(status)) refusal = "it is a folder";
  else if (!fs::is_regular_file(status)) refusal = "it is not a regular file";
  if (!refusal.empty()) throw EZqError("Cannot open project file \"" + fileName + "\": " + refusal);
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open project file \"" + fileName + "\"");
  int lineNo = 1;
  // Captures lineNo by reference, so the message gives the line current at the time of the call.
  auto fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  char first[kMaxFirstLine + 1];
  // Reads at most 64 characters; a longer first line sets the stream's fail bit and is refused
  // below, so a large file without line breaks is never read whole.
  file.getline(first, sizeof first);
  std::string magic(first);
  // The file is opened as binary, so a CRLF line end leaves a '\r' that would spoil the exact
  // comparisons below.
  if (!magic.empty() && magic.back() == '\r') magic.pop_back();
  int version = 0;
  if (!file || !magic.starts_with("TerravoxProject\t")) throw fail("not a Terravox project file");
  if (magic == "TerravoxProject\t1")
    version = 1;
  else if (magic == "TerravoxProject\t2")
    version = 2;
  else
    throw fail("unknown project file version \"" + magic.substr(16) + "\"");

  auto project = std::make_unique<TZqHostProject>(std::string(), services, report);
  project->Read(file, version, fileName, lineNo);
  return project;
}

// The modified flag is set only for a real change: dropping a record that is not there, or storing
// the same id and stream again, returns early.
void TZqHostProject::SetRendererRecord(const std::string& view, TRendererRecord record) {
  const TRendererRecord* now = RendererRecord(view);
  if (record.id.empty()) {
    if (!now) return;
    p_renderers.erase(view);
  } else {
    if (now && now->id == record.id && now->stream == record.stream) return;
    p_renderers[view] = std::move(record);
  }
  p_modified = true;
}

const TZqHostProject::TRendererRecord* TZqHostProject::RendererRecord(const std::string& view) const {
  auto it = p_renderers.find(view);
  return it == p_renderers.end() ? nullptr : &it->second;
}

IZqPlanBackground* TZqHostProject::GetPlanBackground() {
  if (!p_planBackground) p_planBackground = ZqMakePlanBackground(*this);
  return p_planBackground.get();
}
