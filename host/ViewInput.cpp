#include "ViewInput.h"

#include <cmath>
#include <vector>

#include "HostProject.h"
#include "Terrain.h"
#include "TerravoxHost.h"
#include "Vcl/Menus.h"
#include "World.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"

namespace {

// How near, in pixels, a click must come to an instance's position to
// select it.
constexpr double kPickRadius = 16;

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
  std::vector<TZqHostModelInstance*> all(world.ModelInstances());
  all.insert(all.end(), world.RoadsideInstances().begin(), world.RoadsideInstances().end());
  all.insert(all.end(), world.Movers().begin(), world.Movers().end());
  return all;
}

}  // namespace

void TZqHostViewInput::MouseDown(TMouseButton button, int x, int y, TShiftState shift) {
  p_pressed = true;
  p_pressedButton = button;
  p_pressX = x;
  p_pressY = y;
  TObject* sender = p_host.View3D().GetOpenGL();
  const TShiftState held = shift | TShiftState{FlagOf(button)};
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::MouseDown3D>(&p_host, sender, button, held, x, y); });
}

void TZqHostViewInput::MouseMove(int x, int y, TShiftState shift) {
  TObject* sender = p_host.View3D().GetOpenGL();
  const TShiftState held = p_pressed ? shift | TShiftState{FlagOf(p_pressedButton)} : shift;
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::MouseMove3D>(&p_host, sender, held, x, y); });
}

void TZqHostViewInput::MouseUp(TMouseButton button, int x, int y, TShiftState shift) {
  const bool still = p_pressed && p_pressedButton == button && x == p_pressX && y == p_pressY;
  p_pressed = false;
  TObject* sender = p_host.View3D().GetOpenGL();
  p_host.Dispatching([&] {
    RaiseEvent<ZqEvent::MouseUp3D>(&p_host, sender, button, shift, x, y);
    if (still && button == mbLeft) Select(x, y);
  });
}

void TZqHostViewInput::Click(int x, int y, TMouseButton button, TShiftState shift) {
  MouseDown(button, x, y, shift);
  MouseUp(button, x, y, shift);
}

void TZqHostViewInput::Drag(int x1, int y1, int x2, int y2, int steps, TShiftState shift) {
  if (steps < 1) steps = 1;
  MouseDown(mbLeft, x1, y1, shift);
  for (int i = 1; i <= steps; ++i)
    MouseMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, shift);
  MouseUp(mbLeft, x2, y2, shift);
}

void TZqHostViewInput::Select(int x, int y) {
  TZqHostModelInstance* instance = InstanceAt(x, y);
  double gx = 0, gy = 0, gz = 0;
  const bool ground = !instance && GroundAt(x, y, gx, gy, gz);
  if (p_host.Select3D() < 0) {
    p_lastSelection = "skipped by a plug-in";
    return;
  }
  int command = ZQ_SELECT_OBJECT;
  if (instance) {
    IZqObject* object = instance;
    RaiseEvent<ZqEvent::ModelClicked>(&p_host, object, command);
  } else if (ground) {
    const TPoint3D point{gx, gy, gz};
    RaiseEvent<ZqEvent::TerrainClicked>(&p_host, point, TriangleAt(gx, gz), command);
  } else {
    p_lastSelection = "nothing under the cursor";
    return;
  }
  if (command == ZQ_SELECT_NOTHING) {
    p_lastSelection = "kept (command 0)";
    return;
  }
  p_selected = instance;
  p_lastSelection = instance ? "selected " + instance->GetName() : "deselected (terrain)";
}

TZqHostModelInstance* TZqHostViewInput::InstanceAt(int x, int y) const {
  TZqHostWorld* world = p_host.World();
  if (!world) return nullptr;
  const TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TZqHostModelInstance* best = nullptr;
  double bestDistance = kPickRadius;
  for (TZqHostModelInstance* instance : Selectable(*world)) {
    const TPoint3D p = instance->GetPosition();
    double wx = 0, wy = 0, depth = 0;
    if (!view->ProjectToWindow(p.x, p.y, p.z, wx, wy, depth)) continue;
    const double d = std::hypot(wx - x, wy - y);
    if (d <= bestDistance) {
      bestDistance = d;
      best = instance;
    }
  }
  return best;
}

bool TZqHostViewInput::GroundAt(int x, int y, double& gx, double& gy, double& gz) const {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  float depth = 1;
  TZqOpenGLBackEnd* backEnd = view->GetBackEnd();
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
  if (nx < 2 || nz < 2) return -1;
  const double u = x / terrain.GetStepX(), v = z / terrain.GetStepZ();
  if (u < 0 || v < 0 || u > nx - 1 || v > nz - 1) return -1;
  const int i = std::min(static_cast<int>(u), nx - 2), j = std::min(static_cast<int>(v), nz - 2);
  const bool second = (u - i) + (v - j) > 1;
  return 2 * (j * (nx - 1) + i) + (second ? 1 : 0);
}

TZqHostModelInstance* TZqHostViewInput::Selected() const {
  TZqHostWorld* world = p_host.World();
  if (!world || !p_selected) return nullptr;
  // Compared, never followed, until found listed in the open world.
  for (TZqHostModelInstance* instance : Selectable(*world))
    if (instance == p_selected) return instance;
  return nullptr;
}

bool TZqHostViewInput::PressKey(uint16_t key, TShiftState shift) {
  TObject* sender = p_host.View3D().GetOpenGL();
  uint16_t down = key;
  p_lastKeyAction.clear();
  p_host.Dispatching([&] {
    RaiseEvent<ZqEvent::KeyDown>(&p_host, sender, down, shift);
    if (down == VK_DELETE && shift.Empty()) {
      if (TZqHostModelInstance* selected = Selected()) {
        p_lastKeyAction = "deleted " + selected->GetName();
        p_selected = nullptr;
        p_host.World()->Remove(selected);
      }
    }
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
    RaiseEvent<ZqEvent::Popup3DOpen>(&p_host, menu);
    menu->Popup(view->GetLeft() + x, view->GetTop() + y);
  });
  return menu;
}

bool TZqHostViewInput::MoveView(double dx, double dy, double dz) {
  TZqOpenGL* view = p_host.View3D().GetOpenGL();
  TObject* sender = view;
  bool handled = false;
  p_host.Dispatching([&] { RaiseEvent<ZqEvent::View3DMoved>(&p_host, sender, dx, dy, dz, handled); });
  if (handled) return true;
  GLCameraClass* camera = view->GetCamera();
  for (GLPointClass* p : {camera->GetEyePoint(), camera->GetViewPoint()})
    p->Set(static_cast<float>(p->X() + dx), static_cast<float>(p->Y() + dy), static_cast<float>(p->Z() + dz));
  view->Changed();
  return false;
}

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
