// The tour's commands for the mouse and keys in the 3D view:
//
//   view3d click X Y [left|right|middle] | click at SX SY SZ [BUTTON]
//   view3d drag X1 Y1 X2 Y2 [STEPS] | hover X Y | hover at SX SY SZ | key KEY
//   view3d popup X Y [ITEM CAPTION] | move DX DY DZ | turn DEGREES
//   view3d pixel SX SY SZ | point X Y | selection
//
// KEY is a shortcut's text ("F5", "Del", "Shift+Del"). `click at` and
// `hover at` take the pixel where the scene point shows; `pixel` prints
// that pixel, `point` the scene point drawn under a pixel in the last paint.
//
//   mouse X Y                 the pointer onto pixel (X, Y) of the 3D view
//   visual N on|off | fog 0|1|2   the 3D view's visual options
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tour.h"
#include "TourParsing.h"
#include "TerravoxHost.h"
#include "Vcl/Controls.h"
#include "Vcl/Menus.h"
#include "Vcl/ShortCuts.h"
#include "ViewInput.h"
#include "World.h"
#include "ZqCore/ZqStrings.h"

namespace {

int Pixel(TArgs& a) { return ParseInt(a.Word("pixel"), "pixel"); }

double Number(TArgs& a, const char* what) { return ParseDouble(a.Word(what), what); }

TMouseButton ButtonOf(const std::string& name) {
  if (name == "left") return mbLeft;
  if (name == "right") return mbRight;
  if (name == "middle") return mbMiddle;
  throw EZqUsage("a button is left, right or middle, not \"" + name + "\"");
}

// The pixel where a scene point shows in the 3D view.
void PixelOf(TTerravoxHost& host, double x, double y, double z, int& px, int& py) {
  double wx = 0, wy = 0, depth = 0;
  if (!host.View3D().GetOpenGL()->ProjectToWindow(x, y, z, wx, wy, depth))
    throw EZqError("the point lies behind the camera");
  px = static_cast<int>(std::floor(wx));
  py = static_cast<int>(std::floor(wy));
}

// X Y, or `at SX SY SZ`: the pixel where that scene point shows.
void PositionOf(TTerravoxHost& host, TArgs& a, int& x, int& y) {
  if (a.Peek() == "at") {
    a.Take();
    const double sx = Number(a, "scene x"), sy = Number(a, "scene y"), sz = Number(a, "scene z");
    PixelOf(host, sx, sy, sz, x, y);
    return;
  }
  x = Pixel(a);
  y = Pixel(a);
}

void DescribeMenu(const TPopupMenu& menu, std::ostream& out) {
  TMenuItem* items = menu.GetItems();
  out << "popup menu: " << items->GetCount() << " item(s)\n";
  for (int i = 0; i < items->GetCount(); ++i) {
    const TMenuItem* item = items->GetItem(i);
    out << "  \"" << item->GetCaption() << "\"";
    if (item->GetShortCut()) out << " " << ShortCutToText(item->GetShortCut());
    if (!item->GetVisible()) out << " (hidden)";
    else if (!item->GetEnabled()) out << " (disabled)";
    out << "\n";
  }
}

void View3DCommand(TTerravoxHost& host, TZqHostViewInput& input, TArgs& a, std::ostream& out) {
  const std::string verb = a.Take();
  if (verb == "click") {
    int x = 0, y = 0;
    PositionOf(host, a, x, y);
    const TMouseButton button = a.More() ? ButtonOf(a.Take()) : mbLeft;
    a.Done();
    input.Click(x, y, button);
    out << "3d click at " << x << " " << y;
    if (button == mbLeft) out << ": " << input.LastSelection();
    out << "\n";
  } else if (verb == "drag") {
    std::string words[4];
    int p[4];
    for (size_t i = 0; i < 4; ++i) {
      words[i] = a.Peek();
      p[i] = Pixel(a);
    }
    const int steps = a.More() ? ParseInt(a.Take(), "step count") : 4;
    a.Done();
    if (steps < 1) throw EZqUsage("a drag takes at least 1 step");
    input.Drag(p[0], p[1], p[2], p[3], steps);
    out << "3d drag from " << words[0] << " " << words[1] << " to " << words[2] << " " << words[3] << "\n";
  } else if (verb == "hover") {
    int x = 0, y = 0;
    PositionOf(host, a, x, y);
    a.Done();
    input.Hover(x, y);
    out << "3d hover at " << x << " " << y << "\n";
  } else if (verb == "key") {
    const std::string name = a.Word("key");
    a.Done();
    const TShortCut shortCut = TextToShortCut(name);
    if (!shortCut) throw EZqUsage("no key \"" + name + "\"");
    TShiftState shift;
    if (shortCut & scShift) shift.Include(ssShift);
    if (shortCut & scCtrl) shift.Include(ssCtrl);
    if (shortCut & scAlt) shift.Include(ssAlt);
    const uint16_t key = shortCut & ~(scShift | scCtrl | scAlt);
    const bool used = input.PressKey(key, shift);
    out << "key " << ShortCutToText(shortCut) << ": "
        << (used                               ? std::string("used by a plug-in")
            : input.LastKeyAction().empty() ? std::string("passed to the host")
                                               : "the host " + input.LastKeyAction())
        << "\n";
  } else if (verb == "popup") {
    const int x = Pixel(a), y = Pixel(a);
    // The caption as words joined by one blank.
    std::string caption;
    while (a.More()) caption += (caption.empty() ? "" : " ") + a.Take();
    TPopupMenu* menu = input.OpenPopup(x, y);
    if (!menu) throw EZqError("the host has no 3D-view popup menu");
    if (caption.empty()) {
      DescribeMenu(*menu, out);
      return;
    }
    TMenuItem* item = menu->GetItems()->Find(caption);
    if (!item) throw EZqError("no popup item \"" + caption + "\"");
    host.Dispatching([&] { item->Click(); });
    out << "clicked popup item \"" << caption << "\"\n";
  } else if (verb == "move") {
    const double dx = Number(a, "dx"), dy = Number(a, "dy"), dz = Number(a, "dz");
    a.Done();
    const bool handled = input.MoveView(dx, dy, dz);
    out << "3d move: " << (handled ? "handled by a plug-in" : "the camera moved") << "\n";
  } else if (verb == "turn") {
    const double angle = Number(a, "angle");
    a.Done();
    const bool handled = input.TurnView(angle);
    out << "3d turn: " << (handled ? "handled by a plug-in" : "the camera turned") << "\n";
  } else if (verb == "pixel") {
    const double sx = Number(a, "scene x"), sy = Number(a, "scene y"), sz = Number(a, "scene z");
    a.Done();
    int x = 0, y = 0;
    PixelOf(host, sx, sy, sz, x, y);
    out << "pixel " << x << " " << y << "\n";
  } else if (verb == "point") {
    const int x = Pixel(a), y = Pixel(a);
    a.Done();
    const GLPointClass p = host.View3D().GetOpenGL()->Find3DCoordinatesAtPos(x, y, 1.0f);
    out << "point " << FormatFloat("0.###", p.X()) << " " << FormatFloat("0.###", p.Y()) << " "
        << FormatFloat("0.###", p.Z()) << "\n";
  } else if (verb == "selection") {
    a.Done();
    TZqHostModelInstance* selected = input.Selected();
    out << "selection: " << (selected ? selected->GetName() : std::string("nothing")) << "\n";
  } else {
    throw EZqUsage("unknown view3d command \"" + verb + "\"");
  }
}

void MouseCommand(TTerravoxHost& host, TZqHostViewInput& input, TArgs& a, std::ostream& out) {
  const int x = Pixel(a), y = Pixel(a);
  a.Done();
  input.PointAt(x, y);
  const TPoint screen = Mouse->GetCursorPos();
  const TPoint p = host.View3D().GetOpenGL()->ScreenToClient(screen);
  out << "mouse at " << p.X << " " << p.Y << " (screen " << screen.X << " " << screen.Y << ")\n";
}

void VisualCommand(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  IZqVisualOptionsRoot* options = host.GetVisualOptions();
  if (a.Peek() == "fog") {
    a.Take();
    const int type = a.Int("fog type");
    a.Done();
    if (type < ZQ_FOG_NONE || type > ZQ_FOG_EXPONENTIAL) throw EZqUsage("a fog type is 0, 1 or 2");
    options->SetFogType(type);
    out << "visual fog " << options->GetFogType() << "\n";
    return;
  }
  const int number = a.Int("option number");
  const bool on = a.OneOf("state", {"off", "on"}) == 1;
  a.Done();
  if (number < 0) throw EZqUsage("an option number is not negative");
  options->SetOption(number, on);
  out << "visual option " << number << (options->GetOption(number) ? " on" : " off") << "\n";
}

}  // namespace

void ZqAddViewInputCommands(TZqTour& tour, TTerravoxHost& host) {
  // The one input of the host's 3D view: its selection outlives the tour.
  TZqHostViewInput* input = &host.ViewInput();
  tour.Add("view3d",
           "view3d click X Y [left|right|middle] | click at SX SY SZ [BUTTON] | drag X1 Y1 X2 Y2 [STEPS] | "
           "hover X Y | hover at SX SY SZ | key KEY | popup X Y [ITEM] | move DX DY DZ | turn DEGREES | pixel SX SY SZ | point X Y | selection",
           [input, &host](TArgs& a, std::ostream& out) { View3DCommand(host, *input, a, out); });
  tour.Add("mouse", "mouse X Y",
           [input, &host](TArgs& a, std::ostream& out) { MouseCommand(host, *input, a, out); });
  tour.Add("visual", "visual N on|off | fog 0|1|2",
           [&host](TArgs& a, std::ostream& out) { VisualCommand(host, a, out); });
}
