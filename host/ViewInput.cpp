/*
 * Turns mouse, key, popup and camera input, given in pixels of the 3D view, into calls on the
 * controls lying over that view or into plug-in events raised through the host. A press records
 * its button, position and the control under it; later moves and the release read that state, so a
 * drag stays with whoever got the press. A left press and release on the same pixel of the bare
 * view goes on to selection, which tries custom object handles, then world instances, then the
 * ground. Plug-ins are asked before the built-in select, delete, move and turn actions and can
 * suppress them. Handlers and control calls run inside the host's Dispatching.
 */
#include "ViewInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CustomObjects.h"
#include "HostProject.h"
#include "Terrain.h"
#include "TerravoxHost.h"
#include "Vcl/Controls.h"
#include "Vcl/Menus.h"
#include "World.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"

namespace {

// How near, in pixels, a click must come to an instance's position to
// select it.
constexpr double kPickRadius = 16;

// Any button other than right or middle counts as left.
TShiftStateItem FlagOf(TMouseButton button) {
  switch (button) {
    case mbRight: return ssRight;
    case mbMiddle: return ssMiddle;
    case mbLeft: break;
  }
  return ssLeft;
}

// The world's listed instances a click can select.
std::vector<TZqHostModelInstance*> Selectable(TZqHostWorld& world) {
  // A local list, so appending leaves the world's own lists alone. The order matters to
  // InstanceAt, where the later of two equally near instances wins.
  std::vector<TZqHostModelInstance*> all(world.ModelInstances());
  all.insert(all.end(), world.RoadsideInstances().begin(), world.RoadsideInstances().end());
  all.insert(all.end(), world.Movers().begin(), world.Movers().end());
  return all;
}

// Searches all levels below root, not root itself. It only compares the address of control and
// never dereferences it, so it can be asked about a control that may have been destroyed.
bool Contains(const TWinControl& root, const TControl* control) {
  for (int i = 0; i < root.GetControlCount(); ++i) {
    const TControl* child = root.GetControl(i);
    if (child == control) return true;
    if (auto* win = dynamic_cast<const TWinControl*>(child); win && Contains(*win, control)) return true;
  }
  return false;
}

// The innermost visible control under a point of `parent`'s client area.
TControl* ChildAt(const TWinControl& parent, int x, int y) {
  // Later children lie over earlier ones.
  for (int i = parent.GetControlCount() - 1; i >= 0; --i) {
    TControl* child = parent.GetControl(i);
    // A hidden control is passed over with everything inside it, so what lies beneath can be hit.
    if (!child->GetVisible()) continue;
    const TRect r = child->GetBoundsRect();
    // Right and bottom edges are exclusive: bounds from 10 to 20 take x from 10 to 19.
    if (x < r.Left || y < r.Top || x >= r.Right || y >= r.Bottom) continue;
    if (auto* win = dynamic_cast<TWinControl*>(child))
      if (TControl* inner = ChildAt(*win, x - r.Left, y - r.Top)) return inner;
    // Reached when no visible child of this control holds the point, so the control itself is the
    // innermost one.
    return child;
  }
  return nullptr;
}

}  // namespace

// Null means the point lies on the bare 3D view, which callers take as the cue to raise a 3D event
// instead.
TControl* TZqHostViewInput::ControlAt(int x, int y) const { return ChildAt(*p_host.View3D().GetOpenGL(), x, y); }

// Rewrites x and y in place from view to control coordinates. Going through screen coordinates
// makes the nesting depth of the control irrelevant.
void TZqHostViewInput::ToControl(const TControl& control, const TControl& view, int& x, int& y) {
  const TPoint p = control.ScreenToClient(view.ClientToScreen({x, y}));
  x = p.X;
  y = p.Y;
}

bool TZqHostViewInput::InView(const TControl* control) const {
  return control && Contains(*p_host.View3D().GetOpenGL(), control);
}

// Takes view coordinates, so callers run it before ToControl overwrites x and y. Handlers that ask
// Mouse for the cursor then find it at the event's point.
void TZqHostViewInput::PointAt(int x, int y) { Mouse->SetCursorPos(p_host.View3D().GetOpenGL()->ClientToScreen({x, y})); }

