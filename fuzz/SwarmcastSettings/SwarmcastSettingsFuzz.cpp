// Any "Settings" text parses or fails with the document's error; every
// attribute of a bound document reads or fails with a clear error; the
// document written reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/MicroSimXMLSettings.h"

namespace {

// Runs one group of getters and drops the result. Only EZqError is swallowed, so an exception
// outside that family still ends the run as a failure.
template <class F>
void Read(F aRead) {
  try {
    aRead();
  } catch (const EZqError&) {
    // a missing or malformed value: a clear error
  }
}

// Walks every list of the settings by its own count. Getters called outside Read have to succeed
// on any bound document, because an EZqError from them leaves this function uncaught.
void ReadAll(TXMLSwarmcastSettingsType aRoot) {
  (void)aRoot.Get_AntiCollision(), (void)aRoot.Get_BackToRawSimulation(), (void)aRoot.Get_UnlimitedSearch();
  (void)aRoot.Get_TerravoxTakeOver(), (void)aRoot.Get_CollisionRadius();
  TXMLProfilesType profiles = aRoot.Get_Profiles();
  for (int i = 0; i < profiles.GetCount(); ++i) {
    TXMLProfileType profile = profiles.Get_Item(i);
    (void)profile.Get_name();
    for (int j = 0; j < profile.GetCount(); ++j) {
      TXMLProfileOptionType option = profile.Get_Item(j);
      // The sum has no meaning; it only makes each getter run. The first one that throws ends the
      // lambda, so the remaining getters of this option are skipped while the loop goes on to the
      // next.
      Read([&] { return option.Get_modelID() + option.Get_TrailerID() + option.Get_weight(); });
    }
  }
  TXMLElementTypesType types = aRoot.Get_ElementTypes();
  for (int i = 0; i < types.GetCount(); ++i) Read([&] { return types.Get_Item(i).Get_profile(); });
  TXMLSimulationsType simulations = aRoot.Get_Simulations();
  for (int i = 0; i < simulations.GetCount(); ++i) {
    TXMLSimulationType s = simulations.Get_Item(i);
    Read([&] {
      return s.Get_scale() + s.Get_rotation() + s.Get_transx() + s.Get_transy() + s.Get_transz() + s.Get_atground() +
             s.Get_north() + s.Get_east() + s.Get_coordsystem() + s.Get_zoneleft() + s.Get_zonetop() +
             s.Get_zoneright() + s.Get_zonebottom();
    });
    Read([&] { return s.Get_Source().Get_filepath().size() + s.Get_Source().Get_index(); });
    TXMLTransformationsType transformations = s.Get_Transformations();
    for (int t = 0; t < transformations.GetCount(); ++t) {
      TXMLTransformationType x = transformations.Get_Item(t);
      Read([&] {
        return x.Get_AutomaticCenter() + x.Get_Active() + x.Get_AngularUnit() + x.Get_Coordsystem() + x.Get_North() +
               x.Get_East() + x.Get_Transx() + x.Get_Transy() + x.Get_Transz() + x.Get_RotationX() +
               x.Get_RotationY() + x.Get_RotationZ() + x.Get_Scale() + x.Get_Centerx() + x.Get_Centery() +
               x.Get_Centerz() + x.Get_TargetZoneleft() + x.Get_TargetZonetop() + x.Get_TargetZoneright() +
               x.Get_TargetZonebottom();
      });
    }
    TXMLFixedElementsType fixed = s.Get_FixedElements();
    for (int j = 0; j < fixed.GetCount(); ++j)
      Read([&] { return fixed.Get_Item(j).Get_id() + fixed.Get_Item(j).Get_model(); });
  }
  TXMLPlaylistType playlist = aRoot.Get_Playlist();
  // The speed is read only when present, so its absence is not exercised as an error.
  if (playlist.Has_speed()) Read([&] { return playlist.Get_speed(); });
  for (int i = 0; i < playlist.GetCount(); ++i) {
    TXMLPlaylistItemType item = playlist.Get_Item(i);
    Read([&] { return item.Get_index() + item.Get_starttime() + item.Get_timescale() + item.Get_color(); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TXMLDocument document;
  try {
    document.LoadFromXML(std::string(reinterpret_cast<const char*>(aData), aSize));
  } catch (const EXMLDocError&) {
    // A refused text does not end the run: the empty document goes on to be bound, read and
    // written like a loaded one.
    if (!document.DocumentElement().IsNull()) std::abort();  // nothing half-read stays
  }
  TXMLSwarmcastSettingsType root = GetSwarmcastSettings(document);
  ReadAll(root);
  // Taken after ReadAll, so the round trip covers the tree as the reads left it.
  const std::string written = root.Node().XML();
  TXMLDocument again;
  // Outside any try block: if the reader refuses the writer's own output, the exception escapes
  // and counts as a failure.
  again.LoadFromXML(written);
  // Compared with the first written text, not the input, whose layout may differ.
  if (GetSwarmcastSettings(again).Node().XML() != written) std::abort();
  return 0;
}
