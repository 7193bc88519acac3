// The distance lines a log event carries (its plug-in data under
// "ModelType_n", "Argument1_n", "Argument2_n"), as the rows read them.
#pragma once

#include <string>

struct TDistanceLine {
  bool IsEvent = false;  // to the instances of another event's moving object
  // The event's name, or the scene model's GUID text.
  std::string Target;
  // The moving object of the event, from 1; 0 when the text is no number.
  int MovingObject = 0;
};

TDistanceLine ReadDistanceLine(const std::string& modelType, const std::string& argument1,
                               const std::string& argument2);

// "<event>.MovingObject<k>.Instance<m>", bare; quoted with its quotes
// doubled when the name holds a comma, a quote or a line end, so the row
// keeps its cells.
std::string EventLabelCell(const std::string& eventName, int movingObject, int instance);
