// The tour's point-cloud commands, and the host's plan-view form, road and
// section editors, selection pass and switches they show.
//
//   pointcloud load FILE...       loads point files into the point-cloud
//                                 plug-in's model, as another plug-in would
//   pointcloud show               "model: C cloud(s), R region(s), L location(s),
//                                 P picture(s), T tag(s), F configuration(s),
//                                 D road(s), S section(s)"
//   planview open|close|layers    the plan-view form and its layer menu
//   planview layer CAPTION on|off checks or unchecks a layer item
//   planview snapshot FILE        the form's 2D paint box as PNG
//   profileeditor open ROAD|close the road profile editor on a road
//   profileeditor repaints        how often its "PaintBoxVC" was repainted
//   sectioneditor open NAME|none  the section editor on a section, or none
//   sectioneditor close
//   select                        a selection pass of the 3D view
//   switch silent|presentation on|off
//   compare FILE FILE             fails unless the two files are byte-equal
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TerravoxHost.h"
#include "HostEditorForms.h"
#include "Sections.h"
#include "Tour.h"
#include "TourParsing.h"
#include "ZqCore/ZqStreams.h"
#include "ZqPluginCore/ZqPclModel.h"

namespace {

// The match is exact, so "On" or an empty word is refused. The name in what opens the message, as
// in: switch takes on or off, not "".
bool OnOff(const std::string& word, const char* what) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw EZqUsage(std::string(what) + " takes on or off, not \"" + word + "\"");
}

// Returns a usable model or throws, so callers need no null test. When several plug-ins support
// the interface, the first in the list is used. Both failures are EZqError rather than EZqUsage,
// because the words of the command were fine and only the host's state is not.
IZqPointsCloudModel* PointCloudModel(TTerravoxHost& host) {
  std::vector<IZqPointsCloudPlugin*> plugins = ObjectsSupporting<IZqPointsCloudPlugin>(&host);
  if (plugins.empty()) throw EZqError("no point-cloud plug-in is loaded");
  IZqPointsCloudModel* model = plugins.front()->_infGetModel();
  if (!model) throw EZqError("the point-cloud plug-in has no model: open a project first");
  return model;
}

// Binary mode keeps line ends as they are on disk, which a byte-for-byte comparison depends on.
// The whole file is held in memory.
std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EZqError("cannot read " + file);
  return ZqReadRest(in);
}

}  // namespace

