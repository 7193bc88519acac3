// The S-PARAMICS import dialog: the car-position file and the vehicles
// file, each chosen with its picker, and the file version.
#pragma once

#include <string>

#include "Vcl/Buttons.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TImportDialogForm : public TForm {
 public:
  explicit TImportDialogForm(TComponent* aOwner);

  // Only the pickers set them; typed text is not used.
  const std::string& logFileName() const { return p_logFileName; }
  const std::string& vehicleFileName() const { return p_vehicleFileName; }

  TPanel* paramicsPanel;
  TLabel* LabelParamicsCarposition;
  TEdit* EditParamicsLogfile;
  TButton* ButtonOpenPARAMICSCSV;
  TLabel* labelParamicsVehicles;
  TEdit* EditParamicsVehiclefile;
  TButton* ButtonOpenPARAMICSVehicle;
  TGroupBox* GroupBoxparamicsVersion;
  TRadioButton* RadioBTParamics2010;
  TRadioButton* RadioBtParamics2007;
  TBevel* Bevel1;
  TButton* ButtonImport;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TOpenDialog* OpenDialog;

 private:
  std::string p_logFileName;
  std::string p_vehicleFileName;

  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& aCanClose);
  void DialogOpen(TObject* aSender);
};

// Made on first use, without owner, and kept.
TImportDialogForm& ImportDialogForm();
// Frees it (the plug-in unloading).
void FreeImportDialogForm();
