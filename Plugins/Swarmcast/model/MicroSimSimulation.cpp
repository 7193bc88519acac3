/*
 * Keeps a simulation's elements and their timed states, first in frames and then in one merged
 * list, and prepares, splits, filters, draws and stops them. MergeFrames moves the frames'
 * elements into p_Elements; UpdateValues then brings positions to metres and directions to radians
 * before it derives step, centre, duration and scaled time unit. SplitInFrames goes the other way
 * and moves the states back into new frames. The plan view and host model methods walk p_Elements,
 * and p_BasicTransform places the drawing. Containers own their children, which hold plain back
 * pointers, so adding goes through the methods that set these.
 */
#include "model/MicroSimSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqCore/ZqStrings.h"

// ---------------------------------------------------------------- frames

FrameClass::~FrameClass() = default;

ElementClass* FrameClass::GetElement(int aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount()) return nullptr;
  return elementlist[static_cast<size_t>(aIndex)].get();
}

// Compares addresses, not names or IDs; -1 when the frame does not hold this very object.
int FrameClass::IndexOf(const ElementClass* aElement) const {
  for (size_t i = 0; i < elementlist.size(); ++i)
    if (elementlist[i].get() == aElement) return static_cast<int>(i);
  return -1;
}

// Takes ownership and sets the back pointer; aElement must not be null, as it is dereferenced at
// once.
void FrameClass::Add(Owned<ElementClass> aElement) {
  aElement->Parent = this;
  elementlist.push_back(std::move(aElement));
}

Owned<ElementClass> FrameClass::RemoveElement(int aIndex) {
  if (aIndex < 0 || aIndex >= GetCount()) return nullptr;
  // Moved out before the erase, which would otherwise destroy the element along with its slot.
  Owned<ElementClass> element = std::move(elementlist[static_cast<size_t>(aIndex)]);
  elementlist.erase(elementlist.begin() + aIndex);
  element->Parent = nullptr;
  return element;
}

ElementClass* FrameClass::NewElement(const std::string& aClassName) {
  Owned<ElementClass> element;
  if (aClassName == "MovingElementClass")
    element = Create<MovingElementClass>();
  else if (aClassName == "ImageElementClass")
    element = Create<ImageElementClass>();
  else
    element = Create<FixedElementClass>();
  Add(std::move(element));
  // The move above emptied the local pointer, so the result is read from the list. The frame stays
  // the owner.
  return elementlist.back().get();
}

// Null until AddFrame has set parent. ElementsClass overrides this, as it has no FramesClass above
// it and knows its simulation directly.
SimulationClass* FrameClass::GetSimulation() const { return parent ? parent->parent : nullptr; }

// The number is the count of names in use, not the first free one: with "Car" and "Car (1)" in the
// frame, "Car" gives n = 2 and so "Car (2)". aExcept lets an element be renamed without counting
// its own present name.
std::string FrameClass::UniqueElementName(const std::string& aName, const ElementClass* aExcept) const {
  int n = 0;
  for (const auto& other : elementlist) {
    if (other.get() == aExcept) continue;
    const std::string& name = other->p_Name;
    if (name == aName) ++n;
    if (name.starts_with(aName) && name.ends_with(")")) ++n;
  }
  return n > 0 ? aName + " (" + IntToStr(n) + ")" : aName;
}

std::string FrameClass::UniqueReadName(const std::string& aName) {
  int n = 0;
  // In the sorted set the names that begin with aName stand next to each other from lower_bound
  // on, so the walk can end at the first that does not.
  for (auto at = p_ReadNames.lower_bound(aName); at != p_ReadNames.end() && at->starts_with(aName); ++at) {
    if (*at == aName) ++n;
    if (at->ends_with(")")) ++n;
  }
  std::string name = n > 0 ? aName + " (" + IntToStr(n) + ")" : aName;
  // The finished name goes in, not the one asked for, so that the next read of the same name
  // counts this one too: "Car", "Car", "Car" become "Car", "Car (1)", "Car (2)".
  p_ReadNames.insert(name);
  return name;
}

void FramesClass::AddFrame(Owned<FrameClass> aFrame) {
  aFrame->parent = this;
  framelist.push_back(std::move(aFrame));
}

