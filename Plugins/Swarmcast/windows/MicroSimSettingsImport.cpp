// The load menu's import commands: native and Legion XML, VISSIM and
// S-PARAMICS files, read under the host's progress dialog while the window
// is hidden.
#include <functional>
#include <new>

#include "ImportDialog.h"
#include "Korvan/ZqProgressDlg.h"
#include "MicroSimSettings.h"
#include "SwarmcastResIDs.h"
#include "ZqCore/ZqScopeExit.h"
#include "formats/LegionFileRepair.h"
#include "formats/SiasParamicsParser.h"
#include "formats/SimulationImport.h"
#include "formats/VissimParser.h"
#include "model/MicroSimSimulationList.h"
#include "model/MicroSimAnimation.h"
#include "shell/SwarmcastForWindows.h"

namespace {

// These are resource numbers for SwarmcastText() and SwarmcastFormat(). TEXT_SIMULATION_N and the
// two Legion texts are format strings filled with a number or a file name.
constexpr int TEXT_UNEXPECTED = 11, TEXT_LOADING = 48, TEXT_SIMULATION_N = 49, TEXT_PARAMICS_FAILED = 127,
              TEXT_TOO_BIG = 142, TEXT_ERROR = 143, TEXT_CHECK_FILE = 144, TEXT_CANNOT_OPEN = 145,
              TEXT_FIX_LEGION = 146;

// Step 1 of every command: the plan tools up and the plan view still.
void BeginImport(TFormMicroSimSettings& aForm) {
  {
    // The guard lives only inside this inner block, so the two buttons are released under it and
    // UpdateModes() then runs outside it.
    const auto updating = aForm.UpdatingControls();
    aForm.BtTransMode->SetDown(false);
    aForm.BTSelectZone->SetDown(false);
  }
  aForm.UpdateModes();
  // Stays false until EndImport() sets it again, so a command that calls BeginImport() has to
  // reach EndImport() on every path it takes.
  aForm.inPaintevent = false;
}

// Step 6, whatever happened before.
void EndImport(TFormMicroSimSettings& aForm) {
  // Set before Repaint(), so that this repaint already finds the flag on.
  aForm.inPaintevent = true;
  aForm.PaintBox->Repaint();
  if (IZqApplicationServices* services = aForm.Plugin().Services()) services->SetProjectChanged(true);
}

// For warnings the user can only acknowledge; the heading is fixed and just the body text differs.
void Warn(int aText) { TaskMessageDlg(SwarmcastText(TEXT_CHECK_FILE), SwarmcastText(aText), mtWarning, {mbOK}, 0); }

// Steps 3 to 5: the window hidden, one progress section per file, the
// tree rebuilt when simulations came. Answers whether any came.
bool ReadFiles(TFormMicroSimSettings& aForm, const std::vector<std::string>& aFiles,
               const std::function<void(const std::string&)>& aRead) {
  aForm.Hide();
  // Lets the hiding take effect before the reads below occupy this thread.
  Application->ProcessMessages();
  IZqApplicationServices* services = aForm.Plugin().Services();
  // Stays null without host services; the files are then read all the same, which is why each use
  // of progress is tested first.
  TZqProgressDlg* progress = services ? services->CreateProgressDialog() : nullptr;
  if (progress) progress->Execute(SwarmcastText(TEXT_LOADING), static_cast<int>(aFiles.size()), false);
  SimulationListClass& simulations = aForm.GetSimulations();
  // Success is judged by the simulation count and not by aRead, which returns nothing. With 2
  // simulations before and three files of which one fails, the count ends at 4 or more and the
  // answer is true. A reader that creates a simulation must therefore delete it again when its
  // read fails.
  const int before = simulations.Count();
  // The finish runs also when a read raises.
  TZqScopeExit finish([&] {
    // Done in the finish rather than after the loop, so simulations loaded before a read raised
    // still get their tree nodes. The node argument is worked out from the old tree before it is
    // refilled.
    if (simulations.Count() != before) aForm.FillTreeViewSimulation(aForm.FirstCheckedSimulationNode());
    if (progress) progress->Finish();
    aForm.Show();
    Application->ProcessMessages();
  });
  for (size_t i = 0; i < aFiles.size(); ++i) {
    // The caption counts from one while the index counts from zero.
    if (progress) progress->Section(SwarmcastFormat(TEXT_SIMULATION_N, std::to_string(i + 1)));
    aRead(aFiles[i]);
    // Reached also when aRead has handled its own error, so a failed file still completes its
    // section.
    if (progress) progress->Progress(100);
  }
  return simulations.Count() != before;
}

std::vector<std::string> ChosenFiles(const TOpenDialog& aDialog) {
  std::vector<std::string> files;
  for (int i = 0; i < aDialog.GetFiles().GetCount(); ++i) files.push_back(aDialog.GetFiles().Get(i));
  // Falls back on the single file name when the dialog's list is empty; with neither, the result
  // is empty.
  if (files.empty() && !aDialog.GetFileName().empty()) files.push_back(aDialog.GetFileName());
  return files;
}

// Native or Legion XML files, every simulation of each.
void ReadXmlFiles(TFormMicroSimSettings& aForm, const std::vector<std::string>& aFiles, SimulationFileType aType) {
  SimulationListClass& simulations = aForm.GetSimulations();
  const bool read = ReadFiles(aForm, aFiles, [&](const std::string& aFile) {
    simulations.LoadFromFile(aFile, aType, -1);
  });
  // Shown only when none of the files brought a simulation; when at least one did, files that
  // added nothing go unmentioned. ReadFiles() has returned by now, so the window is visible again.
  if (!read) Warn(TEXT_UNEXPECTED);
}

// The Legion files lacking entity end tags, repaired where the user
// agrees; false when one could not be opened, read or written.
bool CheckLegionFiles(const std::vector<std::string>& aFiles) {
  bool failed = false;
  for (const std::string& file : aFiles) {
    // The try sits inside the loop so that one bad file doesn't keep the others from being
    // checked. If the second of three files can't be opened, the third is still checked and
    // offered for repair, but the answer is false and the caller reads none of them.
    try {
      if (LegionFileHasEntityEndTag(file)) continue;
      // Answering No is not a failure: the file stays as it is and is still read later.
      if (MessageDlg(SwarmcastFormat(TEXT_FIX_LEGION, file), mtWarning, mbYesNo, 0) == mrYes) RepairLegionFile(file);
    } catch (const EZqError&) {
      MessageDlg(SwarmcastFormat(TEXT_CANNOT_OPEN, file), mtError, {mbOK}, 0);
      failed = true;
    }
  }
  return !failed;
}

}  // namespace

