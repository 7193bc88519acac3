// The dialog that creates an analysis project: a name, one of the model's
// cloud files and one of the host project's roads to follow.
#pragma once

#include <string>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "roads/pclTrajectoryWrapper.h"

class PointCloudModelClass;
struct IZqProjectForRoad;

class TAnalysisProjectCreationForm : public TForm {
 public:
  // Lists the clouds of aModel and the roads of aProject (either may be
  // nullptr).
  TAnalysisProjectCreationForm(TComponent* aOwner, PointCloudModelClass* aModel, IZqProjectForRoad* aProject);

  TLabel* LabelProjectName;
  TLabel* LabelPointCloudFiles;
  TLabel* LabelTrajectory;
  TEdit* ProjectName;
  TComboBox* FileNameComboBox;
  TComboBox* ComboBox1;
  TButton* okbtn;

  // What the dialog closed with. The trajectory, a road the user chose and
  // confirmed with "Ok", is made only then; the caller takes it.
  const std::string& GetNewProjectName() const { return p_NewProjectName; }
  const std::string& GetPCLFileName() const { return p_PCLFileName; }
  TTrajectoryWrapperClass* GetTrajectory() const { return p_Trajectory.get(); }
  Owned<TTrajectoryWrapperClass> TakeTrajectory() { return std::move(p_Trajectory); }

  // Takes in the dialog's texts and choice as it closes with aResult.
  void CollectResult(TModalResult aResult);

 private:
  IZqProjectForRoad* p_Project;
  std::string p_NewProjectName;
  std::string p_PCLFileName;
  Owned<TTrajectoryWrapperClass> p_Trajectory;
};
