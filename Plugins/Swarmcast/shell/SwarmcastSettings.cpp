// The project's settings document: read when a project opens, the
// simulations and playlist when first needed, written before each save.
#include <filesystem>
#include <map>

#include "Korvan/ZqProgressDlg.h"
#include "SwarmcastMain.h"
#include "SwarmcastResIDs.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimXMLSettings.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"

namespace {

// The number under which the project, its resources and its instances keep this plug-in's data.
// With another number or other key names, settings saved earlier would no longer be found.
constexpr int DATA_ID = 26;
constexpr const char* SETTINGS_KEY = "Settings";
constexpr const char* MODEL_ID_KEY = "ModelID";
constexpr const char* FIXED_ID_KEY = "FixedID";

// Replaces the first match and takes exactly two characters out, so the pattern must be two long,
// such as "%d": "Part %d" with "3" becomes "Part 3". A text without the pattern comes back
// unchanged.
std::string WithArgument(std::string aText, const char* aPattern, const std::string& aValue) {
  if (const size_t at = aText.find(aPattern); at != std::string::npos) aText.replace(at, 2, aValue);
  return aText;
}

// Every 3D model, MD3 character model and FBX scene of the project.
template <class TVisit>
void ForEachResource(IZqProjectForRoad& aProject, TVisit aVisit) {
  // The host's lists count from 1. The order of the three lists matters to
  // LoadEntityTypesAndProfiles, where a later resource replaces an earlier one with the same
  // number.
  for (int i = 1; i <= aProject.GetThreeDeeModelCount(); ++i)
    if (auto* r = Supports<IZqDBObject>(aProject.GetThreeDeeModel(i))) aVisit(r);
  for (int i = 1; i <= aProject.GetQuakeIIIModelCount(); ++i)
    if (auto* r = Supports<IZqDBObject>(aProject.GetQuakeIIIModel(i))) aVisit(r);
  for (int i = 1; i <= aProject.GetFBXSceneCount(); ++i)
    if (auto* r = Supports<IZqDBObject>(aProject.GetFBXScene(i))) aVisit(r);
}

// The instances a fixed element binds to, in the order they are searched:
// models, characters, road models.
template <class TVisit>
void ForEachBindableInstance(IZqProjectForRoad& aProject, int aKind, TVisit aVisit) {
  // Handles one kind per call, so that a caller can stop between kinds. The visitor may be handed
  // nullptr, as when Supports finds no model instance behind a character, and has to test for it.
  if (aKind == 0)
    for (int i = 1; i <= aProject.GetModelInstanceCount(); ++i) aVisit(aProject.GetModelInstance(i));
  if (aKind == 1)
    for (int i = 1; i <= aProject.GetCharacterInstanceCount(); ++i)
      aVisit(Supports<IZqModelInstance>(aProject.GetCharacterInstance(i)));
  if (aKind == 2)
    for (int i = 1; i <= aProject.GetRoadModelInstanceCount(); ++i)
      aVisit(Supports<IZqModelInstance>(aProject.GetRoadModelInstance(i)));
}

// A stored path with "\" or "/" between its parts, as a path of this system.
std::filesystem::path StoredPath(const std::string& aStored) {
  // Outside Windows "\" is an ordinary character in a file name, so "runs\a.dat" would be taken as
  // one name instead of a folder and a file.
  std::string path = aStored;
  for (char& c : path)
    if (c == '\\') c = '/';
  return std::filesystem::path(path);
}

bool FileExists(const std::filesystem::path& aPath) {
  // The overload with an error code returns false for a path that cannot be examined, where the
  // other one would throw.
  std::error_code error;
  return std::filesystem::is_regular_file(aPath, error);
}

}  // namespace

// ------------------------------------------------------------ paths