FrameClass* FramesClass::GetFrame(int aIndex) const {
  if (aIndex < 0 || aIndex >= count()) return nullptr;
  return framelist[static_cast<size_t>(aIndex)].get();
}

// ---------------------------------------------------------------- simulation

SimulationClass::SimulationClass()
    : TXMLObject("Simulation"),
      p_Elements(Create<ElementsClass>(this)),
      p_Frames(Create<FramesClass>(this)),
      p_BasicTransform(std::make_unique<SpatialTransformationClass>()),
      p_SimulationCenter(Create<XML3DPointClass>("Center")),
      p_Translation(Create<XML3DPointClass>("Translation")),
      p_UserCar(Create<MovingElementClass>()) {
  // Radians are the starting assumption; UpdateValues converts directions only when angularUnit
  // has been changed to something else.
  p_BasicTransform->angularUnit = _Radian;
  p_UserCar->p_IsDriver = true;
  // The user car is not in p_Elements and gets no Parent here, so it is given its simulation
  // directly.
  p_UserCar->p_OwnerSimulation = this;
}

SimulationClass::~SimulationClass() = default;

int32_t SimulationClass::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IZqMicroSimSimulation, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

IZqMicroSimElement* SimulationClass::GetElement(int aIndex) { return p_Elements->GetElement(aIndex); }

// The stored pointer is kept while watching is off and merely not handed out. p_FrontCar is a
// plain pointer that owns nothing.
IZqMicroSimElement* SimulationClass::GetFrontCar() {
  return p_WatchFrontCar ? p_FrontCar : nullptr;
}

// Converts by the unit's ratio divided by the time scale: with a ratio of 60 and a scale of 2, 10
// becomes 10 * (60 / 2) = 300. p_TimeScale must not be 0.
double SimulationClass::ToSimulationTime(double aValue) const {
  return aValue * (UNIT_TO_SEC_RATIO[static_cast<size_t>(p_TimeUnit)] / p_TimeScale);
}

// Looks for the unit whose ratio equals p_TimeUnit's ratio times the scale. Without an exact match
// between two units it takes the nearer one and changes p_TimeScale to fit. With ratios 1 and 60
// as neighbours, an own ratio of 1 and a scale of 50, e is 50; it lies 49 from one and 10 from the
// other, so the second is chosen and the scale becomes 60. The table must ascend from _nanosecond
// to _year.
void SimulationClass::UpdateScaledTimeUnit() {
  if (p_TimeScale == 1) {
    p_ScaledTimeUnit = p_TimeUnit;
    return;
  }
  const auto& R = UNIT_TO_SEC_RATIO;
  const double own = R[static_cast<size_t>(p_TimeUnit)];
  const double e = own * p_TimeScale;
  // The bounds start crossed over, so the "between" test below cannot succeed before the loop has
  // found a unit on either side of e.
  size_t lower = _year, upper = _nanosecond;
  auto choose = [&](size_t u) {
    p_ScaledTimeUnit = static_cast<TimeUnitType>(u);
    p_TimeScale = R[u] / own;
  };
  for (size_t u = _nanosecond; u <= _year; ++u) {
    if (e == R[u]) {
      p_ScaledTimeUnit = static_cast<TimeUnitType>(u);
      return;
    }
    if (e > R[u]) {
      lower = u;
      if (u == _year) upper = u;
    }
    if (e < R[u]) {
      upper = u;
      if (u == _nanosecond) lower = u;
    }
    if (R[lower] < e && e < R[upper]) {
      choose(std::abs(e - R[lower]) < std::abs(R[upper] - e) ? lower : upper);
      return;
    }
  }
  // An e above the ratio of _year has left both bounds at _year, which is then chosen.
  if (lower == upper) choose(lower);
}

