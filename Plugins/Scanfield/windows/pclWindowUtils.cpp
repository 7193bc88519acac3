/*
 * Gives the windows their message boxes, turns scene positions into the text of a positioning
 * method and back, and builds table trees with their commands. Editing a position runs the same
 * conversion as displaying it, replaces one of the two values and converts back, so both
 * directions must use the same method and precision. For tables, pclCreateCommands has to run
 * before pclTickPositioningCommands, which wraps the update handler that the first one installs.
 */
#include "windows/pclWindowUtils.h"

#include <algorithm>
#include <cmath>

#include "Utils/pclPositionConverter.h"
#include "Vcl/Clipbrd.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudUtils.h"
#include "pictures/pclShootingLocation.h"

std::string pclText(int aNumber) { return CPPPluginRes.GetString(aNumber); }

TZqFloatSpinEdit* pclMakeSpinEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                                  int aTop, int aWidth, double aMin, double aMax, int aDecimals,
                                  const std::string& aSuffix) {
  auto* edit = CreateControl<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, aWidth, 21);
  // The format is changed on a copy and set back as a whole, so settings not assigned below keep
  // the control's own values.
  TZqNumberFormat format = edit->GetNumberFormat();
  format.MinValue = aMin;
  format.MaxValue = aMax;
  format.EnforceRange = aMin != aMax;
  format.Decimals = aDecimals;
  format.WholeNumbers = aDecimals == 0;
  format.Suffix = aSuffix;
  edit->SetNumberFormat(format);
  return edit;
}

// ---------------------------------------------------------------- messages

namespace {

// The static inside the function is constructed on the first call, so a handler can be set even
// while other source files are still initialising their globals.
pclMessageBoxHandler& MessageBoxHandler() {
  static pclMessageBoxHandler handler;
  return handler;
}

}  // namespace

// Setting an empty handler brings back the host's dialog, because pclShowMessageBox tests the
// handler before calling it.
void pclSetMessageBoxHandler(pclMessageBoxHandler aHandler) { MessageBoxHandler() = std::move(aHandler); }

void pclShowMessageBox(pclMsgDlgType aType, const std::string& aText) {
  if (const pclMessageBoxHandler& handler = MessageBoxHandler()) {
    handler(aType, aText);
    return;
  }
  // The cast below needs equal ordinals in both enumerations; a change to the ordinal of mtCustom
  // on one side stops the build here.
  static_assert(static_cast<int>(pclMsgDlgType::mtCustom) == mtCustom, "the box types match the host's");
  MessageDlg(aText, static_cast<TMsgDlgType>(aType), {mbOK}, 0);
}

void pclShowMessageLines(pclMsgDlgType aType, const std::vector<std::string>& aLines) {
  if (aLines.empty()) return;
  std::string text;
  // The separator goes before a line once there is text, so "A" and "B" give "A\r\nB" without a
  // trailing break. Empty lines at the start add nothing, as the text is still empty after them.
  for (const std::string& line : aLines) text += (text.empty() ? "" : "\r\n") + line;
  pclShowMessageBox(aType, text);
}

TModalResult pclShowMessages(const pclMessageClass& aMessages, TMsgDlgButtons aButtons,
                             const std::string& aConfirmMsg) {
  return MessageDlg(aMessages.GetDialogText(aConfirmMsg), mtInformation, aButtons, 0);
}

void pclCopyMessages(const pclMessageClass& aMessages) { Clipboard()->SetAsText(aMessages.GetClipboardText()); }

bool pclPositioningMethodEnabled(PositioningMethodType aMethod) {
  if (aMethod == _pmLOCAL || aMethod == _pmXY) return true;
  IZqProjectForRoad* project = ZqOpenProject();
  // No open project and a project without this option object give the same answer: just the two
  // methods accepted above remain.
  IZqCoordinateSystemOption* option = project ? project->GetCoordinateSystemOption() : nullptr;
  if (!option) return false;
  return aMethod == _pmTKY ? option->GetTokyoSystem() != nullptr : option->GetGeographicSystem() != nullptr;
}

bool pclPositioningShowsDegrees(PositioningMethodType aMethod) { return aMethod == _pmDMS || aMethod == _pmDD; }

