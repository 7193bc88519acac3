// The scripted tour: a line-based script that drives the stand-in host as a
// user would, printing what happens. Each command is an entry of a table
// (name, usage line, action), a named function reading its words through
// TArgs (TourParsing.h); `help` prints the usages and an argument error, a
// word left over among them, quotes the command's. Blank lines and lines
// starting with # are skipped.
//
//   echo, plugins, objects, project, data, event, step, camera, paint,
//   snapshot, click, menu, scene, ribbon, logserver, expect, unload (Tour.cpp);
//   model, road, intersection, waypoint, terrain, car, traffic, instance,
//   moving, character, simulation, drive, scenario, context, weather, custom,
//   pedestrians, pedal, cluster, service, world (TourWorld.cpp); ini, udp,
//   file (TourFiles.cpp); trace (TourTrace.cpp); chatpeer (TourChatPeer.cpp);
//   form and its steps, one table (TourForms.cpp); pointcloud, planview,
//   profileeditor, sectioneditor, select, switch, compare
//   (TourPointCloud.cpp); view3d, the mouse and keys in the 3D view, mouse
//   and visual (TourInput.cpp); settings, services, load, helmdeck
//   (TourRigs.cpp); swarmcast (TourSwarmcast.cpp).
//
// A new verb goes into its file's table with its usage; a new form step
// into the table of TourForms.cpp.
//
// Headings are in degrees: 0 faces +z, 90 faces +x. `camera plan CX CZ M`
// centres the plan view (640 x 480, north up) on (CX, CZ) at M metres per
// pixel (0.0001 to 10000). A dialog the script did not expect fails the line
// that opened it. `expect form NAME do …` and `expect message TEXT do … =
// RESULT` run tour lines while the dialog is up; a `step` among them runs
// the due timers as the dialog's modal loop would (Vcl/HostClock.h), also
// for a dialog a timer handler opened.
// FILE names are relative to the output folder.
#pragma once

#include <istream>
#include <sstream>
#include <memory>
#include <string>

#include <functional>
#include <map>
#include <vector>

#include "TourParsing.h"
#include "ZqPluginCore/ZqBase.h"

class TTerravoxHost;
struct IZqPersistentObject;
class TScriptedDialogResponder;

// One command of the tour: its name, the usage line `help` prints and
// argument errors quote, and what it does with the rest of the line.
struct TZqTourCommand {
  std::string name;
  std::string usage;
  std::function<void(std::istringstream& in, std::ostream& out)> action;
};

class TZqTour;
// The renderer steps (HostRenderers.cpp).
void ZqAddRendererCommands(TZqTour& tour, TTerravoxHost& host);

class TZqTour {
 public:
  TZqTour(TTerravoxHost& host, std::string outFolder);
  ~TZqTour();
  // Runs every line; a failing line is reported and ends the tour.
  // Returns the number of failed lines (0 or 1).
  int Run(std::istream& script, const std::string& scriptName);
  // Runs one command; throws EZqError on a bad command.
  void Execute(const std::string& line);
  // Adds a command to the table (commands kept in files of their own).
  void Add(TZqTourCommand command);
  // Adds a command that reads its words through TArgs.
  void Add(std::string name, std::string usage, std::function<void(TArgs& args, std::ostream& out)> action);
  const std::vector<TZqTourCommand>& Commands() const { return p_commands; }
  // Usage lines of a command's steps (form's), which `help` prints after
  // the command's own.
  void AddSteps(const std::string& name, std::vector<std::string> usages) { p_steps[name] = std::move(usages); }
  const std::map<std::string, std::vector<std::string>>& Steps() const { return p_steps; }

 private:
  std::string OutPath(const std::string& name) const;

  // The built-in commands, one function each.
  void Echo(TArgs& a, std::ostream& out);
  void ListPlugins(TArgs& a, std::ostream& out);
  void Objects(TArgs& a, std::ostream& out);
  void ProjectCommand(TArgs& a, std::ostream& out);
  void Data(TArgs& a, std::ostream& out);
  void Event(TArgs& a, std::ostream& out);
  void StepCommand(TArgs& a, std::ostream& out);
  void Camera(TArgs& a, std::ostream& out);
  void Paint(TArgs& a, std::ostream& out);
  void Snapshot(TArgs& a, std::ostream& out);
  void Click(TArgs& a, std::ostream& out);
  void Menu(TArgs& a, std::ostream& out);
  void SceneCommand(TArgs& a, std::ostream& out);
  void Ribbon(TArgs& a, std::ostream& out);
  void LogServer(TArgs& a, std::ostream& out);
  void Expect(TArgs& a, std::ostream& out);
  void Unload(TArgs& a, std::ostream& out);
  void Help(TArgs& a, std::ostream& out);
  void AddBuiltInCommands();
  // The commands that build and run the host's world (TourWorld.cpp).
  void AddWorldCommands();
  void AddTraceCommand();  // TourTrace.cpp
  // Settings files, UDP listeners and the files of the output folder
  // (TourFiles.cpp).
  void AddFileCommands();
  // The point-cloud and editor commands (TourPointCloud.cpp).
  void AddPointCloudCommands();
  // The steering and brake unit on loopback, and user variables (TourUnitPeer.cpp).
  void AddUnitPeerCommands();
  // Settings, services, one module loaded and unloaded, the rig (TourRigs.cpp).
  void AddRigCommands();
  // The traffic-simulation player's clock (TourSwarmcast.cpp).
  void AddSwarmcastCommands();
  const TZqTourCommand* Find(const std::string& name) const;
  // A project object that keeps plug-in data, by kind word and name.
  IZqPersistentObject* FindPersistent(const std::string& kind, const std::string& name) const;

  TTerravoxHost& p_host;
  std::string p_outFolder;
  // The running script's folder, where its example files lie.
  std::string p_scriptFolder;
  // Answers the dialogs while the tour runs.
  std::unique_ptr<TScriptedDialogResponder> p_responder;
  std::vector<TZqTourCommand> p_commands;
  std::map<std::string, std::vector<std::string>> p_steps;
};
