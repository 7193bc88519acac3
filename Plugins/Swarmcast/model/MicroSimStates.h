// An element's time-stamped states and the small objects they carry:
// positions, directions, transitions, properties, materials, activities.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/XMLObject.h"
#include "model/MicroSimUtils.h"

class ElementClass;
class MicroSimMaterialClass;
class StatesClass;

// A position; the file holds x, plan y, height, memory x, height, plan y.
class XML3DPointClass : public TXMLObject {
 public:
  explicit XML3DPointClass(std::string aElementName) : TXMLObject(std::move(aElementName)) {}
  GLPointType p_GLPoint;

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void SetContent(const std::string& aText) override;
  std::string GetContent() override;

 protected:
  // Whether the file's second and third components are exchanged.
  virtual bool SwapsAxes() const { return true; }
};

// Three angles, kept in the file's order.
class XML3DDirectionClass : public XML3DPointClass {
 public:
  XML3DDirectionClass() : XML3DPointClass("D") {}

 protected:
  bool SwapsAxes() const override { return false; }
};

class TransitionClass : public TXMLObject {
 public:
  TransitionClass() : TXMLObject("Transition") {}
  bool p_Activated = false;
  InterpolationType p_Interpolation = _Linear;

  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
};

class PropertyClass : public TXMLObject {
 public:
  PropertyClass() : TXMLObject("Prop") {}
  std::string p_Name;
  std::string p_Value;

  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
};

// An activity name of a Legion animation; read, never written.
class ActivityClass : public TXMLObject {
 public:
  ActivityClass() : TXMLObject("ACTIVITY") {}
  std::string p_Name;
  void SetContent(const std::string& aText) override { p_Name = aText; }
};

using PropertyList = std::vector<Owned<PropertyClass>>;

class StateClass : public TXMLObject {
 public:
  explicit StateClass(std::string aElementName = {});
  ~StateClass() override;

  double p_Time = 0;
  std::string p_Value;
  std::string p_CharAnimation;
  XML3DPointClass p_Position{"P"};
  Owned<ActivityClass> p_Activity;  // optional
  XML3DDirectionClass p_Direction;
  Owned<TransitionClass> p_Transition;  // optional
  PropertyList p_Properties;
  bool p_lastState = false;
  bool P_visibility = true;
  std::vector<Owned<MicroSimMaterialClass>> p_materials;
  StatesClass* Parent = nullptr;
  float GroundHeight = 0;
  bool canUseGroundHeight = false;

  GLPointType GetPointPos() const { return p_Position.p_GLPoint; }
  GLPointType GetPointDir() const { return p_Direction.p_GLPoint; }
  void SetPointPos(const GLPointType& aPoint) { p_Position.p_GLPoint = aPoint; }
  void SetPointDir(const GLPointType& aPoint) { p_Direction.p_GLPoint = aPoint; }
  // Position in its list; -1 without one.
  int Index() const;
  StateClass* Previous() const;
  StateClass* Next() const;
  ElementClass* GetElement() const;
  // Own transition, else the element's, else true and _Linear.
  bool GetTransitionActivated() const;
  void SetTransitionActivated(bool aValue);
  InterpolationType GetInterpolation() const;
  void SetInterpolation(InterpolationType aValue);

  TrafficLightsStatus GetCurrentTrafficLight() const;
  CarLightsStatus GetCurrentCarLight() const;
  int GetCurrentAnimationLeg() const;
  int GetCurrentAnimationTorso() const;
  int GetCurrentAnimationFbxType() const;

 private:
  TransitionClass& Transition();
};

// A stored state ("St").
class DeterminedStateClass : public StateClass {
 public:
  DeterminedStateClass() : StateClass("St") {}

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;
};

// An element's computed state at a play time.
class FloatingStateClass : public StateClass {
 public:
  bool p_Valid = true;
  GLPointType p_finalPosition;
  GLPointType p_finalDirection;
  bool p_actuallyOnRoad = false;
  StateClass* p_previousState = nullptr;  // the stored state it was computed from

  void FillValues(double aTime, StateClass* aPrevious, const std::string& aValue,
                  const std::string& aAnimation, const GLPointType& aPosition,
                  const GLPointType& aDirection, bool aVisibility);
  // Between two states at aRatio (0 the first): a position on the line
  // joining them, and each angle turned the short way across +-pi.
  static GLPointType NewCoordinates(const GLPointType& aP0, const GLPointType& aP1, double aRatio);
  static GLPointType NewAngle(GLPointType aD0, const GLPointType& aD1, double aRatio);
  // Those of the previous state; nullptr without one.
  const std::vector<Owned<MicroSimMaterialClass>>* GetMaterials() const;
  const PropertyList* GetPreviousStateProperties() const;
};

class StatesClass {
 public:
  explicit StatesClass(ElementClass* aParent) : Parent(aParent) {}
  ElementClass* Parent;

  int Count() const { return static_cast<int>(p_List.size()); }
  DeterminedStateClass* New();
  DeterminedStateClass* AddState(double aTime, const std::string& aValue,
                                 const std::string& aAnimation, const GLPointType& aPosition,
                                 const GLPointType& aDirection, bool aVisibility);
  // nullptr when the index is outside the list.
  DeterminedStateClass* GetState(int aIndex) const;
  // Raises "No State Found" for an index outside the list.
  void SetState(int aIndex, Owned<DeterminedStateClass> aState);
  int IndexOf(const StateClass* aState) const;
  // Takes a state, re-parented to this list.
  void Append(Owned<DeterminedStateClass> aState);
  // Removes and frees the state; nothing for an index outside the list.
  void Delete(int aIndex);
  // Hands all states over, leaving the list empty.
  std::vector<Owned<DeterminedStateClass>> TakeAll();
  void SortByTime();

 private:
  std::vector<Owned<DeterminedStateClass>> p_List;
};

// The lamp and animation vocabularies of "Val" and "Animation".
TrafficLightsStatus TrafficLightsFromValue(const std::string& aValue);
CarLightsStatus CarLightsFromValue(const std::string& aValue);
struct CharacterAnimation {
  int Legs = -1;
  int Torso = -1;
  int FbxKind = -1;
};
CharacterAnimation CharacterAnimationFromText(const std::string& aAnimation);
// The animation text of MD3 numbers: "legs,torso" for legs 13 to 24 and
// torso 6 to 12, the legs name alone without a torso name, "MD3_BOTH_..."
// for legs 0 to 5; empty otherwise.
std::string MD3AnimationText(int aLegs, int aTorso);
