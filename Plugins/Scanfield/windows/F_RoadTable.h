// The centre-line table: one row per centre line of the model, to rename
// it, bind it to a host road by name, flip its direction, set its offset
// and colour, delete it, and choose the current one (double click).
#pragma once

#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/VirtualTrees.h"

class PointCloudModelClass;
class PCLRoadClass;

class TFrameRoadTable : public TFrame {
 public:
  explicit TFrameRoadTable(TComponent* aOwner);

  enum : TColumnIndex {
    colCurrent, colName, colPointCloud, colRoad, colReverse, colOffset, colLength, colColour, colDelete, ColumnCount
  };

  bool GetEditable() const { return p_Editable; }
  void SetEditable(bool aValue) { p_Editable = aValue; }
  PointCloudModelClass* GetModel() const { return p_PointCloudModel; }
  // A new model forgets the current centre line.
  void SetPointCloudModel(PointCloudModelClass* aModel);
  void SetModel(PointCloudModelClass* aModel) { SetPointCloudModel(aModel); }
  PCLRoadClass* GetCurrentRoad() const { return p_CurrentRoad; }
  void SetCurrentRoad(PCLRoadClass* aRoad) { p_CurrentRoad = aRoad; }
  // Column captions, rows (unless the update comes from the tree), repaint.
  void UpdateEditors(TComponent* aUpdateFrom = nullptr);

  PCLRoadClass* NodeRoad(PVirtualNode aNode) const;
  // Whether the cell can be edited at all (the table's editability aside).
  static bool IsEditableCell(TColumnIndex aColumn);
  // The column's action on the row; true when it changed something.
  bool DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn);

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeCurrent;

  TVirtualStringTree* VSTree;
  TImageList* ImageList;

 private:
  bool p_Editable = true;
  PointCloudModelClass* p_PointCloudModel = nullptr;
  PCLRoadClass* p_CurrentRoad = nullptr;
  bool p_Filling = false;

  void DoUpdateEditors(TComponent* aUpdateFrom);
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  void VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void VSTreeDblClick();
  void DeleteRoad(PCLRoadClass* aRoad);
  void Changed();
};
