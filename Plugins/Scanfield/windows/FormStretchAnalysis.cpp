/*
 * Builds the stretch-analysis window in code and runs its commands. The check list and the
 * project's stretch list are used in parallel: entry i stands for stretch i, and analysing,
 * deleting and drawing all rely on that match. Analysing, stepping through profiles and drawing
 * share the project's current profile number, which is set first and then passed to
 * DrawCrossSection. Drawing scales each profile to its own limits through ToCanvas and sets the
 * rulers to the same limits. The project is a plain pointer that may be null, so the commands test
 * it before use.
 */
#include "windows/FormStretchAnalysis.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqRuler.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/CPPPluginResIDs.h"
#include "roads/pclAnalysisProjectModel.h"
#include "windows/ProjectionOptions.h"

namespace {

// The owner decides the item's lifetime, while the parent decides where it appears in the menu. A
// top-level entry therefore takes the main menu's root items as its parent.
TMenuItem* MakeItem(TComponent* aOwner, TMenuItem* aParent, const char* aName, const char* aCaption) {
  TMenuItem* item = CreateComponent<TMenuItem>(aOwner);
  item->SetName(aName);
  item->SetCaption(aCaption);
  aParent->Add(item);
  return item;
}

// Hands the control back with its own type, so a control can be created, captioned and stored in
// one expression.
template <class T>
T* Captioned(T* aControl, const char* aCaption) {
  aControl->SetCaption(aCaption);
  return aControl;
}

// Fixes the column and size, so callers choose only the row and the upper limit. Zero decimals
// matter: AddStretch reads the text with StrToInt, which does not accept a fraction.
TZqRealSpinEdit* MakeStretchSpin(TComponent* aOwner, TWinControl* aParent, const char* aName, int aTop,
                                 double aMaximum) {
  TZqRealSpinEdit* spin = CreateControl<TZqRealSpinEdit>(aOwner, aParent, aName, 100, aTop, 100, 22);
  spin->SetDecimals(0);
  spin->SetMinValue(0);
  spin->SetMaxValue(aMaximum);
  spin->SetIncrement(1);
  spin->SetValue(0);
  return spin;
}

// Runs a command, showing what went wrong as the host's message box does.
template <class F>
void Command(F&& aCommand) {
  // Handlers are tried in order, so the unexpected-dialog exception has to be caught and passed on
  // before the general EZqError handler could turn it into another message box. Exceptions of
  // other types leave the function untouched.
  try {
    aCommand();
  } catch (const EZqUnexpectedDialog&) {
    throw;
  } catch (const EZqError& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
}

}  // namespace

// Parents are created before the controls placed on them, and handlers are attached last, when the
// controls they use exist. The form is passed as owner of each component.
TFormStretchAnalysis::TFormStretchAnalysis(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormStretchAnalysis");
  SetCaption("Point Cloud Stretch Analysis");
  SetBounds(0, 0, 900, 600);

  MainMenu = CreateComponent<TMainMenu>(this);
  MainMenu->SetName("MainMenu");
  SetMenu(MainMenu);
  MenuFile = MakeItem(this, MainMenu->GetItems(), "MenuFile", "File");
  MenuCreateNewProject = MakeItem(this, MenuFile, "MenuCreateNewProject", "Create New Project");
  MenuOpenExistingProject = MakeItem(this, MenuFile, "MenuOpenExistingProject", "Open Existing Project");
  MenuSaveProject = MakeItem(this, MenuFile, "MenuSaveProject", "Save Project");
  MenuSetProjectionOptions = MakeItem(this, MenuFile, "MenuSetProjectionOptions", "Set Projection Options");

  GroupStretchCreation =
      Captioned(CreateControl<TGroupBox>(this, this, "GroupStretchCreation", 8, 8, 220, 120), "Stretch Creation");
  LabelStretchStart = Captioned(
      CreateControl<TLabel>(this, GroupStretchCreation, "LabelStretchStart", 8, 24, 80, 16), "Stretch Start");
  LabelStretchEnd =
      Captioned(CreateControl<TLabel>(this, GroupStretchCreation, "LabelStretchEnd", 8, 54, 80, 16), "Stretch End");
  RealSpinStretchStart = MakeStretchSpin(this, GroupStretchCreation, "RealSpinStretchStart", 20, 999999);
  RealSpinStretchEnd = MakeStretchSpin(this, GroupStretchCreation, "RealSpinStretchEnd", 50, 9999999);
  ButtonAddStretch = Captioned(
      CreateControl<TButton>(this, GroupStretchCreation, "ButtonAddStretch", 100, 84, 100, 25), "Add Stretch");

  GroupStretchAnalysis =
      Captioned(CreateControl<TGroupBox>(this, this, "GroupStretchAnalysis", 8, 136, 220, 300), "Stretch Analysis");
  CheckListBox1 = CreateControl<TCheckListBox>(this, GroupStretchAnalysis, "CheckListBox1", 8, 20, 204, 170);
  ButtonAnalyseStretches = Captioned(
      CreateControl<TButton>(this, GroupStretchAnalysis, "ButtonAnalyseStretches", 8, 198, 204, 25),
      "Analyse Stretches");
  ButtonDeleteStretch = Captioned(
      CreateControl<TButton>(this, GroupStretchAnalysis, "ButtonDeleteStretch", 8, 230, 204, 25), "Delete Stretch");
  ButtonUseSection = Captioned(
      CreateControl<TButton>(this, GroupStretchAnalysis, "ButtonUseSection", 8, 262, 204, 25), "Use Section");
  ButtonInformationAboutDeformation =
      Captioned(CreateControl<TButton>(this, this, "ButtonInformationAboutDeformation", 8, 444, 220, 25),
                "Information about Deformation");

  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 236, 8, 656, 560);
  TabCrossSection = CreateControl<TTabSheet>(this, PageControl, "TabCrossSection", 0, 0, 650, 535);
  TabCrossSection->SetPageControl(PageControl);
  TabCrossSection->SetCaption("Cross-Section Information");
  TabObjectAtStretchSides = CreateControl<TTabSheet>(this, PageControl, "TabObjectAtStretchSides", 0, 0, 650, 535);
  TabObjectAtStretchSides->SetPageControl(PageControl);
  TabObjectAtStretchSides->SetCaption("Object at Stretch Sides");
  PageControl->SetActivePage(TabCrossSection);

