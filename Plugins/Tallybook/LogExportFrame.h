// The "Log" page of the host's scenario event editor: the log command the
// event carries (a procedure of the event, stored at once) and its distance
// lines (plug-in data under Tallybook's id, stored when the page goes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TallybookMain.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqEditLinks.h"

struct IZqDBObject;
struct IZqEvent;

// One distance line: argument1 indexes the model list (scene line) or the
// event list (event line), argument2 is the event's moving object from 1;
// -1 in either marks a line without a valid choice, which is not saved.
struct TLogLine {
  std::string modelType;  // "Event" or "Scene"
  int32_t argument1 = 0;
  int32_t argument2 = 0;
};
using TLogLineArray = std::vector<TLogLine>;

// A name the page offers, with the host object behind it (not owned).
struct TLogTarget {
  std::string name;
  IZqDBObject* object = nullptr;
};
using TLogTargetList = std::vector<TLogTarget>;

// Draws the scene models' list items: the model's picture above its name.
class TLogExportCustomGraphicClass : public IComboCustomDraw {
 public:
  explicit TLogExportCustomGraphicClass(const TLogTargetList& models) : p_models(models) {}
  void ComboDrawItem(TComboEditLink* aLink, TComboBox* aCombo, int aIndex, const TRect& aRect,
                     TOwnerDrawState aState) override;
  void ComboMeasureItem(TComboEditLink* aLink, TComboBox* aCombo, int aIndex, int& aHeight) override;

 private:
  const TLogTargetList& p_models;
};

class TFrameLogExport : public TFrame {
 public:
  static constexpr int ROW_HEIGHT = 74;
  // The command box's items, in order.
  enum TCommand { cmdNone, cmdSetProfile, cmdStartLogs, cmdStopLogs };

  // `logStatus` is the plug-in object's record, filled before each
  // command is stored.
  TFrameLogExport(TComponent* owner, IZqEvent* event, TLogStatus& logStatus);
  // Ends a running cell edit and saves the lines.
  ~TFrameLogExport() override;

  TGroupBox* GroupBoxSelectACommand;
  TLabel* LabelCommand;
  TComboBox* ComboBoxSelectCommand;
  TGroupBox* GroupBoxLogLines;
  TVirtualButtonTree* modelsGrid;
  TButton* ButtonAddModel;
  TButton* ButtonDeleteModel;

  // Texts, the stored command and the stored lines.
  void ShowState();
  int GetNumberOfLogLine() const { return static_cast<int>(p_logLines.size()); }
  void SaveLogLines();
  // The scene models showing `replaced` show `replacing` from now on.
  void ReplaceMergedResources(IZqDBObject* replaced, IZqDBObject* replacing);

  void ComboBoxSelectCommandChange();
  void ButtonAddModelClick();
  void ButtonDeleteModelClick();
  void modelsGridGetText(PVirtualNode node, TColumnIndex column, std::string& cellText);
  void modelsGridNewText(PVirtualNode node, TColumnIndex column, const std::string& newText);
  void modelsGridCreateEditor(PVirtualNode node, TColumnIndex column, std::shared_ptr<IVTEditLink>& editLink);
  void modelsGridFocusChanged(PVirtualNode node, TColumnIndex column);
  void modelsGridBeforeCellPaint(TZqCanvas& canvas, PVirtualNode node, TColumnIndex column, const TRect& cellRect);
  void modelsGridAfterCellPaint(TZqCanvas& canvas, PVirtualNode node, TColumnIndex column, const TRect& cellRect);

  bool IsCellEditable(int row, TColumnIndex column) const;

  IZqEvent* p_Event;
  TLogTargetList p_modelList;
  TLogTargetList p_eventList;
  TLogLineArray p_logLines;
  std::shared_ptr<IComboCustomDraw> p_graphicDrawingHelperIntf;

 private:
  TLogStatus& p_logStatus;

  // The event that an event line's argument1 names; nullptr when none.
  IZqEvent* ChosenEvent(const TLogLine& line) const;
  IZqModelInstance* ChosenModel(const TLogLine& line) const;
  // Clears the grid, one row per line, then the focus on that cell (none
  // when the row is past the lines).
  void RebuildGrid(int row, TColumnIndex column);
};

// The command a stored procedure block stands for; a block shorter than the
// record reads as zero bytes beyond its end.
TFrameLogExport::TCommand LogCommandOf(const uint8_t* data, int size);
// What the page loads from the event's plug-in data under Tallybook's id:
// lines from 0 up to the first without a type.
TLogLineArray ReadLogLines(IZqEvent& event, const TLogTargetList& models, const TLogTargetList& events);
