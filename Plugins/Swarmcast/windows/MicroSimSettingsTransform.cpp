// The transformation tools: the transformation list, the placement fields
// of the detail strip and the rotate, scale and translate tools.
#include <algorithm>
#include <cmath>

#include "MicroSimSettings.h"
#include "SwarmcastResIDs.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimSimulation.h"
#include "model/MicroSimSimulationList.h"
#include "model/SpatialTransformation.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimSimulationList.h"

namespace {

// A tick turns by 0.4 degrees; holding a button 25 ms a tick.
constexpr double ROTATION_STEP = 0.006981317007977318;

// The candidates ComboOrientation tries in turn against the combo text.
const OrientationType ORIENTATIONS[] = {_Xo, _oX, _Yo, _oY};

// The orientation whose text the combo shows; false for none.
bool ComboOrientation(const TComboBox& aCombo, OrientationType& aValue) {
  // Matches by displayed text, so the strings must differ between orientations; the first match
  // wins. Without a match aValue keeps what the caller put in it.
  for (OrientationType o : ORIENTATIONS)
    if (IDS_ORIENTATION_STRINGS(o) == aCombo.GetText()) {
      aValue = o;
      return true;
    }
  return false;
}

// The reverse of ComboOrientation: the row is found by the same resource text, so the combo's
// items must be filled from IDS_ORIENTATION_STRINGS.
void ShowOrientation(TComboBox& aCombo, OrientationType aValue) {
  aCombo.SetItemIndex(aCombo.GetItems().IndexOf(IDS_ORIENTATION_STRINGS(aValue)));
}

}  // namespace

