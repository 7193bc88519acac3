/*
 * Walks the lines once, in order, carrying the current time from each time mark to the object
 * lines after it. An object line is matched to its element through ElementIndex, or makes one with
 * its profile, and may then add one state to it. The index is filled from the simulation first, so
 * elements already there go on receiving states. Frames are merged and values updated only once
 * all lines are in.
 */
#include "formats/VissimParser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZqCore/ZqStrings.h"

namespace {

// These keep the kinds apart in one ID range: number 5 stays 5 for a vehicle, becomes 1000005 when
// its field 3 is above 1, 2000005 for a signal and 3000005 for a signal with field 3 above 1.
constexpr int64_t kSignalOffset = 2000000, kSecondaryOffset = 1000000;

enum VissimKind { kVehicle, kPedestrian, kSignal };

std::string_view Field(const std::vector<std::string_view>& aFields, size_t aNumber) {
  return aNumber <= aFields.size() ? aFields[aNumber - 1] : std::string_view();
}
std::string_view DropFirst(std::string_view aText) { return aText.empty() ? aText : aText.substr(1); }
std::string_view DropLast(std::string_view aText) { return aText.empty() ? aText : aText.substr(0, aText.size() - 1); }

// A component that is not a number keeps the element's last value.
float NumberOr(std::string_view aText, float aLast) {
  double value = 0;
  return TryStrToFloat(aText, value) && std::isfinite(value) ? static_cast<float>(value) : aLast;
}

// The elements of the simulation by what finds them, each key keeping the
// first element in list order.
struct ElementIndex {
  std::unordered_map<std::string, ElementClass*> signals;  // by name, IDs above 1000000
  std::unordered_map<std::string, ElementClass*> others;   // by ID and name

  explicit ElementIndex(const FrameClass& aElements) {
    for (const auto& element : aElements.elementlist) Add(element.get());
  }
  // The ID holds no newline, so the first one ends it: ID 1 with name 23 and ID 12 with name 3 get
  // different keys.
  static std::string Key(int64_t aID, const std::string& aName) { return IntToStr(aID) + '\n' + aName; }
  void Add(ElementClass* aElement) {
    if (aElement->p_ID > kSecondaryOffset) signals.emplace(aElement->p_Name, aElement);
    others.emplace(Key(aElement->p_ID, aElement->p_Name), aElement);
  }
};

}  // namespace

Owned<SimulationClass> VissimParserClass::parse() {
  auto simulation = Create<SimulationClass>();
  parse(*simulation);
  return simulation;
}

void VissimParserClass::parse(SimulationClass& aSimulation) {
  std::ifstream in(p_filePath, std::ios::binary | std::ios::ate);
  if (!in) throw EZqError("Cannot open " + p_filePath);
  // The file was opened at its end, so tellg gives the size. A failed tellg gives -1, which
  // becomes 0 and is rejected by Read as an empty file.
  const auto size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  in.seekg(0);
  ImportLines lines(in);
  Read(lines, size, aSimulation);
  aSimulation.SetFileFullPath(p_filePath);
}

void VissimParserClass::ParseText(std::string_view aText, SimulationClass& aSimulation) {
  ImportLines lines(aText);
  Read(lines, aText.size(), aSimulation);
}

