/*
 * Fills a small modal dialog with a model's cloud file names and a project's road names, and on
 * closing turns the user's picks into two strings and, after "Ok", a trajectory over a road. The
 * constructor builds and fills the controls; its OnClose handler passes the modal result to
 * CollectResult, after which the getters hold the answer.
 */
#include "windows/AnalysisProjectCreationForm.h"

#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudProxy.h"

TAnalysisProjectCreationForm::TAnalysisProjectCreationForm(TComponent* aOwner, PointCloudModelClass* aModel,
                                                           IZqProjectForRoad* aProject)
    : TForm(aOwner), p_Project(aProject) {
  SetName("AnalysisProjectCreationForm");
  SetCaption("Create Analysis Project");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 380, 180);
  LabelProjectName = CreateControl<TLabel>(this, this, "LabelProjectName", 16, 18, 110, 16);
  LabelProjectName->SetCaption("Projet Name");
  LabelPointCloudFiles = CreateControl<TLabel>(this, this, "LabelPointCloudFiles", 16, 50, 110, 16);
  LabelPointCloudFiles->SetCaption("Point Cloud Files");
  LabelTrajectory = CreateControl<TLabel>(this, this, "LabelTrajectory", 16, 82, 110, 16);
  LabelTrajectory->SetCaption("Trajectory");
  ProjectName = CreateControl<TEdit>(this, this, "ProjectName", 130, 16, 230, 22);
  FileNameComboBox = CreateControl<TComboBox>(this, this, "FileNameComboBox", 130, 48, 230, 22);
  FileNameComboBox->SetStyle(csDropDownList);
  ComboBox1 = CreateControl<TComboBox>(this, this, "ComboBox1", 130, 80, 230, 22);
  ComboBox1->SetStyle(csDropDownList);
  okbtn = CreateControl<TButton>(this, this, "okbtn", 285, 116, 75, 25);
  okbtn->SetCaption("Ok");
  okbtn->SetModalResult(mrOk);

  FileNameComboBox->GetItems().Clear();
  ComboBox1->GetItems().Clear();
  // The model is only read here and not kept, whereas p_Project is asked again in CollectResult
  // and must live until the form has closed.
  if (aModel)
    for (int i = 1; i <= aModel->GetNumberOfPointClouds(); ++i)
      FileNameComboBox->GetItems().Add(aModel->GetPointCloud(i)->GetFilename());
  if (p_Project)
    for (int i = 1; i <= p_Project->GetNumberOfRoads(); ++i)
      if (IZqRoad* road = p_Project->GetRoad(i)) ComboBox1->GetItems().Add(road->GetName());

  OnClose = [this](TObject*, TCloseAction&) { CollectResult(GetModalResult()); };
}

void TAnalysisProjectCreationForm::CollectResult(TModalResult aResult) {
  p_NewProjectName = ProjectName->GetText();
  p_PCLFileName = FileNameComboBox->GetText();
  // Drops the trajectory of an earlier close, so that a cancelled one leaves none behind.
  p_Trajectory.reset();
  // Without a confirmed road there is nothing to follow: no road 0 is asked for.
  const int road = ComboBox1->GetItemIndex();
  // The item index is -1 while no road is picked. The two texts above are stored even when the
  // dialog is cancelled.
  if (aResult != mrOk || road < 0 || !p_Project) return;
  if (IZqRoad* chosen = p_Project->GetRoad(road + 1)) p_Trajectory = Create<TTrajectoryWrapperRoadClass>(chosen);
}