// Wires up the handlers. Those of the editable fields return early while IsUpdatingControls() is
// true, so code that writes a field under UpdatingControls() does not feed the value back into the
// transformation.
void TFormMicroSimSettings::ConnectTransformTools() {
  CheckListBoxTrans->OnClick = [this](TObject*) { UpdateSimulationDetailsPanel(); };
  CheckListBoxTrans->OnClickCheck = [this](TObject*) {
    const int row = CheckListBoxTrans->GetItemIndex();
    // The tick is stored in the transformation of the selected row; the path is flagged as changed
    // even when no row is selected.
    if (SpatialTransformationClass* t = GetCurrentTransform()) t->active = CheckListBoxTrans->GetChecked(row);
    Swarmcast().SetparamChangedForPath(true);
  };
  // Each field change ends alike.
  auto changed = [this] {
    if (IZqApplicationServices* services = Swarmcast().Services()) services->SetProjectChanged(true);
    ParamsUpdated();
    PaintBox->Repaint();
  };
  AngleSpinEdit->OnChange = [this, changed](TObject*) {
    SpatialTransformationClass* t = GetCurrentTransform();
    // Without this test, filling the field from the transformation would count as a user edit and
    // mark the project as changed.
    if (IsUpdatingControls() || !t) return;
    t->SetAngle(_Degree, AngleSpinEdit->GetValue());
    changed();
  };
  ScaleSpinEdit->OnChange = [this, changed](TObject*) {
    const double value = ScaleSpinEdit->GetValue();
    // Runs before the guard, so the step also follows values written by code. A value of 60 steps
    // by 10, 50 by 5 and 10 by 1.
    ScaleSpinEdit->SetIncrement(value > 50 ? 10 : value <= 10 ? 1 : 5);
    SpatialTransformationClass* t = GetCurrentTransform();
    if (IsUpdatingControls() || !t) return;
    // The field shows percent and the transformation stores a factor: 150 becomes 1.5.
    t->SetScale(value / 100);
    changed();
  };
  auto translated = [this, changed](TObject*) {
    SpatialTransformationClass* t = GetCurrentTransform();
    if (IsUpdatingControls() || !t) return;
    // One handler serves the three fields, so all coordinates are written whichever of them
    // changed.
    t->translation.x = static_cast<float>(TransXSpinEdit->GetValue());
    t->translation.y = static_cast<float>(TransYSpinEdit->GetValue());
    t->translation.z = static_cast<float>(TransZSpinEdit->GetValue());
    changed();
    Display();
  };
  for (TZqFloatSpinEdit* edit : {TransXSpinEdit, TransYSpinEdit, TransZSpinEdit}) edit->OnChange = translated;
  ComboCoordinates->OnChange = [this](TObject*) {
    SpatialTransformationClass* t = GetCurrentTransform();
    if (IsUpdatingControls() || !t) return;
    // Item 1 is _World; every other index, including -1 for no selection, gives _Local.
    // UpdateSimulationDetailsPanel uses the same mapping in reverse.
    t->coordSys = ComboCoordinates->GetItemIndex() == 1 ? _World : _Local;
    Display();
    if (IZqApplicationServices* services = Swarmcast().Services()) services->SetProjectChanged(true);
    ParamsUpdated();
    PaintBox->Repaint();
  };
  // A new north on the other axis points east along the remaining one, and
  // the other way round.
  auto oriented = [this, changed](bool aNorth) {
    // Builds the handler for one of the two combos: aNorth true reads ComboSN and writes north,
    // false reads ComboWE and writes east.
    return [this, changed, aNorth](TObject*) {
      SpatialTransformationClass* t = GetCurrentTransform();
      OrientationType n = _oY;
      // A combo text that matches no orientation ends here and leaves the transformation
      // untouched.
      if (IsUpdatingControls() || !t || !ComboOrientation(aNorth ? *ComboSN : *ComboWE, n)) return;
      OrientationType& axis = aNorth ? t->north : t->east;
      // Has to run before the assignment below, because it compares the new orientation with the
      // old one still held in axis.
      const bool otherAxis = ExchangeXY(n, axis);
      axis = n;
      if (otherAxis) t->UpdateNorthEast(aNorth);
      {
        // The other combo may now need a new text. The guard keeps that write from running its own
        // handler, which would adjust the first axis in turn.
        const auto updating = UpdatingControls();
        ShowOrientation(aNorth ? *ComboWE : *ComboSN, aNorth ? t->east : t->north);
      }
      changed();
    };
  };
  ComboSN->OnChange = oriented(true);
  ComboWE->OnChange = oriented(false);
  CheckBoxAllGround->OnClick = [this](TObject*) {
    if (IsUpdatingControls()) return;
    if (p_Simulation) {
      // Ground level is kept on the simulation as a whole, not on the selected transformation.
      p_Simulation->SetAtGroundLevel(CheckBoxAllGround->GetChecked());
      if (IZqApplicationServices* services = Swarmcast().Services()) services->SetProjectChanged(true);
      ParamsUpdated();
    }
    const auto updating = UpdatingControls();
    const bool global = p_Simulation && GetCurrentTransform() == p_Simulation->GetBasicTransform();
    // Z is locked only when the box is ticked and either the basic transformation or nothing is
    // selected. With an added transformation selected, Z stays editable although the box is
    // ticked.
    TransZSpinEdit->SetEnabled(!CheckBoxAllGround->GetChecked() || (GetCurrentTransform() && !global));
  };

  ButtonAddTrans->OnClick = [this](TObject*) {
    if (!p_Simulation) return;
    p_Simulation->AddTransformation();
    UpdateTransformationPanel();
  };
  ButtonDeleteTrans->OnClick = [this](TObject*) {
    const int row = CheckListBoxTrans->GetItemIndex();
    if (!p_Simulation || row < 0) return;
    // Row 0 is the basic transformation, which cannot be deleted; the user gets a warning instead.
    if (row == 0) {
      MessageDlg(SwarmcastText(150), mtWarning, {mbOK}, 0);
      return;
    }
    // List rows are one ahead of the added transformations: row 3 deletes transformation 2, then
    // row 2 is selected. The selection moves before the panel update, which reads it to find the
    // current transformation.
    p_Simulation->DeleteTransformation(row - 1);
    CheckListBoxTrans->SetItemIndex(row - 1);
    UpdateTransformationPanel();
  };
  ButtonCopyTrans->OnClick = [this](TObject*) {
    // The bottom left corner of the button in screen coordinates, so that the menu drops down
    // beneath it.
    const TPoint below = ButtonCopyTrans->ClientToScreen({0, ButtonCopyTrans->GetHeight()});
    PopupMenuCopyTrans->Popup(below.X, below.Y);
  };
  // The menu is rebuilt at each opening, so it follows simulations that were added, removed or
  // renamed since.
  PopupMenuCopyTrans->OnPopup = [this](TObject*) {
    PopupMenuCopyTrans->GetItems()->Clear();
    SimulationListClass& simulations = GetSimulations();
    for (int i = 0; i < simulations.Count(); ++i) {
      SimulationClass* other = simulations.GetSimulation(i);
      if (other == p_Simulation) continue;
      auto* item = CreateComponent<TMenuItem>(this);
      item->SetName("menuItemCopySimTran" + std::to_string(i));
      item->SetCaption(SwarmcastFormat(152, other->GetName()));
      // The tag holds the position in the full simulation list, not in the menu, because the
      // current simulation is left out. If simulation 1 is current, the items carry 0, 2, 3 and so
      // on.
      item->SetTag(i);
      item->OnClick = [this, item](TObject*) {
        SimulationListClass& list = GetSimulations();
        const int index = static_cast<int>(item->GetTag());
        // The list is fetched again at the click, and an index that no longer exists is ignored.
        if (index < 0 || index >= list.Count()) return;
        if (MessageDlg(SwarmcastText(153), mtConfirmation, mbYesNo, 0) != mrYes || !p_Simulation) return;
        p_Simulation->CopyTransformationsFrom(list.GetSimulation(index));
        if (IZqApplicationServices* services = Swarmcast().Services()) services->SetProjectChanged(true);
        ParamsUpdated();
        UpdateTransformationPanel();
      };
      PopupMenuCopyTrans->GetItems()->Add(item);
    }
  };
  BtReset->OnClick = [this](TObject*) {
    if (SpatialTransformationClass* t = GetCurrentTransform()) {
      t->Reset();
      // The ground level setting goes with the basic transformation, so resetting an added one
      // leaves it alone. A non-null t implies that p_Simulation is set.
      if (t == p_Simulation->GetBasicTransform()) p_Simulation->SetAtGroundLevel(false);
      UpdateSimulationDetailsPanel();
      {
        const auto updating = UpdatingControls();
        // A reset also releases the translate and zone selection buttons; UpdateModes then applies
        // the new button states.
        BtTransMode->SetDown(false);
        BTSelectZone->SetDown(false);
        UpdateModes();
      }
      ParamsUpdated();
    }
    PaintBox->Repaint();
  };
  BtTransMode->OnClick = [this](TObject*) { UpdateModes(); };

  // Rotation and scaling repeat while the button is held.
  auto rotate = [this](TSpeedButton* aButton, TRotatedirection aDirection) {
    // Pressing sets the direction before the timer starts, since the tick handler reads it from
    // p_RotateDirection.
    aButton->OnMouseDown = [this, aButton, aDirection](TObject*, TMouseButton, TShiftState, int, int) {
      if (!p_Simulation) return;
      aButton->SetDown(true);
      p_RotateDirection = aDirection;
      Timer->SetEnabled(true);
      // Calls the tick directly, so a short click turns one step without waiting for the interval.
      Timer->OnTimer(Timer);
    };
    aButton->OnMouseUp = [this, aButton](TObject*, TMouseButton, TShiftState, int, int) {
      if (!p_Simulation) return;
      aButton->SetDown(false);
      Timer->SetEnabled(false);
      PaintBox->Refresh();
    };
  };
  rotate(BtClockwise, _Clockwise);
  rotate(BtAntiClockWise, _AntiClockwise);
  Timer->OnTimer = [this](TObject*) {
    SpatialTransformationClass* t = GetCurrentTransform();
    if (!t) return;
    {
      const auto updating = UpdatingControls();
      const double step = p_RotateDirection == _Clockwise ? ROTATION_STEP : -ROTATION_STEP;
      // The step is in radians and the field in degrees: 90 becomes 90.4 clockwise and 89.6 the
      // other way.
      AngleSpinEdit->SetValue(RadToDeg(DegToRad(AngleSpinEdit->GetValue()) + step));
      // Applied here because the guard silences the field's own handler. The angle is read back
      // from the field, so the transformation gets the value the field holds.
      t->SetAngle(_Degree, AngleSpinEdit->GetValue());
    }
    ParamsUpdated();
    PaintBox->Repaint();
  };
  auto scale = [this](TSpeedButton* aButton, bool aGrow) {
    aButton->OnMouseDown = [this, aGrow](TObject*, TMouseButton, TShiftState, int, int) {
      if (!p_Simulation) return;
      p_Grow = aGrow;
      Timer1->SetEnabled(true);
      // As with rotation, the first step comes at once.
      Timer1->OnTimer(Timer1);
    };
    aButton->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
      if (p_Simulation) Timer1->SetEnabled(false);
    };
  };
  scale(BtScaleBig, true);
  scale(BtScaleSmall, false);
  Timer1->OnTimer = [this](TObject*) {
    SpatialTransformationClass* t = GetCurrentTransform();
    if (!p_Simulation || !t) return;
    const double s = t->GetScale();
    if (p_Grow) {
      // Growing adds 0.05 a tick. When the next step would reach 100, the scale stays as it is and
      // the timer stops.
      if (s + 0.05 < 100)
        t->SetScale(s + 0.05);
      else
        Timer1->SetEnabled(false);
    } else if (s >= 0.1) {
      t->SetScale(s - 0.05);
    } else if (s > 0.01) {
      t->SetScale(s - 0.01);
    } else {
      t->SetScale(0.01);
      Timer1->SetEnabled(false);
    }
    {
      const auto updating = UpdatingControls();
      ScaleSpinEdit->SetValue(t->GetScale() * 100);
    }
    ParamsUpdated();
    PaintBox->Repaint();
  };

  BtTransWithAssoc->OnClick = [this](TObject*) {
    if (!p_Simulation) return;
    // Held to the end of the handler, so the angle and translation writes below do not reach the
    // selected transformation through the field handlers.
    const auto updating = UpdatingControls();
    AngleSpinEdit->SetValue(0);
    if (!TranslateWithAssociatedElements(*p_Simulation, TrackTime, distancenorth, [this] { PaintBox->Repaint(); }))
      return;
    AngleSpinEdit->SetValue(p_Simulation->GetBasicTransform()->GetAngle(_Degree));
    DisplayTranslationValues();
    PaintBox->Repaint();
  };
}

