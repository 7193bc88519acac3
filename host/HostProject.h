// The stand-in host's project: its world, terrain, custom objects, sun
// settings and plug-in data, saved to and loaded from a text file.
//
// File format (UTF-8, one record per line, fields separated by one TAB;
// backslash, TAB, CR and LF inside fields are written \\ \t \r \n; numbers
// in '.' as the shortest text that reads back the same; flags 0 or 1; GUIDs
// {8-4-4-4-12}; written to a temporary file, then renamed):
//   TerravoxProject<TAB>2                 (version 1: only name and project data)
//   name        NAME
//   world       {GUID} GUIDS-MADE NEXT-ID right|left
//   model       {GUID} car|truck|signal|object|character|scene NAME RRGGBB MINX MINY MINZ MAXX MAXY MAXZ GROUP
//                                         (character: an MD3 model; scene: an FBX scene)
//   animations  {SCENE} NAME...           (an FBX scene's animations, in order)
//   road        {GUID} NAME X Y Z HEADING LANES LANE-WIDTH DIRECTIONS (LENGTH CURVATURE)...
//   intersection {GUID} NAME X Y Z RADIUS
//   section     {GUID} NAME LEFT-LANES RIGHT-LANES LANE-WIDTH SIDEWALKS
//   plan        {ROAD} COMMITTED (X Y FIXED CURVE-LENGTH CURVE-RADIUS)...
//                                         (a committed plan lays the road out again)
//   profile     {ROAD} (V1 ... V10)...     (the road's edited profile, applied)
//   basesection {ROAD} {SECTION}
//   thing       {GUID} {ROAD} DISTANCE {SECTION}|-     (a section change)
//   waypoint    {GUID} X Y Z RADIUS COMMAND...
//   instance    {GUID} model|roadside|car|moving|character ID NAME {MODEL}|- X Y Z YAW PITCH ROLL VISIBLE SPEED
//                                         ("-": no model, or one that left the project)
//   state       {INSTANCE} ELEVATION ACTIVE MOVING COG-HEIGHT COG-POSITION ROLL-AXIS-HEIGHT
//   motion      {INSTANCE} CUSTOM-ID DONT-PITCH DONT-ROLL BODY-DYNAMICS BODY-ROLL BODY-PITCH
//                          STATIONARY PLUGIN-DRIVEN       (moving objects, cars, characters)
//   character   {INSTANCE} SKIN SCALE WIDTH TAKE LEG TORSO SPEED-KMH AUTONOMOUS
//   pedal       {CAR} TORQUE              (the car is a pedal vehicle)
//   area        {GUID} ID NAME X0 Z0 X1 Z1            (a pedestrian area)
//   line        {GUID} ID NAME X0 Z0 X1 Z1 AVERAGE-START (a flux line)
//   custom      {GUID} CLASS NAME X Y Z YAW PITCH ROLL VISIBLE DY RADIUS OPTION
//                                         (kept custom objects only)
//   scenario    {GUID} NAME [{CAR} CAR-ID {MODEL}|- X Y Z YAW]       (its car takes its name)
//   scenariopicture {SCENARIO} FILE       (a scenario's picture, when it has one)
//   event       {GUID} {SCENARIO} NAME START END
//   procedure   {EVENT} NAME HEX
//   eventobject {EVENT} {INSTANCE}...     (one moving object of the event, its instances)
//   context     {GUID} NAME
//   currentcontext N                      (from 1, 0 for none)
//   weather     RAIN HEAVINESS FLAKE NOISE THICKNESS SNOW-PARTICLES SNOW-TEXTURE WIPER-STATUS
//   wipers      SPEED MAX-ANGLE ORIGIN-X ORIGIN-Y INTERVAL OUTER INNER ALPHA DRAW-TWO DISTANCE
//               SHAPE VERTICAL-ANGLE DISTANCE-FROM-EYE
//   sun         USE-DATE-TIME CHANGE-WITH-TIME USE-COMPUTER-TIME DATE-TIME
//   terrain     NX NZ STEP-X STEP-Z
//   heights     J HEIGHT...               (one row of nodes, i from 1 to NX)
//   coordinates OFFSET-X OFFSET-Z DATUM|- ZONE|- TOKYO-ZONE|-
//   data        PATH ID KEY VALUE         (PATH: project, or KIND:{GUID} with KIND
//                                          model, road, intersection, instance, custom,
//                                          scenario, event, context, section, thing,
//                                          area, line)
//   stream      NAME HEX
//   renderer    VIEW ID HEX                (a view's renderer and its setting stream; VIEW 3d)
// Never written: traffic, scenario cars (as instances), replay-flagged and
// transient instances, custom objects not kept with the project. A record
// naming a GUID refers to one written above it. Files written before the
// state, motion and wipers records, a model's group or the last fields of
// character and custom, open with their defaults.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "CoordinateConvertor.h"
#include "CustomObjects.h"
#include "PluginDataStore.h"
#include "Terrain.h"
#include "HostPictures.h"
#include "World.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqText.h"

