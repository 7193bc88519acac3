/*
 * Reads the stored texts of one distance line into a typed record and builds the label cell for
 * one event instance.
 */
#include "LogDistanceLines.h"

#include "TallybookMain.h"
#include "ZqCore/ZqStrings.h"

TDistanceLine ReadDistanceLine(const std::string& modelType, const std::string& argument1,
                               const std::string& argument2) {
  TDistanceLine line;
  line.IsEvent = modelType == "Event";
  line.Target = argument1;
  // A scene line ignores argument2 and keeps MovingObject at 0.
  if (line.IsEvent) line.MovingObject = StrToIntDef(argument2, 0);
  return line;
}

std::string EventLabelCell(const std::string& eventName, int movingObject, int instance) {
  std::string label = eventName + ".MovingObject" + std::to_string(movingObject) + ".Instance" + std::to_string(instance);
  if (label.find_first_of(",\"\r\n") == std::string::npos) return label;
  return QuotedCell(label);
}