// Maps the selected row to its transformation: row 0 is the basic one, row n the added one n - 1.
// With three added transformations rows 0 to 3 are valid. Returns nullptr without a simulation,
// without a selection or for a row past the end.
SpatialTransformationClass* TFormMicroSimSettings::GetCurrentTransform() const {
  const int row = CheckListBoxTrans->GetItemIndex();
  if (!p_Simulation || row < 0 || row > p_Simulation->GetNumberOfTransformations()) return nullptr;
  return row == 0 ? p_Simulation->GetBasicTransform() : p_Simulation->GetTransformation(row - 1);
}

void TFormMicroSimSettings::UpdateTransformationPanel() {
  const auto updating = UpdatingControls();
  const SpatialTransformationClass* selected = nullptr;
  // Taken before the list is cleared, because GetCurrentTransform depends on the selected row. The
  // pointer is then only compared, to find the same transformation in the rebuilt list.
  if (SpatialTransformationClass* t = GetCurrentTransform()) selected = t;
  const int before = CheckListBoxTrans->GetItemIndex();
  CheckListBoxTrans->GetItems().Clear();
  int row = -1;
  if (p_Simulation) {
    CheckListBoxTrans->GetItems().Add(SwarmcastText(149));
    CheckListBoxTrans->SetChecked(0, p_Simulation->GetBasicTransform()->active);
    if (p_Simulation->GetBasicTransform() == selected) row = 0;
    for (int i = 0; i < p_Simulation->GetNumberOfTransformations(); ++i) {
      SpatialTransformationClass* t = p_Simulation->GetTransformation(i);
      CheckListBoxTrans->GetItems().Add(SwarmcastText(148) + " " + std::to_string(i + 1));
      CheckListBoxTrans->SetChecked(i + 1, t->active);
      if (t == selected) row = i + 1;
    }
    // A deleted transformation's row gives way to the row above it.
    if (row < 0 && before > 0 && !selected) row = std::min(before, CheckListBoxTrans->GetItems().GetCount() - 1);
    CheckListBoxTrans->SetItemIndex(row < 0 ? 0 : row);
  }
  // Called while the guard above is still held and takes another one, so UpdatingControls has to
  // allow nesting.
  UpdateSimulationDetailsPanel();
}