void TZqHostViewInput::MouseDown(TMouseButton button, int x, int y, TShiftState shift) {
  PointAt(x, y);
  p_pressed = true;
  p_pressedButton = button;
  // Kept in view coordinates, before ToControl can change x and y, because MouseUp compares them
  // with its own view position.
  p_pressX = x;
  p_pressY = y;
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  // Null records that the press belongs to the 3D view itself.
  p_captured = ControlAt(x, y);
  if (p_captured) {
    ToControl(*p_captured, *view, x, y);
    p_host.Dispatching([&] { p_captured->PressMouse(button, x, y, shift); });
    return;
  }
  TObject* sender = view;
  // The event gets the pressed button among the held flags, even if the caller's shift lacks it.
  const TShiftState held = shift | TShiftState{FlagOf(button)};
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::MouseDown3D>(&p_host, sender, button, held, x, y); });
}

void TZqHostViewInput::MouseMove(int x, int y, TShiftState shift) {
  PointAt(x, y);
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  // During a press the captured control gets the moves even outside its bounds, and a drag begun
  // on the bare view stays with the view when it crosses a panel.
  TControl* over = p_pressed ? p_captured : ControlAt(x, y);
  // If the captured control left the view during the drag, the rest of the drag, release included,
  // goes to the 3D view.
  if (p_pressed && p_captured && !InView(p_captured)) over = p_captured = nullptr;
  if (over) {
    ToControl(*over, *view, x, y);
    const TShiftState held = p_pressed ? shift | TShiftState{FlagOf(p_pressedButton)} : shift;
    p_host.Dispatching([&] { over->MoveMouse(x, y, held); });
    return;
  }
  TObject* sender = view;
  const TShiftState held = p_pressed ? shift | TShiftState{FlagOf(p_pressedButton)} : shift;
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::MouseMove3D>(&p_host, sender, held, x, y); });
}

void TZqHostViewInput::MouseUp(TMouseButton button, int x, int y, TShiftState shift) {
  PointAt(x, y);
  // Must be worked out before the press state is cleared. Only the end points count: a drag that
  // returns to its first pixel is still a click.
  const bool still = p_pressed && p_pressedButton == button && x == p_pressX && y == p_pressY;
  const bool pressedHere = p_pressed;
  // The press is cleared before any handler runs, so a handler that sends new input starts without
  // an old press.
  p_pressed = false;
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  // A press on a panel keeps the mouse there until the release, even when
  // the panel went meanwhile.
  TControl* captured = p_captured;
  p_captured = nullptr;
  if (pressedHere && captured) {
    // The pointer may be stale here; InView only compares it, and the release is dropped when the
    // control is gone.
    if (!InView(captured)) return;
    ToControl(*captured, *view, x, y);
    p_host.Dispatching([&] { captured->ReleaseMouse(button, x, y, shift); });
    return;
  }
  // A release without a recorded press goes to whatever control lies under the point.
  if (!pressedHere)
    if (TControl* over = ControlAt(x, y)) {
      ToControl(*over, *view, x, y);
      p_host.Dispatching([&] { over->ReleaseMouse(button, x, y, shift); });
      return;
    }
  TObject* sender = view;
  // Plug-ins see the release before the selection changes, and x and y are still view coordinates
  // here.
  p_host.Dispatching([&] {
    RaiseEvent<ZqEvent::MouseUp3D>(&p_host, sender, button, shift, x, y);
    if (still && button == mbLeft) Select(x, y);
  });
}

void TZqHostViewInput::Click(int x, int y, TMouseButton button, TShiftState shift) {
  if (TControl* over = ControlAt(x, y)) {
    // A panel's control is clicked as a user clicks it.
    PointAt(x, y);
    ToControl(*over, *p_host.View3D().GetOpenGL(), x, y);
    p_host.Dispatching([&] { over->ClickAt(x, y, button); });
    return;
  }
  // On the bare view a click is a press and release on one pixel, so the left button also selects.
  MouseDown(button, x, y, shift);
  MouseUp(button, x, y, shift);
}

void TZqHostViewInput::Drag(int x1, int y1, int x2, int y2, int steps, TShiftState shift) {
  // At least one move is sent, so the end point is reached before the release.
  if (steps < 1) steps = 1;
  MouseDown(mbLeft, x1, y1, shift);
  // Integer interpolation: from 0 to 10 in 4 steps gives 2, 5, 7, 10. The last step lands exactly
  // on the end point.
  for (int i = 1; i <= steps; ++i)
    MouseMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, shift);
  MouseUp(mbLeft, x2, y2, shift);
}