void TFormMicroSimSettings::ConnectImportCommands() {
  // A shared_ptr built from nullptr and a deleter still runs the deleter when its last owner goes.
  // The member therefore holds no object and serves only to call FreeImportDialogForm() at the end
  // of the form's life.
  p_importDialogKeeper = std::shared_ptr<void>(nullptr, [](void*) { FreeImportDialogForm(); });
  // These options serve the XML, VISSIM and Legion commands alike, since they share one dialog and
  // change only its filter.
  OpenDialog->SetOptions({ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist, ofFileMustExist, ofEnableSizing});
  btAddFile->OnClick = [this](TObject*) {
    const TPoint at = btAddFile->ClientToScreen({0, btAddFile->GetHeight()});
    PopupMenuAddFile->Popup(at.X, at.Y);
  };
  XMLFile->OnClick = [this](TObject*) {
    BeginImport(*this);
    OpenDialog->SetFilter("XML Files (*.xml)|*.xml");
    if (OpenDialog->Execute()) ReadXmlFiles(*this, ChosenFiles(*OpenDialog), _Quorvel);
    EndImport(*this);
  };
  VISSIManitxtFile->OnClick = [this](TObject*) {
    BeginImport(*this);
    OpenDialog->SetFilter("VISSIM ANI file (*.ani.txt)|*.ani.txt");
    if (OpenDialog->Execute() && !OpenDialog->GetFileName().empty()) {
      SimulationListClass& simulations = GetSimulations();
      // Only GetFileName() is passed on, so one file is read even though the shared dialog allows
      // several to be chosen.
      ReadFiles(*this, {OpenDialog->GetFileName()}, [&](const std::string& aFile) {
        VissimParserClass parser(aFile, GetProfiles());
        // Created before parsing because parse() fills an existing simulation. This raises the
        // count that ReadFiles() compares, and dropNew() has to bring it back down after a
        // failure.
        SimulationClass* simulation = simulations.CreateSimulation();
        // A failed read leaves no half-built simulation behind.
        auto dropNew = [&] { simulations.DeleteSimulation(simulations.IndexOf(simulation)); };
        try {
          // The handlers go from special to general: std::exception placed first would also take
          // bad_alloc and hide the message about size.
          parser.parse(*simulation);
        } catch (const std::bad_alloc&) {
          dropNew();
          TaskMessageDlg(SwarmcastText(TEXT_ERROR), SwarmcastText(TEXT_TOO_BIG), mtError, {mbOK}, 0);
        } catch (const EImportReadError&) {
          dropNew();
          TaskMessageDlg(SwarmcastText(TEXT_ERROR), SwarmcastText(TEXT_INVALID_FILE), mtError, {mbOK}, 0);
        } catch (const std::exception&) {
          dropNew();
          Warn(TEXT_UNEXPECTED);
        }
      });
    }
    EndImport(*this);
  };
  SiasParamicsData->OnClick = [this](TObject*) {
    BeginImport(*this);
    // Declared before the dialog opens, so the early return after a cancelled dialog also clears
    // the file name and ends the import.
    TZqScopeExit end([this] {
      OpenDialog->SetFileName("");
      EndImport(*this);
    });
    TImportDialogForm& dialog = ImportDialogForm();
    if (dialog.ShowModal() != mrOk) return;
    // The 2007 format is taken whenever the 2010 button isn't checked.
    const SimulationFileType version =
        dialog.RadioBTParamics2010->GetChecked() ? _SIAS_PARAMICS_2010 : _SIAS_PARAMICS_2007;
    SimulationListClass& simulations = GetSimulations();
    // Keeps the user from getting two messages for one failure: the invalid-file handler warns at
    // once and sets this, while the general handler stays silent and leaves the warning to the
    // check after ReadFiles().
    bool reported = false;
    const bool read = ReadFiles(*this, {dialog.logFileName()}, [&](const std::string& aFile) {
      SiasParamicsParserClass parser(version, GetProfiles());
      parser.p_AutoAssignVehicleProfile = true;
      parser.setVehicleFile(dialog.vehicleFileName());
      SimulationClass* simulation = simulations.CreateSimulation();
      auto dropNew = [&] { simulations.DeleteSimulation(simulations.IndexOf(simulation)); };
      try {
        parser.parse(aFile, *simulation);
      } catch (const EImportReadError&) {
        dropNew();
        Warn(TEXT_INVALID_FILE);
        reported = true;
      } catch (const std::exception&) {
        dropNew();
      }
    });
    // Also covers a read that raised nothing but left the simulation count unchanged.
    if (!read && !reported) Warn(TEXT_PARAMICS_FAILED);
  };
  LegionXMLfile1->OnClick = [this](TObject*) {
    BeginImport(*this);
    OpenDialog->SetFilter("Legion XML file (*.xml)|*.xml");
    if (OpenDialog->Execute()) {
      const std::vector<std::string> files = ChosenFiles(*OpenDialog);
      // Hidden already here, so that the repair questions come up without the window; ReadFiles()
      // hides it once more and shows it at its end.
      Hide();
      Application->ProcessMessages();
      // ReadXmlFiles() brings the window back through ReadFiles(). When the check fails that path
      // isn't taken, hence the Show() in the other branch.
      if (CheckLegionFiles(files))
        ReadXmlFiles(*this, files, _LEGION_XML);
      else
        Show();
    }
    EndImport(*this);
  };
}
