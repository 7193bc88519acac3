// The scripted tour: a line-based script that drives the stand-in host as a
// user would, printing what happens.
//
//   # comment                     blank lines and comments are skipped
//   echo TEXT                     prints TEXT
//   plugins                       lists the loaded plug-ins and their identity
//   objects {IID}                 lists registered objects answering the IID
//   project new NAME | save FILE | open FILE | close
//   data set ID KEY VALUE         plug-in data on the project (VALUE: rest of line)
//   data get ID KEY
//   event N                       raises event N (events without arguments)
//   step DT [COUNT]               advances the clock COUNT times by DT seconds
//   camera EX EY EZ LX LY LZ      puts the 3D view's eye and look-at point
//   paint                         paints the 3D and the plan view
//   snapshot 3d|plan FILE         writes what the view shows as PNG
//   ribbon                        the ribbon's groups and their buttons
//   click CAPTION                 clicks the ribbon button with that caption
//   scene road straight LENGTH [LANES [WIDTH]] | road curve LENGTH RADIUS [LANES [WIDTH]]
//   scene car NAME DISTANCE SPEED [LANE] | drive NAME|none | show
//                                 sets up and shows the scripted scene that steps move
//   logserver                     the log server's state and callbacks
//   expect message TEXT = RESULT  the next dialog is a message box containing
//                                 TEXT, answered ok|cancel|yes|no|abort|retry|ignore
//   expect form NAME = RESULT     the next dialog is the modal form NAME
//   expect open FILE | save FILE  the next file dialog gets FILE (in the output folder)
//   expect cancel KIND            the next dialog, of that kind (message, form,
//                                 open, save, folder, colour), is cancelled
//   unload                        unloads every plug-in
//
// A dialog the script did not expect fails the line that opened it.
//
// FILE names are relative to the output folder.
#pragma once

#include <istream>
#include <sstream>
#include <memory>
#include <string>

#include <functional>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

class TTerravoxHost;
class TScriptedDialogResponder;

// One command of the tour: its name, the usage line `help` prints and
// argument errors quote, and what it does with the rest of the line.
struct TZqTourCommand {
  std::string name;
  std::string usage;
  std::function<void(std::istringstream& in, std::ostream& out)> action;
};

// An argument the command cannot take; the tour adds the command's usage.
class EZqUsage : public EZqError {
 public:
  using EZqError::EZqError;
};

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
  const std::vector<TZqTourCommand>& Commands() const { return p_commands; }

 private:
  std::string OutPath(const std::string& name) const;

  void Expect(std::istringstream& in);
  void AddBuiltInCommands();
  // The commands that build and run the host's world (TourWorld.cpp).
  void AddWorldCommands();
  void AddTraceCommand();  // TourTrace.cpp
  const TZqTourCommand* Find(const std::string& name) const;

  TTerravoxHost& p_host;
  std::string p_outFolder;
  // Answers the dialogs while the tour runs.
  std::unique_ptr<TScriptedDialogResponder> p_responder;
  std::vector<TZqTourCommand> p_commands;
};
