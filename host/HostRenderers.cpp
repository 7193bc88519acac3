// The host's renderers: those plug-ins register, the 3D view's choice kept
// with the project, the renderer-settings dialog, and the tour's
// `renderer 3d` step.
#include "TerravoxHost.h"
#include "Tour.h"
#include "Vcl/Buttons.h"
#include "Vcl/ExtCtrls.h"

namespace {

constexpr const char* kView3D = "3d";

// The dialog: the renderer's frame over a panel, OK and Cancel below.
class TFormRendererSettings final : public TForm {
 public:
  // The form owns the panel, the frame and the buttons, so the raw pointers below need no delete
  // of their own. The panel is 370 high and leaves 50 of the form's 420 for the buttons.
  TFormRendererSettings(TComponent* owner, RendererFrameClassRef frameClass) : TForm(owner) {
    SetName("FormRendererSettings");
    SetCaption("Renderer settings");
    SetBounds(0, 0, 480, 420);
    PanelFrame = CreateComponent<TPanel>(this);
    PanelFrame->SetName("PanelFrame");
    PanelFrame->SetParent(this);
    PanelFrame->SetBounds(0, 0, 480, 370);
    Frame = frameClass(this);
    Frame->SetParent(PanelFrame);
    ButtonOK = CreateComponent<TButton>(this);
    ButtonOK->SetName("ButtonOK");
    ButtonOK->SetParent(this);
    ButtonOK->SetCaption("OK");
    ButtonOK->SetBounds(300, 380, 80, 28);
    ButtonOK->SetModalResult(mrOk);
    ButtonCancel = CreateComponent<TButton>(this);
    ButtonCancel->SetName("ButtonCancel");
    ButtonCancel->SetParent(this);
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(390, 380, 80, 28);
    ButtonCancel->SetModalResult(mrCancel);
  }
  TPanel* PanelFrame;
  TFrameRendererSetting* Frame;
  TButton* ButtonOK;
  TButton* ButtonCancel;
};

}  // namespace

void TTerravoxHost::RegisterRenderer(const std::string& id, const std::string& caption,
                                     const RendererClassRef& renderer,
                                     TFrameRendererSetting* (*frame)(TComponent* owner)) {
  // An empty id is refused because in the view and in the project's record it stands for the
  // host's own drawing. Registering must come before ApplyProjectRenderer(), which looks the
  // recorded id up in p_renderers.
  if (id.empty()) throw EZqError("A renderer needs an id");
  p_renderers.Register({id, caption, renderer, frame, p_loading});
  // A project that chose it before it was there gets it now.
  if (p_view3D->GetRendererID().empty()) ApplyProjectRenderer();
}

// Leaves the project's record untouched, unlike SetViewRenderer(): the view falls back to an empty
// id, and that is what lets RegisterRenderer() apply the record again later.
void TTerravoxHost::UnregisterRenderer(const std::string& id) {
  // Its views go back to the host's drawing while its code is still there.
  if (!id.empty() && p_view3D->GetRendererID() == id) {
    // The project still asks for it: it comes back with its renderer.
    p_view3D->SetRenderer(nullptr, "");
  }
  p_renderers.Unregister(id);
}

void TTerravoxHost::PurgeRenderers(const TZqLoadedPlugin& plugin, const char* when) {
  // The ids are copied out first, since each UnregisterRenderer() call changes the registry they
  // came from.
  const std::vector<std::string> ids = p_renderers.IdsOf(&plugin);
  for (const std::string& id : ids) UnregisterRenderer(id);
  if (!ids.empty()) p_log << "plug-in " << plugin.FileName() << " left renderers " << when << ": " << ids.size() << std::endl;
}

// Changes the view first and the project's record after it, because the record takes its id and
// settings from the view. An unregistered id throws before either is touched.
void TTerravoxHost::SetViewRenderer(const std::string& id, const std::string& settingStream) {
  if (id.empty() || id == "default") {
    p_view3D->SetRenderer(nullptr, "");
    // False overwrites even a record whose renderer is not registered: the default was chosen on
    // purpose, so the old id must not come back when its plug-in loads.
    RecordViewRenderer(false);
    return;
  }
  const TZqRegisteredRenderer* registered = p_renderers.Find(id);
  if (!registered) throw EZqError("No renderer \"" + id + "\" is registered");
  p_view3D->SetRenderer(TZqHostRenderers::Make(*registered, p_view3D->GetOpenGL(), settingStream), id);
  RecordViewRenderer(false);
}