// Joins elements that share an ID across frames. The first one met survives with its own name,
// mesh and other fields; later ones only hand over their states and are freed with their frames.
void SimulationClass::MergeFrames() {
  std::vector<Owned<ElementClass>> merged;  // ascending ID
  auto byID = [](const Owned<ElementClass>& e, int64_t id) { return e->p_ID < id; };
  for (auto& frame : p_Frames->framelist) {
    for (auto& element : frame->elementlist) {
      // merged stays sorted by ID, so one binary search gives both the match, if there is one, and
      // the place to insert.
      auto at = std::lower_bound(merged.begin(), merged.end(), element->p_ID, byID);
      if (at != merged.end() && (*at)->p_ID == element->p_ID) {
        for (auto& state : element->p_States.TakeAll()) (*at)->p_States.Append(std::move(state));
      } else {
        // Leaves a null slot in the frame's list, which nothing reads before ClearAndFree drops
        // the frames.
        merged.insert(at, std::move(element));
      }
    }
  }
  p_Frames->ClearAndFree();
  for (auto& element : merged) {
    // Frames may come out of time order; states keep file order within a time.
    element->p_States.SortByTime();
    // Add makes p_Elements the new Parent. Elements already in p_Elements stay and are not matched
    // by ID.
    p_Elements->Add(std::move(element));
  }
}

namespace {

// Goes element by element, so times do not ascend over the whole walk. The action may change the
// states although the frame is const.
template <class F>
void ForEachState(const FrameClass& aFrame, F&& aAction) {
  for (const auto& element : aFrame.elementlist)
    for (int i = 0; i < element->p_States.Count(); ++i) aAction(*element->p_States.GetState(i));
}

}  // namespace

// Units are converted first because SetCenter works on the positions as they then stand. Each unit
// field is reset after its conversion, so a second call does not scale the values again. A centre
// or duration that is already set is kept. With no elements nothing is changed, not even the
// units.
void SimulationClass::UpdateValues() {
  if (p_Elements->GetCount() == 0) return;
  if (p_LengthUnit != _Meter) {
    size_t unit = static_cast<size_t>(p_LengthUnit);
    // A unit beyond the table leaves the positions as they are, with a ratio of 1.
    double ratio = unit < UNIT_TO_LENGTH_RATIO.size() ? UNIT_TO_LENGTH_RATIO[unit] : 1;
    ForEachState(*p_Elements, [&](StateClass& s) {
      GLPointType p = s.GetPointPos();
      p.x = static_cast<float>(p.x * ratio);
      p.y = static_cast<float>(p.y * ratio);
      p.z = static_cast<float>(p.z * ratio);
      s.SetPointPos(p);
    });
    p_LengthUnit = _Meter;
  }
  if (p_BasicTransform->angularUnit != _Radian) {
    ForEachState(*p_Elements, [&](StateClass& s) {
      GLPointType d = s.GetPointDir();
      d.x = static_cast<float>(DegToRad(d.x));
      d.y = static_cast<float>(DegToRad(d.y));
      d.z = static_cast<float>(DegToRad(d.z));
      s.SetPointDir(d);
    });
    p_BasicTransform->angularUnit = _Radian;
  }
  CalculateStep();
  ResetTabFilter();
  if (p_BasicTransform->CenterNotInitialized()) SetCenter();
  if (p_Duration == 0) SetSimDuration();
  UpdateScaledTimeUnit();
}

// The mean gap between neighbouring states over all elements: times 0, 1, 2 and 0, 4 give (1 + 1 +
// 4) / 3 = 2. Without an element of two or more states, p_Step keeps its value.
void SimulationClass::CalculateStep() {
  double sum = 0;
  long count = 0;
  for (const auto& element : p_Elements->elementlist)
    for (int i = 1; i < element->p_States.Count(); ++i) {
      sum += element->p_States.GetState(i)->p_Time - element->p_States.GetState(i - 1)->p_Time;
      ++count;
    }
  if (count > 0) p_Step = sum / static_cast<double>(count);
}

// Lists every element by its own index, so a filter set before is lost.
void SimulationClass::ResetTabFilter() {
  p_TabFilter.resize(static_cast<size_t>(p_Elements->GetCount()));
  for (size_t i = 0; i < p_TabFilter.size(); ++i) p_TabFilter[i] = static_cast<int>(i);
}

// Takes the middle of the box around all state positions, not their average, so many states in one
// spot do not pull the centre there. The Y variables hold the world's z, as the plan lies in x and
// z.
void SimulationClass::SetCenter() {
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  ForEachState(*p_Elements, [&](StateClass& s) {
    GLPointType p = s.GetPointPos();
    minX = std::min(minX, static_cast<double>(p.x));
    maxX = std::max(maxX, static_cast<double>(p.x));
    minY = std::min(minY, static_cast<double>(p.z));
    maxY = std::max(maxY, static_cast<double>(p.z));
  });
  if (minX > maxX) return;  // no states
  p_BasicTransform->p_center = GLPointType{static_cast<float>(minX + (maxX - minX) / 2), 0,
                                           static_cast<float>(minY + (maxY - minY) / 2), 0};
}