// Acts on the first hit in the order handle, instance, ground, and leaves the outcome as text in
// p_lastSelection.
void TZqHostViewInput::Select(int x, int y) {
  TZqHostCustomObjectInstance* handle = HandleAt(x, y);
  TZqHostModelInstance* instance = handle ? nullptr : InstanceAt(x, y);
  double gx = 0, gy = 0, gz = 0;
  const bool ground = !handle && !instance && GroundAt(x, y, gx, gy, gz);
  // A negative answer stops everything, so the current selection stays and no click event follows.
  if (p_host.Select3D() < 0) {
    p_lastSelection = "skipped by a plug-in";
    return;
  }
  // A handle is selected before its Click runs, and no ModelClicked command is asked for.
  if (handle) {
    p_host.MainForm().SetSelected(Supports<IZqPositionedObject>(static_cast<IZqCustomObjectInstance*>(handle)));
    p_lastSelection = "selected custom object " + handle->GetName();
    handle->Click();
    return;
  }
  // Stands unless a handler changes it; below, only ZQ_SELECT_NOTHING makes a difference.
  int command = ZQ_SELECT_OBJECT;
  if (instance) {
    IZqObject* object = instance;
    RaiseEvent<ZqEvent::ModelClicked>(&p_host, object, command);
  } else if (ground) {
    // The detail tool puts its chosen model where the ground was clicked.
    if (p_host.DetailTool()) {
      // Once a handler reports the model as placed, TerrainClicked is not raised and the selection
      // stays.
      bool placed = false;
      RaiseEvent<ZqEvent::DefaultModelPut>(&p_host, gx, gz, placed);
      if (placed) {
        p_lastSelection = "model put";
        return;
      }
    }
    const TPoint3D point{gx, gy, gz};
    RaiseEvent<ZqEvent::TerrainClicked>(&p_host, point, TriangleAt(gx, gz), command);
  } else {
    // A click on empty background keeps the current selection, unlike one on the terrain, which
    // clears it.
    p_lastSelection = "nothing under the cursor";
    return;
  }
  if (command == ZQ_SELECT_NOTHING) {
    p_lastSelection = "kept (command 0)";
    return;
  }
  // Null, the terrain case, deselects.
  p_host.MainForm().SetSelected(instance ? static_cast<IZqPositionedObject*>(instance) : nullptr);
  p_lastSelection = instance ? "selected " + instance->GetName() : "deselected (terrain)";
}

// A handle is hit when the scene point drawn under the cursor lies within its radius. With two
// handles of radius 5 whose markers are 3 and 2 away from that point, the second wins; at equal
// distances the earlier one stays.
TZqHostCustomObjectInstance* TZqHostViewInput::HandleAt(int x, int y) const {
  TZqHostProject* project = p_host.Project();
  if (!project) return nullptr;
  // The scene point drawn under the cursor; where nothing was drawn no
  // handle is hit.
  double px = 0, py = 0, pz = 0;
  if (!GroundAt(x, y, px, py, pz)) return nullptr;
  const GLPointClass& eye = p_host.View3D().GetOpenGL()->GetCamera()->EyePoint();
  auto distanceTo = [](const TPoint3S& m, double qx, double qy, double qz) {
    return std::sqrt((m.x - qx) * (m.x - qx) + (m.y - qy) * (m.y - qy) + (m.z - qz) * (m.z - qz));
  };
  TZqHostCustomObjectInstance* best = nullptr;
  double bestDistance = 0;
  TZqHostCustomObjects& objects = project->CustomObjects();
  for (int i = 0; i < objects.Count(); ++i) {
    TZqHostCustomObjectInstance* object = objects.Get(i);
    if (!object->GetVisible()) continue;
    const TPoint3S m = object->GetMarkerPosition();
    const double radius = object->GetRadius();
    const double distance = distanceTo(m, px, py, pz);
    // A handle around the eye fills the whole view: it is no handle to pick.
    if (distanceTo(m, eye.X(), eye.Y(), eye.Z()) <= radius) continue;
    // The nearest handle holding the point.
    if (distance <= radius && (!best || distance < bestDistance)) {
      best = object;
      bestDistance = distance;
    }
  }
  return best;
}