// A relative stored path belongs to the project file's folder, never to
// the current one; ".." parts climb from there.
std::string TZqSwarmcast::SimulationFileOf(const std::string& aStored, const std::string& aProjectFile) {
  // With the project file "/work/site/p.prj", the stored "..\runs\a.dat" is joined to "/work/site"
  // and normalised to "/work/runs/a.dat". An absolute path, or any path while the project has no
  // file name, is only normalised.
  const std::filesystem::path stored = StoredPath(aStored);
  if (stored.is_absolute() || aProjectFile.empty()) return stored.lexically_normal().string();
  return (StoredPath(aProjectFile).parent_path() / stored).lexically_normal().string();
}

// Relative to the project file's folder with "\" between the parts, as the
// stored paths are; the full path when there is no relative one.
std::string TZqSwarmcast::StoredSimulationPath(const std::string& aFile, const std::string& aProjectFile) {
  if (aFile.empty() || aProjectFile.empty()) return aFile;
  // Both sides are made absolute because lexically_relative yields nothing when one path is
  // absolute and the other is not. This reverses SimulationFileOf: "/work/runs/a.dat" seen from
  // "/work/site" gives "..\runs\a.dat".
  const std::filesystem::path file = std::filesystem::absolute(StoredPath(aFile)).lexically_normal();
  const std::filesystem::path folder = std::filesystem::absolute(StoredPath(aProjectFile)).parent_path();
  const std::filesystem::path relative = file.lexically_relative(folder);
  if (relative.empty()) return aFile;
  std::string text;
  for (const auto& part : relative) {
    if (!text.empty()) text += '\\';
    text += part.string();
  }
  return text;
}

// ------------------------------------------------------------ reading

void TZqSwarmcast::BindSettingsDocument() {
  p_XMLDocument = std::make_unique<TXMLDocument>();
  IZqProjectForRoad* project = Project();
  const std::string text = project ? project->GetPluginData(DATA_ID, SETTINGS_KEY) : std::string();
  try {
    p_XMLDocument->LoadFromXML(text);
  } catch (const EXMLDocError& e) {
    // An empty document in its place: nothing of the previous project stays.
    HostLogMessage(1, 0, std::string("Swarmcast settings of the project could not be read: ") + e.what());
  }
  GetSwarmcastSettings(*p_XMLDocument);
  p_XMLSettingsBound = true;
}

TXMLSwarmcastSettingsType TZqSwarmcast::Settings() {
  // Bound on first use; from then on the loaders and savers share this one document, whose text
  // ProjectBeforeSave puts into the project.
  if (!p_XMLDocument) BindSettingsDocument();
  return GetSwarmcastSettings(*p_XMLDocument);
}

