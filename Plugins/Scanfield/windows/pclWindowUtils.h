// Small pieces the Scanfield windows share: texts by number and the host's
// float spin edit set up in one call.
#pragma once

#include <string>

#include "ZqPluginControls/ZqSpinEdits.h"

// The text of that number from the plug-in's table.
std::string pclText(int aNumber);

// A TZqFloatSpinEdit with its range enforced (none when aMin == aMax).
TZqFloatSpinEdit* pclMakeSpinEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                                  int aTop, int aWidth, double aMin, double aMax, int aDecimals,
                                  const std::string& aSuffix = "");

#include <optional>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/VirtualTrees.h"

class pclPositionConverterClass;

// How the tables show and edit positions.
enum PositioningMethodType { _pmLOCAL, _pmXY, _pmTKY, _pmDMS, _pmDD };

// Whether the method can be chosen on the host's current project: Local and
// X - Y always; TKY with a Tokyo system; DMS and DD with a geographic
// system; without a project only Local and X - Y.
bool pclPositioningMethodEnabled(PositioningMethodType aMethod);
// Headers of the two position columns: "X" and "Y" (the plane methods) or
// "Latitude" and "Longitude", from texts aFirstText (X) to aFirstText + 3.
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