void VissimParserClass::Read(ImportLines& aLines, uint64_t aSize, SimulationClass& aSimulation) {
  constexpr double pi = std::numbers::pi;
  aSimulation.SetTimeUnit(_second);
  aSimulation.UpdateScaledTimeUnit();
  if (aSize == 0) throw EImportReadError();
  ImportProgress progress;
  ElementsClass& elements = *aSimulation.GetElements();
  ElementIndex index(elements);
  bool haveBase = false;
  double base = 0, now = -1;
  std::vector<std::string_view> fields;
  const double size = static_cast<double>(aSize);
  std::string_view line;
  while (aLines.Next(line)) {
    progress.Report(static_cast<double>(aLines.Consumed()) * 90 / size);
    SplitFields(line, ',', fields);

    if (fields[0] == "0") {
      const size_t comma = line.find(',');
      const double value = ImportNumber(comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1));
      // The first mark is the zero of the time line: marks 30 and 30.5 give 0 and 0.5.
      if (!haveBase) {
        base = value;
        haveBase = true;
      }
      now = value - base;
      continue;
    }
    // Lines of another kind, blank ones included, are dropped below before their numbers are
    // parsed, so they cannot raise an error.
    const std::string_view kindText = Field(fields, 2);
    VissimKind kind;
    if (kindText == "0")
      kind = kVehicle;
    else if (kindText == "1")
      kind = kPedestrian;
    else if (kindText == "2")
      kind = kSignal;
    else
      continue;
    int64_t number = ImportInteger(fields[0]);
    if (kind == kSignal) number += kSignalOffset;
    if (kind != kPedestrian && ImportInteger(Field(fields, 3)) > 1) number += kSecondaryOffset;
    const std::string typeName(DropLast(DropFirst(Field(fields, 4))));
    const std::string numberText = IntToStr(number);

    ElementClass* element = nullptr;
    std::string name;
    // A signal is found by name alone: lines with the same type name share one element, whose ID
    // comes from the first of them. Vehicles and pedestrians must match in ID and name, so a
    // number seen again with another type makes a new element.
    if (kind == kSignal) {
      name = typeName.empty() ? "Vissim Signal ID = " + numberText : "Vissim Signal " + typeName;
      auto found = index.signals.find(name);
      if (found != index.signals.end()) element = found->second;
    } else {
      name = std::string(kind == kVehicle ? "Vissim Vehicle" : "Vissim pedestrian") + " " + typeName + " ID = " + numberText;
      auto found = index.others.find(ElementIndex::Key(number, name));
      if (found != index.others.end()) element = found->second;
    }
    // The index reads p_ID and p_Name, so the element is added only after both are set; the
    // profile lookup likewise needs the type name in place.
    if (!element) {
      element = elements.NewElement(kind == kSignal ? "FixedElementClass" : "MovingElementClass");
      element->SetTypeName(kind == kSignal ? std::string("Vissim Signal") : typeName);
      element->p_Name = name;
      element->p_InstanceType->SetProfile(FindOrAddProfile(p_profiles, element->GetTypeName()));
      element->p_ID = number;
      index.Add(element);
    }
    StatesClass& states = element->p_States;
    const StateClass* last = states.Count() ? states.GetState(states.Count() - 1) : nullptr;
    // The first line of an element at a given time wins; lines before the first mark carry time
    // -1.
    if (last && last->p_Time == now) continue;

    const GLPointType lastPos = last ? last->GetPointPos() : GLPointType{};
    const GLPointType lastDir = last ? last->GetPointDir() : GLPointType{};
    // The second and third coordinates trade places in the state: 1, 2, 3 is stored as x 1, y 3, z
    // 2, so the fallbacks are crossed the same way.
    const float x = NumberOr(DropFirst(Field(fields, 5)), lastPos.x);
    const float y = NumberOr(Field(fields, 6), lastPos.z);
    const float z = NumberOr(DropLast(Field(fields, 7)), lastPos.y);
    const double a1 = NumberOr(Field(fields, 8), lastDir.x);
    const double a2 = NumberOr(Field(fields, 9), lastDir.y);
    GLPointType direction{0, 0, 0, 1};
    if (kind == kSignal)
      direction = {static_cast<float>(a1 + pi), static_cast<float>(-a2), 0, 1};
    else if (kind == kPedestrian)
      direction = {static_cast<float>(3 * pi / 2 - a1), 0, 0, 1};
    else
      direction = {static_cast<float>(3 * pi / 2 - a1), static_cast<float>(-a2), 0, 1};

    std::string value;
    if (kind == kSignal) {
      // The last flag set wins, so yellow and green together give Green, and no flag at all leaves
      // Red.
      value = "Red";
      if (DropFirst(Field(fields, 10)) == "1") value = "Red";
      if (DropFirst(Field(fields, 11)) == "1") value = "Yellow";
      if (DropLast(Field(fields, 12)) == "1") value = "Green";
    }
    // A missing field 22 reads as empty and fails this test too, so a line with fewer than 22
    // fields adds no state, though its element may already have been made.
    if (Field(fields, 22) != "0") continue;
    if (kind == kVehicle) {
      value.clear();
      if (Field(fields, 25) == "1") value = "LeftBlinker";
      if (Field(fields, 26) == "1") value = "RightBlinker";
      if (fields.size() >= 27) {
        // The rest of the line from field 27 on.
        size_t at = 0;
        // Field 27 starts after the 26th comma, which the size check guarantees. Only a remainder
        // of exactly 1 counts, so a 28th field rules Brake out.
        for (int commas = 0; commas < 26; ++commas) at = line.find(',', at) + 1;
        if (line.substr(at) == "1") value = "Brake";
      }
    } else if (kind == kSignal) {
      if (Field(fields, 25) == "1") value = "LeftGreen";
      if (Field(fields, 26) == "1") value = "RightGreen";
    }
    states.AddState(now, kind == kPedestrian ? std::string() : value, "", {x, z, y, 1}, direction, true);
  }
  progress.Report(70);
  progress.Report(90);
  aSimulation.MergeFrames();
  aSimulation.UpdateValues();
  aSimulation.SetFileFormat(_VISSIM_ANITXT);
}
