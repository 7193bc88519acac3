// The host's download dialog: the user names a resource of the kind asked
// for, and OK adds it to the open project.
#include "TerravoxHost.h"
#include "Vcl/StdCtrls.h"

namespace {

constexpr int kDownloadModels = 1;
constexpr int kDownloadCharacters = 28;

class TFormDownload final : public TForm {
 public:
  TFormDownload(TComponent* owner, int kind) : TForm(owner) {
    SetName("FormDownload");
    SetCaption(kind == kDownloadCharacters ? "Download characters" : "Download models");
    SetBounds(0, 0, 360, 120);
    LabelName = CreateComponent<TLabel>(this);
    LabelName->SetName("LabelName");
    LabelName->SetParent(this);
    LabelName->SetCaption("Name:");
    LabelName->SetBounds(8, 12, 60, 16);
    EditName = CreateComponent<TEdit>(this);
    EditName->SetName("EditName");
    EditName->SetParent(this);
    EditName->SetBounds(72, 8, 272, 24);
    ButtonOK = CreateComponent<TButton>(this);
    ButtonOK->SetName("ButtonOK");
    ButtonOK->SetParent(this);
    ButtonOK->SetCaption("OK");
    ButtonOK->SetBounds(176, 76, 80, 28);
    ButtonOK->SetModalResult(mrOk);
    ButtonCancel = CreateComponent<TButton>(this);
    ButtonCancel->SetName("ButtonCancel");
    ButtonCancel->SetParent(this);
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(264, 76, 80, 28);
    ButtonCancel->SetModalResult(mrCancel);
  }
  TLabel* LabelName;
  TEdit* EditName;
  TButton* ButtonOK;
  TButton* ButtonCancel;
};

}  // namespace

void TTerravoxHost::ShowDownloadDialog(int kind) {
  auto form = Create<TFormDownload>(nullptr, kind);
  if (form->ShowModal() != mrOk) return;
  TZqHostWorld* world = World();
  const std::string name = form->EditName->GetText();
  // Nothing to add to: no project, no name, or a kind the host does not offer.
  if (!world || name.empty() || (kind != kDownloadModels && kind != kDownloadCharacters)) return;
  if (kind == kDownloadCharacters)
    world->AddQuakeIII(name);
  else
    world->AddModel(name, ZqModelKind::Scenery);
  SetProjectChanged(true);
  p_log << "download: " << (kind == kDownloadCharacters ? "character" : "model") << " \"" << name << "\" added\n";
}