// Copies the current transformation into the detail fields. The buttons are updated even when
// nothing is selected; the fields then keep their old contents.
void TFormMicroSimSettings::UpdateSimulationDetailsPanel() {
  EnabledButtons();
  const auto updating = UpdatingControls();
  SpatialTransformationClass* t = GetCurrentTransform();
  if (!t) return;
  AngleSpinEdit->SetValue(t->GetAngle(_Degree));
  ScaleSpinEdit->SetValue(t->GetScale() * 100);
  TransXSpinEdit->SetValue(t->translation.x);
  TransYSpinEdit->SetValue(t->translation.y);
  TransZSpinEdit->SetValue(t->translation.z);
  ShowOrientation(*ComboSN, t->north);
  ShowOrientation(*ComboWE, t->east);
  ComboCoordinates->SetItemIndex(t->coordSys == _World ? 1 : 0);
  CheckBoxAllGround->SetChecked(p_Simulation->GetAtGroundLevel());
  // Ground level can be changed only with the basic transformation selected.
  CheckBoxAllGround->SetEnabled(t == p_Simulation->GetBasicTransform());
  // Moving with associated elements works on the basic transformation, so it needs that row, at
  // least one fixed associated element and a stopped animation.
  BtTransWithAssoc->SetEnabled(t == p_Simulation->GetBasicTransform() && p_Simulation->GetNumberOfFixedAssociated() > 0 &&
                               Stopped());
}

