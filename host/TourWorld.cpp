// The tour's commands that build, show and run the host's world. Headings
// are in degrees: 0 faces +z, 90 faces +x.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "TerravoxHost.h"
#include "Tour.h"
#include "TourParsing.h"
#include "Windows/WinSvc.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Reads the tour's world commands and carries them out on the open project. A command function
// usually takes its words, ends them with a.Done(), looks up what they name, then changes or
// prints the world. The Find helpers throw when a name has no match, so their callers use the
// results unchecked. AddWorldCommands ties each function to its command word and usage line. Steps
// such as starting traffic, a simulation, a scenario or a drive run inside host.Dispatching. Keep
// new argument tests ahead of the call that makes an object, so that a refused command leaves
// nothing half made.
TZqHostWorld& WorldOf(TTerravoxHost& host) {
  if (!host.World()) throw EZqError("no project is open");
  return *host.World();
}

// The 3D models are searched before the character models, so a name used in both gives the 3D one.
// Callers that need one sort of model ask the result for its interface.
IZqModelResource* FindModel(TZqHostWorld& world, const std::string& name) {
  for (TZqHostThreeDeeModel* m : world.Models())
    if (m->GetName() == name) return m;
  for (TZqHostQuakeIII* m : world.QuakeIIIs())
    if (m->GetName() == name) return m;
  throw EZqError("no model named \"" + name + "\"");
}

TZqHostRoad& FindRoad(TZqHostWorld& world, const std::string& name) {
  for (const auto& r : world.Roads())
    if (r->GetName() == name) return *r;
  throw EZqError("no road named \"" + name + "\"");
}

TZqHostLane& FindLane(TZqHostRoad& road, int lane) {
  if (TZqHostLane* l = road.Lane(lane)) return *l;
  throw EZqError("road \"" + road.GetName() + "\" has no lane " + std::to_string(lane));
}

// Model instances come first, then roadside instances, then movers; of two objects sharing a name,
// the one in the earlier list is returned. A mover comes back as its base type, so a caller that
// needs a mover has to cast it.
TZqHostModelInstance* FindInstance(TZqHostWorld& world, const std::string& name) {
  for (const auto* list : {&world.ModelInstances(), &world.RoadsideInstances()})
    for (TZqHostModelInstance* i : *list)
      if (i->GetName() == name) return i;
  for (TZqHostMovingObject* m : world.Movers())
    if (m->GetName() == name) return m;
  throw EZqError("no object named \"" + name + "\"");
}

TZqHostCar& FindCar(TZqHostWorld& world, const std::string& name) {
  for (TZqHostCar* car : world.Cars())
    if (car->GetName() == name) return *car;
  throw EZqError("no car named \"" + name + "\"");
}

TZqHostScenario& FindScenario(TZqHostWorld& world, const std::string& name) {
  for (const auto& s : world.Scenarios())
    if (s->GetName() == name) return *s;
  throw EZqError("no scenario named \"" + name + "\"");
}