class TZqHostTextObject final : public TZqHostDBObject, public virtual IZqTextObject {
 public:
  TZqHostTextObject(const TGUID& guid, std::string text) : TZqHostDBObject(guid), p_text(std::move(text)) {}
  std::string GetText() override { return p_text; }
  void SetText(const std::string& text) override { p_text = text; }
  std::string GetName() override { return p_name; }
  void SetName(const std::string& name) override { p_name = name; }
  uint32_t GetColour() override { return p_colour; }
  void SetColour(uint32_t colour) override { p_colour = colour & 0xFFFFFFu; }

 protected:
  bool Answer(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqTextObject>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
  }

 private:
  std::string p_text, p_name;
  uint32_t p_colour = 0xFFFFFF;
};

class TZqHostTextInstance final : public IZqTextInstance {
 public:
  TZqHostTextInstance(TZqHostTextObject& object, const TPoint3S& position) : p_object(object), p_position(position) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (AnswerInterface<IZqUnknown, IZqTextInstance>(this, iid, out)) return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IZqTextObject* GetTextObject() override { return &p_object; }
  TZqHostTextObject& Object() const { return p_object; }
  TPoint3S GetPosition() override { return p_position; }
  void SetPosition(const TPoint3S& position) override { p_position = position; }

 private:
  TZqHostTextObject& p_object;
  TPoint3S p_position;
};

// The speed-meter unit: km/h until set.
class TZqHostMeterSettings final : public IZqMeterSettings {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqMeterSettings>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int32_t GetSpeedMeterUnit() override { return p_speedMeterUnit; }
  void SetSpeedMeterUnit(int32_t unit) override {
    if (unit != smuKmPerHour && unit != smuMilesPerHour)
      throw EZqError("speed-meter unit " + std::to_string(unit) + " is neither 0 (km/h) nor 1 (mph)");
    p_speedMeterUnit = unit;
  }

 private:
  int32_t p_speedMeterUnit = smuKmPerHour;
};

class TZqHostProject : public IZqProjectForRoad {
 public:
  // The world's events go to the services; what it reports, to report.
  TZqHostProject(std::string name, IZqApplicationServices& services, std::ostream& report);
  ~TZqHostProject() override;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::string GetPluginData(int dataId, const std::string& key) override;
  void SetPluginData(int dataId, const std::string& key, const std::string& value) override;
  void ClearPluginData(int dataId) override;