// A lighter refresh than UpdateSimulationDetailsPanel: only X and Y are written, and Z is left
// alone.
void TFormMicroSimSettings::DisplayTranslationValues() {
  SpatialTransformationClass* t = GetCurrentTransform();
  if (!t) return;
  const auto updating = UpdatingControls();
  // A field where the user has typed only the sign keeps it.
  if (TransXSpinEdit->GetText() != "- m") TransXSpinEdit->SetValue(t->translation.x);
  if (TransYSpinEdit->GetText() != "- m") TransYSpinEdit->SetValue(t->translation.y);
}

// Common end of parameter edits. The path is flagged when an element of the simulation is
// selected, or when an element is followed and the flag is not yet set.
void TFormMicroSimSettings::ParamsUpdated() {
  const bool selected = p_Simulation && p_Simulation->GetElements()->p_SelectedIndex >= 0;
  if (selected || (Swarmcast().FollowedElement() && !Swarmcast().paramChangedForPath()))
    Swarmcast().SetparamChangedForPath(true);
  // The simulation is told of the change only with anti-collision on and no Terravox takeover.
  if (p_Simulation && Swarmcast().GetAntiCollision() && !Swarmcast().GetTerravoxTakeOver())
    p_Simulation->TranslationParametersChanged = true;
}
