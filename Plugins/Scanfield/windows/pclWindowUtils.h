// Small pieces the Scanfield windows share: texts by number, the host's
// float spin edit set up in one call, the positioning methods of the tables,
// and the parts, commands and menus of a table frame.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/pclMessage.h"

// The text of that number from the plug-in's table.
std::string pclText(int aNumber);

// ---------------------------------------------------------------- messages

// The boxes the windows show for what the core reports: the host's message
// dialog, unless a handler is set (to gather the boxes instead).
using pclMessageBoxHandler = std::function<void(pclMsgDlgType aType, const std::string& aText)>;
void pclSetMessageBoxHandler(pclMessageBoxHandler aHandler);
// Shows a box with an OK button.
void pclShowMessageBox(pclMsgDlgType aType, const std::string& aText);
// The lines in one box of that type; nothing for none.
void pclShowMessageLines(pclMsgDlgType aType, const std::vector<std::string>& aLines);
// The messages' dialog text in a modal information message box with those
// buttons; the result of the button chosen.
TModalResult pclShowMessages(const pclMessageClass& aMessages, TMsgDlgButtons aButtons, const std::string& aConfirmMsg);
// Puts the messages' clipboard text on the clipboard.
void pclCopyMessages(const pclMessageClass& aMessages);

// A TZqFloatSpinEdit with its range enforced (none when aMin == aMax).
TZqFloatSpinEdit* pclMakeSpinEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                                  int aTop, int aWidth, double aMin, double aMax, int aDecimals,
                                  const std::string& aSuffix = "");

// ---------------------------------------------------------------- positions

class pclPositionConverterClass;

// How the tables show and edit positions.
enum PositioningMethodType { _pmLOCAL, _pmXY, _pmTKY, _pmDMS, _pmDD };

// Whether the method can be chosen on the host's current project: Local and
// X - Y always; TKY with a Tokyo system; DMS and DD with a geographic
// system; without a project only Local and X - Y.
bool pclPositioningMethodEnabled(PositioningMethodType aMethod);
// Whether the two position columns show "Latitude" and "Longitude" (DMS and
// DD) rather than "X" and "Y".
bool pclPositioningShowsDegrees(PositioningMethodType aMethod);

// The first (aIndex 0) or second position value of a scene position, as the
// method shows it; aPrecise takes the double-precision DMS and DD forms.
std::string pclPositionText(const pclPositionConverterClass& aConverter, PositioningMethodType aMethod,
                            const TPoint3D& aPosition, int aIndex, bool aPrecise);
// The position with its first or second value replaced by the typed text,
// its height kept; nothing when the result is not finite. A text that is no
// number raises EZqError.
std::optional<TPoint3D> pclEditedPosition(const pclPositionConverterClass& aConverter, PositioningMethodType aMethod,
                                          const TPoint3D& aPosition, int aIndex, const std::string& aText,
                                          bool aPrecise);

// "1,234,567" or, with decimals, "1,234.500".
std::string pclFormatThousands(double aValue, int aDecimals);

// Keys that start editing a cell: Enter, space, "-", a digit or "?", and
// with aLetters also A to Z and a to z.
bool pclKeyStartsEditing(char aKey, bool aLetters);

// The rectangle of an image of aWidth x aHeight centred in the cell.
TRect pclCentredImageRect(const TRect& aCell, int aWidth, int aHeight);

// Opens the cell editor and hands it the key as its first character.
void pclStartEditingWith(TBaseVirtualTree& aTree, PVirtualNode aNode, TColumnIndex aColumn, char aKey);

// ---------------------------------------------------------------- tables

// The parts of a table frame: the tree filling it, its 16 x 16 image list,
// the command list and the tree's context menu.
// A table's tree, filling the frame, and its 16 x 16 image list.
struct pclTableTreeType {
  TVirtualStringTree* Tree;
  TImageList* Images;
};
pclTableTreeType pclCreateTableTree(TWinControl* aFrame);
// The tree and images, with the table's action list and its popup menu.
struct pclTablePartsType {
  TVirtualStringTree* Tree;
  TImageList* Images;
  TActionList* Actions;
  TPopupMenu* Menu;
};
pclTablePartsType pclCreateTableParts(TWinControl* aFrame);
// Report mode with grid lines and multi-select; the header resizes columns
// and shows, 21 high; rows 23 high. One column per text number (0 for none).
void pclSetupTableTree(TVirtualStringTree& aTree, const std::vector<int>& aColumnTexts, int aColumnWidth);

// One command of a table: its caption (text number, or the fixed caption
// when the number is 0), what it does and when it is enabled.
struct pclTableCommandType {
  TAction** Action;
  const char* Name;
  int Text;
  const char* Caption;
  std::function<void()> Execute;
  std::function<bool()> Enabled;
};
void pclCreateCommands(TComponent* aOwner, TActionList& aList, std::vector<pclTableCommandType> aCommands);
// The five positioning commands get the tags 0 to 4 and are ticked while
// they are the current method.
void pclTickPositioningCommands(const std::vector<TAction*>& aCommands,
                                const std::function<PositioningMethodType()>& aCurrent);
// A menu item running the command; a separator for nullptr.
TMenuItem* pclAddMenuItem(TComponent* aOwner, TMenuItem& aParent, TAction* aAction);

// One row per item, in order: surplus rows go from the end, missing ones
// are appended, then row i carries aItem(i) (from 1) as its node data.
template <class T, class F>
void pclFillRows(TBaseVirtualTree& aTree, int aCount, F aItem) {
  const unsigned wanted = static_cast<unsigned>(aCount > 0 ? aCount : 0);
  aTree.BeginUpdate();
  while (aTree.GetRootNodeCount() > wanted) aTree.DeleteNode(aTree.GetLast());
  while (aTree.GetRootNodeCount() < wanted) aTree.AddChild(nullptr);
  int i = 1;
  for (PVirtualNode node = aTree.GetFirst(); node; node = aTree.GetNextSibling(node), ++i)
    *aTree.GetNodeData<T*>(node) = aItem(i);
  aTree.EndUpdate();
}

// The row under a left-button release when it fell on the image (of the
// list's size, centred) in one of aColumns; nullptr otherwise.
PVirtualNode pclImageHit(TBaseVirtualTree& aTree, const TImageList& aImages, int aX, int aY,
                         std::initializer_list<TColumnIndex> aColumns, TColumnIndex& aColumn);

// The same fill under the name the picture-side tables use.
template <class T, class Item>
void pclPopulateRows(TBaseVirtualTree& aTree, int aCount, const Item& aItem) {
  pclFillRows<T>(aTree, aCount, aItem);
}

class pclShootingLocationClass;
// Puts the 3D view's eye at the offset in the location's frame, looking
// along the location's z axis raised by aPitch; nothing without a location
// or a 3D view.
void pclMoveCameraTo(pclShootingLocationClass* aLocation, const TPoint3D& aOffset, double aPitch);