  std::string GetName() override { return p_name; }
  void SetModified(bool modified) override { p_modified = modified; }
  bool GetModified() override { return p_modified; }
  IZqCoordinateSystemOption* GetCoordinateSystemOption() override { return &p_csOption; }
  // The host's side of the option, where tests and the tour set it.
  TZqHostCoordinateSystemOption& CoordinateSystemOption() { return p_csOption; }
  IZqCustomObjectInstance* CreateCustomObjectInstance(const std::string& aClassName, const TPoint3S& aPosition,
                                                      const TPoint3S& aAngles, bool aKeepWithProject) override {
    IZqCustomObjectInstance* object = p_customObjects.Create(aClassName, aPosition, aAngles, aKeepWithProject);
    p_customObjects.Get(p_customObjects.Count() - 1)->SetGUID(p_world->GUIDs().Next());
    return object;
  }
  // Its destroy handlers, then event 82, run while it lives; it is freed
  // after them.
  void DeleteCustomObjectInstance(IZqCustomObjectInstance* aInstance) override;
  int GetCustomObjectCount() override { return p_customObjects.Count(); }
  IZqCustomObjectInstance* GetCustomObject(int index) override {
    return index >= 0 && index < p_customObjects.Count() ? p_customObjects.Get(index) : nullptr;
  }
  TZqHostCustomObjects& CustomObjects() { return p_customObjects; }
  IZqTexture* CreateEmptyTexture() override { return ZqHostNewTexture(nullptr); }
  IZqTexture* CreateTexture(const TBitmap& aBitmap) override { return ZqHostNewTexture(&aBitmap); }
  void DrawPolygon(int aCount, const TPoint3S* aVertices, const TPoint3S* aNormals, const float* aTexCoords,
                   const TZqColorF& aColor, int, bool aDoubleSided, IZqTexture* aTexture, const double* aMatrix,
                   double aOffset, int aBlend, int) override {
    ZqHostDrawPolygon(aCount, aVertices, aNormals, aTexCoords, aColor, aDoubleSided, aTexture, aMatrix, aOffset,
                      aBlend);
  }
  int GetStreetMapCellCount() override { return p_streetMaps.Count(); }
  IZqStreetMapCell* GetStreetMapCell(int index) override { return p_streetMaps.Get(index); }
  // Where tests and the tour set the project's street-map cells.
  TZqHostStreetMaps& StreetMaps() { return p_streetMaps; }
  // The terrain and its patches; a new project's terrain has no nodes.
  IZqTerrain* GetTerrain() override { return &p_terrain; }
  IZqDelaunay* NewTerrainPatch() override { return p_terrain.NewPatch(); }
  void ApplyTerrainPatches() override {
    if (p_terrain.ApplyPatches() > 0) p_modified = true;
  }
  TZqHostTerrain& Terrain() { return p_terrain; }
  TZqHostWorld& World() { return *p_world; }

  bool GetUseDateTime() override { return p_sun.useDateTime; }
  void SetUseDateTime(bool value) override { p_sun.useDateTime = value; }
  bool GetChangeWithTime() override { return p_sun.changeWithTime; }
  void SetChangeWithTime(bool value) override { p_sun.changeWithTime = value; }
  bool GetUseComputerTime() override { return p_sun.useComputerTime; }
  void SetUseComputerTime(bool value) override { p_sun.useComputerTime = value; }
  double GetSunDateTime() override { return p_sun.dateTime; }
  void SetSunDateTime(double value) override;
  void RefreshTextures(int aCategory) override;
  int GetTextureCount(int aCategory) override;
  IZqTexture* GetTexture(int aCategory, int aIndex) override;
  std::string GetTextureFolderName(int aCategory) override;
  void SetPluginDataStream(const std::string& name, const std::string& bytes) override;
  bool GetPluginDataStream(const std::string& name, std::string& bytes) override;
  // A view's renderer as the project keeps it: id and setting stream; an
  // empty id drops the record.
  struct TRendererRecord {
    std::string id, stream;
  };
  void SetRendererRecord(const std::string& view, TRendererRecord record);
  const TRendererRecord* RendererRecord(const std::string& view) const;

  IZqThreeDeeStudio* CreateThreeDeeModel() override { return p_world->AddModel("", ZqModelKind::Car); }
  void DeleteThreeDeeModel(IZqThreeDeeStudio* model) override { p_world->RemoveModel(model); }
  void DeleteQuakeIIIModel(IZqQuakeIII* model) override { p_world->RemoveModel(model); }
  IZqTextObject* CreateTextObject(const std::string& text) override;
  void DeleteTextObject(IZqTextObject* object) override;
  IZqTextInstance* CreateTextInstance(IZqTextObject* object, double x, double northing) override;
  void DeleteTextInstance(IZqTextInstance* instance) override;
  // Text instances, in the order made (the views draw them).
  const std::vector<std::unique_ptr<TZqHostTextInstance>>& TextInstances() const { return p_textInstances; }

