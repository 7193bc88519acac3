// The user's mouse and keys in the host's 3D view, as the host hands them to
// the plug-ins. Positions are pixels of the view, top-left origin; the
// sender of every event is the view's TZqOpenGL. The mouse pointer follows
// (Mouse, on the screen). Panels a plug-in parented into the view take the
// mouse in their rectangle (a press keeps it until the release) and the keys
// while one of their controls has the focus; the rest is the view's:
//
//   press    36 (button, its flag added to the shift state)
//   move     37 (the held button's flag in the shift state)
//   release  35; a still left click (released where it was pressed) then
//            runs the host's selection: 157 (hits, skip); unless skipped,
//            a custom object whose handle (its marker) lies within its
//            radius of the point drawn under the cursor, the eye outside
//            that radius, gets its click callback and is selected; otherwise 87 with the instance under the cursor or
//            88 with the ground point and its terrain triangle, each with
//            the command ZQ_SELECT_OBJECT, which a plug-in may turn into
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
class TZqHostCustomObjectInstance;
class TPopupMenu;
class TControl;
struct IZqPositionedObject;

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

  // Puts the pointer on a pixel of the view, raising nothing.
  void PointAt(int x, int y);

  // The instance the host has selected (the main form keeps the
  // selection); nullptr for none, for a custom object, and once it left
  // the world.
  TZqHostModelInstance* Selected() const;
  // Whether the object is one of the open project's instances or custom
  // objects; compared, never followed.
  bool Holds(const IZqPositionedObject* object) const;
  // What the last still left click did to the selection, in words:
  // "selected NAME", "deselected (terrain)", "kept (command 0)",
  // "skipped by a plug-in" or "nothing under the cursor".
  const std::string& LastSelection() const { return p_lastSelection; }
  // What the host did with the last key it acted on ("" for none).
  const std::string& LastKeyAction() const { return p_lastKeyAction; }

 private:
  void Select(int x, int y);
  TZqHostModelInstance* InstanceAt(int x, int y) const;
  TZqHostCustomObjectInstance* HandleAt(int x, int y) const;
  // The selected custom object; nullptr when none is selected.
  TZqHostCustomObjectInstance* SelectedCustomObject() const;
  // The innermost visible control parented into the view at the pixel;
  // nullptr where the view itself is.
  TControl* ControlAt(int x, int y) const;
  // The pixel in the control's client coordinates.
  static void ToControl(const TControl& control, const TControl& view, int& x, int& y);
  // The control still lies in the view (compared, never followed).
  bool InView(const TControl* control) const;
  // Routes a key to a panel's focused control; false when none has it.
  bool KeyToPanel(uint16_t key, TShiftState shift);
  bool GroundAt(int x, int y, double& gx, double& gy, double& gz) const;
  int TriangleAt(double x, double z) const;

  TTerravoxHost& p_host;
  bool p_pressed = false;
  TMouseButton p_pressedButton = mbLeft;
  int p_pressX = 0, p_pressY = 0;
  TControl* p_captured = nullptr;  // the panel control that took the press
  std::string p_lastSelection;
  std::string p_lastKeyAction;
};

class TZqTour;
// The tour's view3d command (TourInput.cpp), over an input of its own.
void ZqAddViewInputCommands(TZqTour& tour, TTerravoxHost& host);
