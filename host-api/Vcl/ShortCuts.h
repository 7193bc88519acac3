// Keyboard shortcuts of menu items and actions: a key with Shift, Ctrl, Alt.
#pragma once

#include <cstdint>
#include <string>

#include "Vcl/VclTypes.h"

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

ZQ_API TShortCut ShortCut(uint16_t key, TShiftState shift);
// "Ctrl+Shift+S", "F7", "Del", "Shift+Del"; "" for none.
ZQ_API std::string ShortCutToText(TShortCut shortCut);
// The reverse; 0 for a text that names no shortcut.
ZQ_API TShortCut TextToShortCut(const std::string& text);