  // ---- the world
  TGUID GetGUID() override { return p_world->GUID(); }
  bool IsDrivingSideRight() override { return p_world->DrivingSideRight(); }
  IZqWeather* GetWeather() override { return &p_world->Weather(); }
  int GetRoadCount() override { return Count(p_world->Roads()); }
  IZqRoad* GetRoad(int index) override { return Item(p_world->Roads(), index); }
  int GetIntersectionCount() override { return Count(p_world->Intersections()); }
  IZqIntersection* GetIntersection(int index) override { return Item(p_world->Intersections(), index); }
  int GetModelResourceCount() override { return Count(p_world->Models()); }
  IZqThreeDeeStudio* GetModelResource(int index) override { return Item(p_world->Models(), index); }
  int GetQuakeIIICount() override { return Count(p_world->QuakeIIIs()); }
  IZqQuakeIII* GetQuakeIII(int index) override { return Item(p_world->QuakeIIIs(), index); }
  int GetFBXSceneCount() override { return Count(p_world->FBXScenes()); }
  IZqFBXScene* GetFBXScene(int index) override { return Item(p_world->FBXScenes(), index); }
  int GetModelInstanceCount() override { return Count(p_world->ModelInstances()); }
  IZqModelInstance* GetModelInstance(int index) override { return Item(p_world->ModelInstances(), index); }
  int GetRoadsideInstanceCount() override { return Count(p_world->RoadsideInstances()); }
  IZqRoadModelInstance* GetRoadsideInstance(int index) override { return Item(p_world->RoadsideInstances(), index); }
  int GetCharacterInstanceCount() override { return Count(p_world->Characters()); }
  IZqCharacterInstance* GetCharacterInstance(int index) override { return Item(p_world->Characters(), index); }
  int GetScenarioCount() override { return Count(p_world->Scenarios()); }
  IZqScenarioClass* GetScenario(int index) override { return Item(p_world->Scenarios(), index); }
  int GetContextCount() override { return Count(p_world->Contexts()); }
  IZqContext* GetContext(int index) override { return Item(p_world->Contexts(), index); }
  IZqMovingObjectInstance* CreateMovingObjectInstance(IZqModelResource* model, bool transient) override {
    return p_world->CreateMovingObject(model, transient);
  }
  IZqCharacterInstance* CreateCharacterInstance(IZqQuakeIII* model, bool transient) override {
    return p_world->CreateCharacter(model, nullptr, transient);
  }
  IZqCharacterInstance* CreateFBXCharacterInstance(IZqFBXScene* scene, bool transient) override {
    return p_world->CreateCharacter(nullptr, scene, transient);
  }
  IZqMovingObjectInstance* CreateMovingObject(IZqModelResource* model, bool transient) override;
  void AddMovingObjectInstance(IZqMovingObjectInstance* instance) override;
  void AddCharacterInstance(IZqCharacterInstance* instance) override;
  void AddFBXInstance(IZqCharacterInstance* instance) override { AddCharacterInstance(instance); }
  IZqModelInstance* AddModelInstance(IZqModelResource* model, double x, double northing) override;
  bool CreateCarInstance(IZqCarInstance*& car, IZqModelResource* model, IZqLane* lane, const TPoint3D& position,
                         double yaw) override;
  void RemoveMovingObject(IZqMovingObjectInstance* instance) override { p_world->Remove(p_world->Find(instance)); }
  void DeleteModelInstance(IZqModelInstance* instance) override { p_world->Remove(p_world->Find(instance)); }
  int ImportModelFromStream(TStream& stream, int aGroup) override;
  int ImportThreeDeeStudioModel(const std::string& path, int aFlags) override;
  IZqQuakeIII* ImportCharacterModel(const std::string& path) override;
  bool AddTrafficVehicle(IZqCarInstance*& vehicle, IZqModelResource* model, IZqLane* lane, double t, double speed,
                         bool visible) override;
  void ClearTraffic() override { p_world->ClearTraffic(); }
  void RefreshTraffic() override { p_world->RefreshTraffic(); }
  void ResetTraffic() override { p_world->ResetTraffic(); }
  bool GetResetFlag() override { return p_world->ResetFlag(); }
  bool IsTrafficRunning() override { return p_world->TrafficRunning(); }
  bool IsTrafficPaused() override { return p_world->TrafficPaused(); }
  double GetGroundHeight(double x, double z) override { return p_world->GroundHeight(x, z); }
  HeightResultArrayType GetHeights(double x, double z, int kinds) override { return p_world->Heights(x, z, kinds); }
  bool GetGroundHeights(HeightResultType& best, HeightResultArrayType& all, const TPoint3D& point, double aPreviousY,
                        bool aUsePrevious, double aStep, double aTolerance, int kinds, bool aOnlyBest) override;
  // Through PROJ, on this project's own option, whether or not it is open.
  bool LatLongToScenePosition(double aLatitude, double aLongitude, TPoint3S& aPosition) override;
  IZqMeterSettings* GetMeterSettings() override { return &p_meterSettings; }
  IZqPlanBackground* GetPlanBackground() override;