// This is the latest state time, not the span from first to last: states from 5 to 20 give 20.
// Without states it is 0.
void SimulationClass::SetSimDuration() {
  double latest = 0;
  ForEachState(*p_Elements, [&](StateClass& s) { latest = std::max(latest, s.p_Time); });
  p_Duration = latest;
}

// Shifts all elements by one amount, the first state time of the first element that has states, so
// their timing against each other is kept: 12, 13, 14 become 0, 1, 2. p_Duration and p_TimeStart
// are not adjusted.
void SimulationClass::TrimTimes() {
  double first = 0;
  bool found = false;
  for (const auto& element : p_Elements->elementlist)
    if (element->p_States.Count() > 0) {
      first = element->p_States.GetState(0)->p_Time;
      found = true;
      break;
    }
  if (!found) return;
  ForEachState(*p_Elements, [&](StateClass& s) { s.p_Time -= first; });
}

void SimulationClass::GenerateDirectionVectors() {
  for (const auto& element : p_Elements->elementlist) element->GenerateDirectionVectors();
}

// Frame a takes the states from a * aInterval up to but not including (a + 1) * aInterval. A
// duration of 10 and an interval of 4 give last = 2, so frames start at 0, 4 and 8. p_Duration
// must cover the latest state, as states beyond the last frame are freed on return. New frames are
// added after those already in p_Frames.
void SimulationClass::SplitInFrames(double aInterval) {
  ZQ_ASSERT(aInterval > 0);
  const double last = std::floor(p_Duration / aInterval);
  auto& elements = p_Elements->elementlist;
  // Refuse before anything moves, so a refused split loses nothing.
  for (const auto& element : elements) {
    bool splittable = dynamic_cast<MovingElementClass*>(element.get()) ||
                      dynamic_cast<FixedElementClass*>(element.get());
    // Testing the first state is enough because states are in time order: if it falls past the
    // last frame, the others do too and no copy would be needed.
    if (!splittable && element->p_States.Count() > 0 &&
        element->p_States.GetState(0)->p_Time < (last + 1) * aInterval)
      throw EZqError("Cannot make ElementClass instance");
  }
  std::vector<std::vector<Owned<DeterminedStateClass>>> states;
  // One cursor per element into its states. It only moves forward, so each state is handed out
  // once; this needs the ascending times that MergeFrames leaves.
  std::vector<size_t> next(elements.size(), 0);
  for (const auto& element : elements) {
    int n = element->p_States.Count();
    // Marked before the states are moved out, so that the flag travels with the state into
    // whichever frame receives it.
    if (n > 0) element->p_States.GetState(n - 1)->p_lastState = true;
    states.push_back(element->p_States.TakeAll());
  }
  for (double a = 0; a <= last;) {
    auto frame = Create<FrameClass>();
    frame->time = a * aInterval;
    frame->duration = aInterval;
    const double end = (a + 1) * aInterval;
    double following = std::numeric_limits<double>::infinity();
    for (size_t e = 0; e < elements.size(); ++e) {
      ElementClass* copy = nullptr;
      while (next[e] < states[e].size() && states[e][next[e]]->p_Time < end) {
        // The copy is made at the first state that falls into the frame, so a frame lists only
        // elements with a state in it.
        if (!copy) {
          const ElementClass& from = *elements[e];
          copy = frame->NewElement(dynamic_cast<const MovingElementClass*>(&from)
                                       ? "MovingElementClass" : "FixedElementClass");
          copy->p_Name = from.p_Name;
          copy->p_Mesh3D = from.p_Mesh3D;
          copy->p_Description = from.p_Description;
          copy->p_ID = from.p_ID;
          copy->SetTypeName(from.GetTypeName());
          copy->p_Loop = from.p_Loop;
        }
        copy->p_States.Append(std::move(states[e][next[e]++]));
      }
      // The index of the frame where the earliest remaining state belongs. With an interval of 10
      // and the next state at 95 it is 9, and the loop jumps there directly.
      if (next[e] < states[e].size())
        following = std::min(following, std::floor(states[e][next[e]]->p_Time / aInterval));
    }
    if (frame->GetCount() > 0) p_Frames->AddFrame(std::move(frame));
    // Skip the frames that would stay empty; stop where no state is left, or
    // where times are too large for the next frame to start any later.
    const double nextA = std::max(a + 1, following);
    if (!std::isfinite(following) || !(nextA > a)) break;
    a = nextA;
  }
}

