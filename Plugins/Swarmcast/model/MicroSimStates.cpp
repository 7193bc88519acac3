/*
 * Holds the behaviour of an element's recorded states, of the list that owns them and of the state
 * computed between two of them. A stored state finds its neighbours and its element through the
 * Parent pointer, which the list sets whenever it takes a state in. Lamp and animation texts are
 * kept as strings and parsed again on each query, using one table that also serves the way back
 * from numbers to text. The static interpolation functions work on plain points and touch no
 * state.
 */
#include "model/MicroSimStates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "model/MicroSimElements.h"
#include "model/MicroSimMaterial.h"

StateClass::StateClass(std::string aElementName)
    : TXMLObject(std::move(aElementName)) {}

// Defined here, where the material header is included: the class header only forward-declares
// MicroSimMaterialClass, and destroying p_materials needs the full type.
StateClass::~StateClass() = default;

// Searches the list by address, so Previous and Next cost a linear scan per call; prefer indices
// when walking a long list.
int StateClass::Index() const { return Parent ? Parent->IndexOf(this) : -1; }

StateClass* StateClass::Previous() const {
  int i = Index();
  return i > 0 ? Parent->GetState(i - 1) : nullptr;
}

StateClass* StateClass::Next() const {
  int i = Index();
  // The test for i >= 0 matters: a state without a list has index -1, and -1 + 1 would ask for the
  // first state. After the last state GetState returns nullptr by its own range check.
  return i >= 0 ? Parent->GetState(i + 1) : nullptr;
}

ElementClass* StateClass::GetElement() const { return Parent ? Parent->Parent : nullptr; }

// A state's own transition wins as a whole over the element's; the two are not merged field by
// field.
bool StateClass::GetTransitionActivated() const {
  if (p_Transition) return p_Transition->p_Activated;
  if (ElementClass* element = GetElement(); element && element->p_transition)
    return element->p_transition->p_Activated;
  return true;
}

InterpolationType StateClass::GetInterpolation() const {
  if (p_Transition) return p_Transition->p_Interpolation;
  if (ElementClass* element = GetElement(); element && element->p_transition)
    return element->p_transition->p_Interpolation;
  return _Linear;
}

// Creates the state's own transition on first use with its defaults, not activated and _Linear.
// From then on it hides the element's transition, so a call to one setter also fixes what the
// other getter returns.
TransitionClass& StateClass::Transition() {
  if (!p_Transition) p_Transition = Create<TransitionClass>();
  return *p_Transition;
}

void StateClass::SetTransitionActivated(bool aValue) { Transition().p_Activated = aValue; }
void StateClass::SetInterpolation(InterpolationType aValue) { Transition().p_Interpolation = aValue; }

// ---------------------------------------------------------------- vocabularies

namespace {

// Entries of a comma-separated list, compared exactly.
std::vector<std::string_view> Entries(std::string_view aText) {
  // The entries are views into aText and must not outlive it. Empty pieces are kept: "a,,b" gives
  // three entries, and an empty text gives one empty entry.
  std::vector<std::string_view> entries;
  for (;;) {
    size_t comma = aText.find(',');
    entries.push_back(aText.substr(0, comma));
    if (comma == std::string_view::npos) return entries;
    aText.remove_prefix(comma + 1);
  }
}

// In legs and torso, -1 marks a part the row does not animate. MD3AnimationText tells leg rows,
// torso rows and whole-body rows apart by this, the last having equal legs and torso.
struct AnimationRow {
  std::string_view short_name, md3_name;
  int legs, torso, fbx;
};

constexpr std::array<AnimationRow, 25> kAnimations = {{
    {"Walk", "MD3_LEGS_WALK", 14, -1, 1},
    {"WalkCrouched", "MD3_LEGS_WALKCR", 13, -1, 2},
    {"Run", "MD3_LEGS_RUN", 15, -1, 3},
    {"Swim", "MD3_LEGS_SWIM", 17, -1, 4},
    {"Backwards", "MD3_LEGS_BACK", 16, -1, 5},
    {"Jump", "MD3_LEGS_JUMP", 18, -1, 6},
    {"JumpBackwards", "MD3_LEGS_JUMPB", 20, -1, 7},
    {"Land", "MD3_LEGS_LAND", 19, -1, 8},
    {"LandBackwards", "MD3_LEGS_LANDB", 21, -1, 9},
    {"Idle", "MD3_LEGS_IDLE", 22, -1, 10},
    {"IdleCrouched", "MD3_LEGS_IDLECR", 23, -1, 11},
    {"Turn", "MD3_LEGS_TURN", 24, -1, 12},
    {"Dead", "MD3_BOTH_DEAD1", 1, 1, 13},
    {"", "MD3_BOTH_DEATH1", 0, 0, 13},
    {"", "MD3_BOTH_DEATH2", 2, 2, 13},
    {"", "MD3_BOTH_DEAD2", 3, 3, 13},
    {"", "MD3_BOTH_DEATH3", 4, 4, 13},
    {"", "MD3_BOTH_DEAD3", 5, 5, 13},
    {"", "MD3_TORSO_GESTURE", -1, 6, -1},
    {"", "MD3_TORSO_ATTACK", -1, 7, -1},
    {"", "MD3_TORSO_ATTACK2", -1, 8, -1},
    {"", "MD3_TORSO_DROP", -1, 9, -1},
    {"", "MD3_TORSO_RAISE", -1, 10, -1},
    {"", "MD3_TORSO_STAND", -1, 11, -1},
    {"", "MD3_TORSO_STAND2", -1, 12, -1},
}};

const AnimationRow* FindAnimation(std::string_view aEntry) {
  for (const AnimationRow& row : kAnimations)
    if ((!row.short_name.empty() && row.short_name == aEntry) || row.md3_name == aEntry) return &row;
  return nullptr;
}

// The first entry naming one of the two parts, else the whole text.
std::string_view AnimationEntry(std::string_view aText, std::string_view aPart) {
  for (std::string_view entry : Entries(aText))
    if (entry.find("BOTH") != std::string_view::npos || entry.find(aPart) != std::string_view::npos)
      return entry;
  return aText;
}

}  // namespace

