// The stand-in host's side of the renderer framework: the renderers plug-ins
// register, the per-view rendering-property functions, and the display
// lists of the scene's chunks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqRenderers.h"

class TZqOpenGL;

// A renderer the user may choose for a 3D view.
struct TZqRegisteredRenderer {
  std::string id, caption;
  RendererClassRef renderer;
  RendererFrameClassRef frame = nullptr;
  const void* module = nullptr;  // the module that registered it
};

class TZqHostRenderers {
 public:
  // Registering an id again replaces it.
  void Register(TZqRegisteredRenderer renderer);
  // False when no renderer has that id.
  bool Unregister(const std::string& id);
  const TZqRegisteredRenderer* Find(const std::string& id) const;
  const std::vector<TZqRegisteredRenderer>& All() const { return p_renderers; }
  // The ids a module registered, for its unloading.
  std::vector<std::string> IdsOf(const void* module) const;

  // A renderer for the view: made through its class, given a setting made
  // from its setting class (then read from the stream when it has bytes),
  // then its scene renderer.
  static Owned<CustomRendererClass> Make(const TZqRegisteredRenderer& renderer, TZqOpenGL* view,
                                         const std::string& settingStream);
  // The setting's stream, as the host keeps it.
  static std::string SettingStream(CustomRendererSettingClass& setting);
  static void LoadSetting(CustomRendererSettingClass& setting, const std::string& stream);

 private:
  std::vector<TZqRegisteredRenderer> p_renderers;
};

class TZqHostRenderingProperties final : public IZqRenderingPropertyRegistry {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void SetDefaultFunction(TZqOpenGL* aView, TZqRenderingPropertyDefaultFunction aFunction) override;
  void SetInstanceFunction(TZqOpenGL* aView, TZqRenderingPropertyInstanceFunction aFunction) override;
  void SetRoadPartFunction(TZqOpenGL* aView, TZqRenderingPropertyRoadPartFunction aFunction) override;
  void SetEnabled(TZqOpenGL* aView, bool aEnabled) override;

  bool IsEnabled(TZqOpenGL* aView) const;
  // Whether any function is registered for the view.
  bool HasFunctions(TZqOpenGL* aView) const;
  // The properties 0 to 8 of an object (the default function's where the
  // object's answers false; 0 without one); false while the view is not
  // enabled.
  bool ForInstance(TZqOpenGL* aView, IZqDBObject* aObject, IZqDBObject* aModel,
                   float aValues[ZQ_RENDERING_PROPERTY_COUNT]) const;
  bool ForRoadPart(TZqOpenGL* aView, IZqRoad* aRoad, IZqRoadThing* aThing, TRoadPart aPart,
                   float aValues[ZQ_RENDERING_PROPERTY_COUNT]) const;

 private:
  struct TViewFunctions {
    TZqRenderingPropertyDefaultFunction defaults;
    TZqRenderingPropertyInstanceFunction instance;
    TZqRenderingPropertyRoadPartFunction roadPart;
    bool enabled = false;
  };
  const TViewFunctions* Enabled(TZqOpenGL* aView) const;
  // Drops a view that holds nothing any more.
  void Tidy(TZqOpenGL* aView);
  std::map<TZqOpenGL*, TViewFunctions> p_views;
};

class TZqHostDisplayLists final : public IZqDisplayListManager {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void RemakeChunkDisplayLists() override { ++p_remakes; }
  int RemakeCount() const { return p_remakes; }

 private:
  int p_remakes = 0;
};