// Rebuilds the profiles, then the element types that point to them, from the bound document.
// Resources are matched by the number SaveEntityTypesAndProfiles left on them, and types to
// profiles by position. Without a project both lists stay empty.
void TZqSwarmcast::LoadEntityTypesAndProfiles() {
  // Read again over a bound document (event 73 without the project's end
  // before it): nothing may keep the profiles about to go.
  p_EntityTypes.clear();
  for (const auto& simulation : p_Simulations->p_List)
    for (const auto& element : simulation->GetElements()->elementlist)
      if (element->p_InstanceType) element->p_InstanceType->SetProfile(nullptr);
  p_Profiles.clear();
  IZqProjectForRoad* project = Project();
  if (!project) return;
  // By "ModelID"; a later resource with the same number wins.
  std::map<int32_t, IZqDBObject*> models;
  ForEachResource(*project, [&](IZqDBObject* aResource) {
    int32_t n = 0;
    // Resources without a readable number are passed over. Negative ones are refused because
    // saving writes -1 for "no model".
    if (TryStrToInt(aResource->GetPluginData(DATA_ID, MODEL_ID_KEY), n) && n >= 0) models[n] = aResource;
  });
  // An unknown number gives nullptr; the option is kept with its weight but has no model.
  auto model = [&](int32_t aID) -> IZqDBObject* {
    const auto found = models.find(aID);
    return found == models.end() ? nullptr : found->second;
  };
  TXMLSwarmcastSettingsType settings = Settings();
  TXMLProfilesType profiles = settings.Get_Profiles();
  for (int i = 0; i < profiles.GetCount(); ++i) {
    TXMLProfileType stored = profiles.Get_Item(i);
    p_Profiles.push_back(Create<ProfileClass>());
    ProfileClass& profile = *p_Profiles.back();
    profile.name = stored.Get_name();
    for (int j = 0; j < stored.GetCount(); ++j) {
      TXMLProfileOptionType option = stored.Get_Item(j);
      ProportionedModelClass* m = profile.AddModel();
      m->weight = option.Get_weight();
      m->model = model(option.Get_modelID());
      IZqDBObject* trailer = model(option.Get_TrailerID());
      // The main model may be of any of the three resource kinds, a trailer only an
      // IZqThreeDeeStudio; anything else is dropped.
      m->trailer = Supports<IZqThreeDeeStudio>(trailer) ? trailer : nullptr;
    }
  }
  // Comes after the profiles because a type names its profile by position: with three profiles, 0
  // to 2 are accepted, while -1 or 3 leaves the type without one.
  TXMLElementTypesType types = settings.Get_ElementTypes();
  for (int i = 0; i < types.GetCount(); ++i) {
    TXMLElementType stored = types.Get_Item(i);
    p_EntityTypes.push_back(Create<InstanceTypeClass>(stored.Get_name()));
    const int32_t profile = stored.Get_profile();
    p_EntityTypes.back()->SetProfile(profile >= 0 && profile < static_cast<int32_t>(p_Profiles.size())
                                         ? p_Profiles[static_cast<size_t>(profile)].get()
                                         : nullptr);
  }
  AssignProfiles();
}

