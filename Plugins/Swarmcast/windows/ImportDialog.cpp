/*
 * Builds the import dialog in code and keeps the two file names chosen in it. One form serves
 * repeated showings: it is created on first request, and each showing clears the earlier names
 * before the pickers fill them again. Both picker buttons run the same handler, which tells them
 * apart by the sender. Closing with the import button is held back until a car-position file has
 * been picked, after which the caller reads the names from the form.
 */
#include "ImportDialog.h"

#include "SwarmcastResIDs.h"

namespace {

Owned<TImportDialogForm> theImportDialog;

}  // namespace

TImportDialogForm& ImportDialogForm() {
  if (!theImportDialog) theImportDialog = Create<TImportDialogForm>(nullptr);
  return *theImportDialog;
}

// Leaves the pointer null, so a later request would build a new form; references handed out before
// this call dangle.
void FreeImportDialogForm() { theImportDialog.reset(); }

TImportDialogForm::TImportDialogForm(TComponent* aOwner) : TForm(aOwner) {
  SetName("ImportDialogForm");
  SetClientWidth(311);
  SetClientHeight(189);
  SetBorderStyle(bsSingle);
  SetBorderIcons({});
  SetPosition(poDesigned);
  paramicsPanel = CreateControl<TPanel>(this, this, "paramicsPanel", 0, 0, 311, 140);
  TWinControl* p = paramicsPanel;
  LabelParamicsCarposition = CreateControl<TLabel>(this, p, "LabelParamicsCarposition", 8, 8, 280, 16);
  EditParamicsLogfile = CreateControl<TEdit>(this, p, "EditParamicsLogfile", 8, 26, 262, 21);
  ButtonOpenPARAMICSCSV = CreateControl<TButton>(this, p, "ButtonOpenPARAMICSCSV", 276, 25, 25, 23);
  labelParamicsVehicles = CreateControl<TLabel>(this, p, "labelParamicsVehicles", 8, 54, 280, 16);
  EditParamicsVehiclefile = CreateControl<TEdit>(this, p, "EditParamicsVehiclefile", 8, 72, 262, 21);
  ButtonOpenPARAMICSVehicle = CreateControl<TButton>(this, p, "ButtonOpenPARAMICSVehicle", 276, 71, 25, 23);
  GroupBoxparamicsVersion = CreateControl<TGroupBox>(this, p, "GroupBoxparamicsVersion", 8, 98, 293, 40);
  RadioBTParamics2010 = CreateControl<TRadioButton>(this, GroupBoxparamicsVersion, "RadioBTParamics2010", 8, 16, 120, 17);
  RadioBtParamics2007 = CreateControl<TRadioButton>(this, GroupBoxparamicsVersion, "RadioBtParamics2007", 150, 16, 120, 17);
  RadioBTParamics2010->SetCaption("Paramics 2010");
  RadioBtParamics2007->SetCaption("Paramics 2007");
  RadioBTParamics2010->SetChecked(true);
  Bevel1 = CreateControl<TBevel>(this, this, "Bevel1", 8, 146, 295, 2);
  ButtonImport = CreateControl<TButton>(this, this, "ButtonImport", 66, 156, 75, 25);
  // FormCloseQuery tests for this result, so only this button is held to the file check.
  ButtonImport->SetModalResult(mrOk);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 147, 156, 75, 25);
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 228, 156, 75, 25);
  OpenDialog = CreateComponent<TOpenDialog>(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->SetOptions({ofPathMustExist, ofFileMustExist, ofEnableSizing});
  ButtonOpenPARAMICSCSV->OnClick = [this](TObject* aSender) { DialogOpen(aSender); };
  ButtonOpenPARAMICSVehicle->OnClick = [this](TObject* aSender) { DialogOpen(aSender); };
  OnShow = [this](TObject*) { FormShow(); };
  OnCloseQuery = [this](TObject*, bool& aCanClose) { FormCloseQuery(aCanClose); };
  // Comes last because it puts captions on controls that must exist by then.
  FormCreate();
}

void TImportDialogForm::FormCreate() {
  LabelParamicsCarposition->SetCaption(SwarmcastText(133));
  labelParamicsVehicles->SetCaption(SwarmcastText(132));
  GroupBoxparamicsVersion->SetCaption(SwarmcastText(134));
  ButtonImport->SetCaption(SwarmcastText(140));
  ButtonCancel->SetCaption(SwarmcastText(141));
  ButtonHelp->SetCaption(SwarmcastText(95));
}

void TImportDialogForm::FormShow() {
  SetCaption(SwarmcastText(135));
  paramicsPanel->SetVisible(true);
  SetHeight(218);
  // The form outlives a showing, so the names and the boxes are emptied together. The version
  // radio buttons aren't touched and keep the last choice.
  p_logFileName.clear();
  p_vehicleFileName.clear();
  EditParamicsLogfile->SetText("");
  EditParamicsVehiclefile->SetText("");
}

void TImportDialogForm::FormCloseQuery(bool& aCanClose) {
  // Only the car-position file is required: cancelling passes, and so does an import with no
  // vehicle file.
  if (GetModalResult() != mrOk || !p_logFileName.empty()) return;
  MessageDlg(SwarmcastText(156), mtConfirmation, {mbOK}, 0);
  aCanClose = false;
}

void TImportDialogForm::DialogOpen(TObject* aSender) {
  const bool carPositions = aSender == ButtonOpenPARAMICSCSV;
  OpenDialog->SetFileName(carPositions ? "carpositions000001" : "vehicles");
  OpenDialog->SetFilter(carPositions ? "PARAMICS carposition file (*.csv)|*.csv" : "PARAMICS vehicle file");
  // A cancelled picker leaves the earlier choice in place.
  if (!OpenDialog->Execute()) return;
  if (carPositions) {
    // Box and stored name change together, as the stored one is what callers get.
    EditParamicsLogfile->SetText(OpenDialog->GetFileName());
    p_logFileName = OpenDialog->GetFileName();
  } else {
    EditParamicsVehiclefile->SetText(OpenDialog->GetFileName());
    p_vehicleFileName = OpenDialog->GetFileName();
  }
}