// Each handler keeps only this and asks p_host for the model, form, editor or world again on every
// run, since one command can open or close what another uses. The tour must therefore outlive its
// handlers.
void TZqTour::AddPointCloudCommands() {
  Add("pointcloud", "pointcloud load FILE... | show", [this](TArgs& a, std::ostream& out) {
    const std::string verb = a.Take();
    if (verb == "load") {
      // Words end at blanks, so a file name containing one arrives here as two files. Each word
      // becomes a path of its own through OutPath.
      std::vector<std::string> files;
      while (a.More()) files.push_back(OutPath(a.Take()));
      if (files.empty()) throw EZqUsage("pointcloud load takes one or more files");
      IZqPointsCloudModel* model = PointCloudModel(p_host);
      int loaded = 0;
      p_host.Dispatching([&] {
        // Only the arrival of an information message is printed, not its text, and other kinds of
        // event are ignored. The count goes into a local declared outside because the outer lambda
        // returns nothing.
        loaded = model->infLoadPointCloudFromFiles(files, [&](IZqPclEvent* event) {
          if (event->GetTypeOfEvent() == pclEventType::_etInfoMessage) out << "point-cloud messages\n";
        });
      });
      out << "loaded " << loaded << " point cloud(s)\n";
    } else if (verb == "show") {
      a.Done();
      IZqPointsCloudModel* model = PointCloudModel(p_host);
      // Later kinds of the model's contents are appended to this list.
      std::vector<std::string> counts{std::to_string(model->infGetNumberOfNodes()) + " cloud(s)",
                                      std::to_string(model->infGetNumberOfRegions()) + " region(s)",
                                      std::to_string(model->infGetNumberOfLocations()) + " location(s)",
                                      std::to_string(model->infGetNumberOfPictureProxies()) + " picture(s)"};
      // These four counts come from a second interface that a model need not support; without it
      // the line ends after the pictures.
      if (auto* contents = Supports<IZqPclModelContents>(model)) {
        counts.push_back(std::to_string(contents->infGetNumberOfTags()) + " tag(s)");
        counts.push_back(std::to_string(contents->infGetNumberOfConfigurations()) + " configuration(s)");
        counts.push_back(std::to_string(contents->infGetNumberOfRoads()) + " road(s)");
        counts.push_back(std::to_string(contents->infGetNumberOfSections()) + " section(s)");
      }
      std::string line = "model: ";
      for (size_t i = 0; i < counts.size(); ++i) line += (i ? ", " : "") + counts[i];
      out << line << "\n";
    } else {
      throw EZqUsage("unknown pointcloud command \"" + verb + "\"");
    }
  });

  Add("planview", "planview open | close | layers | layer CAPTION on|off | snapshot FILE",
      [this](TArgs& a, std::ostream& out) {
        const std::string verb = a.Take();
        if (verb == "open") {
          a.Done();
          p_host.OpenPlanViewForm();
          out << "plan view opened\n";
          return;
        }
        if (verb == "close") {
          a.Done();
          p_host.ClosePlanViewForm();
          out << "plan view closed\n";
          return;
        }
        // Every verb below needs the open form, so with the form closed even an unknown verb gets
        // this error instead of the usage. open and close are handled above because they must work
        // without one.
        TZqHostPlanViewForm* form = p_host.PlanViewForm();
        if (!form) throw EZqError("the plan view is not open");
        if (verb == "layers") {
          a.Done();
          for (const auto& item : form->LayerItems())
            out << "layer " << item->GetName() << " \"" << item->GetCaption() << "\""
                << (item->GetChecked() ? " [x]" : " [ ]") << "\n";
        } else if (verb == "layer") {
          std::string rest = a.Rest();
          // Splitting at the last blank lets a caption contain blanks: "Road names off" splits at
          // index 10 into "Road names" and "off". A blank after the state leaves an empty last
          // word, which OnOff refuses.
          size_t blank = rest.find_last_of(' ');
          if (blank == std::string::npos) throw EZqUsage("planview layer takes a caption, then on or off");
          const std::string caption = rest.substr(0, blank);
          const bool on = OnOff(rest.substr(blank + 1), "planview layer");
          TZqHostPlanViewLayerItem* item = form->FindLayerItem(caption);
          if (!item) throw EZqError("the plan view has no layer \"" + caption + "\"");
          item->SetChecked(on);
          out << "layer \"" << caption << "\" " << (on ? "checked" : "unchecked") << "\n";
        } else if (verb == "snapshot") {
          // Rest lets the file name contain blanks. The name is printed as typed, so the output
          // line does not vary with the output folder.
          const std::string file = a.Rest();
          form->PaintBoxPlan->SaveToFile(OutPath(file));
          out << "plan view form written to " << file << "\n";
        } else {
          throw EZqUsage("unknown planview command \"" + verb + "\"");
        }
      });

  Add("profileeditor", "profileeditor open ROAD | close | repaints", [this](TArgs& a, std::ostream& out) {
    const std::string verb = a.Take();
    if (verb == "close") {
      a.Done();
      p_host.CloseVerticalCurveEditor();
      out << "profile editor closed\n";
      return;
    }
    if (verb == "repaints") {
      a.Done();
      TZqHostVerticalCurveEditor* editor = p_host.VerticalCurveEditor();
      if (!editor) throw EZqError("the profile editor is not open");
      out << "PaintBoxVC repainted " << editor->PaintBoxVC->GetInvalidateCount() << " time(s)\n";
      return;
    }
    // With close and repaints already returned, only open may go on; anything else stops before
    // the rest of the line is taken for a road name.
    if (verb != "open") throw EZqUsage("unknown profileeditor command \"" + verb + "\"");
    const std::string name = a.Rest();
    // Stays null both when there is no world and when no name matches, and the two cases share one
    // error. The loop does not stop at a match, so of several roads with the same name the last is
    // taken. The pointer is borrowed from the world.
    IZqRoad* road = nullptr;
    if (TZqHostWorld* world = p_host.World())
      for (const auto& r : world->Roads())
        if (r->GetName() == name) road = &*r;
    if (!road) throw EZqError("no road named \"" + name + "\"");
    p_host.OpenVerticalCurveEditor(road);
    out << "profile editor opened on road " << name << "\n";
  });

  Add("sectioneditor", "sectioneditor open NAME|none | close", [this](TArgs& a, std::ostream& out) {
    const std::string verb = a.Take();
    if (verb == "close") {
      a.Done();
      p_host.CloseSectionEditor();
      out << "section editor closed\n";
      return;
    }
    if (verb != "open") throw EZqUsage("unknown sectioneditor command \"" + verb + "\"");
    const std::string name = a.Rest();
    // Null is a valid argument here: "none" opens the editor without a section. The not-found test
    // must therefore stay inside the branch for real names. A section that is itself named "none"
    // cannot be picked, and among equal names the last wins.
    IZqSection* section = nullptr;
    if (name != "none") {
      if (TZqHostWorld* world = p_host.World())
        for (TZqHostSection* s : world->Sections())
          if (s->GetName() == name) section = s;
      if (!section) throw EZqError("no section named \"" + name + "\"");
    }
    p_host.OpenSectionEditor(section);
    out << "section editor opened " << (section ? "on section " + name : std::string("without a section")) << "\n";
  });

  Add("select", "select", [this](TArgs& a, std::ostream& out) {
    a.Done();
    const int hits = p_host.Select3D();
    // A negative result means that no pass ran, while 0 is a pass that hit nothing and prints "0
    // hit(s)".
    if (hits < 0)
      out << "selection pass skipped\n";
    else
      out << "selection pass: " << hits << " hit(s)\n";
  });

  Add("switch", "switch silent|presentation on|off", [this](TArgs& a, std::ostream& out) {
    // Take gives an empty word when one is missing, so "switch silent" reaches OnOff with "" and
    // gets its message.
    const std::string which = a.Take(), state = a.Take();
    a.Done();
    // The state is checked before the mode's name, and neither mode is touched until the state is
    // known to be valid.
    const bool on = OnOff(state, "switch");
    if (which == "silent")
      p_host.SetSilentMode(on);
    else if (which == "presentation")
      p_host.SetPresentationMode(on);
    else
      throw EZqUsage("switch takes silent or presentation");
    out << which << " mode " << (on ? "on" : "off") << "\n";
  });

  Add("compare", "compare FILE FILE", [this](TArgs& args, std::ostream& out) {
    const std::string a = args.Take(), b = args.Take();
    if (a.empty() || b.empty()) throw EZqUsage("compare takes two files");
    args.Done();
    // A difference is thrown, not printed, so that the step fails. Two empty files count as equal.
    // If neither file can be read, C++ leaves open which of them the error names, as the operands
    // have no fixed order.
    if (ReadWhole(OutPath(a)) != ReadWhole(OutPath(b))) throw EZqError(a + " and " + b + " differ");
    out << a << " and " << b << " are byte-equal\n";
  });
}