  // The controls below go on the cross-section page, except ButtonUseObject, which names the other
  // sheet as its parent.
  TTabSheet* page = TabCrossSection;
  LabelSectionType = Captioned(CreateControl<TLabel>(this, page, "LabelSectionType", 8, 10, 100, 16), "Section Type");
  LabelSectionWidth =
      Captioned(CreateControl<TLabel>(this, page, "LabelSectionWidth", 8, 38, 100, 16), "Section Width");
  LabelNumberOfLanes =
      Captioned(CreateControl<TLabel>(this, page, "LabelNumberOfLanes", 8, 66, 100, 16), "Number Of Lanes");
  LabelStretchLocation =
      Captioned(CreateControl<TLabel>(this, page, "LabelStretchLocation", 8, 94, 100, 16), "Stretch Location");
  EditSectionType = CreateControl<TEdit>(this, page, "EditSectionType", 112, 8, 120, 22);
  EditSectionWidth = CreateControl<TEdit>(this, page, "EditSectionWidth", 112, 36, 120, 22);
  EditNumberOfLanes = CreateControl<TEdit>(this, page, "EditNumberOfLanes", 112, 64, 120, 22);
  EditStretchLocation = CreateControl<TEdit>(this, page, "EditStretchLocation", 112, 92, 120, 22);
  CheckBoxSlope = Captioned(CreateControl<TCheckBox>(this, page, "CheckBoxSlope", 250, 10, 80, 18), "Slope");
  CheckBoxTurn = Captioned(CreateControl<TCheckBox>(this, page, "CheckBoxTurn", 250, 38, 80, 18), "Turn");
  // The rulers line up with the paint box: the vertical one shares its top 130 and height 320, the
  // horizontal one its left 40 and width 600, starting at 452, two pixels below the box's lower
  // edge at 450. Move or resize the three together.
  YRuler = CreateControl<TZqRuler>(this, page, "YRuler", 8, 130, 30, 320);
  YRuler->SetOrientation(roVertical);
  PaintBox = CreateControl<TZqPaintBox>(this, page, "PaintBox", 40, 130, 600, 320);
  PaintBox->SetBackgroundColor(clWhite);
  XRuler = CreateControl<TZqRuler>(this, page, "XRuler", 40, 452, 600, 30);
  ButtonPrevious = Captioned(CreateControl<TButton>(this, page, "ButtonPrevious", 40, 490, 90, 25), "Previous");
  ButtonNext = Captioned(CreateControl<TButton>(this, page, "ButtonNext", 140, 490, 90, 25), "Next");
  ButtonProfileMedian =
      Captioned(CreateControl<TButton>(this, page, "ButtonProfileMedian", 240, 490, 110, 25), "Profile Median");
  ButtonUnlabelled = CreateControl<TButton>(this, page, "ButtonUnlabelled", 360, 490, 90, 25);
  ButtonUseObject = Captioned(
      CreateControl<TButton>(this, TabObjectAtStretchSides, "ButtonUseObject", 8, 8, 100, 25), "Use Object");

