// A frame listing the reference points of one centre line by the number
// of their plane; a double click reports the focused point.
#pragma once

#include "Vcl/Forms.h"
#include "ZqPluginControls/VirtualTrees.h"

class PCLRoadClass;
class PCLUserReferencePointClass;

class TFramePCLReferencePointListEditor : public TFrame {
 public:
  explicit TFramePCLReferencePointListEditor(TComponent* aOwner);

  PCLRoadClass* GetRoad() const { return p_Road; }
  // Shows the centre line's points (none without one).
  void SetRoad(PCLRoadClass* aRoad);
  // One row per reference point, in list order; nothing when the update
  // comes from the tree itself.
  void UpdateEditors(TObject* aUpdateFrom = nullptr);
  // The focused row's point; nullptr when none.
  PCLUserReferencePointClass* GetFocusedReferencePoint() const;

  TNotifyEvent FOnChangeFocus;
  TVirtualStringTree* VSTree;

 private:
  PCLRoadClass* p_Road = nullptr;
};
