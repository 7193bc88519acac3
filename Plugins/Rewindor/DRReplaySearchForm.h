// The "Replay Search" window: the folder to search, the table of the
// recordings found with a filter pop-up per column, and replaying the
// focused one through the plug-in object.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DRReplaySearch.h"
#include "Vcl/ActnList.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqCustomEditors.h"

class TDriveRecorderPlugin;
class TFrameDRRecDataTable;

// The folder part: auto-save or another folder, with or without sub-folders.
class TFrameDRDirectorySearch : public TFrameZqCustomEditor {
 public:
  explicit TFrameDRDirectorySearch(TComponent* aOwner);
  void SetOption(DRReplaySearchOptionClass* aOption) { p_Option = aOption; }
  bool Modified() const { return p_Modified; }

  TRadioButton* RadioAutoSaveFolder;
  TEdit* EditAutoSaveFolder;
  TRadioButton* RadioOtherFolder;
  TEdit* EditOtherFolder;
  TButton* ButtonOtherFolder;
  TCheckBox* CheckSubFolders;
  TButton* ButtonApply;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;

 private:
  void Modify(TComponent* aFrom);

  DRReplaySearchOptionClass* p_Option = nullptr;
  bool p_Modified = false;
};

// The filter pop-up of one column: the two sort orders, a search text and
// the column's keys to check.
class TFormDRTableColumnOption : public TForm {
 public:
  explicit TFormDRTableColumnOption(TComponent* aOwner, TFrameDRRecDataTable* aTable);

  void SetColumnOption(DRRecDataColumnOptionClass* aOption);
  DRRecDataColumnOptionClass* ColumnOption() const { return p_Option; }
  DRColumnActionSetType GetActions() const { return p_Actions; }
  // OK: the table applies the option.
  void Apply();
  // Cancel: the option as it was at opening.
  void Cancel();

  TButton* ButtonAscending;
  TButton* ButtonDescending;
  TEdit* EditSearch;
  TVirtualStringTree* TreeKeys;
  TButton* ButtonOK;
  TButton* ButtonCancel;

 private:
  void FillKeys();
  void KeyChecked(PVirtualNode aNode);
  void Sorted(DRSortDirection aDirection);
  DRUniqueKeyClass::CheckStateType AllState() const;

  TFrameDRRecDataTable* p_Table;
  DRRecDataColumnOptionClass* p_Option = nullptr;
  std::unique_ptr<DRRecDataColumnOptionClass> p_Kept;
  DRColumnActionSetType p_Actions;
  bool p_Filling = false;
};

// The table of found recordings: one row per shown file, in the order of
// the sort column.
class TFrameDRRecDataTable : public TFrameZqCustomEditor {
 public:
  explicit TFrameDRRecDataTable(TComponent* aOwner);

  void SetPlugin(TDriveRecorderPlugin* aPlugin) { p_Plugin = aPlugin; }
  void SetCollection(DRRecDataProxyListClass* aList);
  void RebuildKeys();
  // Every column's filter text cleared and every key shown and checked.
  void ClearFilters();
  // What a click on a filter column's header does: the pop-up opens there.
  TFormDRTableColumnOption& HeaderFilterClick(int aColumn);
  // The pop-up's option takes effect on the rows.
  void ApplyColumnOption(TFormDRTableColumnOption& aPopup);
  void CancelColumnOption();
  DRRecDataColumnOptionClass& ColumnOption(int aColumn) const;
  DRRecDataProxyClass* RowFile(PVirtualNode aNode) const;
  // Stops the recorder, opens the focused row's file and replays it.
  void Replay();

  TVirtualStringTree* TreeRecData;
  TActionList* ActionList;
  TAction* ActionReplay;

 private:
  void Refill();
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;

  TDriveRecorderPlugin* p_Plugin = nullptr;
  DRRecDataProxyListClass* p_List = nullptr;
  std::array<std::unique_ptr<DRRecDataColumnOptionClass>, DR_LAST_FILTER_COLUMN + 1> p_Columns;
  int p_SortColumn = -1;
  TFormDRTableColumnOption* p_Popup = nullptr;
};

class TFormDRReplaySearch : public TFormZqCustomEditor {
 public:
  explicit TFormDRReplaySearch(TComponent* aOwner);

  void SetPlugin(TDriveRecorderPlugin* aPlugin);
  void SetSettings(DriveRecorderSettingsClass* aSettings) { p_Option.SetSettings(aSettings); }
  DRReplaySearchOptionClass& Option() { return p_Option; }
  DRRecDataProxyListClass& Files() { return p_Files; }
  // Stops the recorder and searches again.
  void Search();

  TGroupBox* GroupDirectory;
  TFrameDRDirectorySearch* FrameDirectory;
  TFrameDRRecDataTable* FrameTable;
  TButton* ButtonShowAll;
  TButton* ButtonClose;
  TButton* ButtonHelp;
  TActionList* ActionList;
  TAction* ActionShowAllFiles;

 protected:
  void DoSetupEditor() override;
  void DoUpdateEditor(TComponent*) override { FrameDirectory->UpdateEditor(nullptr); }

 private:
  TDriveRecorderPlugin* p_Plugin = nullptr;
  DRReplaySearchOptionClass p_Option;
  DRRecDataProxyListClass p_Files;
};