// Returns one entry per stored simulation, in stored order, since LoadPlaylist looks them up by
// that index. The stored placement, transformations, zone and bindings are laid over what each
// file gave.
std::vector<SimulationClass*> TZqSwarmcast::LoadSimulations() {
  std::vector<SimulationClass*> loaded;
  TXMLSimulationsType simulations = Settings().Get_Simulations();
  const int n = simulations.GetCount();
  if (n < 1) return loaded;
  TZqProgressDlg* progress = Services() ? Services()->CreateProgressDialog() : nullptr;
  if (progress) progress->Execute(SwarmcastText(TEXT_LOADING_SIMULATIONS), n, false);
  // Closes the dialog on each way out, also when a stored value fails to convert and the exception
  // goes on to LoadSimulationsAndPlaylist.
  TZqScopeExit finish([&] {
    if (progress) progress->Finish(true);
  });
  IZqProjectForRoad* project = Project();
  const std::string projectFile = Services() ? Services()->GetProjectFileName() : std::string();
  for (int i = 0; i < n; ++i) {
    // Put in first and replaced on success, so a simulation that does not load keeps its place
    // empty and the later indices do not shift.
    loaded.push_back(nullptr);
    TXMLSimulationType stored = simulations.Get_Item(i);
    if (progress) progress->Section(WithArgument(SwarmcastText(TEXT_LOADING_SIMULATION), "%d", std::to_string(i + 1)));
    TXMLSourceType source = stored.Get_Source();
    const std::string path = SimulationFileOf(source.Get_filepath(), projectFile);
    if (!FileExists(path)) {
      MicroSimWindows().ShowMessage(WithArgument(SwarmcastText(TEXT_SIMULATION_NOT_FOUND), "%s", path),
                                    TMicroSimMessage::Warning);
    } else if (p_Simulations->LoadFromFile(path, StrToSimulationFileType(source.Get_fileformat()), source.Get_index())) {
      SimulationClass& simulation = *p_Simulations->p_List.back();
      loaded.back() = &simulation;
      SpatialTransformationClass& basic = *simulation.GetBasicTransform();
      basic.SetScale(stored.Get_scale());
      basic.SetAngle(_Degree, stored.Get_rotation());
      basic.translation.x = stored.Get_transx();
      basic.translation.y = stored.Get_transy();
      basic.translation.z = stored.Get_transz();
      simulation.SetAtGroundLevel(stored.Get_atground());
      basic.north = static_cast<OrientationType>(stored.Get_north());
      basic.east = static_cast<OrientationType>(stored.Get_east());
      basic.coordSys = static_cast<CoordinateSystemType>(stored.Get_coordsystem());
      TXMLTransformationsType transformations = stored.Get_Transformations();
      for (int t = 0; t < transformations.GetCount(); ++t) {
        TXMLTransformationType x = transformations.Get_Item(t);
        SpatialTransformationClass& added = *simulation.AddTransformation();
        added.automaticCenter = x.Get_AutomaticCenter();
        added.translation.x = x.Get_Transx();
        added.translation.y = x.Get_Transy();
        added.translation.z = x.Get_Transz();
        added.coordSys = static_cast<CoordinateSystemType>(x.Get_Coordsystem());
        added.north = static_cast<OrientationType>(x.Get_North());
        added.east = static_cast<OrientationType>(x.Get_East());
        added.angularUnit = static_cast<AngularUnitType>(x.Get_AngularUnit());
        added.active = x.Get_Active();
        added.targetZone.Left = x.Get_TargetZoneleft();
        added.targetZone.Top = x.Get_TargetZonetop();
        added.targetZone.Right = x.Get_TargetZoneright();
        added.targetZone.Bottom = x.Get_TargetZonebottom();
        added.p_rotation = GLPointType{static_cast<float>(x.Get_RotationX()), static_cast<float>(x.Get_RotationY()),
                                       static_cast<float>(x.Get_RotationZ()), 0};
        added.SetScale(x.Get_Scale());
        added.p_center.x = x.Get_Centerx();
        added.p_center.y = x.Get_Centery();
        added.p_center.z = x.Get_Centerz();
      }
      TDoubleRect zone;
      zone.Left = stored.Get_zoneleft();
      zone.Top = stored.Get_zonetop();
      zone.Right = stored.Get_zoneright();
      zone.Bottom = stored.Get_zonebottom();
      simulation.SetZone(zone);
      TXMLFixedElementsType fixed = stored.Get_FixedElements();
      const int m = fixed.GetCount();
      for (int j = 0; j < m; ++j) {
        // The element is found by its id, the instance by the number SaveSimulations wrote on both
        // sides: a binding with model 4 looks for the instance whose "FixedID" is "4".
        TXMLFixedElementType binding = fixed.Get_Item(j);
        const int64_t id = binding.Get_id();
        const std::string model = IntToStr(binding.Get_model());
        for (const auto& element : simulation.GetElements()->elementlist) {
          if (element->GetID() != id) continue;
          // Any binding the element already has is undone first, because the search below is
          // skipped for an element with a model. What Separate and Associate return is added to
          // the count of bound elements.
          int bound = element->Separate();
          // Kinds are tried in turn until the element has a model, so a plain model instance is
          // preferred to a character or road model with the same number. Without a project none is
          // tried.
          for (int kind = 0; kind < 3 && project && !element->p_Model; ++kind) {
            IZqModelInstance* match = nullptr;
            ForEachBindableInstance(*project, kind, [&](IZqModelInstance* aInstance) {
              // The visit cannot be broken off, so testing match keeps the first hit.
              if (!match && aInstance && aInstance->GetPluginData(DATA_ID, FIXED_ID_KEY) == model) match = aInstance;
            });
            if (match) bound += element->Associate(match);
          }
          simulation.SetNumberOfFixedAssociated(simulation.GetNumberOfFixedAssociated() + bound);
          break;
        }
        // Counts the bindings handled within this one simulation: the first of four shows 25.
        if (progress) progress->Progress((j + 1) * 100.0 / m);
      }
    }
    if (progress) progress->Progress(100);
  }
  return loaded;
}