// The digits are tested before the conversion because stoul alone would take a sign or a 0x prefix
// and stop quietly at the first bad letter. Red ends up in the highest of the three bytes: FF8000
// gives 0xFF8000, which is 16744448.
uint32_t ParseColour(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EZqUsage("bad colour \"" + text + "\" (RRGGBB)");
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// The commands, one function each.

// The 3D model editor, not modal: open on a model until `model close`.
void ModelEditor(TTerravoxHost& host, bool open, TArgs& a, std::ostream& out) {
  if (!open) {
    a.Done();
    if (!host.ModelEditor()) throw EZqError("the model editor is not open");
    host.CloseModelEditor();
    out << "model editor closed\n";
    return;
  }
  const std::string name = a.Rest();
  if (name.empty()) throw EZqUsage("model edit takes a model name");
  TZqHostWorld& world = WorldOf(host);
  // Character models are not searched, so the name of one ends in the error below.
  for (TZqHostThreeDeeModel* m : world.Models())
    if (m->GetName() == name) {
      host.OpenModelEditor(m);
      out << "model editor on " << name << "\n";
      return;
    }
  throw EZqError("no 3D model named \"" + name + "\"");
}

void Model(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  // Add is verb 0 and carries on below; edit reaches ModelEditor with open true and close with
  // open false.
  if (const size_t verb = a.OneOf("model command", {"add", "edit", "close"}); verb > 0)
    return ModelEditor(host, verb == 1, a, out);
  const std::string name = a.Word("model name");
  const size_t kind = a.OneOf("model kind", {"car", "truck", "signal", "object", "character"});
  // Declarators in one statement are evaluated from left to right, so the words are read as
  // length, width, height. As arguments of one function call their order would not be fixed.
  const double l = a.Number("length"), w = a.Number("width"), h = a.Number("height");
  const uint32_t colour = ParseColour(a.Word("colour"));
  // Without a front overhang the origin lies halfway along the body.
  double front = l / 2;
  int group = -1;
  std::string picture;
  // Take gives an empty word at the end of the line, which ends the loop. The options may come in
  // any order, a repeated one replaces the earlier, and a word that is neither picture nor group
  // is read as the front overhang.
  for (std::string word = a.Take(); !word.empty(); word = a.Take()) {
    if (word == "picture") {
      picture = a.Word("picture file");
      continue;
    }
    if (word != "group") {
      front = ParseDouble(word, "front overhang");
      continue;
    }
    const std::string& named = a.Word("model group");
    const auto at = std::find(std::begin(kZqModelGroupNames), std::end(kZqModelGroupNames), named);
    if (at == std::end(kZqModelGroupNames)) throw EZqUsage("bad model group \"" + named + "\"");
    // The group's number is its position in kZqModelGroupNames, so reordering that table changes
    // what a group word selects.
    group = static_cast<int>(at - std::begin(kZqModelGroupNames));
  }
  if (l <= 0 || w <= 0 || h <= 0) throw EZqUsage("a model's length, width and height must be above 0");
  // The origin is the front axle: within the body, from its back to its front.
  if (front < 0 || front > l)
    throw EZqUsage("the front overhang must be 0 to the length " + FloatToStr(l) + ", not " + FloatToStr(front));
  TZqHostWorld& world = WorldOf(host);
  // The body is centred across x, stands on y 0 and runs along z from front - l to front. A length
  // of 4.5, width of 1.8 and overhang of 0.9 give x from -0.9 to 0.9 and z from -3.6 to 0.9.
  const TPoint3D min{-w / 2, 0, front - l}, max{w / 2, h, front};
  // In the order of the first four kind words, with object standing for Scenery. The fifth word,
  // character, is index 4 and must branch off before this table is indexed.
  static const int kinds[] = {ZqModelKind::Car, ZqModelKind::Truck, ZqModelKind::Signal, ZqModelKind::Scenery};
  if (kind == 4) {
    TZqHostQuakeIII* m = world.AddQuakeIII(name);
    m->SetBounds(min, max);
    m->SetColour(colour);
    m->SetPicture(picture);
    // The -1 set at the start means no group was named, and the model then keeps the group it was
    // made with.
    if (group >= 0) m->SetModelGroup(group);
  } else {
    TZqHostThreeDeeModel* m = world.AddModel(name, kinds[kind]);
    m->SetBounds(min, max);
    m->SetColour(colour);
    m->SetPicture(picture);
    if (group >= 0) m->SetModelGroup(group);
  }
  out << "model " << name << " added\n";
}

void Road(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("road command", {"add", "delete", "merge", "show"});
  if (verb == 3) {
    a.Done();
    int n = 0;
    for (const auto& road : WorldOf(host).Roads()) {
      // A road may have no base section, which prints as an empty name. The number in front is
      // counted afresh on each show, so it is a road's place in the list and not something the
      // road keeps.
      out << "road " << ++n << " \"" << road->GetName() << "\" length " << FloatToStr(road->GetLength())
          << " plan " << road->GetNumberOfPlanPoints() << " profile " << road->GetProfile()->GetNumberOfPoints()
          << " base \"" << (road->GetBaseSection() ? road->GetBaseSection()->GetName() : "") << "\""
          << (road->IsRiver() ? " river" : "") << "\n";
      for (TZqHostRoadThing* thing : road->Things())
        out << "  thing at " << FloatToStr(thing->GetDistance()) << " section \""
            << (thing->GetSection() ? thing->GetSection()->GetName() : "") << "\"\n";
    }
    return;
  }
  if (verb == 1) {
    const int index = a.Int("road number");
    a.Done();
    WorldOf(host).DeleteRoad(index);
    out << "road " << index << " deleted\n";
    return;
  }
  if (verb == 2) {
    const int into = a.Int("road number"), other = a.Int("road number");
    a.Done();
    WorldOf(host).MergeRoads(into, other);
    out << "road " << other << " merged into road " << into << "\n";
    return;
  }
  const std::string name = a.Word("road name");
  const bool curve = a.OneOf("straight or curve", {"straight", "curve"}) == 1;
  const double length = a.Number("road length");
  const double radius = curve ? a.Number("road radius") : 0;
  int lanes = 2;
  // The heading of 90 lays a road that gives no position along +x from the origin.
  double width = 3.5, x = 0, z = 0, heading = 90;
  const auto flag = [&] { return a.Peek() == "both" || a.Peek() == "river"; };
  // Tells whether the next word is an optional number, which is taken to be so when it is none of
  // at, both and river. In "road add A straight 100 at 0 0 90" the word at stops both reads below,
  // leaving 2 lanes of 3.5 m.
  const auto number = [&] { return a.More() && a.Peek() != "at" && !flag(); };
  if (number()) lanes = a.Int("lane count");
  if (number()) width = a.Number("lane width");
  // A word left here that is no flag has to be at; OneOf with a single choice makes it so, and all
  // three numbers must follow.
  if (a.More() && !flag()) {
    a.OneOf("at", {"at"});
    x = a.Number("x");
    z = a.Number("z");
    heading = a.Number("heading");
  }
  // Both: lanes each way, as a rig's road is.
  const int directions = a.More() && a.Peek() == "both" ? (a.Word("both"), 2) : 1;
  // The comma takes the word off the line and yields true. Both is looked for before river, so the
  // two flags are accepted in that order alone.
  const bool river = a.More() && a.Peek() == "river" && (a.Word("river"), true);
  a.Done();
  // The curvature below is 1 / radius, so 0 has to be refused first. A negative radius passes and
  // gives a negative curvature.
  if (curve && radius == 0) throw EZqUsage("a curve's radius must not be 0");
  // Runs the road's own size rule before the world is touched, and turns its error into a usage
  // error because the numbers came from the command line.
  try {
    TZqHostRoad::CheckSize(length, 1, lanes, directions);
  } catch (const EZqError& e) {
    throw EZqUsage(e.what());
  }
  TZqHostWorld& world = WorldOf(host);
  // The plan is a single piece given as length and curvature: a straight has curvature 0, a radius
  // of 200 gives 0.005. The heading is typed in degrees and passed on in radians.
  world.AddRoad(name, {x, 0, z}, DegToRad(heading), {{length, curve ? 1 / radius : 0}}, lanes, width, directions)
      ->SetRiver(river);
  out << (river ? "river " : "road ") << name << " added\n";
}

void Section(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("section command", {"add", "delete", "exchange", "show"});
  // Fetched ahead of the verbs' own words, so with no project open each section command fails here
  // whatever follows.
  TZqHostWorld& world = WorldOf(host);
  if (verb == 3) {
    a.Done();
    int n = 0;
    for (TZqHostSection* section : world.Sections())
      out << "section " << ++n << " \"" << section->GetName() << "\" lanes " << section->GetLeftLaneCount() << " "
          << section->GetRightLaneCount() << " width " << FloatToStr(section->GetLaneWidth())
          << (section->GetHasSidewalks() ? " sidewalks" : "") << "\n";
    return;
  }
  if (verb == 1) {
    const int index = a.Int("section number");
    a.Done();
    // The world passes over a section it lacks; the tour says so.
    if (!world.Section(index)) throw EZqUsage("No section " + std::to_string(index));
    world.DeleteSection(index);
    out << "section " << index << " deleted\n";
    return;
  }
  if (verb == 2) {
    const int from = a.Int("section number"), to = a.Int("section number");
    a.Done();
    world.ExchangeSection(from, to);
    out << "section " << from << " exchanged\n";
    return;
  }
  const std::string name = a.Word("section name");
  int left = 1, right = 1;
  double width = 3.5;
  bool sidewalks = false;
  // The options nest: a left count requires a right count, a width can follow only the two counts,
  // and sidewalks can follow only a width. With none of them the section has one lane each way,
  // 3.5 wide.
  if (a.More()) {
    left = a.Int("left lane count");
    right = a.Int("right lane count");
  }
  if (a.More()) width = a.Number("lane width");
  if (a.More()) {
    a.OneOf("sidewalks", {"sidewalks"});
    sidewalks = true;
  }
  a.Done();
  if (left < 0 || right < 0) throw EZqUsage("a section's lane counts must not be below 0");
  // Written as not above 0 rather than as at most 0, so that a NaN width is refused too.
  if (!(width > 0)) throw EZqUsage("a section's lane width must be above 0");
  // The section enters the world here, after its last test; adding it earlier would leave an empty
  // section behind when a count or width is refused.
  TZqHostSection* section = world.AddSection(name);
  section->SetLanes(left, right, width, sidewalks);
  out << "section " << name << " added\n";
}

void Intersection(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  a.OneOf("add", {"add"});
  const std::string name = a.Word("intersection name");
  const double x = a.Number("x"), z = a.Number("z"), radius = a.Number("radius");
  a.Done();
  // The centre is put at height 0; unlike a waypoint, an intersection does not take its height
  // from the ground.
  WorldOf(host).AddIntersection(name, {x, 0, z}, radius);
  out << "intersection " << name << " added\n";
}

void Waypoint(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  a.OneOf("add", {"add"});
  const double x = a.Number("x"), z = a.Number("z"), radius = a.Number("radius");
  // Each remaining word becomes one command of the waypoint, in the order typed; having none is
  // allowed.
  std::vector<std::string> commands;
  while (a.More()) commands.push_back(a.Word("command"));
  TZqHostWorld& world = WorldOf(host);
  world.AddWaypoint({x, world.GroundHeight(x, z), z}, radius, std::move(commands));
  out << "waypoint added\n";
}

void TerrainCommand(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const int nx = a.Int("node count across"), nz = a.Int("node count along");
  const double spacing = a.Number("spacing"), height = a.Number("height");
  a.Done();
  if (!host.Project()) throw EZqError("no project is open");
  // The one spacing is given for both directions, so the grid's cells are square. The terrain
  // belongs to the project, which is why the project is tested here and not the world.
  host.Project()->Terrain().SetGrid(nx, nz, spacing, spacing, height);
  out << "terrain " << nx << " x " << nz << " nodes, " << spacing << " m apart\n";
}

void Car(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  if (a.OneOf("car command", {"add", "trailer"}) == 1) {
    const std::string name = a.Word("car name"), model = a.Word("trailer model name or none");
    a.Done();
    TZqHostWorld& world = WorldOf(host);
    TZqHostCar& car = FindCar(world, name);
    // A null studio can mean two things: none was typed, which unhitches the trailer, or the model
    // is not a 3D one. The next line tells them apart, so a wrong model never unhitches a trailer
    // by accident.
    auto* studio = model == "none" ? nullptr : Supports<IZqThreeDeeStudio>(FindModel(world, model));
    if (model != "none" && !studio) throw EZqError("model \"" + model + "\" is no 3D model");
    host.Dispatching([&] { car.SetTrailerModel(studio); });
    out << "car " << name << (studio ? " pulls " + model : std::string(" pulls nothing")) << "\n";
    return;
  }
  const std::string name = a.Word("car name");
  const std::string model = a.Word("model name");
  const double x = a.Number("x"), z = a.Number("z"), heading = a.Number("heading");
  const double speed = a.More() ? a.Number("speed") : 0;
  a.Done();
  TZqHostCar::CheckSpeed(speed);  // before the car is made
  TZqHostWorld& world = WorldOf(host);
  IZqModelResource* resource = FindModel(world, model);
  auto* studio = Supports<IZqThreeDeeStudio>(resource);
  // A character model has no IZqThreeDeeStudio and fails the first half; signals and scenery have
  // one, and are left to IsVehicleKind to sort out. Both tests stand before CreateCar.
  if (!studio || !IsVehicleKind(studio->GetKind())) throw EZqError("model \"" + model + "\" is no vehicle");
  // The car is set down at the terrain's height under x and z. DegToRad turns a heading of 90,
  // facing +x, into about 1.571.
  TZqHostCar* car = world.CreateCar(resource, {x, world.GroundHeight(x, z), z}, DegToRad(heading));
  car->SetName(name);
  car->SetSpeedMS(speed);
  out << "car " << name << " added\n";
}

void Traffic(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb =
      a.OneOf("traffic command", {"add", "start", "pause", "resume", "stop", "reset", "clear", "refresh"});
  TZqHostWorld& world = WorldOf(host);
  if (verb == 0) {
    const std::string name = a.Word("car name");
    // Names are looked up as their words are read, since the lane cannot be found without its
    // road. An unknown model is therefore reported before the road word is looked at, and nothing
    // has changed by then.
    IZqModelResource* model = FindModel(world, a.Word("model name"));
    TZqHostRoad& road = FindRoad(world, a.Word("road name"));
    TZqHostLane& lane = FindLane(road, a.Int("lane"));
    const double t = a.Number("distance along the lane"), speed = a.Number("speed");
    a.Done();
    world.AddHostTraffic(name, model, lane, t, speed);
    out << "traffic car " << name << " added\n";
    return;
  }
  a.Done();
  // The verbs without arguments share one dispatch. The numbers follow the word list above, with
  // refresh as the default, so a new word has to be added to both.
  host.Dispatching([&] {
    switch (verb) {
      case 1: world.StartTraffic(); break;
      case 2: world.SetTrafficPaused(true); break;
      case 3: world.SetTrafficPaused(false); break;
      case 4: world.StopTraffic(); break;
      case 5: world.ResetTraffic(); break;
      case 6: world.ClearTraffic(); break;
      default: world.RefreshTraffic(); break;
    }
  });
  // Prints the command's words back from its line without the leading blanks. OneOf has accepted a
  // word by now, so there is a non-blank character for the search to find.
  out << "traffic " << a.Line().substr(a.Line().find_first_not_of(" ")) << "\n";
}

void Simulation(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("simulation command", {"start", "stop", "pause", "resume", "reset"});
  a.Done();
  TZqHostWorld& world = WorldOf(host);
  // Has to be read before the dispatch, because start and stop change the answer.
  const bool wasRunning = world.SimulationRunning();
  host.Dispatching([&] {
    switch (verb) {
      case 0: world.StartSimulation(); break;
      case 1: world.StopSimulation(); break;
      case 2: world.PauseSimulation(); break;
      case 3: world.ResumeSimulation(); break;
      default: world.ResetSimulation(); break;
    }
  });
  // In the order of the verb list, since the verb is the index.
  static const char* const done[] = {"started", "stopped", "paused", "resumed", "reset"};
  out << "simulation " << done[verb];
  // Whether it ran before shows who stopped it: a plug-in may have.
  if (verb < 2) out << (wasRunning ? " (it was running)" : " (it was stopped)");
  out << "\n";
}

void Drive(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const std::string name = a.Word("car name or none");
  a.Done();
  TZqHostWorld& world = WorldOf(host);
  // The word none is taken before any lookup, so a car of that name cannot be driven through this
  // command. A null car then means that the current drive ends.
  TZqHostCar* car = name == "none" ? nullptr : &FindCar(world, name);
  host.Dispatching([&] { car ? world.StartDrive(*car) : world.EndDrive(); });
  out << (car ? "driving " + name : std::string("nobody drives")) << "\n";
}

void Driver(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t what = a.OneOf("driver control", {"steering", "throttle", "brake", "clutch", "parkbrake", "gear",
                                                  "engine", "button", "show"});
  TZqHostMainDriver& driver = WorldOf(host).Driver();
  std::ostringstream said;
  if (what == 8) {
    a.Done();
    // What the driven car applied at its last step, after any plug-in's override.
    TZqHostCar* car = WorldOf(host).DrivenCar();
    out << "driver: car " << (car ? car->GetName() : std::string("none")) << ", mode " << driver.GetDriverMode();
    if (car)
      out << ", applied steering " << car->GetAppliedSteering() << ", throttle " << car->GetAppliedThrottle()
          << ", brake " << car->GetAppliedBrake();
    out << "\n";
    return;
  }
  // The first five controls take one number each, and their index selects the setter, the getter
  // and the printed name. The three tables must keep the order of the word list; a control added
  // to one alone would set one thing and report another.
  if (what < 5) {
    const double v = a.Number("value");
    a.Done();
    void (TZqHostMainDriver::*set[])(double) = {&TZqHostMainDriver::SetSteering, &TZqHostMainDriver::SetThrottle,
                                                &TZqHostMainDriver::SetBrake, &TZqHostMainDriver::SetClutch,
                                                &TZqHostMainDriver::SetParkBrake};
    double (TZqHostMainDriver::*get[])() = {&TZqHostMainDriver::GetSteering, &TZqHostMainDriver::GetThrottle,
                                            &TZqHostMainDriver::GetBrake, &TZqHostMainDriver::GetClutch,
                                            &TZqHostMainDriver::GetParkBrake};
    (driver.*set[what])(v);
    // What the driver took: values past the control's travel are held at its end.
    static const char* const names[] = {"steering", "throttle", "brake", "clutch", "parkbrake"};
    out << "driver " << names[what] << " " << FloatToStr((driver.*get[what])()) << "\n";
    return;
  } else if (what == 5) {
    const size_t gear = a.OneOf("gear", {"P", "R", "N", "D", "1", "2", "3", "4", "5"});
    a.Done();
    static const int automatic[] = {ZqDriverGear::Park, ZqDriverGear::Reverse, ZqDriverGear::Neutral,
                                    ZqDriverGear::Drive};
    // Indices 0 to 3 are P, R, N and D and go through the automatic table. From 4 on they are
    // manual gears, three above their number: the word 3 has index 6 and gives gear 3.
    if (gear < 4)
      driver.SetAutoGearBoxStatus(automatic[gear]);
    else
      driver.SetManualGear(static_cast<int>(gear) - 3);
  } else if (what == 6) {
    const bool on = a.OneOf("on or off", {"off", "on"}) == 1;
    a.Done();
    on ? driver.SetEngineOn() : driver.SetEngineOff();
  } else {
    const bool press = a.OneOf("press or release", {"release", "press"}) == 1;
    const int button = a.Int("button");
    a.Done();
    press ? driver.PressButton(button) : driver.ReleaseButton(button);
  }
  // Gear, engine and button commands end here with the words as typed; unlike the five controls
  // above, nothing is read back from the driver.
  out << "driver " << a.Line().substr(a.Line().find_first_not_of(" ")) << "\n";
}

// Without an answer the editor is shown, for a queued "expect form
// FormEventEditor ..." to work on.
void Editor(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  a.OneOf("open", {"open"});
  const std::string name = a.Word("event name");
  // Stays empty when neither ok nor cancel was typed, which is how EditEvent learns that it has no
  // answer ready.
  std::optional<int> answer;
  if (a.More()) answer = a.OneOf("ok or cancel", {"cancel", "ok"}) == 1 ? mrOk : mrCancel;
  a.Done();
  TZqHostWorld& world = WorldOf(host);
  // Event names are searched across all scenarios in list order and the first match is edited, so
  // an event in a later scenario with the same name cannot be reached from here.
  for (const auto& s : world.Scenarios())
    for (const auto& e : s->Events())
      if (e->GetName() == name) {
        // The lambda fills this in by reference, so the line printed afterwards depends on
        // Dispatching having run it before returning. Any result other than mrOk is reported as
        // cancel.
        int result = 0;
        host.Dispatching([&] { result = world.EditEvent(*e, answer); });
        out << "event editor on " << name << " closed with " << (result == mrOk ? "ok" : "cancel") << "\n";
        return;
      }
  throw EZqError("no event named \"" + name + "\"");
}

// Looks in the given scenario alone, so two scenarios may use the same event name without getting
// in each other's way.
TZqHostEvent& FindEvent(TZqHostScenario& scenario, const std::string& name) {
  for (const auto& e : scenario.Events())
    if (e->GetName() == name) return *e;
  throw EZqError("scenario \"" + scenario.GetName() + "\" has no event \"" + name + "\"");
}

void Scenario(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb =
      a.OneOf("scenario command", {"add", "event", "procedure", "start", "stop", "procedures", "object"});
  TZqHostWorld& world = WorldOf(host);
  // Stop is dealt with before the scenario name is read, as it takes none: it acts on whichever
  // scenario is running.
  if (verb == 4) {
    a.Done();
    if (!world.RunningScenario()) throw EZqUsage("no scenario is running");
    host.Dispatching([&] { world.StopScenario(); });
    out << "scenario stopped\n";
    return;
  }
  const std::string name = a.Word("scenario name");
  if (verb == 6) {
    TZqHostScenario& scenario = FindScenario(world, name);
    const std::string event = a.Word("event name");
    std::vector<IZqMovingObjectInstance*> instances;
    // The loop body runs before More is asked, so at least one instance is required. All names are
    // resolved to moving objects before the event is touched; one bad name leaves the event as it
    // was.
    do {
      const std::string instance = a.Word("instance name");
      auto* moving = dynamic_cast<TZqHostMovingObject*>(FindInstance(world, instance));
      if (!moving) throw EZqError("\"" + instance + "\" is no moving object");
      instances.push_back(moving);
    } while (a.More());
    TZqHostEvent& e = FindEvent(scenario, event);
    e.AddMovingObject(std::move(instances));
    // The object just added is the last one, so the count serves as its number: on an event that
    // had two, this prints moving object 3 and asks for the instances of number 3.
    out << "scenario " << name << " event " << event << " moving object " << e.GetMovingObjectCount() << " with "
        << e.GetMovingObjectInstanceCount(e.GetMovingObjectCount()) << " instance(s)\n";
    return;
  }
  if (verb == 0) {
    IZqModelResource* model = FindModel(world, a.Word("model name"));
    TZqHostRoad& road = FindRoad(world, a.Word("road name"));
    TZqHostLane& lane = FindLane(road, a.Int("lane"));
    a.Done();
    TZqHostScenario* scenario = world.AddScenario(name);
    // Its car stands at the start of its lane, driven by nobody yet.
    TZqHostCar* car = world.CreateCar(model, {}, 0);
    // The order of these two calls matters: the first gives the car its lane, at distance 0 and
    // speed 0, and the second takes the lane away again. Swapped, they would leave the car with a
    // lane.
    car->SetTraffic(&lane, 0, 0);
    car->SetTraffic(nullptr, 0, 0);
    car->SetName(name);
    scenario->SetCar(car);
    out << "scenario " << name << " added\n";
  } else if (verb == 1) {
    TZqHostScenario& scenario = FindScenario(world, name);
    const std::string event = a.Word("event name");
    const double start = a.Number("start time"), end = a.Number("end time");
    a.Done();
    scenario.AddEvent(world.GUIDs().Next(), event, start, end);
    out << "scenario " << name << " event " << event << " added\n";
  } else if (verb == 2) {
    TZqHostScenario& scenario = FindScenario(world, name);
    const std::string event = a.Word("event name");
    const std::string procedure = a.Word("procedure name");
    // The hex is turned into bytes before the scenario is changed. The bytes may contain zeros, so
    // the length is handed over beside the pointer and nothing may treat them as a C string.
    const std::string bytes = HexBytes(a.Word("hex data"), "hex data");
    a.Done();
    FindEvent(scenario, event).AddProcedure(procedure, bytes.data(), static_cast<int>(bytes.size()));
    out << "scenario " << name << " event " << event << " procedure " << procedure << " added\n";
  } else if (verb == 5) {
    // Each procedure the event carries, as plug-ins stored it.
    TZqHostScenario& scenario = FindScenario(world, name);
    const std::string event = a.Word("event name");
    a.Done();
    const TZqHostEvent& e = FindEvent(scenario, event);
    // The size comes before the bytes, and the blank between them is left out when there are none,
    // so an empty procedure's line ends in its 0.
    for (const TZqEventProcedure& p : e.Procedures())
      out << "procedure " << p.Name << " " << p.Data.size() << (p.Data.empty() ? "" : " ")
          << HexText(p.Data.data(), p.Data.size()) << "\n";
    out << "scenario " << name << " event " << event << " has " << e.Procedures().size() << " procedure(s)\n";
  } else {
    a.Done();
    TZqHostScenario& scenario = FindScenario(world, name);
    host.Dispatching([&] { world.StartScenario(scenario); });
    out << "scenario " << name << " started\n";
  }
}

void Pedestrians(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const bool line = a.OneOf("area or line", {"area", "line"}) == 1;
  const std::string name = a.Word("name");
  const double x0 = a.Number("X0"), z0 = a.Number("Z0"), x1 = a.Number("X1"), z1 = a.Number("Z1");
  a.Done();
  TZqHostWorld& world = WorldOf(host);
  // The two points go on in the order typed; they are neither sorted nor compared here.
  if (line)
    world.AddLine(name, x0, z0, x1, z1);
  else
    world.AddArea(name, x0, z0, x1, z1);
  out << (line ? "line " : "area ") << name << " added\n";
}

void Pedal(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const std::string name = a.Word("car name");
  const double torque = a.Number("torque");
  a.Done();
  TZqHostCar& car = FindCar(WorldOf(host), name);
  // Naming a car is enough to make it a pedal vehicle, and this is repeated on each later torque
  // for the same car. The conversion comes first so that the torque is set on a pedal vehicle.
  car.MakePedalVehicle();
  car.SetPedalTorque(torque);
  out << "pedal " << name << " torque " << FloatToStr(torque) << " N m\n";
}

// The machine's service table, as a rig's driver scan finds it.
void Service(TTerravoxHost&, TArgs& a, std::ostream& out) {
  const std::string name = a.Word("service name");
  const bool running = a.OneOf("service state", {"stopped", "running"}) == 1;
  a.Done();
  // Goes to a table outside the host's world, which is why the host parameter has no name and the
  // command works with no project open.
  ZqSetService({name, running, ""});
  out << "service " << name << (running ? " running" : " stopped") << "\n";
}

void Cluster(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const bool station = a.OneOf("cluster command", {"mode", "station"}) == 1;
  TZqHostWorld& world = WorldOf(host);
  if (!station) {
    const int mode = a.Int("mode");
    a.Done();
    // The number is handed on as typed; no range is tested in this function.
    world.Cluster().SetMode(mode);
    out << "cluster mode " << mode << "\n";
    return;
  }
  const std::string name = a.Word("station name");
  const std::string car = a.Word("car name");
  a.Done();
  world.Cluster().SetStation(name, &FindCar(world, car));
  out << "cluster station " << name << " drives " << car << "\n";
}

void Context(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("context command", {"add", "set"});
  TZqHostWorld& world = WorldOf(host);
  if (verb == 0) {
    const std::string name = a.Word("context name");
    a.Done();
    world.AddContext(name);
    out << "context " << name << " added\n";
  } else {
    const int n = a.Int("context number");
    a.Done();
    // Setting a context is dispatched, while adding one above is a plain call on the world.
    host.Dispatching([&] { world.SetCurrentContext(n); });
    out << "context " << n << " set\n";
  }
}

void Weather(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t field = a.OneOf("weather field", {"rain", "heaviness", "flakesize", "noisesize", "thickness"});
  TZqHostWeather& w = WorldOf(host).Weather();
  if (field == 0) {
    const bool on = a.OneOf("on or off", {"off", "on"}) == 1;
    a.Done();
    w.SetRain(on);
    out << "weather rain " << (on ? "on" : "off") << "\n";
    return;
  }
  const double v = a.Number("value");
  a.Done();
  // Heaviness and flake size are fractions; the noise size and thickness
  // are sizes, kept as singles.
  static const char* const names[] = {"rain", "heaviness", "flakesize", "noisesize", "thickness"};
  // Both ranges are written as not within, so NaN is refused. The upper limit for noise size and
  // thickness is there because a double beyond a float's range must not be cast to one below: 1e39
  // stops here, while 1e38 passes.
  if (field <= 2 ? !(v >= 0 && v <= 1) : !(v >= 0 && v <= std::numeric_limits<float>::max()))
    throw EZqUsage(std::string("weather ") + names[field] + (field <= 2 ? " must be 0 to 1" : " must be 0 or above") +
                   ", not " + FloatToStr(v));
  switch (field) {
    // Heaviness is passed on as a double; the other three are narrowed to float.
    case 1: w.SetHeaviness(v); break;
    case 2: w.SetFlakeSize(static_cast<float>(v)); break;
    case 3: w.SetNoiseSize(static_cast<float>(v)); break;
    default: w.SetThickness(static_cast<float>(v)); break;
  }
  out << "weather set\n";
}

void Custom(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  if (a.OneOf("custom command", {"add", "delete"}) == 1) {
    const std::string name = a.Rest();
    if (!host.Project()) throw EZqError("no project is open");
    TZqHostCustomObjectInstance* c = host.Project()->CustomObjects().Find(name);
    if (!c) throw EZqError("no custom object \"" + name + "\"");
    // The model tool's object is compared as an interface pointer, so the host object is first
    // seen through that same interface.
    IZqCustomObjectInstance& object = *c;
    // The model tool is closed first if it is open on this very object; otherwise it would go on
    // holding an object that the next step deletes. A tool open on another object is left alone.
    if (host.ModelTool() && host.ModelTool()->GetObject() == &object)
      host.CloseModelTool(false);
    host.Dispatching([&] { host.Project()->DeleteCustomObjectInstance(c); });
    out << "custom object " << name << " deleted\n";
    return;
  }
  const std::string className = a.Word("class name"), name = a.Word("name");
  // A custom object keeps singles: a number must still be one once narrowed.
  auto single = [&](const char* what) {
    // Narrowing comes before the test because a number can be finite as a double and not as a
    // float: 1e39 becomes infinity and is refused.
    const float v = static_cast<float>(a.Number(what));
    if (!std::isfinite(v)) throw EZqUsage(std::string(what) + " is too large for a single");
    return v;
  };
  // The height is typed here, whereas cars and placed instances take theirs from the ground.
  const float x = single("x"), y = single("y"), z = single("z");
  const bool keep = a.OneOf("keep or nokeep", {"nokeep", "keep"}) == 1;
  a.Done();
  if (!host.Project()) throw EZqError("no project is open");
  IZqCustomObjectInstance* c = host.Project()->CreateCustomObjectInstance(className, {x, y, z}, {}, keep);
  c->SetName(name);
  out << "custom object " << name << " added\n";
}

void DetailTool(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("detailtool command", {"show", "page", "close"});
  if (verb == 0) {
    a.Done();
    host.OpenDetailTool();
    out << "detail tool shown\n";
  } else if (verb == 2) {
    a.Done();
    host.CloseDetailTool();
    out << "detail tool closed\n";
  } else {
    const std::string caption = a.Rest();
    // Null until the tool is shown, so page has to come after show; it does not open the tool
    // itself.
    TZqHostDetailTool* tool = host.DetailTool();
    if (!tool) throw EZqError("the detail tool is not shown");
    TPageControl* pages = tool->PageControl;
    // Pages are matched by their full caption, and the first match becomes the active page. An
    // unknown caption leaves the active page as it was.
    for (int i = 0; i < pages->GetPageCount(); ++i)
      if (pages->GetPage(i)->GetCaption() == caption) {
        pages->SetActivePage(pages->GetPage(i));
        out << "detail tool page \"" << caption << "\"\n";
        return;
      }
    throw EZqError("the detail tool has no page \"" + caption + "\"");
  }
}

void ModelTool(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const size_t verb = a.OneOf("close, cancel or edit", {"close", "cancel", "edit"});
  a.Done();
  if (!host.ModelTool()) throw EZqError("the model tool is not open");
  if (verb == 2) {
    // Printed before the click, so that this line stands ahead of anything the button's handler
    // writes or raises.
    out << "model tool: edit\n";
    host.ModelTool()->ButtonEdit->Click();
    return;
  }
  const bool cancel = verb == 1;
  host.CloseModelTool(cancel);
  out << (cancel ? "model tool cancelled\n" : "model tool closed\n");
}

void WorldCommand(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  a.Done();
  if (!host.Project()) throw EZqError("no project is open");
  out << host.Project()->DescribeWorld();
}

// An instance, moving object or character placed by its model.
void Placed(const std::string& k, TTerravoxHost& host, TArgs& a, std::ostream& out) {
    // Serves three commands, told apart by k. Show, hide and delete are offered for instance
    // alone, so a verb above 0 implies that k is instance.
    const size_t verb = k == "instance" ? a.OneOf("instance command", {"add", "show", "hide", "delete"})
                                      : a.OneOf("add", {"add"});
  TZqHostWorld& world = WorldOf(host);
  const std::string name = a.Word("name");
  if (verb > 0) {
    a.Done();
    // This search also covers roadside instances and movers, so "instance hide" works on a moving
    // object as well.
    TZqHostModelInstance* instance = FindInstance(world, name);
    if (verb == 3)
      world.Remove(instance);
    else
      instance->SetVisible(verb == 1);
    // Built from the typed name and not from the object, which the delete branch has just removed
    // from the world.
    out << k << " " << name << (verb == 1 ? " shown" : verb == 2 ? " hidden" : " deleted") << "\n";
    return;
  }
  IZqModelResource* model = FindModel(world, a.Word("model name"));
  const double x = a.Number("x"), z = a.Number("z"), heading = a.Number("heading");
  a.Done();
  const TPoint3D at{x, world.GroundHeight(x, z), z};
  TZqHostModelInstance* instance = nullptr;
  if (k == "instance") {
    instance = world.AddModelInstance(model, at);
  } else if (k == "moving") {
    // Creating and listing are two steps for movers and characters, whereas AddModelInstance above
    // does with one call. The list chosen must suit the kind of object made.
    instance = world.CreateMovingObject(model, false);
    world.List(instance, TZqInstanceList::Moving);
  } else {
    // Tested before CreateCharacter, so a 3D model named by mistake leaves no character behind.
    auto* md3 = Supports<IZqQuakeIII>(model);
    if (!md3) throw EZqError("a character needs a character model");
    instance = world.CreateCharacter(md3, nullptr);
    world.List(instance, TZqInstanceList::Character);
  }
  // The three kinds meet here. A mover or character gets its place only now; an instance was added
  // at this point already and is simply set there again.
  instance->SetName(name);
  instance->SetPosition(at);
  instance->SetYawAngle(DegToRad(heading));
  out << k << " " << name << " added\n";
}

}  // namespace

