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
#include "Vcl/Menus.h"
#include "Vcl/ShortCuts.h"
#include "ViewInput.h"
#include "Vcl/Controls.h"
#include "World.h"
#include "ZqCore/ZqStrings.h"

namespace {

std::vector<std::string> Words(std::istringstream& in) {
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const std::string& Arg(const std::vector<std::string>& words, size_t i, const char* what) {
  if (i >= words.size()) throw EZqUsage(std::string("missing ") + what);
  return words[i];
}

int Pixel(const std::vector<std::string>& words, size_t i) { return ParseInt(Arg(words, i, "pixel"), "pixel"); }

double Number(const std::vector<std::string>& words, size_t i, const char* what) {
  return ParseDouble(Arg(words, i, what), what);
}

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

// X Y, or `at SX SY SZ`: the pixel where that scene point shows. Answers
// how many words it took.
size_t PositionOf(TTerravoxHost& host, const std::vector<std::string>& words, int& x, int& y) {
  if (!words.empty() && words[0] == "at") {
    PixelOf(host, Number(words, 1, "scene x"), Number(words, 2, "scene y"), Number(words, 3, "scene z"), x, y);
    return 4;
  }
  x = Pixel(words, 0);
  y = Pixel(words, 1);
  return 2;
}

std::string Rest(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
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

}  // namespace

void ZqAddViewInputCommands(TZqTour& tour, TTerravoxHost& host) {
  TZqHostViewInput* input = &host.ViewInput();
  tour.Add({"view3d",
            "view3d click X Y [left|right|middle] | click at SX SY SZ [BUTTON] | drag X1 Y1 X2 Y2 [STEPS] | "
            "hover X Y | hover at SX SY SZ | key KEY | popup X Y [ITEM] | move DX DY DZ | turn DEGREES | pixel SX SY SZ | point X Y | selection",
            [input, &host](std::istringstream& in, std::ostream& out) {
              std::string verb;
              in >> verb;
              const std::vector<std::string> w = Words(in);
              if (verb == "click") {
                int x = 0, y = 0;
                const size_t used = PositionOf(host, w, x, y);
                const TMouseButton button = w.size() > used ? ButtonOf(w[used]) : mbLeft;
                input->Click(x, y, button);
                out << "3d click at " << x << " " << y;
                if (button == mbLeft) out << ": " << input->LastSelection();
                out << "\n";
              } else if (verb == "drag") {
                const int steps = w.size() > 4 ? ParseInt(w[4], "step count") : 4;
                if (steps < 1) throw EZqUsage("a drag takes at least 1 step");
                input->Drag(Pixel(w, 0), Pixel(w, 1), Pixel(w, 2), Pixel(w, 3), steps);
                out << "3d drag from " << w[0] << " " << w[1] << " to " << w[2] << " " << w[3] << "\n";
              } else if (verb == "hover") {
                int x = 0, y = 0;
                PositionOf(host, w, x, y);
                input->Hover(x, y);
                out << "3d hover at " << x << " " << y << "\n";
              } else if (verb == "key") {
                const std::string name = Arg(w, 0, "key");
                const TShortCut shortCut = TextToShortCut(name);
                if (!shortCut) throw EZqUsage("no key \"" + name + "\"");
                TShiftState shift;
                if (shortCut & scShift) shift.Include(ssShift);
                if (shortCut & scCtrl) shift.Include(ssCtrl);
                if (shortCut & scAlt) shift.Include(ssAlt);
                const uint16_t key = shortCut & ~(scShift | scCtrl | scAlt);
                const bool used = input->PressKey(key, shift);
                out << "key " << ShortCutToText(shortCut) << ": "
                    << (used ? std::string("used by a plug-in")
                             : input->LastKeyAction().empty() ? std::string("passed to the host")
                                                              : "the host " + input->LastKeyAction())
                    << "\n";
              } else if (verb == "popup") {
                TPopupMenu* menu = input->OpenPopup(Pixel(w, 0), Pixel(w, 1));
                if (!menu) throw EZqError("the host has no 3D-view popup menu");
                if (w.size() <= 2) {
                  DescribeMenu(*menu, out);
                  return;
                }
                const std::string caption = Rest(w, 2);
                TMenuItem* item = menu->GetItems()->Find(caption);
                if (!item) throw EZqError("no popup item \"" + caption + "\"");
                host.Dispatching([&] { item->Click(); });
                out << "clicked popup item \"" << caption << "\"\n";
              } else if (verb == "move") {
                const bool handled = input->MoveView(Number(w, 0, "dx"), Number(w, 1, "dy"), Number(w, 2, "dz"));
                out << "3d move: " << (handled ? "handled by a plug-in" : "the camera moved") << "\n";
              } else if (verb == "turn") {
                const bool handled = input->TurnView(Number(w, 0, "angle"));
                out << "3d turn: " << (handled ? "handled by a plug-in" : "the camera turned") << "\n";
              } else if (verb == "pixel") {
                int x = 0, y = 0;
                PixelOf(host, Number(w, 0, "scene x"), Number(w, 1, "scene y"), Number(w, 2, "scene z"), x, y);
                out << "pixel " << x << " " << y << "\n";
              } else if (verb == "point") {
                const GLPointClass p = host.View3D().GetOpenGL()->Find3DCoordinatesAtPos(Pixel(w, 0), Pixel(w, 1), 1.0f);
                out << "point " << FormatFloat("0.###", p.X()) << " " << FormatFloat("0.###", p.Y()) << " "
                    << FormatFloat("0.###", p.Z()) << "\n";
              } else if (verb == "selection") {
                TZqHostModelInstance* selected = input->Selected();
                out << "selection: " << (selected ? selected->GetName() : std::string("nothing")) << "\n";
              } else {
                throw EZqUsage("unknown view3d command \"" + verb + "\"");
              }
            }});

  tour.Add({"mouse", "mouse X Y", [input, &host](std::istringstream& in, std::ostream& out) {
              const std::vector<std::string> w = Words(in);
              if (w.size() != 2) throw EZqUsage("mouse takes a pixel X Y");
              input->PointAt(Pixel(w, 0), Pixel(w, 1));
              const TPoint screen = Mouse->GetCursorPos();
              const TPoint p = host.View3D().GetOpenGL()->ScreenToClient(screen);
              out << "mouse at " << p.X << " " << p.Y << " (screen " << screen.X << " " << screen.Y << ")\n";
            }});
  tour.Add({"visual", "visual N on|off | fog 0|1|2", [&host](std::istringstream& in, std::ostream& out) {
              const std::vector<std::string> w = Words(in);
              if (w.size() != 2) throw EZqUsage("visual takes an option and its state");
              IZqVisualOptionsRoot* options = host.GetVisualOptions();
              if (w[0] == "fog") {
                const int type = ParseInt(w[1], "fog type");
                if (type < 0 || type > 2) throw EZqUsage("a fog type is 0, 1 or 2");
                options->SetFogType(type);
                out << "visual fog " << options->GetFogType() << "\n";
                return;
              }
              const int number = ParseInt(w[0], "option number");
              if (number < 0) throw EZqUsage("an option number is not negative");
              if (w[1] != "on" && w[1] != "off") throw EZqUsage("an option is on or off, not \"" + w[1] + "\"");
              options->SetOption(number, w[1] == "on");
              out << "visual option " << number << (options->GetOption(number) ? " on" : " off") << "\n";
            }});
}