TrafficLightsStatus TrafficLightsFromValue(const std::string& aValue) {
  TrafficLightsStatus s;
  // Each name is paired with a pointer to its flag in s, so one loop serves all lamps. Entries add
  // up, "Red,Yellow" lighting both, and unknown names are ignored.
  const std::array<std::pair<std::string_view, bool*>, 12> lamps = {{
      {"Green", &s.Green}, {"LeftGreen", &s.LeftGreen}, {"RightGreen", &s.RightGreen},
      {"StraightGreen", &s.StraightGreen}, {"Yellow", &s.Yellow}, {"LeftYellow", &s.LeftYellow},
      {"RightYellow", &s.RightYellow}, {"StraightYellow", &s.StraightYellow}, {"Red", &s.Red},
      {"LeftRed", &s.LeftRed}, {"RightRed", &s.RightRed}, {"StraightRed", &s.StraightRed}}};
  for (std::string_view entry : Entries(aValue))
    for (const auto& [name, lamp] : lamps)
      if (entry == name) *lamp = true;
  return s;
}

CarLightsStatus CarLightsFromValue(const std::string& aValue) {
  CarLightsStatus s;
  for (std::string_view entry : Entries(aValue)) {
    if (entry == "LeftBlinker") s.LeftBlinker = true;
    if (entry == "RightBlinker") s.RightBlinker = true;
    if (entry == "Brake") s.Brake = true;
  }
  return s;
}

// Legs and torso are looked up separately. "MD3_LEGS_RUN,MD3_TORSO_STAND" gives legs 15, FbxKind 3
// and torso 11; a BOTH entry can serve both lookups. FbxKind comes from the legs lookup alone, and
// what is not found stays -1.
CharacterAnimation CharacterAnimationFromText(const std::string& aAnimation) {
  CharacterAnimation a;
  if (const AnimationRow* legs = FindAnimation(AnimationEntry(aAnimation, "LEGS"))) {
    a.Legs = legs->legs;
    a.FbxKind = legs->fbx;
  }
  if (const AnimationRow* torso = FindAnimation(AnimationEntry(aAnimation, "TORSO")))
    a.Torso = torso->torso;
  return a;
}

std::string MD3AnimationText(int aLegs, int aTorso) {
  std::string_view legs, torso, both;
  for (const AnimationRow& row : kAnimations) {
    // Legs 14 with torso 11 give "MD3_LEGS_WALK,MD3_TORSO_STAND". Legs 3 match only a whole-body
    // row, so the result is "MD3_BOTH_DEAD2" whatever the torso. A torso without legs gives an
    // empty text.
    if (row.torso < 0 && row.legs == aLegs) legs = row.md3_name;
    if (row.legs < 0 && row.torso == aTorso) torso = row.md3_name;
    if (row.legs == row.torso && row.legs == aLegs) both = row.md3_name;
  }
  if (legs.empty()) return std::string(both);
  if (torso.empty()) return std::string(legs);
  return std::string(legs) + "," + std::string(torso);
}

TrafficLightsStatus StateClass::GetCurrentTrafficLight() const { return TrafficLightsFromValue(p_Value); }
CarLightsStatus StateClass::GetCurrentCarLight() const { return CarLightsFromValue(p_Value); }
int StateClass::GetCurrentAnimationLeg() const { return CharacterAnimationFromText(p_CharAnimation).Legs; }
int StateClass::GetCurrentAnimationTorso() const {
  return CharacterAnimationFromText(p_CharAnimation).Torso;
}
int StateClass::GetCurrentAnimationFbxType() const {
  return CharacterAnimationFromText(p_CharAnimation).FbxKind;
}

// ---------------------------------------------------------------- floating state

