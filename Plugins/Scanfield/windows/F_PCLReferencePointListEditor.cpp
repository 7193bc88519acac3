/*
 * Shows a road's reference points as rows that hold no data of their own. A row stands for the
 * point at its position, and its text is fetched from the road when the tree asks for it.
 * UpdateEditors therefore has to fit just the number of rows, and must run again after points are
 * added or removed.
 */
#include "windows/F_PCLReferencePointListEditor.h"

#include "ZqCore/ZqStrings.h"
#include "planes/PointsPlane.h"
#include "roads/PCLRoad.h"

TFramePCLReferencePointListEditor::TFramePCLReferencePointListEditor(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FramePCLReferencePointListEditor");
  SetBounds(0, 0, 120, 240);
  VSTree = CreateControl<TVirtualStringTree>(this, this, "VSTree", 0, 0, 120, 240);
  VSTree->SetAlign(alClient);
  VSTree->SetNodeDataSize(8);
  TVTHeader& header = VSTree->GetHeader();
  header.SetOptions(TVTHeaderOptions{hoColumnResize, hoVisible});
  header.SetHeight(21);
  TVirtualTreeColumn* blank = header.GetColumns().Add();
  // Takes column index 0, which leaves the plane number in column 1.
  blank->SetWidth(20);
  TVirtualTreeColumn* plane = header.GetColumns().Add();
  plane->SetText("Plane No");
  plane->SetWidth(80);

  VSTree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn, TVSTTextType,
                             std::string& aText) {
    aText.clear();
    if (aColumn != 1 || !p_Road) return;
    // Rows count from 0 and points from 1, so row 0 shows point 1.
    const int position = static_cast<int>(aNode->GetIndex()) + 1;
    // The road may have lost points since the last UpdateEditors; such rows stay blank.
    if (position > p_Road->GetNumberOfURPoints()) return;
    const PCLUserReferencePointClass* point = p_Road->GetURPoint(position);
    if (point && point->Plane()) aText = IntToStr(point->Plane()->SerialNo());
  };
  VSTree->OnDblClick = [this](TObject*) {
    if (VSTree->GetFocusedNode() && FOnChangeFocus) FOnChangeFocus(this);
  };
}

void TFramePCLReferencePointListEditor::SetRoad(PCLRoadClass* aRoad) {
  p_Road = aRoad;
  UpdateEditors();
}

// Adds or deletes rows at the end until the count fits: with 5 rows and 3 points the last two go.
void TFramePCLReferencePointListEditor::UpdateEditors(TObject* aUpdateFrom) {
  if (aUpdateFrom == VSTree) return;
  // No events while the rows change.
  const TNotifyEvent onDblClick = std::move(VSTree->OnDblClick);
  VSTree->OnDblClick = nullptr;
  const unsigned wanted = p_Road ? static_cast<unsigned>(p_Road->GetNumberOfURPoints()) : 0;
  VSTree->BeginUpdate();
  while (VSTree->GetRootNodeCount() > wanted) VSTree->DeleteNode(VSTree->GetLastChild(nullptr));
  while (VSTree->GetRootNodeCount() < wanted) VSTree->AddChild(nullptr);
  VSTree->EndUpdate();
  // Repaints even when the count was already right, since the points behind the rows may differ.
  VSTree->Invalidate();
  VSTree->OnDblClick = onDblClick;
}

PCLUserReferencePointClass* TFramePCLReferencePointListEditor::GetFocusedReferencePoint() const {
  PVirtualNode node = VSTree->GetFocusedNode();
  if (!node || !p_Road) return nullptr;
  const int position = static_cast<int>(node->GetIndex()) + 1;
  return position <= p_Road->GetNumberOfURPoints() ? p_Road->GetURPoint(position) : nullptr;
}
