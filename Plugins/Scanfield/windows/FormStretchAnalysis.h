// The stretch-analysis window of an analysis project: stretches are added,
// analysed and deleted, and the profiles of the checked stretches are drawn
// one at a time with rulers.
#pragma once

#include <functional>
#include <string>

#include "Vcl/CheckLst.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"

class pclAnalysisProjectClass;
class pclProfileClass;
class pclGridBoxClass;
class TProjectionOptions;
class TZqPaintBox;
class TZqRealSpinEdit;
class TZqRuler;

// Told when the window closes: the project and whether it may close.
using TOnProjectDataChangeProc = std::function<void(pclAnalysisProjectClass* aProject, bool& aCanClose)>;

class TFormStretchAnalysis : public TForm {
 public:
  explicit TFormStretchAnalysis(TComponent* aOwner);

  void SetAnalysisProject(pclAnalysisProjectClass* aProject) { AnalysisProject = aProject; }
  pclAnalysisProjectClass* GetAnalysisProject() const { return AnalysisProject; }
  // One check-list entry "start,end" per stretch of the project.
  void LoadProject();
  // Draws profile k of every checked stretch.
  void DrawCrossSection(int k);
  // Created on first use, owned by the window.
  TProjectionOptions* GetProjectionOptions();

  pclAnalysisProjectClass* AnalysisProject = nullptr;
  TOnProjectDataChangeProc FOnProjectDataChange;
  int CurrentID = 0;

  TMainMenu* MainMenu;
  TMenuItem* MenuFile;
  TMenuItem* MenuCreateNewProject;
  TMenuItem* MenuOpenExistingProject;
  TMenuItem* MenuSaveProject;
  TMenuItem* MenuSetProjectionOptions;
  TGroupBox* GroupStretchCreation;
  TLabel* LabelStretchStart;
  TLabel* LabelStretchEnd;
  TZqRealSpinEdit* RealSpinStretchStart;
  TZqRealSpinEdit* RealSpinStretchEnd;
  TButton* ButtonAddStretch;
  TGroupBox* GroupStretchAnalysis;
  TCheckListBox* CheckListBox1;
  TButton* ButtonAnalyseStretches;
  TButton* ButtonDeleteStretch;
  TButton* ButtonUseSection;
  TButton* ButtonInformationAboutDeformation;
  TPageControl* PageControl;
  TTabSheet* TabCrossSection;
  TTabSheet* TabObjectAtStretchSides;
  TLabel* LabelSectionType;
  TLabel* LabelSectionWidth;
  TLabel* LabelNumberOfLanes;
  TLabel* LabelStretchLocation;
  TEdit* EditSectionType;
  TEdit* EditSectionWidth;
  TEdit* EditNumberOfLanes;
  TEdit* EditStretchLocation;
  TCheckBox* CheckBoxSlope;
  TCheckBox* CheckBoxTurn;
  TZqPaintBox* PaintBox;
  TZqRuler* XRuler;
  TZqRuler* YRuler;
  TButton* ButtonPrevious;
  TButton* ButtonNext;
  TButton* ButtonProfileMedian;
  TButton* ButtonUnlabelled;
  TButton* ButtonUseObject;

 private:
  TProjectionOptions* p_ProjectionOptions = nullptr;

  void AddStretch();
  void AnalyseStretches();
  void DeleteStretch();
  void PreviousProfile();
  void NextProfile();
  void ShowProjectionOptions();
  void UpdateRulers(const pclProfileClass& aProfile);
  void DrawGridBox(const pclProfileClass& aProfile, const pclGridBoxClass& aBox);
  TPoint ToCanvas(const pclProfileClass& aProfile, double u, double v) const;
  // The folder the dumps go to, asked of the user; false when cancelled.
  bool AskDumpFolder(std::string& aFolder) const;
};
