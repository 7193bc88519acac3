// A module apart from the player plug-in, as the host and other plug-ins
// are: it finds the player's interface through the host-held global by its
// IID and calls its 27 methods in slot order, writing what they answer.
#include <cstdio>

#include "ZqPluginCore/ZqSwarmcast.h"

// Returns 1 without touching the text when the plug-in or its interface can't be had, and 0 once
// the line is written. The model is only passed on to the player, to ask whether it is in use.
extern "C" __attribute__((visibility("default"))) int ReadSwarmcastSlots(char* text, int size,
                                                                         IZqThreeDeeStudio* model) {
  IZqSwarmcast* player = nullptr;
  if (!theMicroSimulationPlugin ||
      theMicroSimulationPlugin->QueryInterface(IZqSwarmcast::IID, reinterpret_cast<void**>(&player)) != S_OK ||
      !player)
    return 1;
  const double time = player->GetPlayTime();
  // Time, speed and loop are each written back with the value just read, so the setters run
  // without asking for a new setting.
  player->SetPlayTime(time);
  const double length = player->GetLength();
  const double speed = player->GetSpeed();
  player->SetSpeed(speed);
  const bool loop = player->GetLoop();
  player->SetLoop(loop);
  const bool exited = player->GetExited();
  const bool modelUsed = player->IsModelUsed(model);
  const bool sceneUsed = player->IsFBXSceneUsed(nullptr);
  // These states are read before the step, pause, play and stop calls below, so the text tells how
  // the player was found.
  const bool playing = player->IsMicroSimAnimationPlaying();
  const bool paused = player->IsMicroSimAnimationPaused();
  const bool canPlay = player->CanPlayMicroSimAnimation();
  player->NextStepMicroSimAnimation();
  player->PauseMicroSimAnimation();
  player->PlayMicroSimAnimation();
  player->PrevStepMicroSimAnimation();
  player->StopMicroSimAnimation();
  player->InitAnimation();
  player->OpenPlayList();
  player->LoseFocus(TPoint{-1, -1});
  player->ResizeToolbar();
  const int count = player->GetSimulationCount();
  // An index equal to the count is one past the last simulation, which probes the bounds; index 0
  // probes an empty list as well.
  const bool beyond = player->GetSimulation(count) != nullptr;
  const bool first = player->GetSimulation(0) != nullptr;
  const bool allow = player->GetAllowRecognizeMicroSimVehicle();
  const bool watch = player->getWatchFrontCar();
  // Flipped, read back and then restored, so a working pair prints two different digits.
  player->setWatchFrontCar(!watch);
  const bool watchAfter = player->getWatchFrontCar();
  player->setWatchFrontCar(watch);
  std::snprintf(text, static_cast<size_t>(size),
                "time %.2f, length %.2f, speed %.0f, loop %d, exited %d, model used %d, scene used %d, "
                "playing %d, paused %d, can play %d, simulations %d, first %d, beyond %d, allow %d, watch %d %d",
                time, length, speed, loop, exited, modelUsed, sceneUsed, playing, paused, canPlay, count, first,
                beyond, allow, watch, watchAfter);
  return 0;
}