  // Adding and analysing run through Command, so an EZqError raised there ends in a message box.
  // The other handlers call their method directly and let exceptions pass to the caller.
  ButtonAddStretch->OnClick = [this](TObject*) { Command([this] { AddStretch(); }); };
  ButtonAnalyseStretches->OnClick = [this](TObject*) { Command([this] { AnalyseStretches(); }); };
  ButtonDeleteStretch->OnClick = [this](TObject*) { DeleteStretch(); };
  ButtonPrevious->OnClick = [this](TObject*) { PreviousProfile(); };
  ButtonNext->OnClick = [this](TObject*) { NextProfile(); };
  ButtonInformationAboutDeformation->OnClick = [this](TObject*) { ShowProjectionOptions(); };
  MenuSetProjectionOptions->OnClick = [this](TObject*) { ShowProjectionOptions(); };
  // The listener decides by writing to aCanClose. Without a listener the value stays as the caller
  // set it.
  OnCloseQuery = [this](TObject*, bool& aCanClose) {
    if (FOnProjectDataChange) FOnProjectDataChange(AnalysisProject, aCanClose);
  };
}

void TFormStretchAnalysis::LoadProject() {
  // Clearing comes before the project test, so a window without a project shows an empty list
  // instead of the entries of an earlier one. A stretch from 100 to 250 becomes the entry
  // "100,250".
  CheckListBox1->GetItems().Clear();
  if (!AnalysisProject) return;
  for (int i = 0; i < AnalysisProject->GetStretchListLength(); ++i) {
    const pclRoadStretchAnalysisClass* stretch = AnalysisProject->GetStretch(i);
    if (stretch) CheckListBox1->GetItems().Add(IntToStr(stretch->GetStart()) + "," + IntToStr(stretch->GetEnd()));
  }
}

TProjectionOptions* TFormStretchAnalysis::GetProjectionOptions() {
  if (!p_ProjectionOptions) p_ProjectionOptions = CreateComponent<TProjectionOptions>(this);
  return p_ProjectionOptions;
}

void TFormStretchAnalysis::ShowProjectionOptions() { GetProjectionOptions()->Show(); }

void TFormStretchAnalysis::AddStretch() {
  // Reads the typed text, not the spin value. If it is not a whole number, StrToInt raises before
  // anything has changed, so the list, the project and both fields keep their contents.
  const int start = StrToInt(Trim(RealSpinStretchStart->GetText()));
  const int end = StrToInt(Trim(RealSpinStretchEnd->GetText()));
  // Equal start and end are accepted; only an end below the start is refused. The fields go back
  // to 0 in either case.
  if (end < start) {
    MessageDlg("The stretch is not valid. Please correct.", mtError, mbOKCancel, 0);
  } else {
    TStrings& entries = CheckListBox1->GetItems();
    for (int i = 0; i < entries.GetCount(); ++i) {
      const std::string entry = entries.Get(i);
      // Splits the entry at the comma: "100,250" gives a = 100 and b = 250. Without a comma, find
      // returns npos, substr then takes the whole text, and b is set equal to a.
      const size_t comma = entry.find(',');
      const int a = StrToIntDef(entry.substr(0, comma), 0);
      const int b = comma == std::string::npos ? a : StrToIntDef(entry.substr(comma + 1), 0);
      if (a <= start && start <= b) MessageDlg("This stretch is already analysed.", mtWarning, mbOKCancel, 0);
    }
    // The list entry and the project's stretch are added in the same step because the other
    // commands pair them by index. Without a project only the entry is made.
    entries.Add(IntToStr(start) + "," + IntToStr(end));
    if (AnalysisProject)
      AnalysisProject->AddStretch(
          Create<pclRoadStretchAnalysisClass>(start, end, 10, AnalysisProject->GetModel()));
  }
  RealSpinStretchStart->SetValue(0);
  RealSpinStretchEnd->SetValue(0);
}

