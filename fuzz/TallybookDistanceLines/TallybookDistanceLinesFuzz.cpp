// The input's lines, three at a time, are a log event's distance lines
// ("ModelType_n", "Argument1_n", "Argument2_n"); "@tree" in a line stands
// for the scriptable tree's GUID text. The row of a car with a model must
// read back as CSV: its two column cells, then pairs of a label and a
// finite distance.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Scenarios.h"
#include "StoredLines.h"
#include "TallybookMain.h"
#include "TerravoxHost.h"
#include "ZqCore/ZqStrings.h"

namespace {

struct TWorld {
  std::ostringstream log;
  TTerravoxHost host{log};
  Owned<TTallybook> tallybook;
  TZqHostCar* car = nullptr;
  TZqHostEvent* logEvent = nullptr;
  std::string treeGuid;

  TWorld() {
    host.NewProject("Fuzz");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    TZqHostThreeDeeModel* model = host.World()->AddModel("Box");
    model->SetBounds({-1, 0, -2}, {1, 1, 2});
    car = host.Scene().AddCar("Car", 10, 0, 1);
    car->SetVehicleModel(model);
    TZqHostModelInstance* tree = host.World()->AddModelInstance(model, {3, 0, 6});
    tree->SetName("Tree, \"old\"");
    tree->SetScriptable(true);
    treeGuid = tree->GetGUID().ToString();
    TZqHostScenario* scenario = host.World()->AddScenario("Scenario");
    for (const char* name : {"A", "B,\"x\"\r", ""}) {
      TZqHostEvent* event = scenario->AddEvent(TGUID{}, name, 0);
      event->AddMovingObject(std::vector<IZqMovingObjectInstance*>{car, host.Scene().AddCar(std::string("In ") + name + "1", 50, 0, 1)});
      event->AddMovingObject(host.Scene().AddCar(std::string("In ") + name + "2", 80, 0, 2));
    }
    logEvent = scenario->AddEvent(TGUID{}, "Log", 0);
    TheLogExportOptions.masterInfo.exportLogContents.ExportIt = true;
    tallybook = Create<TTallybook>();
  }
};

// RFC 4180 cells of one record; false when the text is not one record.
bool ParseCsv(const std::string& row, std::vector<std::string>& cells) {
  cells.assign(1, {});
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    if (quoted) {
      if (c != '"') {
        cells.back().push_back(c);
      } else if (i + 1 < row.size() && row[i + 1] == '"') {
        cells.back().push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == ',') {
      cells.emplace_back();
      wasQuoted = false;
    } else if (c == '"' && cells.back().empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == '"' || c == '\r' || c == '\n' || wasQuoted) {
      return false;
    } else {
      cells.back().push_back(c);
    }
  }
  return !quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  LogExportShowMessage = [](const std::string&) {};
  StoreFuzzLines(*world.logEvent, data, size, world.treeGuid);
  world.tallybook->LogStartEvent(world.logEvent);
  std::vector<LogItemType> columns{*AllContents.Find("ID"), *AllContents.Find("Type")};
  TLogInstanceIdInformation info;
  std::string row = world.tallybook->BuildLogRow(columns, world.car, info);
  world.tallybook->LogStopEvent(world.logEvent);

  std::vector<std::string> cells;
  if (!ParseCsv(row, cells) || cells.size() < 2 || cells.size() % 2 != 0) std::abort();
  for (size_t i = 3; i < cells.size(); i += 2) {
    double distance = 0;
    if (!TryStrToFloat(cells[i], distance) || !(distance >= 0)) std::abort();
  }
  return 0;
}
