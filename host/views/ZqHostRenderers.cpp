/*
 * Keeps the renderers that modules register under text ids and builds one for a view on request,
 * together with its setting and scene renderer. Settings travel as raw bytes, written by
 * SettingStream and read back by LoadSetting. Separately it stores per-view property functions,
 * which ForInstance and ForRoadPart evaluate into a float array while the view is enabled. A
 * view's entry appears with the first call that sets something and goes once it holds nothing.
 */
#include "ZqHostRenderers.h"

#include <algorithm>

#include "Vcl/Classes.h"
#include "ZqPluginControls/ZqOpenGL.h"

// Throws before the list is touched, so a failed registration leaves an earlier one with the same
// id intact.
void TZqHostRenderers::Register(TZqRegisteredRenderer renderer) {
  if (!renderer.renderer.Create) throw EZqError("A renderer registered without its class: " + renderer.id);
  for (TZqRegisteredRenderer& r : p_renderers)
    if (r.id == renderer.id) {
      // Replacing in place keeps the renderer's position in All() and keeps ids unique, which Find
      // relies on when it returns the first match.
      r = std::move(renderer);
      return;
    }
  p_renderers.push_back(std::move(renderer));
}

bool TZqHostRenderers::Unregister(const std::string& id) {
  return std::erase_if(p_renderers, [&](const TZqRegisteredRenderer& r) { return r.id == id; }) > 0;
}

// The pointer leads into the vector, so a later Register or Unregister may invalidate it. Use it
// at once or copy the entry. An unknown id gives null.
const TZqRegisteredRenderer* TZqHostRenderers::Find(const std::string& id) const {
  for (const TZqRegisteredRenderer& r : p_renderers)
    if (r.id == id) return &r;
  return nullptr;
}

// Returns copies of the ids, so a caller can unregister them one by one while walking the result.
std::vector<std::string> TZqHostRenderers::IdsOf(const void* module) const {
  std::vector<std::string> ids;
  for (const TZqRegisteredRenderer& r : p_renderers)
    if (r.module == module) ids.push_back(r.id);
  return ids;
}

Owned<CustomRendererClass> TZqHostRenderers::Make(const TZqRegisteredRenderer& registered, TZqOpenGL* view,
                                                  const std::string& settingStream) {
  const RendererClassRef& ref = registered.renderer;
  // The Create function is called unchecked here; Register has already refused entries without
  // one.
  Owned<CustomRendererClass> renderer = ref.Create(view);
  RendererSettingClassRef settingClass =
      ref.GetRendererSettingClassRef ? ref.GetRendererSettingClassRef() : nullptr;
  // A renderer without a setting class still gets a plain base setting, so the steps below never
  // meet a null one.
  Owned<CustomRendererSettingClass> setting =
      settingClass ? settingClass() : Create<CustomRendererSettingClass>();
  // Initialize runs before the stream is read, so stored values overwrite the initial ones and not
  // the reverse.
  setting->Initialize();
  if (!settingStream.empty()) LoadSetting(*setting, settingStream);
  // Ownership moves to the renderer, leaving setting empty from here on. The scene renderer is
  // made afterwards, when the renderer passed to it already has its setting.
  renderer->SetRendererSetting(std::move(setting));
  if (SceneRendererClassRef scenes = ref.GetSceneRendererRef ? ref.GetSceneRendererRef() : nullptr)
    renderer->SetSceneRendererObject(scenes(renderer.get()));
  return renderer;
}

std::string TZqHostRenderers::SettingStream(CustomRendererSettingClass& setting) {
  auto stream = Create<TMemoryStream>();
  setting.SaveToStream(*stream);
  // The length is passed explicitly because the bytes are binary and may contain zeros, which
  // would otherwise cut the string short.
  return std::string(reinterpret_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->GetSize()));
}

void TZqHostRenderers::LoadSetting(CustomRendererSettingClass& setting, const std::string& bytes) {
  auto stream = Create<TMemoryStream>();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end; without the rewind LoadFromStream would start past the
  // data.
  stream->SetPosition(0);
  setting.LoadFromStream(*stream);
}

// ---------------------------------------------------------------- properties

int32_t TZqHostRenderingProperties::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqRenderingPropertyRegistry>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

