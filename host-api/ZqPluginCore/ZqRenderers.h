// The host's renderer framework: a view's renderer with its setting, the
// scene renderers it makes and their single scenes, the header of the
// chunks renderers append to the host's setting stream, the frame the
// renderer-settings dialog shows for a renderer, and the per-view registry
// of rendering-property functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Vcl/Classes.h"
#include "Vcl/Forms.h"
#include "ZqPluginBase/ZqLittleEndian.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqRoads.h"

class TZqOpenGL;

// The tag of a renderer's chunk: 16 single-byte characters, no terminator.
struct RendererSettingHeaderIDType {
  char id[16] = {};
  friend bool operator==(const RendererSettingHeaderIDType&, const RendererSettingHeaderIDType&) = default;
};

// The 24 bytes in front of each chunk: its whole size (header included),
// its tag and its version, little-endian.
struct RendererSettingHeaderType {
  static constexpr int64_t SIZE = 24;
  int32_t dataSize = 0;
  RendererSettingHeaderIDType dataID;
  int32_t dataVersion = 0;

  void ToBytes(uint8_t* aBytes) const {
    ZqPutLE<int32_t>(aBytes, dataSize);
    for (int i = 0; i < 16; ++i) aBytes[4 + i] = static_cast<uint8_t>(dataID.id[i]);
    ZqPutLE<int32_t>(aBytes + 20, dataVersion);
  }
  static RendererSettingHeaderType FromBytes(const uint8_t* aBytes) {
    RendererSettingHeaderType h;
    h.dataSize = ZqGetLE<int32_t>(aBytes);
    for (int i = 0; i < 16; ++i) h.dataID.id[i] = static_cast<char>(aBytes[4 + i]);
    h.dataVersion = ZqGetLE<int32_t>(aBytes + 20);
    return h;
  }
};

// A renderer's setting. The host's own data is a 4-byte version; renderers
// append their chunks behind it.
class ZQ_API CustomRendererSettingClass : public TObject {
 public:
  static constexpr int32_t BASE_VERSION = 1;

  virtual void SaveToStream(TStream& aStream) {
    uint8_t bytes[4];
    ZqPutLE<int32_t>(bytes, p_baseVersion);
    if (aStream.Write(bytes, 4) != 4) throw EZqError("The stream took only part of a renderer setting");
  }
  // A stream too short for the version keeps it and leaves the position.
  virtual void LoadFromStream(TStream& aStream) {
    const int64_t start = aStream.GetPosition();
    uint8_t bytes[4];
    if (aStream.GetSize() - start < 4) return;
    aStream.Read(bytes, 4);
    p_baseVersion = ZqGetLE<int32_t>(bytes);
  }
  virtual void Assign(const CustomRendererSettingClass& aSource) { p_baseVersion = aSource.p_baseVersion; }
  virtual void Initialize() {}

  int32_t GetBaseVersion() const { return p_baseVersion; }

 private:
  int32_t p_baseVersion = BASE_VERSION;
};

// The page of a renderer in the host's renderer-settings dialog. The host
// hands it either a live setting or the setting's memory stream.
class ZQ_API TFrameRendererSetting : public TFrame {
 public:
  explicit TFrameRendererSetting(TComponent* aOwner) : TFrame(aOwner) {}

  virtual void SetSettingStream(TMemoryStream* aStream) = 0;
  virtual TMemoryStream* GetSettingStream() = 0;
  // Shows the setting in the controls.
  void UpdateEditors() { DoUpdateEditors(); }

 protected:
  virtual void DoUpdateEditors() = 0;
};

// ---------------------------------------------------------------- renderers

// The eye a scene is drawn for; the stand-in host draws the centre eye only.
enum SimulationEyeType : int32_t { setCenter = 0, setLeft = 1, setRight = 2 };

class CustomRendererClass;
class CustomSceneRendererClass;

// Class references: what a renderer class answers for its setting, scene
// renderer and settings frame, as factories the host calls.
using RendererSettingClassRef = Owned<CustomRendererSettingClass> (*)();
using SceneRendererClassRef = Owned<CustomSceneRendererClass> (*)(CustomRendererClass* parent);
// The frame is made as a component of its owner, which frees it.
using RendererFrameClassRef = TFrameRendererSetting* (*)(TComponent* owner);

template <class T>
RendererSettingClassRef SettingClassRefOf() {
  return []() -> Owned<CustomRendererSettingClass> { return Create<T>(); };
}
template <class T>
SceneRendererClassRef SceneRendererClassRefOf() {
  return [](CustomRendererClass* parent) -> Owned<CustomSceneRendererClass> { return Create<T>(parent); };
}
template <class T>
RendererFrameClassRef FrameClassRefOf() {
  return [](TComponent* owner) -> TFrameRendererSetting* { return CreateComponent<T>(owner); };
}

// One scene of a scene renderer: the host runs BeforeSceneRendering, draws
// the scene, then AfterSceneRendering, also when the scene failed.
class ZQ_API CustomSingleSceneRendererClass : public TObject {
 public:
  explicit CustomSingleSceneRendererClass(CustomSceneRendererClass* aParent) : p_Parent(aParent) {}
  CustomSceneRendererClass* GetParent() const { return p_Parent; }

  virtual void ChangeEyeType(SimulationEyeType aEye) { p_Eye = aEye; }
  virtual void BeforeSceneRendering() {}
  virtual void AfterSceneRendering() {}
  SimulationEyeType GetEyeType() const { return p_Eye; }