std::string TTerravoxHost::ViewRendererStream() {
  CustomRendererClass* renderer = p_view3D->GetRenderer();
  CustomRendererSettingClass* setting = renderer ? renderer->GetRendererSetting() : nullptr;
  return setting ? TZqHostRenderers::SettingStream(*setting) : "";
}

// Copies the view's state into the project. With keepUnknown, a view on the default leaves a
// record "x" alone while no renderer "x" is registered; without it, the same call replaces "x" by
// an empty id.
void TTerravoxHost::RecordViewRenderer(bool keepUnknown) {
  if (!p_project) return;
  const TZqHostProject::TRendererRecord* record = p_project->RendererRecord(kView3D);
  // A renderer that is not there (its plug-in not loaded) stays chosen.
  if (keepUnknown && p_view3D->GetRendererID().empty() && record && !p_renderers.Find(record->id)) return;
  p_project->SetRendererRecord(kView3D, {p_view3D->GetRendererID(), ViewRendererStream()});
}

// Brings the view in line with the project's record. No project, no record and an unregistered id
// all end in the host's drawing.
void TTerravoxHost::ApplyProjectRenderer() {
  const TZqHostProject::TRendererRecord* record = p_project ? p_project->RendererRecord(kView3D) : nullptr;
  const TZqRegisteredRenderer* registered = record ? p_renderers.Find(record->id) : nullptr;
  if (!registered) {
    // A record of a renderer not there stays in the project for when it comes.
    p_view3D->SetRenderer(nullptr, "");
    return;
  }
  // Putting back a stored choice is not an edit, so the modified flag returns to what it was,
  // whatever the change of renderer did to it.
  const bool modified = p_project->GetModified();
  p_view3D->SetRenderer(TZqHostRenderers::Make(*registered, p_view3D->GetOpenGL(), record->stream), record->id);
  p_project->SetModified(modified);
}

// True only after OK. The dialog works on a copy of the settings in a memory stream, so Cancel
// leaves the renderer as it was. A renderer without a frame or settings gives false with no dialog
// shown.
bool TTerravoxHost::ShowRendererSettings() {
  CustomRendererClass* renderer = p_view3D->GetRenderer();
  const TZqRegisteredRenderer* registered = p_renderers.Find(p_view3D->GetRendererID());
  if (!renderer || !registered || !registered->frame || !renderer->GetRendererSetting()) return false;
  auto stream = Create<TMemoryStream>();
  const std::string bytes = ViewRendererStream();
  stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  // Declared after the stream, so the form and its frame are destroyed before the stream they were
  // given.
  auto form = Create<TFormRendererSettings>(nullptr, registered->frame);
  form->Frame->SetSettingStream(stream.get());
  form->Frame->UpdateEditors();
  if (form->ShowModal() != mrOk) return false;
  TZqHostRenderers::LoadSetting(*renderer->GetRendererSetting(),
                                std::string(reinterpret_cast<const char*>(stream->Memory()),
                                            static_cast<size_t>(stream->GetSize())));
  RecordViewRenderer();
  p_view3D->Invalidate();
  return true;
}

void ZqAddRendererCommands(TZqTour& tour, TTerravoxHost& host) {
  tour.Add("renderer", "renderer 3d ID|default | list | settings", [&host](TArgs& a, std::ostream& out) {
    const std::string verb = a.Take();
    if (verb == "list") {
      a.Done();
      for (const TZqRegisteredRenderer& r : host.Renderers().All()) out << "renderer " << r.id << " \"" << r.caption << "\"\n";
      return;
    }
    if (verb == "settings") {
      a.Done();
      out << (host.ShowRendererSettings() ? "renderer settings applied\n" : "renderer settings unchanged\n");
      return;
    }
    if (verb != "3d") throw EZqUsage("renderer takes 3d, list or settings");
    const std::string id = a.Take();
    a.Done();
    if (id.empty()) throw EZqUsage("missing renderer id");
    host.SetViewRenderer(id);
    // Read back from the view rather than echoed: after `renderer 3d default` the id is empty and
    // the line says default.
    const std::string now = host.View3D().GetRendererID();
    out << "3d view renderer " << (now.empty() ? "default" : now) << "\n";
  });
}
