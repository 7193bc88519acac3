/*
 * Runs one two-point measurement as a small state machine kept in p_SetCount, which goes from -1
 * (not started) through 0 and 1 to 2 (both points set). The button arms the row through Clear and
 * then reports the change; the points come in through SetPoint, which fills p_Points in order.
 * Changes of state end in UpdateEditors(nullptr), and DoUpdateEditors derives the captions, marker
 * colours and results from that state alone.
 */
#include "windows/F_pclMeasure.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "core/CPPPluginResIDs.h"

namespace {

// The marker of the point the row waits for.
constexpr TColor kWaitingColour = ColorFromRGB(255, 223, 223);

// Three decimals, so 1.5 becomes "1.500 m".
std::string Metres(double aValue) { return FormatFixed(aValue, 3) + " m"; }

}  // namespace

TFramePclMeasure::TFramePclMeasure(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclMeasure");
  SetBounds(0, 0, 452, 25);
  ButtonMeasure = CreateControl<TButton>(this, this, "ButtonMeasure", 0, 0, 75, 25);
  ShapeP1 = CreateControl<TShape>(this, this, "ShapeP1", 81, 2, 25, 21);
  ShapeP2 = CreateControl<TShape>(this, this, "ShapeP2", 110, 2, 25, 21);
  for (TShape* shape : {ShapeP1, ShapeP2}) shape->SetShape(stRoundRect);
  LabelP1 = CreateControl<TLabel>(this, this, "LabelP1", 87, 6, 13, 13);
  LabelP1->SetCaption("P1");
  LabelP2 = CreateControl<TLabel>(this, this, "LabelP2", 116, 6, 13, 13);
  LabelP2->SetCaption("P2");
  LabelDeltaW = CreateControl<TLabel>(this, this, "LabelDeltaW", 141, 6, 34, 13);
  LabelDeltaW->SetCaption("\u22BFW :");
  EditDeltaW = CreateControl<TEdit>(this, this, "EditDeltaW", 176, 2, 68, 21);
  LabelDeltaH = CreateControl<TLabel>(this, this, "LabelDeltaH", 248, 6, 32, 13);
  LabelDeltaH->SetCaption("\u22BFH :");
  EditDeltaH = CreateControl<TEdit>(this, this, "EditDeltaH", 281, 2, 68, 21);
  LabelDistance = CreateControl<TLabel>(this, this, "LabelDistance", 353, 6, 30, 13);
  LabelDistance->SetCaption("L :");
  EditDistance = CreateControl<TEdit>(this, this, "EditDistance", 384, 2, 68, 21);
  for (TEdit* edit : {EditDeltaW, EditDeltaH, EditDistance}) {
    edit->SetReadOnly(true);
    edit->SetAlignment(taRightJustify);
  }
  // Must follow the creation of ButtonMeasure, which it dereferences.
  ConectEvents();
}

void TFramePclMeasure::ConectEvents() {
  ButtonMeasure->OnClick = [this](TObject*) { ButtonMeasureClick(); };
}

void TFramePclMeasure::DisconectEvents() { ButtonMeasure->OnClick = nullptr; }

void TFramePclMeasure::ButtonMeasureClick() {
  // Clearing comes before the report, so a change handler already finds the set count at 0.
  Clear();
  DoChange();
}

void TFramePclMeasure::SetActive(bool aValue) {
  if (aValue == p_Active) return;
  p_Active = aValue;
  UpdateEditors(nullptr);
}

void TFramePclMeasure::SetSerialNumber(int aValue) {
  if (aValue == p_SerialNumber) return;
  p_SerialNumber = aValue;
  UpdateEditors(nullptr);
}

void TFramePclMeasure::Clear() {
  // Only the count is reset. The old coordinates stay in p_Points until SetPoint overwrites them,
  // so check GetSetCount before using GetPoint or GetDistance.
  p_SetCount = 0;
  UpdateEditors(nullptr);
}

bool TFramePclMeasure::SetPoint(const TPoint3D& aPoint) {
  // The count doubles as the index of the next free slot: at 1 the point goes to p_Points[1] and
  // the count becomes 2. At -1 and at 2 the point is ignored.
  if (p_SetCount == 0 || p_SetCount == 1) {
    p_Points[static_cast<size_t>(p_SetCount)] = aPoint;
    ++p_SetCount;
    UpdateEditors(nullptr);
  }
  return p_SetCount > 1;
}

TPoint3D TFramePclMeasure::GetPoint(int aIndex) const {
  if (aIndex != 1 && aIndex != 2) throw EZqError("A measured point is 1 or 2, not " + std::to_string(aIndex));
  return p_Points[static_cast<size_t>(aIndex - 1)];
}

double TFramePclMeasure::GetDistance() const { return Distance(p_Points[0], p_Points[1]); }

void TFramePclMeasure::DoUpdateEditors(TComponent*) {
  const std::string measure = CPPPluginRes.GetString(1180);
  ButtonMeasure->SetCaption(p_SerialNumber <= 0 ? measure : measure + " " + std::to_string(p_SerialNumber));
  for (TControl* marker : std::initializer_list<TControl*>{ShapeP1, LabelP1, ShapeP2, LabelP2})
    marker->SetVisible(p_Active);
  // At -1 and at 2 neither marker gets the waiting colour.
  ShapeP1->SetBrush({p_SetCount == 0 ? kWaitingColour : clWindow, false});
  ShapeP2->SetBrush({p_SetCount == 1 ? kWaitingColour : clWindow, false});
  if (p_SetCount < 2) {
    for (TEdit* edit : {EditDeltaW, EditDeltaH, EditDistance}) edit->SetText("");
    return;
  }
  // For P1 (0, 0, 0) and P2 (3, 12, 4) the edits show 5.000 m across, 12.000 m in height and
  // 13.000 m straight.
  const TPoint3D& p1 = p_Points[0];
  const TPoint3D& p2 = p_Points[1];
  // Across the ground: x and z, the height left out.
  EditDeltaW->SetText(Metres(Distance({p1.x, 0, p1.z}, {p2.x, 0, p2.z})));
  EditDeltaH->SetText(Metres(std::fabs(p1.y - p2.y)));
  EditDistance->SetText(Metres(GetDistance()));
}