 private:
  CustomSceneRendererClass* p_Parent;
  SimulationEyeType p_Eye = setCenter;
};

// The scenes of a view's renderer, counted from 1.
class ZQ_API CustomSceneRendererClass : public TObject {
 public:
  explicit CustomSceneRendererClass(CustomRendererClass* aParent) : p_Parent(aParent) {}
  CustomRendererClass* GetParent() const { return p_Parent; }

  virtual int32_t GetSceneRendererCount() { return 0; }
  // nullptr for an index without a scene.
  virtual CustomSingleSceneRendererClass* GetSceneRenderer(int32_t) { return nullptr; }
  virtual void BeforeRenderingAllScenes() {}
  virtual void AfterRenderingAllScenes() {}
  virtual bool GetCanRenderScene() { return true; }
  // The part of the view an eye's scene is drawn in; the whole view here.
  virtual void SetRenderingRegion(SimulationEyeType, int32_t&, int32_t&, int32_t&, int32_t&) {}

 private:
  CustomRendererClass* p_Parent;
};

// A view's renderer. The host makes it with its owner (the view) through
// its class reference, hands it its setting, then makes its scene renderer.
class ZQ_API CustomRendererClass : public TObject {
 public:
  explicit CustomRendererClass(TObject* aOwner) : p_Owner(aOwner) {}
  TObject* GetOwner() const { return p_Owner; }

  // Class operations; a renderer class hides them with its own.
  static RendererSettingClassRef GetRendererSettingClassRef() { return SettingClassRefOf<CustomRendererSettingClass>(); }
  static SceneRendererClassRef GetSceneRendererRef() { return nullptr; }
  static std::string GetRendererID() { return ""; }

  virtual void QueryRenderingSize(int32_t&, int32_t&) {}
  virtual void NotifyChildRequestedRenderingSize(int32_t, int32_t) {}

  // The setting, owned; the scene renderer, owned (made by the host).
  CustomRendererSettingClass* GetRendererSetting() const { return p_Setting.get(); }
  void SetRendererSetting(Owned<CustomRendererSettingClass> aSetting) { p_Setting = std::move(aSetting); }
  CustomSceneRendererClass* GetSceneRendererObject() const { return p_SceneRenderer.get(); }
  void SetSceneRendererObject(Owned<CustomSceneRendererClass> aRenderer) { p_SceneRenderer = std::move(aRenderer); }

  // The scene renderer goes before the setting it reads.
  void BeforeDestruction() override { p_SceneRenderer.reset(); }

 private:
  TObject* p_Owner;
  Owned<CustomRendererSettingClass> p_Setting;
  Owned<CustomSceneRendererClass> p_SceneRenderer;
};

// A renderer class as the host registers it: its class operations and how
// to make one.
struct ZQ_API RendererClassRef {
  std::string (*GetRendererID)() = nullptr;
  RendererSettingClassRef (*GetRendererSettingClassRef)() = nullptr;
  SceneRendererClassRef (*GetSceneRendererRef)() = nullptr;
  Owned<CustomRendererClass> (*Create)(TObject* owner) = nullptr;

  template <class T>
  static RendererClassRef Of() {
    RendererClassRef ref;
    ref.GetRendererID = &T::GetRendererID;
    ref.GetRendererSettingClassRef = &T::GetRendererSettingClassRef;
    ref.GetSceneRendererRef = &T::GetSceneRendererRef;
    ref.Create = [](TObject* owner) -> Owned<CustomRendererClass> { return ::Create<T>(owner); };
    return ref;
  }
};

// ------------------------------------------------ rendering properties

// Per-object rendering properties the host asks a view's functions for
// while it draws: index 0 to 8; false: no value, the default's counts.
using TZqRenderingPropertyDefaultFunction = std::function<double(int32_t aIndex)>;
using TZqRenderingPropertyInstanceFunction =
    std::function<bool(IZqDBObject* aObject, IZqDBObject* aModel, int32_t aIndex, double& aValue)>;
using TZqRenderingPropertyRoadPartFunction = std::function<bool(IZqRoad* aRoad, IZqRoadThing* aRoadThing,
                                                                TRoadPart aPart, int32_t aIndex, double& aValue)>;

constexpr int ZQ_RENDERING_PROPERTY_COUNT = 9;

struct ZQ_API IZqRenderingPropertyRegistry : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7C3E5A91-2D4B-4F86-A0E7-5B9C1D3F6A28}");
  // An empty function takes the view's out.
  virtual void SetDefaultFunction(TZqOpenGL* aView, TZqRenderingPropertyDefaultFunction aFunction) = 0;
  virtual void SetInstanceFunction(TZqOpenGL* aView, TZqRenderingPropertyInstanceFunction aFunction) = 0;
  virtual void SetRoadPartFunction(TZqOpenGL* aView, TZqRenderingPropertyRoadPartFunction aFunction) = 0;
  // While enabled the view's drawing hands each object its properties.
  virtual void SetEnabled(TZqOpenGL* aView, bool aEnabled) = 0;
};

// The display lists of the scene's chunks (its roads).
struct ZQ_API IZqDisplayListManager : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{E2A61F07-8B3C-4D95-9E14-6C7B0A2D5F83}");
  virtual void RemakeChunkDisplayLists() = 0;
};