namespace {

// Local is also the fallback for the degree methods, so callers must handle DMS and DD before
// coming here.
ZqPointType PlaneOf(const pclPositionConverterClass& c, PositioningMethodType aMethod, const TPoint3D& p) {
  switch (aMethod) {
    case _pmXY:
      return c.DPosToXY(p);
    case _pmTKY:
      return c.DPosToTKY(p);
    default:
      return c.DPosToLOCAL(p);
  }
}

DDPointType DegreesOf(const pclPositionConverterClass& c, const TPoint3D& p, bool aPrecise) {
  return aPrecise ? c.PosToDDEx(p) : c.DPosToDD(p);
}

DMSPointType DMSOf(const pclPositionConverterClass& c, const TPoint3D& p, bool aPrecise) {
  return aPrecise ? c.PosToDMSEx(p) : c.DPosToDMS(p);
}

bool Finite(const TPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// An aIndex other than 0 selects the second value. Only the degree methods look at aPrecise; the
// plane ones have a single form.
std::string pclPositionText(const pclPositionConverterClass& aConverter, PositioningMethodType aMethod,
                            const TPoint3D& aPosition, int aIndex, bool aPrecise) {
  switch (aMethod) {
    case _pmDMS: {
      const DMSPointType dms = DMSOf(aConverter, aPosition, aPrecise);
      return aIndex == 0 ? LatitudeToStr(dms.Latitude) : LongitudeToStr(dms.Longitude);
    }
    case _pmDD: {
      const DDPointType dd = DegreesOf(aConverter, aPosition, aPrecise);
      return FormatFixed(aIndex == 0 ? dd.Latitude : dd.Longitude, 9);
    }
    default: {
      const ZqPointType plane = PlaneOf(aConverter, aMethod, aPosition);
      return FormatFixed(aIndex == 0 ? plane.x : plane.y, 3);
    }
  }
}

std::optional<TPoint3D> pclEditedPosition(const pclPositionConverterClass& aConverter, PositioningMethodType aMethod,
                                          const TPoint3D& aPosition, int aIndex, const std::string& aText,
                                          bool aPrecise) {
  // The scene's y axis carries the height, so it is kept apart from the two horizontal values and
  // handed to the conversion back unchanged.
  const double height = aPosition.y;
  TPoint3D result;
  switch (aMethod) {
    case _pmDMS: {
      DMSPointType dms = DMSOf(aConverter, aPosition, aPrecise);
      const DMSType typed = StrToDMS(aText);
      // The half that was not typed comes from converting the current position, so it too makes
      // the trip there and back.
      dms = aIndex == 0 ? DMSPoint(typed, dms.Longitude) : DMSPoint(dms.Latitude, typed);
      // The way back has to use the same precision as DMSOf above; mixing the two forms could
      // shift the value the user did not edit.
      result = aPrecise ? aConverter.DMStoPosEx(dms, height) : aConverter.DMStoDPos(dms, height);
      break;
    }
    case _pmDD: {
      DDPointType dd = DegreesOf(aConverter, aPosition, aPrecise);
      (aIndex == 0 ? dd.Latitude : dd.Longitude) = StrToFloat(aText);
      result = aPrecise ? aConverter.DDtoPosEx(dd, height) : aConverter.DDtoDPos(dd, height);
      break;
    }
    default: {
      ZqPointType plane = PlaneOf(aConverter, aMethod, aPosition);
      (aIndex == 0 ? plane.x : plane.y) = StrToFloat(aText);
      result = aMethod == _pmXY    ? aConverter.XYtoDPos(plane, height)
               : aMethod == _pmTKY ? aConverter.TKYtoDPos(plane, height)
                                   : aConverter.LOCALtoDPos(plane, height);
      break;
    }
  }
  // Keeps NaN and infinity from the conversion away from the caller, who must test the optional
  // before using the position.
  if (!Finite(result)) return std::nullopt;
  return result;
}

std::string pclFormatThousands(double aValue, int aDecimals) {
  const std::string text = FormatFixed(aValue, aDecimals);
  // The sign is left out of the grouping, otherwise -123 would become "-,123".
  const size_t start = text[0] == '-' ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  std::string grouped = text.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    // A comma goes in where the digits left before the point are a multiple of three. For
    // "1234567" that is at index 1 (6 left) and index 4 (3 left), giving "1,234,567"; the test
    // against start prevents a leading comma in "123456".
    if (i > start && (end - i) % 3 == 0) grouped += ',';
    grouped += text[i];
  }
  return grouped + text.substr(end);
}

bool pclKeyStartsEditing(char aKey, bool aLetters) {
  if (aKey == '\r' || aKey == ' ' || aKey == '-' || aKey == '?' || (aKey >= '0' && aKey <= '9')) return true;
  return aLetters && ((aKey >= 'A' && aKey <= 'Z') || (aKey >= 'a' && aKey <= 'z'));
}

TRect pclCentredImageRect(const TRect& aCell, int aWidth, int aHeight) {
  // Adding 1 rounds an odd remainder up: an image 16 wide in a cell from 0 to 23 starts at (23 -
  // 16 + 1) / 2 = 4, with 3 left after it. pclImageHit tests clicks against this rectangle, so
  // images must be drawn in it for the two to agree.
  const int left = (aCell.Left + aCell.Right - aWidth + 1) / 2;
  const int top = (aCell.Top + aCell.Bottom - aHeight + 1) / 2;
  return TRect{left, top, left + aWidth, top + aHeight};
}

void pclStartEditingWith(TBaseVirtualTree& aTree, PVirtualNode aNode, TColumnIndex aColumn, char aKey) {
  // When the tree refuses to edit the cell, the key is dropped.
  if (!aTree.EditNode(aNode, aColumn)) return;
  if (std::shared_ptr<IVTEditLink> link = aTree.GetEditLink()) link->ProcessChar(aKey);
}

// The frame is the owner of the tree and the image list, so the returned pointers are for use, not
// for deletion, and must not be kept longer than the frame.
pclTableTreeType pclCreateTableTree(TWinControl* aFrame) {
  pclTableTreeType table{};
  table.Tree = CreateControl<TVirtualStringTree>(aFrame, aFrame, "VSTree", 0, 0, aFrame->GetWidth(),
                                                 aFrame->GetHeight());
  table.Tree->SetAlign(alClient);
  table.Images = CreateComponent<TImageList>(aFrame);
  table.Images->SetName("ImageList");
  table.Images->SetSize(16, 16);
  return table;
}

pclTablePartsType pclCreateTableParts(TWinControl* aFrame) {
  pclTablePartsType parts{};
  const pclTableTreeType table = pclCreateTableTree(aFrame);
  parts.Tree = table.Tree;
  parts.Images = table.Images;
  parts.Actions = CreateComponent<TActionList>(aFrame);
  parts.Actions->SetName("ActionList");
  parts.Menu = CreateComponent<TPopupMenu>(aFrame);
  parts.Menu->SetName("PopupMenu");
  parts.Tree->SetPopupMenu(parts.Menu);
  return parts;
}

void pclSetupTableTree(TVirtualStringTree& aTree, const std::vector<int>& aColumnTexts, int aColumnWidth) {
  TVTHeader& header = aTree.GetHeader();
  header.SetOptions({hoColumnResize, hoVisible});
  header.SetHeight(21);
  aTree.SetDefaultNodeHeight(23);
  TVirtualTreeOptions& options = aTree.GetTreeOptions();
  options.MiscOptions = {toEditable, toGridExtensions, toReportMode};
  options.SelectionOptions = {toExtendedFocus, toMultiSelect, toRightClickSelect};
  options.PaintOptions = {toShowHorzGridLines, toShowVertGridLines, toFullVertGridLines, toThemeAware};
  // Columns are appended to those already there, so a second call on the same tree would add them
  // again.
  for (int text : aColumnTexts) {
    TVirtualTreeColumn* column = header.GetColumns().Add();
    column->SetText(text ? pclText(text) : "");
    column->SetWidth(aColumnWidth);
  }
}

void pclCreateCommands(TComponent* aOwner, TActionList& aList, std::vector<pclTableCommandType> aCommands) {
  // The commands were taken by value, so their functions can be moved into the handlers, which
  // live on after this call.
  for (pclTableCommandType& c : aCommands) {
    TAction* action = CreateComponent<TAction>(aOwner);
    *c.Action = action;
    action->SetName(c.Name);
    action->SetActionList(&aList);
    action->SetCaption(c.Text ? pclText(c.Text) : c.Caption);
    // Execute and Enabled must both be set: the handlers call them without a test, and an empty
    // std::function throws. Whatever they capture has to live as long as the action.
    action->OnExecute = [execute = std::move(c.Execute)](TObject*) { execute(); };
    action->OnUpdate = [action, enabled = std::move(c.Enabled)](TObject*) { action->SetEnabled(enabled()); };
  }
}

void pclTickPositioningCommands(const std::vector<TAction*>& aCommands,
                                const std::function<PositioningMethodType()>& aCurrent) {
  for (size_t i = 0; i < aCommands.size(); ++i) {
    TAction* action = aCommands[i];
    // The place in the list is later compared with the enumeration's value, so the commands must
    // come in its order: while _pmDMS is current, the one at index 3 is ticked.
    action->SetTag(static_cast<intptr_t>(i));
    // The earlier handler is captured as a copy and runs first, so enabling keeps working beside
    // the tick. Calling this twice for one action would wrap the wrapper.
    action->OnUpdate = [action, aCurrent, enabled = action->OnUpdate](TObject* aSender) {
      enabled(aSender);
      action->SetChecked(action->GetTag() == aCurrent());
    };
  }
}

TMenuItem* pclAddMenuItem(TComponent* aOwner, TMenuItem& aParent, TAction* aAction) {
  auto* item = CreateComponent<TMenuItem>(aOwner);
  if (aAction)
    item->SetAction(aAction);
  else
    item->SetCaption("-");
  aParent.Add(item);
  return item;
}

PVirtualNode pclImageHit(TBaseVirtualTree& aTree, const TImageList& aImages, int aX, int aY,
                         std::initializer_list<TColumnIndex> aColumns, TColumnIndex& aColumn) {
  PVirtualNode node = aTree.GetNodeAt(aX, aY);
  // Set from the x position even when no row or image is hit, so callers must go by the returned
  // node and not by aColumn.
  aColumn = aTree.GetColumnAt(aX);
  if (!node || std::find(aColumns.begin(), aColumns.end(), aColumn) == aColumns.end()) return nullptr;
  const TRect image = pclCentredImageRect(aTree.GetDisplayRect(node, aColumn), aImages.GetWidth(), aImages.GetHeight());
  // The right and bottom edges lie outside: an image 16 wide starting at 4 takes clicks from x 4
  // to 19.
  if (aX < image.Left || aX >= image.Right || aY < image.Top || aY >= image.Bottom) return nullptr;
  return node;
}

void pclMoveCameraTo(pclShootingLocationClass* aLocation, const TPoint3D& aOffset, double aPitch) {
  if (!aLocation || !theApplicationServices) return;
  IZqMainForm* form = theApplicationServices->GetMainForm();
  TZqOpenGL* view = form ? form->GetOpenGL() : nullptr;
  if (!view) return;
  const TPoint3D eye = aLocation->Transform(aOffset);
  // Before the transform the target lies one unit from the eye, since the squares of sine and
  // cosine add up to 1. The pitch is in radians: 0 looks along z, and a positive angle raises the
  // target along y.
  const TPoint3D target =
      aLocation->Transform(TPoint3D{aOffset.x, aOffset.y + std::sin(aPitch), aOffset.z + std::cos(aPitch)});
  GLCameraClass* camera = view->GetCamera();
  const double e[3] = {eye.x, eye.y, eye.z};
  const double t[3] = {target.x, target.y, target.z};
  for (int i = 0; i < 3; ++i) {
    // SetIt numbers the coordinates from 1, hence i + 1 for x, y and z.
    camera->GetEyePoint()->SetIt(i + 1, static_cast<float>(e[i]));
    camera->GetViewPoint()->SetIt(i + 1, static_cast<float>(t[i]));
  }
  // Comes after both points are set, so the view is told once, with the camera complete.
  view->Changed();
}