// Items name the simulations by their place in the stored list, so a
// simulation that did not load takes its items with it and no other.
void TZqSwarmcast::LoadPlaylist(const std::vector<SimulationClass*>& aStored) {
  // Setting the speed and filling the playlist can mark the project as changed although the user
  // did nothing; the flag found here is put back at the end.
  const bool changed = Services() && Services()->GetProjectChanged();
  TXMLPlaylistType playlist = Settings().Get_Playlist();
  SetSpeed(playlist.Has_speed() ? playlist.Get_speed() : 100);
  TMicroSimWindows& w = MicroSimWindows();
  for (int i = 0; i < playlist.GetCount(); ++i) {
    TXMLPlaylistItemType item = playlist.Get_Item(i);
    const int32_t index = item.Get_index();
    // If the second of three simulations did not load, aStored[1] is nullptr: the item with index
    // 1 is skipped, while 0 and 2 still find theirs.
    if (index < 0 || index >= static_cast<int32_t>(aStored.size()) || !aStored[static_cast<size_t>(index)]) continue;
    SimulationClass& simulation = *aStored[static_cast<size_t>(index)];
    // The start and scale have to be in before UpdateScaledTimeUnit, and that before the duration
    // is converted with ToTimeUnit for the playlist.
    simulation.SetTimeStart(item.Get_starttime());
    simulation.SetTimeScale(item.Get_timescale());
    simulation.UpdateScaledTimeUnit();
    w.AddToPlayList(&simulation);
    w.SetPlaylistItemColor(&simulation, item.Get_color());
    w.SetPlaylistItemDuration(&simulation, TimelineValue(simulation.ToTimeUnit(simulation.GetDuration())));
  }
  if (Services()) Services()->SetProjectChanged(changed);
}

// Once per project. A stored value that does not convert ends the load
// with the error reported; what loaded stays, and saving keeps the stored
// simulations and playlist as they were read.
void TZqSwarmcast::LoadSimulationsAndPlaylist() {
  if (p_SimulationsAndPlaylistLoaded) return;
  // Set before the work, so a call that comes in while the simulations load returns at once, and a
  // failed load is not tried again while the flag stands.
  p_SimulationsAndPlaylistLoaded = true;
  try {
    const std::vector<SimulationClass*> stored = LoadSimulations();
    // LoadEntityTypesAndProfiles makes this call too, but it cannot cover elements that are loaded
    // only here.
    AssignProfiles();
    SpreadWatchFrontCar();
    LoadPlaylist(stored);
  } catch (const EZqError& e) {
    // SaveSimulations and SavePlaylist return early on this flag, so a partial load does not
    // replace the full stored lists. The options, profiles and element types are still saved.
    p_keepStoredSimulations = true;
    HostLogMessage(1, 0, std::string("Swarmcast simulations of the project could not be read: ") + e.what());
  }
}

// ------------------------------------------------------------ writing