// Keeps the order of aIndices and skips those outside the list. With field and value both empty it
// tests the class alone, and aEquals false then selects the other classes. With a field given,
// only elements of aClass can pass, whatever aEquals says, and an unknown field passes none.
std::vector<int> SimulationClass::FilterElements(const std::type_info& aClass,
                                                 const std::string& aField,
                                                 const std::string& aValue, bool aEquals,
                                                 const std::vector<int>& aIndices) const {
  std::vector<int> result;
  const bool noField = aField.empty() && aValue.empty();
  for (int index : aIndices) {
    ElementClass* element = p_Elements->GetElement(index);
    if (!element) continue;
    bool passes = false;
    // Compares the exact class, so an element of a class derived from aClass does not match.
    // "Loop" and "CurrentState" ignore aValue: aEquals itself is the wanted state. "Model" with an
    // empty value asks for elements without a model.
    if (typeid(*element) == aClass) {
      if (noField)
        passes = aEquals;
      else if (aField == "ID")
        passes = (IntToStr(element->p_ID) == aValue) == aEquals;
      else if (aField == "InstanceType")
        passes = (element->GetTypeName() == aValue) == aEquals;
      else if (aField == "Loop")
        passes = element->p_Loop == aEquals;
      else if (aField == "CurrentState")
        passes = element->p_Current2DState.p_Valid == aEquals;
      else if (aField == "Model" && !aValue.empty())
        passes = (element->p_Model && element->p_Model->GetName() == aValue) == aEquals;
      else if (aField == "Model")
        passes = (element->p_Model == nullptr) == aEquals;
    } else {
      passes = noField && !aEquals;
    }
    if (passes) result.push_back(index);
  }
  return result;
}

// Returns indices rather than a yes or no: fixed elements that have a model and are valid in the
// plan view, at most the first three.
std::vector<int> SimulationClass::IsOneElementAssociated() const {
  std::vector<int> result;
  if (p_NumberOfFixedAssociated <= 0) return result;
  for (int i = 0; i < p_Elements->GetCount() && result.size() < 3; ++i) {
    auto* fixed = dynamic_cast<FixedElementClass*>(p_Elements->GetElement(i));
    if (fixed && fixed->p_Model && fixed->p_Current2DState.p_Valid) result.push_back(i);
  }
  return result;
}

// The list owns the result. The pointer survives later additions, as these move only the owning
// pointers, but not deletion or replacement of its entry.
SpatialTransformationClass* SimulationClass::AddTransformation() {
  auto transformation = std::make_unique<SpatialTransformationClass>();
  transformation->automaticCenter = true;
  p_TransformationList.push_back(std::move(transformation));
  return p_TransformationList.back().get();
}

SpatialTransformationClass* SimulationClass::GetTransformation(int aIndex) const {
  ZQ_ASSERT(aIndex >= 0 && aIndex < GetNumberOfTransformations());
  return p_TransformationList[static_cast<size_t>(aIndex)].get();
}

// Frees the transformation held before, so pointers to it from GetTransformation become invalid.
void SimulationClass::SetTransformation(int aIndex,
                                        std::unique_ptr<SpatialTransformationClass> aValue) {
  ZQ_ASSERT(aIndex >= 0 && aIndex < GetNumberOfTransformations() && aValue);
  p_TransformationList[static_cast<size_t>(aIndex)] = std::move(aValue);
}

// Later entries move down by one, so indices kept by a caller must be adjusted.
void SimulationClass::DeleteTransformation(int aIndex) {
  ZQ_ASSERT(aIndex >= 0 && aIndex < GetNumberOfTransformations());
  p_TransformationList.erase(p_TransformationList.begin() + aIndex);
}