// Tells whether object is still among the world's instances or the project's custom objects. It
// compares addresses only, so a stale pointer may be passed. Both sides are compared as
// IZqPositionedObject, since a cast between base classes can shift an address.
bool TZqHostViewInput::Holds(const IZqPositionedObject* object) const {
  if (!object) return false;
  if (TZqHostWorld* world = p_host.World())
    for (TZqHostModelInstance* instance : Selectable(*world))
      if (static_cast<IZqPositionedObject*>(instance) == object) return true;
  if (TZqHostProject* project = p_host.Project()) {
    TZqHostCustomObjects& objects = project->CustomObjects();
    for (int i = 0; i < objects.Count(); ++i)
      if (Supports<IZqPositionedObject>(static_cast<IZqCustomObjectInstance*>(objects.Get(i))) == object)
        return true;
  }
  return false;
}

TZqHostModelInstance* TZqHostViewInput::InstanceAt(int x, int y) const {
  TZqHostWorld* world = p_host.World();
  if (!world) return nullptr;
  const TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TZqHostModelInstance* best = nullptr;
  // Serves as both the limit and the best distance so far. Instances at 10 and then 6 pixels each
  // replace the last best, and one at exactly 16 still counts.
  double bestDistance = kPickRadius;
  for (TZqHostModelInstance* instance : Selectable(*world)) {
    const TPoint3D p = instance->GetPosition();
    double wx = 0, wy = 0, depth = 0;
    // A position that cannot be projected into the window cannot be picked.
    if (!view->ProjectToWindow(p.x, p.y, p.z, wx, wy, depth)) continue;
    // Measured on screen from the instance's position, not its shape; depth plays no part, so a
    // nearer instance does not win over a farther one.
    const double d = std::hypot(wx - x, wy - y);
    if (d <= bestDistance) {
      bestDistance = d;
      best = instance;
    }
  }
  return best;
}

// Finds the scene point of any drawn surface under the pixel, not just terrain. On false the
// output values are left as they were.
bool TZqHostViewInput::GroundAt(int x, int y, double& gx, double& gy, double& gz) const {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  float depth = 1;
  TZqOpenGLBackEnd* backEnd = view->GetBackEnd();
  // A depth of 1 is the far plane, meaning nothing was drawn at this pixel.
  if (!backEnd || !backEnd->ReadDepth(x, y, depth) || depth >= 1) return false;
  const GLPointClass p = view->Find3DCoordinatesAtPos(x, y, 1.0f);
  gx = p.X();
  gy = p.Y();
  gz = p.Z();
  return true;
}

// Each grid cell of the terrain holds two triangles, numbered from 0 row by
// row: the one towards the cell's first node, then the other; -1 off the
// grid.
int TZqHostViewInput::TriangleAt(double x, double z) const {
  TZqHostProject* project = p_host.Project();
  if (!project) return -1;
  TZqHostTerrain& terrain = project->Terrain();
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);
  // Fewer than two nodes in a direction form no cell.
  if (nx < 2 || nz < 2) return -1;
  const double u = x / terrain.GetStepX(), v = z / terrain.GetStepZ();
  if (u < 0 || v < 0 || u > nx - 1 || v > nz - 1) return -1;
  // A point on the far edge belongs to the last cell: with nx = 4, u = 3 gives i = 2 rather than a
  // cell past the grid.
  const int i = std::min(static_cast<int>(u), nx - 2), j = std::min(static_cast<int>(v), nz - 2);
  // The cell is split where the two fractions add up to 1; the diagonal itself counts to the first
  // triangle.
  const bool second = (u - i) + (v - j) > 1;
  // With 4 by 3 nodes and steps of 10, x = 25 and z = 13 give cell i = 2, j = 1 and fractions 0.5
  // + 0.3, so 2 * (1 * 3 + 2) = 10. At z = 17 the sum is 1.2 and the result 11.
  return 2 * (j * (nx - 1) + i) + (second ? 1 : 0);
}

TZqHostModelInstance* TZqHostViewInput::Selected() const {
  return dynamic_cast<TZqHostModelInstance*>(p_host.MainForm().GetSelectedInstance());
}

