// The user's mouse and keys in the host's 3D view, as the host hands them to
// the plug-ins. Positions are pixels of the view, top-left origin; the
// sender of every event is the view's TZqOpenGL.
//
//   press    36 (button, its flag added to the shift state)
//   move     37 (the held button's flag in the shift state)
//   release  35; a still left click (released where it was pressed) then
//            runs the host's selection: 157 (hits, skip); unless skipped,
//            87 with the instance under the cursor or 88 with the ground
//            point and its terrain triangle, each with the command
//            ZQ_SELECT_OBJECT, which a plug-in may turn into
//            ZQ_SELECT_NOTHING to keep the host's selection as it is
//   key      32, then 31; a key that a plug-in set to 0 was used up, any
//            other the host acts on (Delete removes its selected instance)
//   popup    45 with the view's popup menu, then the menu opens
//   move and turn the view's selection: 41 and 42; unless a plug-in
//            handled it, the host moves or turns its camera instead
#pragma once

#include <cstdint>
#include <string>

#include "Vcl/VclTypes.h"

class TTerravoxHost;
class TZqHostModelInstance;
class TPopupMenu;

// The host's ModelSelectCommandType: what a click does to its selection.
constexpr int ZQ_SELECT_NOTHING = 0;
constexpr int ZQ_SELECT_OBJECT = 1;

class TZqHostViewInput {
 public:
  explicit TZqHostViewInput(TTerravoxHost& host) : p_host(host) {}

  void MouseDown(TMouseButton button, int x, int y, TShiftState shift = {});
  void MouseMove(int x, int y, TShiftState shift = {});
  void MouseUp(TMouseButton button, int x, int y, TShiftState shift = {});
  // Press and release at one pixel.
  void Click(int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
  // Left button pressed at the start, moved in `steps` even steps with the
  // button held, released at the end.
  void Drag(int x1, int y1, int x2, int y2, int steps = 4, TShiftState shift = {});
  // A move with no button held.
  void Hover(int x, int y, TShiftState shift = {}) { MouseMove(x, y, shift); }
  // Answers whether a plug-in used the key up.
  bool PressKey(uint16_t key, TShiftState shift = {});
  // Answers the menu; nullptr when the host has none.
  TPopupMenu* OpenPopup(int x, int y);
  // Answers whether a plug-in handled it.
  bool MoveView(double dx, double dy, double dz);
  bool TurnView(double degrees);

  // The instance the host has selected; nullptr for none (also once it
  // left the world).
  TZqHostModelInstance* Selected() const;
  // What the last still left click did to the selection, in words:
  // "selected NAME", "deselected (terrain)", "kept (command 0)",
  // "skipped by a plug-in" or "nothing under the cursor".
  const std::string& LastSelection() const { return p_lastSelection; }
  // What the host did with the last key it acted on ("" for none).
  const std::string& LastKeyAction() const { return p_lastKeyAction; }

 private:
  void Select(int x, int y);
  TZqHostModelInstance* InstanceAt(int x, int y) const;
  bool GroundAt(int x, int y, double& gx, double& gy, double& gz) const;
  int TriangleAt(double x, double z) const;

  TTerravoxHost& p_host;
  bool p_pressed = false;
  TMouseButton p_pressedButton = mbLeft;
  int p_pressX = 0, p_pressY = 0;
  TZqHostModelInstance* p_selected = nullptr;
  std::string p_lastSelection;
  std::string p_lastKeyAction;
};

class TZqTour;
// The tour's view3d command (TourInput.cpp), over an input of its own.
void ZqAddViewInputCommands(TZqTour& tour, TTerravoxHost& host);