void TZqSwarmcast::SaveEntityTypesAndProfiles() {
  TXMLSwarmcastSettingsType settings = Settings();
  settings.Set_CollisionRadius(p_collisionRadius);
  settings.Set_AntiCollision(p_antiCollision);
  settings.Set_UnlimitedSearch(p_unlimitedSearch);
  settings.Set_TerravoxTakeOver(p_terravoxTakeOver);
  settings.Set_BackToRawSimulation(p_BackToRawSimulation);
  TXMLProfilesType profiles = settings.Get_Profiles();
  TXMLElementTypesType types = settings.Get_ElementTypes();
  profiles.Clear();
  types.Clear();
  IZqProjectForRoad* project = Project();
  if (!project) return;
  // Old numbers are wiped so that idOf can tell a resource already numbered in this save from one
  // that is not; resources that no profile uses end up without one.
  ForEachResource(*project, [](IZqDBObject* aResource) { aResource->SetPluginData(DATA_ID, MODEL_ID_KEY, ""); });
  int counter = 0;
  auto idOf = [&](IZqDBObject* aResource) -> int32_t {
    // Numbers are given on first use, from 1: a model shown in two profiles gets "1" once, and
    // both options store 1. nullptr becomes -1, which reading resolves to no model.
    if (!aResource) return -1;
    if (aResource->GetPluginData(DATA_ID, MODEL_ID_KEY).empty())
      aResource->SetPluginData(DATA_ID, MODEL_ID_KEY, IntToStr(++counter));
    return StrToIntDef(aResource->GetPluginData(DATA_ID, MODEL_ID_KEY), -1);
  };
  for (const auto& profile : p_Profiles) {
    TXMLProfileType stored = profiles.Add();
    stored.Set_name(profile->name);
    for (const auto& m : profile->p_PropModel) {
      TXMLProfileOptionType option = stored.Add();
      option.Set_modelID(idOf(m->model));
      option.Set_TrailerID(idOf(m->trailer));
      option.Set_weight(m->weight);
    }
  }
  for (const auto& type : p_EntityTypes) {
    TXMLElementType stored = types.Add();
    stored.Set_name(type->p_Name);
    // The place in p_Profiles, which matches the order just written. It stays -1 for a type
    // without a profile.
    int32_t position = -1;
    for (size_t i = 0; i < p_Profiles.size(); ++i)
      if (type->GetProfile() && p_Profiles[i].get() == type->GetProfile()) position = static_cast<int32_t>(i);
    stored.Set_profile(position);
  }
}

