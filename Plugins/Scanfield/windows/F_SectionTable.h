// The section table: one row per cross-section of the model, to rename its
// host section, edit it in the host's section editor, delete it, and
// choose the current one (double click).
#pragma once

#include <functional>

#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "ZqPluginControls/VirtualTrees.h"

class PointCloudModelClass;
class pclSectionClass;
struct IZqSection;

using EditSectionInstanceProcType = std::function<void(TObject* aSender, IZqSection* aSection)>;

class TFrameSectionTable : public TFrame {
 public:
  explicit TFrameSectionTable(TComponent* aOwner);

  // The order ties the columns to the caption lists in the .cpp file. ColumnCount has to stay
  // last, since it ends the caption loop.
  enum : TColumnIndex { colCurrent, colName, colEdit, colCenterLine, colRoad, colPosition, colDelete, ColumnCount };

  bool GetEditable() const { return p_Editable; }
  void SetEditable(bool aValue) { p_Editable = aValue; }
  PointCloudModelClass* GetModel() const { return p_Model; }
  // Stores the pointer only. Call UpdateEditors afterwards to build the rows.
  void SetModel(PointCloudModelClass* aModel) { p_Model = aModel; }
  pclSectionClass* GetCurrentSection() const { return p_CurrentSection; }
  // Neither repaints nor raises OnChangeCurrent, which is left to the double click.
  void SetCurrentSection(pclSectionClass* aSection) { p_CurrentSection = aSection; }
  void UpdateEditors(TComponent* aUpdateFrom = nullptr);

  pclSectionClass* NodeSection(PVirtualNode aNode) const;
  // Returns true when the section was edited or deleted, false for a cancelled edit, an empty row
  // or any other column.
  bool DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn);

  TNotifyEvent OnChange;
  TNotifyEvent OnChangeCurrent;
  // Runs after a confirmed edit with the section the host returned, before OnChange.
  EditSectionInstanceProcType OnEditSectionInstance;

  TVirtualStringTree* VSTree;
  TImageList* ImageList;

 private:
  bool p_Editable = true;
  PointCloudModelClass* p_Model = nullptr;
  pclSectionClass* p_CurrentSection = nullptr;
  // True while DoUpdateEditors runs, during which Changed stays silent.
  bool p_Filling = false;

  void DoUpdateEditors(TComponent* aUpdateFrom);
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  bool EditSection(pclSectionClass* aSection);
  void DeleteSection(pclSectionClass* aSection);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void Changed();
};
