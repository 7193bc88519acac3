// The analysis projects of the model: one row per project (its name, the
// number of points of its cloud, its number of stretches and its cloud
// file) with a row per stretch below it, and an Edit icon that opens the
// stretch-analysis window on the project. The frame owns its projects.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "roads/pclAnalysisProjectModel.h"

class PointCloudModelClass;
class TFormStretchAnalysis;
struct IZqProjectForRoad;

class TFrameAnalysisProjectTable : public TFrame {
 public:
  explicit TFrameAnalysisProjectTable(TComponent* aOwner);
  ~TFrameAnalysisProjectTable() override;

  void SetModel(PointCloudModelClass* aModel) { p_Model = aModel; }
  void SetProject(IZqProjectForRoad* aProject) { p_Project = aProject; }
  void DoChange() override;
  // Asks for a new project with the creation dialog; a project is made only
  // when the dialog closes with "Ok" on a chosen road.
  void CreateNewProject();
  pclAnalysisProjectClass* CreateAnalysisProject(const std::string& aName, const std::string& aFileName,
                                                 Owned<TTrajectoryWrapperClass> aTrajectory);
  // The stretch window closes on aProject: its stretches become the rows
  // below the project's row.
  void ProjectChangedInEditor(pclAnalysisProjectClass* aProject, bool& aCanClose);
  // What releasing the left button over a project's Edit icon does.
  void EditProject(PVirtualNode aNode);

  int GetProjectCount() const { return p_AnalysisProjectList ? static_cast<int>(p_AnalysisProjectList->size()) : 0; }
  // i from 0; nullptr out of range.
  pclAnalysisProjectClass* GetAnalysisProject(int i) const;
  // nullptr until an Edit icon was clicked.
  TFormStretchAnalysis* GetStretchAnalysisForm() const { return p_StretchAnalysis; }
  // The project a row carries; nullptr on stretch rows.
  pclAnalysisProjectClass* ProjectOf(PVirtualNode aNode) const;
  // The rectangle of the Edit icon in a row, in tree coordinates.
  TRect EditIconRect(PVirtualNode aNode) const;
  // Rows of stretches are painted on the info background.
  TColor RowColor(PVirtualNode aNode) const;

  TNotifyEvent FOnChange;
  int CurrentID = 0;

  TVirtualStringTree* VSTree;
  TImageList* EditIcon;
  TActionList* AnalysisProjectActionList;
  TAction* Action1;
  TAction* Action2;

  static constexpr TColumnIndex EditColumn = 5;

 private:
  struct TRowRecord {
    pclAnalysisProjectClass* Project = nullptr;
    std::string Texts[4];  // name, number of points, number of stretches, files
    int ProjectNumber = 0;
  };

  PointCloudModelClass* p_Model = nullptr;
  IZqProjectForRoad* p_Project = nullptr;
  std::unique_ptr<std::vector<Owned<pclAnalysisProjectClass>>> p_AnalysisProjectList;
  std::unordered_map<PVirtualNode, TRowRecord> p_Rows;
  TFormStretchAnalysis* p_StretchAnalysis = nullptr;

  PVirtualNode AddRow(PVirtualNode aParent, TRowRecord aRecord);
  const TRowRecord* RowOf(PVirtualNode aNode) const;
};
