// The input's first byte is the length of the event's procedure block (the
// bytes after it, as far as there are any); the rest, line by line, three
// at a time, is the event's "ModelType_n", "Argument1_n", "Argument2_n";
// "@tree" in a line stands for the scriptable tree's GUID text. The Log
// page opens on the event, every cell is read, and the lines it saves on
// closing must be numbered from 0 without gaps and name what the page
// offers.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "LogExportFrame.h"
#include "../TallybookDistanceLines/StoredLines.h"
#include "Scenarios.h"
#include "TallybookMain.h"
#include "TerravoxHost.h"
#include "Vcl/ComCtrls.h"
#include "ZqCore/ZqStrings.h"

namespace {

struct TWorld {
  std::ostringstream log;
  TTerravoxHost host{log};
  Owned<TTallybook> tallybook;
  TZqHostEvent* logEvent = nullptr;
  std::string treeGuid;
  Owned<TPageControl> actions;

  TWorld() {
    host.NewProject("Fuzz");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    TZqHostThreeDeeModel* model = host.World()->AddModel("Box");
    TZqHostModelInstance* tree = host.World()->AddModelInstance(model, {3, 0, 6});
    tree->SetName("Tree");
    treeGuid = tree->GetGUID().ToString();
    host.World()->AddModelInstance(model, {5, 0, 6})->SetName("Tree");
    TZqHostScenario* scenario = host.World()->AddScenario("Scenario");
    logEvent = scenario->AddEvent(TGUID{}, "Log", 0);
    TZqHostEvent* crossing = scenario->AddEvent(TGUID{}, "A", 0);
    crossing->AddMovingObject(host.Scene().AddCar("In A", 50, 0, 1));
    crossing->AddMovingObject(host.Scene().AddCar("In A 2", 80, 0, 2));
    scenario->AddEvent(TGUID{}, "", 0);
    tallybook = Create<TTallybook>();
    actions = Create<TPageControl>(nullptr);
    actions->SetName("ActionsPageControl");
  }
};

bool Offered(const TLogTargetList& list, const std::string& name) {
  for (const TLogTarget& target : list)
    if (target.name == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  IZqEvent& event = *world.logEvent;
  event.DeleteProcedure(TALLYBOOK_EVENT_PROCEDURE);
  size_t blockSize = size ? std::min<size_t>(data[0], size - 1) : 0;
  if (size) event.AddProcedure(TALLYBOOK_EVENT_PROCEDURE, data + 1, static_cast<int>(blockSize));
  size_t rest = size ? 1 + blockSize : 0;

  std::vector<std::string> lines = StoreFuzzLines(event, data + rest, size - rest, world.treeGuid);

  RaiseEvent<ZqEvent::EventEditorShow>(&world.host, &event, world.actions.get());
  TFrameLogExport* frame = world.tallybook->FrameLogExport();
  if (!frame) std::abort();
  int command = frame->ComboBoxSelectCommand->GetItemIndex();
  if (size ? command < 1 || command > 3 : command != 0) std::abort();
  if (frame->GetNumberOfLogLine() > static_cast<int>(lines.size() / 3 + 1)) std::abort();
  for (PVirtualNode node = frame->modelsGrid->GetFirst(); node; node = frame->modelsGrid->GetNextSibling(node))
    for (TColumnIndex column = 0; column < 4; ++column) frame->modelsGrid->GetText(node, column);
  TLogTargetList events = frame->p_eventList;
  RaiseEvent<ZqEvent::EventEditorClose>(&world.host, static_cast<TCustomForm*>(nullptr));

  size_t count = 0;
  while (!event.GetPluginData(TALLYBOOK_DATA_ID, "ModelType_" + std::to_string(count)).empty()) ++count;
  for (size_t n = 0; n < count + 2; ++n) {
    std::string suffix = std::to_string(n);
    std::string type = event.GetPluginData(TALLYBOOK_DATA_ID, "ModelType_" + suffix);
    std::string argument1 = event.GetPluginData(TALLYBOOK_DATA_ID, "Argument1_" + suffix);
    std::string argument2 = event.GetPluginData(TALLYBOOK_DATA_ID, "Argument2_" + suffix);
    if (n >= count) {
      if (!type.empty() || !argument1.empty() || !argument2.empty()) std::abort();
    } else if (type == "Event") {
      // Only events with moving objects keep their lines, numbered 1 to 2.
      if (!Offered(events, argument1) || (argument2 != "1" && argument2 != "2")) std::abort();
    } else if (argument1 != world.treeGuid && argument1.size() != 38) {
      std::abort();
    }
  }
  return 0;
}