  // ---- roads and sections of the road editor
  void AddNewRoad(IZqRoad*& road) override { road = p_world->AddNewRoad(); }
  int GetNumberOfSections() override { return Count(p_world->Sections()); }
  IZqSection* GetSection(int index) override { return p_world->Section(index); }
  IZqSection* AddNewSection() override { return p_world->AddSection(); }
  void DeleteSection(int index) override { p_world->DeleteSection(index); }

  // A line per object of the scene: kind, id, name, model, pose, visible,
  // GUID (the tour's `world`).
  std::string DescribeWorld();

  // Writes the project; throws EZqError when the file cannot be written
  // completely (an existing file is then left as it was).
  void SaveToFile(const std::string& fileName);
  // Reads a project written by SaveToFile; throws EZqError on a malformed file.
  static std::unique_ptr<TZqHostProject> LoadFromFile(const std::string& fileName, IZqApplicationServices& services,
                                                      std::ostream& report);

 private:
  template <class List>
  static int Count(const List& list) {
    return static_cast<int>(list.size());
  }
  template <class List>
  static auto Item(const List& list, int index) -> decltype(&*list[0]) {
    if (index < 1 || index > static_cast<int>(list.size())) return nullptr;
    return &*list[static_cast<size_t>(index - 1)];
  }

  struct TSun {
    bool useDateTime = false, changeWithTime = false, useComputerTime = false;
    double dateTime = 0;
  };
  void Write(std::ostream& out);
  void Read(std::istream& in, int version, const std::string& fileName, int& lineNo);
  class TReader;  // one reader for each kind of record (ProjectFile.cpp)

  std::string p_name;
  bool p_modified = false;
  TSun p_sun;
  std::map<std::string, std::string> p_streams;
  std::map<std::string, TRendererRecord> p_renderers;
  // Placeholders are the session's: never written to the file.
  std::vector<std::unique_ptr<TZqHostTextObject>> p_textObjects;
  std::vector<std::unique_ptr<TZqHostTextInstance>> p_textInstances;
  TZqPluginDataStore p_data;
  TZqHostCoordinateSystemOption p_csOption;
  TZqHostMeterSettings p_meterSettings;
  std::unique_ptr<TZqHostCoordinateConvertor> p_convertor;  // made on first use
  std::unique_ptr<IZqPlanBackground> p_planBackground;     // made on first use
  TZqHostCustomObjects p_customObjects;
  // Textures by category, in the order the folder gave them; those gone
  // from the folder at a refresh are kept for their users until the
  // project closes.
  std::map<int, std::vector<TZqHostTexture*>> p_categoryTextures;
  std::vector<Owned<TZqHostTexture>> p_texturesRead;
  TZqHostStreetMaps p_streetMaps;
  TZqHostTerrain p_terrain;
  std::unique_ptr<TZqHostWorld> p_world;
};