void SimulationClass::CopyTransformationsFrom(const SimulationClass* aOther) {
  ZQ_ASSERT(aOther != nullptr);
  // Without this, clearing the list below would empty the source before it is copied.
  if (aOther == this) return;
  p_AtGroundLevel = aOther->p_AtGroundLevel;
  // Clones keep the two simulations independent. The old object is freed, so pointers from
  // GetBasicTransform must be fetched again.
  p_BasicTransform = aOther->p_BasicTransform->Clone();
  p_TransformationList.clear();
  for (const auto& t : aOther->p_TransformationList) p_TransformationList.push_back(t->Clone());
}

// ---------------------------------------------------------------- plan view

void SimulationClass::Update2DPositions(double aTime) {
  for (int i = 0; i < p_Elements->GetCount(); ++i) p_Elements->GetElement(i)->Update2DPosition(aTime, p_Zone);
}

TDoubleRect SimulationClass::GetTransRect() const {
  bool any = false;
  TDoubleRect r{-1, -1, -1, -1};
  for (int i = 0; i < p_Elements->GetCount(); ++i) {
    const ElementClass& e = *p_Elements->GetElement(i);
    if (!e.p_Current2DState.p_Valid) continue;
    const double x = e.p_Position2D.x, y = e.p_Position2D.z;
    // The first valid element sets all four sides, so the -1 start values never take part in the
    // minimum or maximum. The field order is top, left, bottom, right.
    if (!any) r = {y, x, y, x};
    r = {std::min(r.Top, y), std::min(r.Left, x), std::max(r.Bottom, y), std::max(r.Right, x)};
    any = true;
  }
  return r;
}

void SimulationClass::DrawTranslationRect(IZqPlanCanvas& aPaintBox, TColor aPenColor, TBrushStyle aBrushStyle) {
  // Stored as well as drawn; GetStoredTransRect returns this outline until the next drawing.
  p_TransRect = GetTransRect();
  const TDoubleRect& r = p_TransRect;
  // The corners run around the edge; in another order the polygon's sides would cross.
  const GLPointType corners[4] = {{static_cast<float>(r.Left), 0, static_cast<float>(r.Top), 1},
                                  {static_cast<float>(r.Right), 0, static_cast<float>(r.Top), 1},
                                  {static_cast<float>(r.Right), 0, static_cast<float>(r.Bottom), 1},
                                  {static_cast<float>(r.Left), 0, static_cast<float>(r.Bottom), 1}};
  std::vector<TPoint> points;
  std::vector<GLPointType> placed;
  for (const GLPointType& c : corners) {
    placed.push_back(p_BasicTransform->GetTranslatedPlanPosition(c));
    points.push_back(aPaintBox.WorldToCanvas(placed.back().x, placed.back().z));
  }
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  const TColor pen = canvas.GetPen().Color;
  const TBrushStyle brush = canvas.GetBrush().Style;
  canvas.GetPen().Color = aPenColor;
  canvas.GetPen().Width = 3;
  canvas.GetBrush().Style = aBrushStyle;
  canvas.Polygon(points);
  canvas.GetPen().Color = pen;
  canvas.GetBrush().Style = brush;
  canvas.GetPen().Width = 1;
  // Corners 0 and 2 are opposite. With no valid element all corners coincide, and no centre is
  // drawn.
  if (placed[0].x != placed[2].x && placed[0].z != placed[2].z) DrawCenter(aPaintBox, 2, clGreen);
}

void SimulationClass::DrawCenter(IZqPlanCanvas& aPaintBox, int aPenWidth, TColor aBrushColor) {
  // A placement without a centre yet has none to show.
  if (!p_BasicTransform->automaticCenter && p_BasicTransform->CenterNotInitialized()) return;
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  const GLPointType c = p_BasicTransform->GetCenter();
  const TPoint at = aPaintBox.WorldToCanvas(c.x, c.z);
  // Width and colours are saved and put back at the end, as the canvas is shared with the caller's
  // other drawing.
  const int width = canvas.GetPen().Width;
  const TColor pen = canvas.GetPen().Color, brush = canvas.GetBrush().Color;
  canvas.GetPen().Width = aPenWidth;
  canvas.GetPen().Color = clMoneyGreen;
  canvas.GetBrush().Color = aBrushColor;
  canvas.MoveTo(at.X - 5, at.Y);
  canvas.LineTo(at.X + 5, at.Y);
  canvas.MoveTo(at.X, at.Y - 5);
  canvas.LineTo(at.X, at.Y + 5);
  canvas.Ellipse(at.X - 3, at.Y - 3, at.X + 3, at.Y + 3);
  canvas.GetPen().Width = width;
  canvas.GetPen().Color = pen;
  canvas.GetBrush().Color = brush;
}

