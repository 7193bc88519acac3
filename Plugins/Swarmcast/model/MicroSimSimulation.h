// One simulation run: frames of elements as read, the merged element list
// the player works on, units, time scale and placement.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "model/MicroSimElements.h"
#include "model/SpatialTransformation.h"

class FramesClass;
class SimulationClass;

class FrameClass : public TXMLObject {
 public:
  FrameClass() : TXMLObject("Frame") {}
  ~FrameClass() override;

  std::vector<Owned<ElementClass>> elementlist;
  int p_SelectedIndex = -1;
  double time = 0;
  double duration = 0;
  FramesClass* parent = nullptr;

  int GetCount() const { return static_cast<int>(elementlist.size()); }
  // nullptr outside the list.
  ElementClass* GetElement(int aIndex) const;
  int IndexOf(const ElementClass* aElement) const;
  void Add(Owned<ElementClass> aElement);
  // Removes without freeing: the caller takes the element.
  Owned<ElementClass> RemoveElement(int aIndex);
  // "MovingElementClass", "ImageElementClass", anything else a fixed element.
  ElementClass* NewElement(const std::string& aClassName);
  virtual SimulationClass* GetSimulation() const;
  // aName, or aName followed by " (n)" when the frame holds it already.
  std::string UniqueElementName(const std::string& aName, const ElementClass* aExcept) const;

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;

 private:
  // Names of the elements read into the frame, sorted, so that making a
  // read name unique looks at the names sharing its beginning only.
  std::multiset<std::string> p_ReadNames;
  std::string UniqueReadName(const std::string& aName);
};

// The simulation's merged element list.
class ElementsClass : public FrameClass {
 public:
  explicit ElementsClass(SimulationClass* aSimulation) : p_Simulation(aSimulation) {}
  SimulationClass* GetSimulation() const override { return p_Simulation; }

 private:
  SimulationClass* p_Simulation;
};

class FramesClass : public TXMLObject {
 public:
  explicit FramesClass(SimulationClass* aParent) : TXMLObject("Frames"), parent(aParent) {}
  std::vector<Owned<FrameClass>> framelist;
  SimulationClass* parent;

  void AddFrame(Owned<FrameClass> aFrame);
  FrameClass* GetFrame(int aIndex) const;
  int count() const { return static_cast<int>(framelist.size()); }
  void ClearAndFree() { framelist.clear(); }

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;
};

class SimulationClass : public TXMLObject, public IZqMicroSimSimulation {
 public:
  SimulationClass();
  ~SimulationClass() override;

  std::string p_Name;
  TimeUnitType p_TimeUnit = _second;
  double p_TimeStart = 0;
  double p_TimeScale = 1;
  double p_Duration = 0;
  std::string p_Description;
  double p_Step = 0;
  LengthUnitType p_LengthUnit = _Meter;
  TDoubleRect p_Zone{-1, -1, -1, -1};
  TDoubleRect p_TransRect;
  Owned<ElementsClass> p_Elements;
  std::vector<int> p_TabFilter;
  bool p_AtGroundLevel = false;
  Owned<FramesClass> p_frames;
  int p_NumberOfFixedAssociated = 0;
  bool p_Visible = true;
  int p_indiceTestCar = 0, p_prevTestedCar = 0;
  bool p_TransParamChanged = false;
  double p_lastCalculationTime = 0, p_dt = 0;
  ElementClass* p_FrontCar = nullptr;
  std::unique_ptr<SpatialTransformationClass> p_basicTransform;
  std::vector<std::unique_ptr<SpatialTransformationClass>> p_transformationList;
  Owned<XML3DPointClass> p_SimulationCenter;
  Owned<XML3DPointClass> p_Translation;
  bool IsPlaying = false;
  TimeUnitType ScaledTimeUnit = _second;
  std::string fileFullPath;
  SimulationFileType fileFormat = _UnknownFileFormat;
  int simulationIndexInFile = 0;
  Owned<MovingElementClass> userCar;
  // Whether the plug-in watches the car in front of the driven car.
  bool p_WatchFrontCar = false;

  // Time.
  double ToTimeUnit(double aValue) const { return aValue / p_TimeScale; }
  double ToRealTime(double aValue) const { return aValue * p_TimeScale; }
  double ToSimulationTime(double aValue) const;
  double GetScaledStart() const { return ToTimeUnit(p_TimeStart); }
  void SetScaledStart(double aValue) { p_TimeStart = ToRealTime(aValue); }
  double GetScaledStep() const { return ToTimeUnit(p_Step); }
  void UpdateScaledTimeUnit();

  // Preparation and structure.
  void MergeFrames();
  void UpdateValues();
  void CalculateStep();
  void ResetTabFilter();
  void SetCenter();
  void SetSimDuration();
  void TrimTimes();
  void GenerateDirectionVectors();
  // Moves the states into frames of aInterval; the merged elements are left empty.
  void SplitInFrames(double aInterval);
  std::vector<int> FilterElements(const std::type_info& aClass, const std::string& aField,
                                  const std::string& aValue, bool aEquals,
                                  const std::vector<int>& aIndices) const;
  std::vector<int> IsOneElementAssociated() const;

  bool GetAtGroundLevel() const { return p_AtGroundLevel; }
  void SetAtGroundLevel(bool aValue) { p_AtGroundLevel = aValue; }
  SpatialTransformationClass* AddTransformation();
  SpatialTransformationClass* GetTransformation(int aIndex) const;
  void SetTransformation(int aIndex, std::unique_ptr<SpatialTransformationClass> aValue);
  void DeleteTransformation(int aIndex);
  void ClearTransformations() { p_transformationList.clear(); }
  int GetNumberOfTransformations() const { return static_cast<int>(p_transformationList.size()); }
  void CopyTransformationsFrom(const SimulationClass* aOther);
  void SetFrontCar(ElementClass* aElement) { p_FrontCar = aElement; }
  ElementClass* GetFrontCarElement() const { return p_FrontCar; }
  // Kept for the editor; they do nothing.
  void Generate() {}
  void SetAutoTranslation() {}
  void SetFilters(const std::string&) {}
  ElementClass* GetFilteredObject(int) const { return nullptr; }

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;

  // IZqMicroSimSimulation
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetElementCount() override { return p_Elements->GetCount(); }
  IZqMicroSimElement* GetElement(int aIndex) override;
  IZqMicroSimElement* GetFrontCar() override;
};
