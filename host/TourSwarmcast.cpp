// The tour's swarmcast command: the traffic-simulation player's clock
// through the interface it publishes, and what it plays.
#include <ostream>

#include "Tour.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqMicroSim.h"
#include "ZqPluginCore/ZqSwarmcast.h"

namespace {

// Drives the traffic-simulation plug-in's player from the tour and prints its state after each
// command that succeeds. The handler reads the verb first and then fetches the player, which
// throws when no plug-in is loaded, so even show needs one. Each branch finishes its arguments
// before it calls the player, then control falls to the shared report. That report asks the player
// for clock, speed, loop and placements instead of echoing what was typed.
IZqSwarmcast& Player() {
  if (!theMicroSimulationPlugin) throw EZqError("swarmcast: the traffic-simulation player is not loaded");
  return *theMicroSimulationPlugin;
}

// Playing is asked first and wins if the player says yes to both; stopped is what remains when it
// says no to both.
const char* Status(IZqSwarmcast& aPlayer) {
  return aPlayer.IsMicroSimAnimationPlaying() ? "playing" : aPlayer.IsMicroSimAnimationPaused() ? "paused" : "stopped";
}

void Show(IZqSwarmcast& aPlayer, std::ostream& out) {
  out << "swarmcast " << Status(aPlayer) << ", time " << FormatFixed(aPlayer.GetPlayTime(), 2) << " of "
      << FormatFixed(aPlayer.GetLength(), 2) << ", speed " << FloatToStr(aPlayer.GetSpeed()) << " %, loop "
      << (aPlayer.GetLoop() ? "on" : "off") << "\n";
  for (int i = 0; i < aPlayer.GetSimulationCount(); ++i) {
    IZqMicroSimSimulation* simulation = aPlayer.GetSimulation(i);
    // A null entry is passed over but still uses up its number: if the second of three is null,
    // the lines read simulation 1 and simulation 3.
    if (!simulation) continue;
    double scale = 1, rotation = 0;
    TPoint3D at;
    simulation->GetPlacement(scale, rotation, at);
    out << "  simulation " << i + 1 << " \"" << simulation->GetSimulationName() << "\": "
        << simulation->GetElementCount() << " element(s), scale " << FloatToStr(scale) << ", rotation "
        << FormatFixed(rotation, 1) << ", at " << FormatFixed(at.x, 2) << " " << FormatFixed(at.y, 2) << " "
        << FormatFixed(at.z, 2) << "\n";
  }
}

}  // namespace

void TZqTour::AddSwarmcastCommands() {
  Add("swarmcast", "swarmcast init|play|pause|stop|time T|speed P|loop on|off|show", [](TArgs& a, std::ostream& out) {
    const size_t verb = a.OneOf("swarmcast command", {"init", "play", "pause", "stop", "time", "speed", "loop", "show"});
    IZqSwarmcast& player = Player();
    switch (verb) {
      case 0: a.Done(); player.InitAnimation(); break;
      case 1: a.Done(); player.PlayMicroSimAnimation(); break;
      case 2: a.Done(); player.PauseMicroSimAnimation(); break;
      case 3: a.Done(); player.StopMicroSimAnimation(); break;
      case 4: {
        const double t = a.Number("play time");
        a.Done();
        player.SetPlayTime(t);
        break;
      }
      case 5: {
        const double percent = a.Number("speed in per cent");
        a.Done();
        player.SetSpeed(percent);
        break;
      }
      case 6: {
        // Off is listed first so that the word's index is the flag itself: off gives 0, on gives
        // 1.
        const bool on = a.OneOf("loop", {"off", "on"}) == 1;
        a.Done();
        player.SetLoop(on);
        break;
      }
      default: a.Done(); break;
    }
    Show(player, out);
  });
}