// The selection is matched against the project's own list by interface address, so a selected
// world instance yields null.
TZqHostCustomObjectInstance* TZqHostViewInput::SelectedCustomObject() const {
  IZqPositionedObject* selected = p_host.MainForm().GetSelectedObject();
  TZqHostProject* project = p_host.Project();
  if (!selected || !project) return nullptr;
  TZqHostCustomObjects& objects = project->CustomObjects();
  for (int i = 0; i < objects.Count(); ++i)
    if (Supports<IZqPositionedObject>(static_cast<IZqCustomObjectInstance*>(objects.Get(i))) == selected)
      return objects.Get(i);
  return nullptr;
}

bool TZqHostViewInput::KeyToPanel(uint16_t key, TShiftState shift) {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TWinControl* focused = view->FocusedControl();
  // Focus on a control outside the view does not take the key.
  if (!focused || !view->ContainsControl(focused)) return false;
  p_host.Dispatching([&] { focused->PressKey(key, shift); });
  return true;
}

// Returns true only when a KeyDown handler set the key to 0. A key given to a panel returns false
// and raises no plug-in key events.
bool TZqHostViewInput::PressKey(uint16_t key, TShiftState shift) {
  p_lastKeyAction.clear();
  if (KeyToPanel(key, shift)) {
    p_lastKeyAction = "gave it to a panel";
    return false;
  }
  TObject* sender = p_host.View3D().GetOpenGL();
  uint16_t down = key;
  p_lastKeyAction.clear();
  p_host.Dispatching([&] {
    RaiseEvent<ZqEvent::KeyDown>(&p_host, sender, down, shift);
    // A handler that zeroed the key also prevents the deletion, and Delete with a modifier held
    // does nothing here.
    if (down == VK_DELETE && shift.Empty()) {
      if (TZqHostModelInstance* selected = Selected()) {
        p_lastKeyAction = "deleted " + selected->GetName();
        // The selection is cleared before the removal so that the form does not keep pointing at a
        // removed instance.
        p_host.MainForm().SetSelected(nullptr);
        p_host.World()->Remove(selected);
      } else if (TZqHostCustomObjectInstance* custom = SelectedCustomObject()) {
        p_lastKeyAction = "deleted custom object " + custom->GetName();
        p_host.MainForm().SetSelected(nullptr);
        IZqCustomObjectInstance* object = custom;
        // A model tool working on this object is closed before the object is deleted under it.
        if (p_host.ModelTool() && p_host.ModelTool()->GetObject() == object) p_host.CloseModelTool(false);
        p_host.Project()->DeleteCustomObjectInstance(object);
      }
    }
    // A fresh copy, so KeyUp carries the original key even when KeyDown zeroed its own.
    uint16_t up = key;
    RaiseEvent<ZqEvent::KeyUp>(&p_host, sender, up, shift);
  });
  return down == 0;
}

TPopupMenu* TZqHostViewInput::OpenPopup(int x, int y) {
  TPopupMenu* menu = p_host.MainForm().GetFormObject();
  if (!menu) return nullptr;
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  p_host.Dispatching([&] {
    // Raised before the menu shows, so handlers can still adjust its items.
    RaiseEvent<ZqEvent::Popup3DOpen>(&p_host, menu);
    const TPoint screen = view->ClientToScreen({x, y});
    menu->Popup(screen.X, screen.Y);
  });
  return menu;
}

// Returns true when a plug-in handled the move; the camera is then left alone.
bool TZqHostViewInput::MoveView(double dx, double dy, double dz) {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TObject* sender = view;
  bool handled = false;
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::View3DMoved>(&p_host, sender, dx, dy, dz, handled); });
  if (handled) return true;
  GLCameraClass* camera = view->GetCamera();
  // Eye and view point shift by the same amount, which keeps the viewing direction and distance.
  for (GLPointClass* p : {camera->GetEyePoint(), camera->GetViewPoint()})
    p->Set(static_cast<float>(p->X() + dx), static_cast<float>(p->Y() + dy), static_cast<float>(p->Z() + dz));
  // The points were changed directly through the camera, so the view has to be told.
  view->Changed();
  return false;
}

// Follows the same pattern as MoveView: plug-ins first, and the camera spins only if none handled
// it.
bool TZqHostViewInput::TurnView(double degrees) {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TObject* sender = view;
  bool handled = false;
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::View3DRotated>(&p_host, sender, degrees, handled); });
  if (handled) return true;
  view->GetCamera()->Spin(0, degrees);
  view->Changed();
  return false;
}