void TZqTour::AddWorldCommands() {
  // Adapts a function taking host, arguments and output to the form Add wants. The action is
  // generic so that plain function pointers and bound ones both fit, and it is copied into the
  // handler because the handler outlives this call. The tour itself is captured by pointer.
  auto command = [this](const char* name, const char* usage, auto action) {
    Add(name, usage, [this, action](TArgs& a, std::ostream& out) { action(p_host, a, out); });
  };
  command("model",
          "model add NAME car|truck|signal|object|character L W H RRGGBB [FRONT] [group NAME] [picture FILE] | edit NAME | "
          "close",
          &Model);
  command("road",
          "road add NAME straight LEN [LANES [WIDTH]] [at X Z HEADING] [both] [river] | add NAME curve LEN RADIUS [LANES "
          "[WIDTH]] [at X Z HEADING] [both] [river] | delete N | merge INTO OTHER | show",
          &Road);
  command("section", "section add NAME [LEFT RIGHT [WIDTH [sidewalks]]] | delete N | exchange OLD NEW|0 | show",
          &Section);
  command("intersection", "intersection add NAME X Z RADIUS", &Intersection);
  command("waypoint", "waypoint add X Z RADIUS [COMMAND...]", &Waypoint);
  command("terrain", "terrain NX NZ SPACING HEIGHT", &TerrainCommand);
  command("car", "car add NAME MODEL X Z HEADING [SPEED] | trailer NAME MODEL|none", &Car);
  command("traffic", "traffic add NAME MODEL ROAD LANE T SPEED | start|pause|resume|stop|reset|clear|refresh",
          &Traffic);
  // The bound word becomes k in Placed, which compares it and prints it. A word other than
  // instance or moving is treated there as a character, so a misspelling would not be noticed.
  command("instance", "instance add NAME MODEL X Z HEADING | show|hide|delete NAME",
          std::bind_front(&Placed, "instance"));
  command("moving", "moving add NAME MODEL X Z HEADING", std::bind_front(&Placed, "moving"));
  command("character", "character add NAME MODEL X Z HEADING", std::bind_front(&Placed, "character"));
  command("simulation", "simulation start|stop|pause|resume|reset", &Simulation);
  command("drive", "drive NAME|none", &Drive);
  command("driver",
          "driver steering|throttle|brake|clutch|parkbrake V | gear P|R|N|D|1..5 | engine on|off | button "
          "press|release N | show",
          &Driver);
  command("editor", "editor open EVENT [ok|cancel]", &Editor);
  command("scenario",
          "scenario add NAME MODEL ROAD LANE | event S E START END | procedure S E NAME HEX | procedures S E | "
          "object S E INSTANCE... | start NAME | stop",
          &Scenario);
  command("pedestrians", "pedestrians area|line NAME X0 Z0 X1 Z1", &Pedestrians);
  command("pedal", "pedal CAR TORQUE", &Pedal);
  command("cluster", "cluster mode N | station NAME CAR", &Cluster);
  command("service", "service NAME running|stopped", &Service);
  command("context", "context add NAME | set N", &Context);
  command("weather", "weather rain|heaviness|flakesize|noisesize|thickness VALUE", &Weather);
  command("custom", "custom add CLASS NAME X Y Z keep|nokeep | delete NAME", &Custom);
  command("detailtool", "detailtool show | page CAPTION | close", &DetailTool);
  command("modeltool", "modeltool close | cancel | edit", &ModelTool);
  command("world", "world", &WorldCommand);
}