bool TFormStretchAnalysis::AskDumpFolder(std::string& aFolder) const {
  // The dialog starts in the folder of the open project file, so "/data/job/a.prj" suggests
  // "/data/job". With no services or no file name the suggestion stays empty. An empty result
  // counts as a cancel even when the dialog was confirmed.
  aFolder.clear();
  if (theApplicationServices) {
    const std::string projectFile = theApplicationServices->GetProjectFileName();
    if (!projectFile.empty()) aFolder = std::filesystem::path(projectFile).parent_path().string();
  }
  return SelectDirectory(CPPPluginRes.GetString(3150), "", aFolder) && !aFolder.empty();
}

void TFormStretchAnalysis::AnalyseStretches() {
  if (!AnalysisProject) return;
  // The checked indices are collected first, so the user is not asked for a folder when there is
  // nothing to analyse. Bounding the loop by both lists keeps every index valid in each.
  std::vector<int> checked;
  for (int i = 0; i < AnalysisProject->GetStretchListLength() && i < CheckListBox1->GetItems().GetCount(); ++i)
    if (CheckListBox1->GetChecked(i)) checked.push_back(i);
  if (checked.empty()) return;
  std::string folder;
  if (!AskDumpFolder(folder)) return;
  for (int i : checked) {
    AnalysisProject->AnalyseStretch(i, folder);
    // Profile numbers belong to a stretch, so viewing restarts at profile 0 after each analysis.
    // The redraw inside the loop shows progress stretch by stretch.
    AnalysisProject->SetCurrentProfile(0);
    DrawCrossSection(0);
  }
}

void TFormStretchAnalysis::DeleteStretch() {
  // The project's stretches go with their entries, so both stay in step.
  for (int i = CheckListBox1->GetItems().GetCount() - 1; i >= 0; --i) {
    // Going from the last entry down keeps the remaining indices valid: with 1 and 3 checked,
    // deleting 3 first leaves entry 1 where it was. Upwards, deleting 1 would move the old 3 to 2.
    if (!CheckListBox1->GetChecked(i)) continue;
    CheckListBox1->GetItems().Delete(i);
    if (AnalysisProject) AnalysisProject->DeleteStretch(i);
  }
}

void TFormStretchAnalysis::PreviousProfile() {
  // Stops at the first profile, unlike NextProfile, which wraps round.
  if (!AnalysisProject || AnalysisProject->GetCurrentProfile() == 0) return;
  AnalysisProject->SetCurrentProfile(AnalysisProject->GetCurrentProfile() - 1);
  DrawCrossSection(AnalysisProject->GetCurrentProfile());
}

void TFormStretchAnalysis::NextProfile() {
  if (!AnalysisProject) return;
  const pclRoadStretchAnalysisClass* stretch = AnalysisProject->GetStretch(AnalysisProject->GetCurrentStretch());
  // With 5 profiles the last index is 4, so 3 goes to 4 and 4 goes back to 0. A missing stretch,
  // or one without profiles, gives a last index of 0 or -1, and the number is set to 0.
  const int last = stretch ? stretch->GetNumberOfProfiles() - 1 : 0;
  const int current = AnalysisProject->GetCurrentProfile();
  AnalysisProject->SetCurrentProfile(current < last ? current + 1 : 0);
  DrawCrossSection(AnalysisProject->GetCurrentProfile());
}

void TFormStretchAnalysis::UpdateRulers(const pclProfileClass& aProfile) {
  // The limits are indexed 0 to 3 as lowest x, highest x, lowest y, highest y. Each axis is
  // updated on its own, and one without extent leaves its ruler as it was, so no ruler gets an
  // empty range.
  const double minX = aProfile.GetProfileLimit(0), maxX = aProfile.GetProfileLimit(1);
  const double minY = aProfile.GetProfileLimit(2), maxY = aProfile.GetProfileLimit(3);
  if (maxX > minX) {
    XRuler->SetMinimum(minX);
    XRuler->SetMaximum(maxX);
    XRuler->SetSize(maxX - minX);
    XRuler->Redraw();
  }
  if (maxY > minY) {
    YRuler->SetMinimum(minY);
    YRuler->SetMaximum(maxY);
    YRuler->SetSize(maxY - minY);
    YRuler->Redraw();
  }
}