// ---------------------------------------------------------------- host models

namespace {

template <class Element, class Action>
void ForEach(const ElementsClass& aElements, Action&& aAction) {
  for (int i = 0; i < aElements.GetCount(); ++i)
    if (auto* e = dynamic_cast<Element*>(aElements.GetElement(i))) aAction(*e);
}

// A signal head of the host that a fixed element may have switched.
bool IsSignal(const ElementClass& aElement) {
  // A missing model is ruled out first, as the later tests use it. The resource is checked for
  // null too before its kind is read.
  IZqModelInstance* model = aElement.p_Model;
  if (!model || !dynamic_cast<const FixedElementClass*>(&aElement) || Supports<IZqCharacterInstance>(model))
    return false;
  IZqModelResource* resource = model->GetModelResource();
  return resource && resource->GetKind() == ZqModelKind::Signal;
}

}  // namespace

void SimulationClass::SetVisible(bool aValue) {
  if (p_Visible == aValue) return;
  p_Visible = aValue;
  // Showing the simulation again does not resume play; IsPlaying stays false until it is set
  // elsewhere.
  if (!aValue && IsPlaying) {
    IsPlaying = false;
    StopPlayingElements();
  }
}

void SimulationClass::Reset() {
  ForEach<MovingElementClass>(*p_Elements, [](MovingElementClass& e) {
    if (e.p_Model) e.Reset();
  });
}

void SimulationClass::SetInvisibleModels() {
  ForEach<MovingElementClass>(*p_Elements, [](MovingElementClass& e) {
    if (e.p_Model) e.Hide(true);
  });
}

void SimulationClass::StopControlSignals() {
  ForEach<ElementClass>(*p_Elements, [](ElementClass& e) {
    if (IsSignal(e)) e.ReleaseSignal();
  });
}

void SimulationClass::StopPlayingElements() {
  // Starts out holding nothing and takes the plug-in's mutex only if there is a plug-in. Once
  // taken, it is held until return, over the whole walk. The mutex is recursive, so a thread that
  // already holds it can call this.
  std::unique_lock<std::recursive_mutex> lock;
  if (MicroSimPluginObject* plugin = MicroSimPlayer().plugin)
    lock = std::unique_lock<std::recursive_mutex>(plugin->MovingModelCriticalSection());
  ForEach<ElementClass>(*p_Elements, [](ElementClass& e) {
    if (IsSignal(e))
      e.ReleaseSignal();
    else if (e.p_Model)
      e.Hide(true);
  });
}

// Only the models go; the elements and their states stay in the list.
void SimulationClass::DeleteElements() {
  ForEach<MovingElementClass>(*p_Elements, [](MovingElementClass& e) { e.DeleteModel(); });
}

void SimulationClass::ResetTime() {
  ForEach<MovingElementClass>(*p_Elements, [](MovingElementClass& e) { e.ResetModelPosition(); });
}

// Loading comes before the check, so the check sees the newly loaded models. Elements without a
// mesh path skip the loading but are still checked.
void SimulationClass::LoadModelsAndCheckUpdates() {
  ForEach<ElementClass>(*p_Elements, [](ElementClass& e) {
    if (!e.p_Mesh3D.empty()) e.LoadModelFromFile();
  });
  CheckForModelUpdates();
}

void SimulationClass::CheckForModelUpdates() {
  ForEach<ElementClass>(*p_Elements, [](ElementClass& e) { e.CheckForModelUpdates(); });
}

// The rotation is asked for in degrees, whatever unit the transform's angularUnit names.
void SimulationClass::GetPlacement(double& scale, double& rotation, TPoint3D& translation) {
  scale = p_BasicTransform->GetScale();
  rotation = p_BasicTransform->GetAngle(_Degree);
  translation = {p_BasicTransform->translation.x, p_BasicTransform->translation.y, p_BasicTransform->translation.z};
}
