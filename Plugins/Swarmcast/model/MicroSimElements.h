// Simulated objects: vehicles and people, fixed objects such as signal
// heads, and picture elements, each with its states.
#pragma once

#include <memory>
#include <string>

#include "formats/XMLObject.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimStates.h"

class FrameClass;
class SimulationClass;
class TBitmap;

// The element's type, by name.
class InstanceTypeClass : public TObject {
 public:
  explicit InstanceTypeClass(std::string aName) : p_Name(std::move(aName)) {}
  std::string p_Name;
};

class ElementClass : public TXMLObject, public IZqMicroSimElement {
 public:
  explicit ElementClass(std::string aElementName);
  ~ElementClass() override;

  std::string p_Name;
  int64_t p_ID = 0;
  Owned<InstanceTypeClass> p_InstanceType;
  std::string p_Description;
  bool p_Loop = false;
  FloatingStateClass p_Current2DState;
  FloatingStateClass p_Current3DState;
  StatesClass p_States{this};
  IZqModelInstance* p_Model = nullptr;
  GLPointType p_Position2D, p_Position3D, p_DrawingDirection;
  PropertyList p_Properties;
  Owned<TransitionClass> p_transition;  // optional
  std::string p_Mesh3D;
  double p_AutoDrawPropRadius = -1;
  bool p_Hidden = false;
  FrameClass* Parent = nullptr;
  // Set for the driven car, which the simulation holds itself.
  SimulationClass* p_OwnerSimulation = nullptr;

  const std::string& GetTypeName() const { return p_InstanceType->p_Name; }
  void SetTypeName(const std::string& aName) { p_InstanceType->p_Name = aName; }
  SimulationClass* GetParentSimulation() const;
  // The frame's time, 0 without a frame.
  double GetFrameTime() const;
  bool GetTransitionActivated() const;
  void SetTransitionActivated(bool aValue);
  InterpolationType GetInterpolation() const;
  void SetInterpolation(InterpolationType aValue);
  // For files without directions: each state faces the next one.
  void GenerateDirectionVectors();

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;

  // IZqMicroSimElement. Speeds and accelerations need the element's
  // placement in the host world; until it is evaluated they are zero.
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  GLPointType GetPosition() override { return p_Position3D; }
  GLPointType GetSpeed() override { return {}; }
  GLPointType GetAcceleration() override { return {}; }
  GLPointType GetDirection() override { return {}; }
  std::string GetName() override { return p_Name; }
  std::string GetDescription() override { return p_Description; }
  IZqModelInstance* GetModel() override { return p_Model; }
  bool GetHidden() override { return p_Hidden; }
  GLPointType GetAccelerationLocal() override { return {}; }
  GLPointType GetSpeedLocal() override { return {}; }
  int64_t GetID() override { return p_ID; }

 private:
  // The first state, made with the frame's time when there is none.
  StateClass* FirstState();
  TransitionClass& Transition();
};

class MovingElementClass : public ElementClass {
 public:
  MovingElementClass() : ElementClass("MovingElmt") {}
  bool p_IsDriver = false;  // the driven car
};

class FixedElementClass : public ElementClass {
 public:
  FixedElementClass() : ElementClass("FixedElmt") {}
};

class ImageElementClass : public ElementClass {
 public:
  ImageElementClass();
  ~ImageElementClass() override;
  std::string p_imageLocation;

  // The picture, loaded on first use; nullptr when it cannot be loaded
  // (the next call tries again).
  TBitmap* GetImage();
  // The picture file inside the simulation file's folder.
  bool ImageFileExists(std::string& aPath) const;
  int Associate() { return 0; }
  int Separate() { return 0; }

  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;

 private:
  Owned<TBitmap> p_image;
};