TPoint TFormStretchAnalysis::ToCanvas(const pclProfileClass& aProfile, double u, double v) const {
  // Maps profile coordinates linearly to pixels and cuts off the fraction. With x limits 10 and 20
  // and a box 600 wide, u = 15 gives (15 - 10) * 600 / 10 = 300. The lowest y maps to row 0. Both
  // ranges must be non-zero because they are divisors; DrawCrossSection tests this before it
  // draws.
  const double minX = aProfile.GetProfileLimit(0), maxX = aProfile.GetProfileLimit(1);
  const double minY = aProfile.GetProfileLimit(2), maxY = aProfile.GetProfileLimit(3);
  return {static_cast<int>(std::trunc((u - minX) * PaintBox->GetWidth() / (maxX - minX))),
          static_cast<int>(std::trunc((v - minY) * PaintBox->GetHeight() / (maxY - minY)))};
}

void TFormStretchAnalysis::DrawGridBox(const pclProfileClass& aProfile, const pclGridBoxClass& aBox) {
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  const TPoint p1 = ToCanvas(aProfile, aBox.pointStart.x, aBox.pointStart.y);
  const TPoint p2 = ToCanvas(aProfile, aBox.pointEnd.x, aBox.pointEnd.y);
  canvas.GetPen().Color = clGreen;
  canvas.GetBrush().Color = clGreen;
  canvas.Rectangle(p1.X - 2, p1.Y - 2, p1.X + 2, p1.Y + 2);
  // Sets the start of the connecting line now; drawing the end square in between does not move the
  // pen position, so LineTo below still runs from p1 to p2.
  canvas.MoveTo(p1.X, p1.Y);
  canvas.GetPen().Color = clRed;
  canvas.GetBrush().Color = clRed;
  canvas.Rectangle(p2.X - 2, p2.Y - 2, p2.X + 2, p2.Y + 2);
  canvas.GetPen().Color = ColorFromRGB(0xF0, 0x80, 0x80);
  canvas.GetPen().Width = 2;
  canvas.LineTo(p2.X, p2.Y);
  // The pen is shared with the rest of the drawing, so the width goes back to 1 or later squares
  // would get thick outlines.
  canvas.GetPen().Width = 1;
}

void TFormStretchAnalysis::DrawCrossSection(int k) {
  PaintBox->SetBackgroundColor(clWhite);
  PaintBox->Clear();
  if (!AnalysisProject) return;
  TZqCanvas& canvas = *PaintBox->GetCanvas();
  for (int s = 0; s < AnalysisProject->GetStretchListLength() && s < CheckListBox1->GetItems().GetCount(); ++s) {
    if (!CheckListBox1->GetChecked(s)) continue;
    const pclRoadStretchAnalysisClass* stretch = AnalysisProject->GetStretch(s);
    const pclProfileClass* profile = stretch ? stretch->GetProfile(k) : nullptr;
    if (!profile) continue;
    // Several checked stretches are drawn over each other, each scaled to its own limits, so the
    // rulers end up showing the limits of the last profile that has an extent.
    UpdateRulers(*profile);
    // ToCanvas divides by both ranges, so a profile that is flat in either direction is left out.
    if (profile->GetProfileLimit(1) == profile->GetProfileLimit(0) ||
        profile->GetProfileLimit(3) == profile->GetProfileLimit(2))
      continue;
    for (int c = 0; c < pclProfileClass::GridColumns; ++c)
      for (int r = 0; r < pclProfileClass::GridLines; ++r) {
        const pclGridBoxClass* box = profile->GetGridBox(c, r);
        if (!box) continue;
        const TColor colour = box->chosen ? clGreen : clBlue;
        canvas.GetPen().Color = colour;
        canvas.GetBrush().Color = colour;
        for (const GLPoint2D& q : box->p_points) {
          const TPoint p = ToCanvas(*profile, q.x, q.y);
          canvas.Rectangle(p.X - 1, p.Y - 1, p.X + 1, p.Y + 1);
        }
      }
    const auto& right = profile->RightSide();
    // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap to a huge number
    // for an empty side. The last box of a side is not visited.
    for (size_t i = 0; i + 1 < right.size(); ++i)
      if (right[i]->chosen) DrawGridBox(*profile, *right[i]);
    const auto& left = profile->LeftSide();
    for (size_t i = 0; i + 1 < left.size(); ++i)
      if (left[i]->chosen) DrawGridBox(*profile, *left[i]);
  }
  PaintBox->UpdateScreen();
}