void FloatingStateClass::FillValues(double aTime, StateClass* aPrevious, const std::string& aValue,
                                    const std::string& aAnimation, const GLPointType& aPosition,
                                    const GLPointType& aDirection, bool aVisibility) {
  p_Time = aTime;
  // Only a pointer is kept; materials and properties are not copied. The stored state must
  // therefore outlive this one or be replaced by another FillValues call.
  p_previousState = aPrevious;
  p_Value = aValue;
  p_CharAnimation = aAnimation;
  SetPointPos(aPosition);
  SetPointDir(aDirection);
  P_visibility = aVisibility;
}

// The returned vector belongs to the previous state, so the pointer is good only while that state
// exists.
const std::vector<Owned<MicroSimMaterialClass>>* FloatingStateClass::GetMaterials() const {
  return p_previousState ? &p_previousState->p_materials : nullptr;
}

const PropertyList* FloatingStateClass::GetPreviousStateProperties() const {
  return p_previousState ? &p_previousState->p_Properties : nullptr;
}

// ---------------------------------------------------------------- list

DeterminedStateClass* StatesClass::New() {
  Append(Create<DeterminedStateClass>());
  return p_List.back().get();
}

// Appends at the end whatever aTime is; call SortByTime after adding out of order. The list owns
// the returned state.
DeterminedStateClass* StatesClass::AddState(double aTime, const std::string& aValue,
                                            const std::string& aAnimation,
                                            const GLPointType& aPosition,
                                            const GLPointType& aDirection, bool aVisibility) {
  DeterminedStateClass* state = New();
  state->p_Time = aTime;
  state->p_Value = aValue;
  state->p_CharAnimation = aAnimation;
  state->SetPointPos(aPosition);
  state->SetPointDir(aDirection);
  state->P_visibility = aVisibility;
  return state;
}

DeterminedStateClass* StatesClass::GetState(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) return nullptr;
  return p_List[static_cast<size_t>(aIndex)].get();
}

void StatesClass::SetState(int aIndex, Owned<DeterminedStateClass> aState) {
  if (aIndex < 0 || aIndex >= Count()) throw EZqError("No State Found");
  // aState must not be null. The state it replaces is destroyed by the assignment below, so
  // pointers to it become invalid.
  aState->Parent = this;
  p_List[static_cast<size_t>(aIndex)] = std::move(aState);
}

int StatesClass::IndexOf(const StateClass* aState) const {
  for (size_t i = 0; i < p_List.size(); ++i)
    if (p_List[i].get() == aState) return static_cast<int>(i);
  return -1;
}

void StatesClass::Append(Owned<DeterminedStateClass> aState) {
  aState->Parent = this;
  p_List.push_back(std::move(aState));
}

void StatesClass::Delete(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return;
  p_List.erase(p_List.begin() + aIndex);
}

// The states handed over still have Parent set to this list, where they are no longer found, so
// their Index() is -1 until another list takes them in.
std::vector<Owned<DeterminedStateClass>> StatesClass::TakeAll() { return std::exchange(p_List, {}); }

// States with equal times keep their order, and times 3, NaN, 1 become 1, 3, NaN. Indices obtained
// earlier may no longer fit afterwards, while pointers to the states still do.
void StatesClass::SortByTime() {
  // A time that is not a number goes last, so the order stays strict.
  std::stable_sort(p_List.begin(), p_List.end(), [](const auto& a, const auto& b) {
    return !std::isnan(a->p_Time) && (std::isnan(b->p_Time) || a->p_Time < b->p_Time);
  });
}

GLPointType FloatingStateClass::NewCoordinates(const GLPointType& aP0, const GLPointType& aP1, double aRatio) {
  // Starting from a copy of aP0 keeps the components that are not interpolated. aRatio is not
  // clamped, so a value outside 0 to 1 extrapolates along the line.
  GLPointType p = aP0;
  p.x = static_cast<float>(aP0.x + (aP1.x - aP0.x) * aRatio);
  p.y = static_cast<float>(aP0.y + (aP1.y - aP0.y) * aRatio);
  p.z = static_cast<float>(aP0.z + (aP1.z - aP0.z) * aRatio);
  return p;
}

GLPointType FloatingStateClass::NewAngle(GLPointType aD0, const GLPointType& aD1, double aRatio) {
  constexpr double pi = std::numbers::pi;
  for (float GLPointType::*c : {&GLPointType::x, &GLPointType::y, &GLPointType::z}) {
    double d0 = aD0.*c, d1 = aD1.*c;
    // Shifts the start by one full turn when the gap exceeds pi. From 3.0 to -3.0 the start
    // becomes about -3.283, and ratio 0.5 gives about -3.142 instead of 0. The result may lie
    // outside +-pi, and only one turn is corrected, so both angles should already be near that
    // range.
    if (std::fabs(d0 - d1) > pi) d0 += (d1 > d0 ? 2 : -2) * pi;
    aD0.*c = static_cast<float>(d0 + (d1 - d0) * aRatio);
  }
  return aD0;
}