void TZqHostRenderingProperties::SetDefaultFunction(TZqOpenGL* aView, TZqRenderingPropertyDefaultFunction f) {
  // The index operator creates the view's entry if it is missing. Passing an empty function clears
  // the slot, and Tidy then drops an entry that this call left with nothing in it.
  p_views[aView].defaults = std::move(f);
  Tidy(aView);
}

void TZqHostRenderingProperties::SetInstanceFunction(TZqOpenGL* aView, TZqRenderingPropertyInstanceFunction f) {
  p_views[aView].instance = std::move(f);
  Tidy(aView);
}

void TZqHostRenderingProperties::SetRoadPartFunction(TZqOpenGL* aView, TZqRenderingPropertyRoadPartFunction f) {
  p_views[aView].roadPart = std::move(f);
  Tidy(aView);
}

void TZqHostRenderingProperties::SetEnabled(TZqOpenGL* aView, bool aEnabled) {
  p_views[aView].enabled = aEnabled;
  Tidy(aView);
}

// An entry survives while it is enabled or has at least one function. Disabling a view therefore
// keeps its functions for the next time it is enabled.
void TZqHostRenderingProperties::Tidy(TZqOpenGL* aView) {
  auto it = p_views.find(aView);
  if (it != p_views.end() && !it->second.enabled && !it->second.defaults && !it->second.instance &&
      !it->second.roadPart)
    p_views.erase(it);
}

bool TZqHostRenderingProperties::IsEnabled(TZqOpenGL* aView) const { return Enabled(aView) != nullptr; }

// Ignores the enabled flag, so it can be true for a view where IsEnabled is false.
bool TZqHostRenderingProperties::HasFunctions(TZqOpenGL* aView) const {
  auto it = p_views.find(aView);
  return it != p_views.end() && (it->second.defaults || it->second.instance || it->second.roadPart);
}

// Null both for an unknown view and for a disabled one. The pointer leads into the map entry and
// is good only until Tidy erases it.
const TZqHostRenderingProperties::TViewFunctions* TZqHostRenderingProperties::Enabled(TZqOpenGL* aView) const {
  auto it = p_views.find(aView);
  return it != p_views.end() && it->second.enabled ? &it->second : nullptr;
}

namespace {

// Asks for each property in turn and falls back to the default function, then to 0. If ask answers
// true with 0.5 for property 2, aValues[2] is 0.5; if it answers false, anything it wrote to value
// is discarded and defaults(2) is used.
template <class Ask>
void FillProperties(const TZqRenderingPropertyDefaultFunction& defaults, Ask&& ask,
                    float aValues[ZQ_RENDERING_PROPERTY_COUNT]) {
  for (int32_t i = 0; i < ZQ_RENDERING_PROPERTY_COUNT; ++i) {
    double value = 0;
    if (!ask(i, value)) value = defaults ? defaults(i) : 0;
    aValues[i] = static_cast<float>(value);
  }
}

}  // namespace

bool TZqHostRenderingProperties::ForInstance(TZqOpenGL* aView, IZqDBObject* aObject, IZqDBObject* aModel,
                                             float aValues[ZQ_RENDERING_PROPERTY_COUNT]) const {
  const TViewFunctions* f = Enabled(aView);
  // Returns before aValues is written, so on false the caller's array keeps its old contents.
  if (!f) return false;
  FillProperties(
      f->defaults,
      [&](int32_t i, double& v) { return f->instance && f->instance(aObject, aModel, i, v); }, aValues);
  return true;
}

bool TZqHostRenderingProperties::ForRoadPart(TZqOpenGL* aView, IZqRoad* aRoad, IZqRoadThing* aThing,
                                             TRoadPart aPart, float aValues[ZQ_RENDERING_PROPERTY_COUNT]) const {
  const TViewFunctions* f = Enabled(aView);
  if (!f) return false;
  // Works as ForInstance does, but asks the road-part function; the default function is shared
  // between the two.
  FillProperties(
      f->defaults, [&](int32_t i, double& v) { return f->roadPart && f->roadPart(aRoad, aThing, aPart, i, v); },
      aValues);
  return true;
}

int32_t TZqHostDisplayLists::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqDisplayListManager>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}