void TZqSwarmcast::SaveSimulations(const std::string& aProjectFile) {
  // Before the simulations are loaded in full, p_Simulations does not mirror the stored list, and
  // the Clear below would lose what was read.
  if (!p_SimulationsAndPlaylistLoaded || p_keepStoredSimulations) return;
  TXMLSimulationsType simulations = Settings().Get_Simulations();
  simulations.Clear();
  IZqProjectForRoad* project = Project();
  // Leftover numbers go first, from all three kinds, or an instance no longer bound could match a
  // new number on the next load.
  if (project)
    for (int kind = 0; kind < 3; ++kind)
      ForEachBindableInstance(*project, kind, [](IZqModelInstance* aInstance) {
        if (aInstance) aInstance->SetPluginData(DATA_ID, FIXED_ID_KEY, "");
      });
  // Runs on across the simulations because the instances share one key: two bindings in the first
  // simulation take 0 and 1, and the next simulation starts at 2.
  int counter = 0;
  for (const auto& simulation : p_Simulations->p_List) {
    TXMLSimulationType stored = simulations.Add();
    const SpatialTransformationClass& basic = *simulation->GetBasicTransform();
    stored.Set_scale(basic.GetScale());
    stored.Set_rotation(basic.GetAngle(_Degree));
    stored.Set_transx(basic.translation.x);
    stored.Set_transy(basic.translation.y);
    stored.Set_transz(basic.translation.z);
    stored.Set_atground(simulation->GetAtGroundLevel());
    stored.Set_north(basic.north);
    stored.Set_east(basic.east);
    stored.Set_coordsystem(basic.coordSys);
    stored.Set_zoneleft(simulation->GetZone().Left);
    stored.Set_zonetop(simulation->GetZone().Top);
    stored.Set_zoneright(simulation->GetZone().Right);
    stored.Set_zonebottom(simulation->GetZone().Bottom);
    TXMLTransformationsType transformations = stored.Get_Transformations();
    for (int t = 0; t < simulation->GetNumberOfTransformations(); ++t) {
      const SpatialTransformationClass& x = *simulation->GetTransformation(t);
      TXMLTransformationType s = transformations.Add();
      s.Set_AutomaticCenter(x.automaticCenter);
      s.Set_Active(x.active);
      s.Set_AngularUnit(x.angularUnit);
      s.Set_Coordsystem(x.coordSys);
      s.Set_North(x.north);
      s.Set_East(x.east);
      s.Set_Transx(x.translation.x);
      s.Set_Transy(x.translation.y);
      s.Set_Transz(x.translation.z);
      s.Set_RotationX(x.p_rotation.x);
      s.Set_RotationY(x.p_rotation.y);
      s.Set_RotationZ(x.p_rotation.z);
      s.Set_Scale(x.GetScale());
      // The centre as it is kept, which reading puts back: the placed one
      // would move it at every save, and an unset one has none.
      s.Set_Centerx(x.p_center.x);
      s.Set_Centery(x.p_center.y);
      s.Set_Centerz(x.p_center.z);
      s.Set_TargetZoneleft(x.targetZone.Left);
      s.Set_TargetZonetop(x.targetZone.Top);
      s.Set_TargetZoneright(x.targetZone.Right);
      s.Set_TargetZonebottom(x.targetZone.Bottom);
    }
    TXMLSourceType source = stored.Get_Source();
    source.Set_fileformat(SimulationFileTypeToStr(simulation->GetFileFormat()));
    // Relative to the file now being saved, so saving a project into another folder gives paths
    // that fit its new place.
    source.Set_filepath(StoredSimulationPath(simulation->GetFileFullPath(), aProjectFile));
    source.Set_index(simulation->GetSimulationIndexInFile());
    // The simulation's own tab filter is the working list: reset, passed to FilterElements and
    // then replaced by the result, so the filter set before the save is not kept.
    simulation->ResetTabFilter();
    const std::vector<int> bound =
        simulation->FilterElements(typeid(FixedElementClass), "Model", "", false, simulation->GetTabFilter());
    simulation->SetTabFilter(bound);
    TXMLFixedElementsType fixed = stored.Get_FixedElements();
    for (int index : bound) {
      ElementClass* element = simulation->GetElements()->GetElement(index);
      if (!element || !element->p_Model) continue;
      TXMLFixedElementType s = fixed.Add();
      s.Set_id(element->GetID());
      // The number goes both into the document and onto the instance, which is how LoadSimulations
      // brings the two together again.
      s.Set_model(counter);
      element->p_Model->SetPluginData(DATA_ID, FIXED_ID_KEY, IntToStr(counter));
      ++counter;
    }
  }
}

void TZqSwarmcast::SavePlaylist() {
  if (!p_SimulationsAndPlaylistLoaded || p_keepStoredSimulations) return;
  TXMLPlaylistType playlist = Settings().Get_Playlist();
  playlist.Clear();
  playlist.Set_speed(GetSpeed());
  // The play window's list is preferred; the clock's active one serves when the window gives none.
  PlayListClass* active = MicroSimWindows().PlayList();
  if (!active) active = ActivePlayList();
  if (!active) return;
  for (SimulationClass* simulation : active->p_Simulations) {
    TXMLPlaylistItemType item = playlist.Add();
    // SaveSimulations writes p_List in the same order, so this index is also the place in the
    // stored list by which LoadPlaylist finds the simulation. One that is not in the list is
    // written without an index.
    const int index = p_Simulations->IndexOf(simulation);
    if (index >= 0) item.Set_index(index);
    item.Set_starttime(simulation->GetTimeStart());
    item.Set_timescale(simulation->GetTimeScale());
    item.Set_color(MicroSimWindows().PlaylistItemColor(simulation));
  }
}

void TZqSwarmcast::ProjectBeforeSave(const std::string& aFileName) {
  // The three steps fill the bound document and number the resources and instances; the last line
  // then puts the document's text into the project, so a step added after it would miss the save.
  SaveEntityTypesAndProfiles();
  SaveSimulations(aFileName);
  SavePlaylist();
  if (IZqProjectForRoad* project = Project()) project->SetPluginData(DATA_ID, SETTINGS_KEY, Settings().Node().XML());
}
