// One simulation run: frames of elements as read, the merged element list
// the player works on, units, time scale and placement.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZqPluginControls/ZqCanvas.h"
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

  // What the simulation is, as its file gives it.
  const std::string& GetName() const { return p_Name; }
  void SetName(const std::string& aValue) { p_Name = aValue; }
  const std::string& GetDescription() const { return p_Description; }
  void SetDescription(const std::string& aValue) { p_Description = aValue; }
  TimeUnitType GetTimeUnit() const { return p_TimeUnit; }
  void SetTimeUnit(TimeUnitType aValue) { p_TimeUnit = aValue; }
  TimeUnitType GetScaledTimeUnit() const { return p_ScaledTimeUnit; }
  double GetTimeStart() const { return p_TimeStart; }
  void SetTimeStart(double aValue) { p_TimeStart = aValue; }
  double GetTimeScale() const { return p_TimeScale; }
  void SetTimeScale(double aValue) { p_TimeScale = aValue; }
  double GetDuration() const { return p_Duration; }
  void SetDuration(double aValue) { p_Duration = aValue; }
  double GetStep() const { return p_Step; }
  void SetStep(double aValue) { p_Step = aValue; }
  LengthUnitType GetLengthUnit() const { return p_LengthUnit; }
  void SetLengthUnit(LengthUnitType aValue) { p_LengthUnit = aValue; }

  // Where it was read from.
  const std::string& GetFileFullPath() const { return p_FileFullPath; }
  void SetFileFullPath(const std::string& aValue) { p_FileFullPath = aValue; }
  SimulationFileType GetFileFormat() const { return p_FileFormat; }
  void SetFileFormat(SimulationFileType aValue) { p_FileFormat = aValue; }
  int GetSimulationIndexInFile() const { return p_SimulationIndexInFile; }
  void SetSimulationIndexInFile(int aValue) { p_SimulationIndexInFile = aValue; }

  // The elements merged from the frames, the frames, and the placing.
  ElementsClass* GetElements() const { return p_Elements.get(); }
  FramesClass* GetFrames() const { return p_Frames.get(); }
  const std::vector<int>& GetTabFilter() const { return p_TabFilter; }
  void SetTabFilter(std::vector<int> aFilter) { p_TabFilter = std::move(aFilter); }
  int GetNumberOfFixedAssociated() const { return p_NumberOfFixedAssociated; }
  void SetNumberOfFixedAssociated(int aValue) { p_NumberOfFixedAssociated = aValue; }
  SpatialTransformationClass* GetBasicTransform() const { return p_BasicTransform.get(); }
  XML3DPointClass* GetSimulationCenter() const { return p_SimulationCenter.get(); }
  XML3DPointClass* GetTranslation() const { return p_Translation.get(); }
  // The driven car as the simulation knows it.
  MovingElementClass* GetUserCar() const { return p_UserCar.get(); }
  // Whether the plug-in watches the car in front of the driven car.
  bool GetWatchFrontCar() const { return p_WatchFrontCar; }
  void SetWatchFrontCar(bool aValue) { p_WatchFrontCar = aValue; }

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
  void ClearTransformations() { p_TransformationList.clear(); }
  int GetNumberOfTransformations() const { return static_cast<int>(p_TransformationList.size()); }
  void CopyTransformationsFrom(const SimulationClass* aOther);
  // Set by the editor when placement parameters change while collision
  // avoidance slows models down.
  bool TranslationParametersChanged = false;
  // The plan view: every element at play time aTime inside the drawing zone.
  void Update2DPositions(double aTime);
  const TDoubleRect& GetZone() const { return p_Zone; }
  void SetZone(const TDoubleRect& aZone) { p_Zone = aZone; }
  // The plan outline of the elements shown in the plan view, as (smallest
  // y, smallest x, largest y, largest x); all -1 when none is.
  TDoubleRect GetTransRect() const;
  const TDoubleRect& GetStoredTransRect() const { return p_TransRect; }
  // The outline placed in the world, in the pen colour and brush style given;
  // with the centre when the outline has an area.
  void DrawTranslationRect(IZqPlanCanvas& aPaintBox, TColor aPenColor, TBrushStyle aBrushStyle);
  // A cross and a circle at the placement's centre.
  void DrawCenter(IZqPlanCanvas& aPaintBox, int aPenWidth, TColor aBrushColor);

  // Host models.
  bool GetVisible() const { return p_Visible; }
  // Hiding a playing simulation stops it and its host models.
  void SetVisible(bool aValue);
  bool IsPlaying = false;
  // Moving elements hidden at the origin.
  void Reset();
  void SetInvisibleModels();
  // Signals the elements switched go back to the host, dark.
  void StopControlSignals();
  // The same, and every other element's model hidden.
  void StopPlayingElements();
  // Moving elements' instances deleted.
  void DeleteElements();
  // The play step at the simulation's own time aTime: fixed and picture
  // elements, and moving elements with the driven car.
  virtual void MoveElements(double aTime);
  virtual void MoveTransientElements(double aTime);
  // Moving elements back to their start when the play time goes back to 0.
  virtual void ResetTime();
  // Mesh files loaded, then every element's instance checked.
  void LoadModelsAndCheckUpdates();
  void CheckForModelUpdates();

  // The play step's collision bookkeeping: time since the previous step,
  // when that was, where the rationed tests resume and how many ran.
  double p_dt = 0;
  double p_lastCalculationTime = 0;
  int p_indiceTestCar = 0;
  int p_prevTestedCar = 0;
  bool p_TransParamChanged = false;
  // How many of aCandidates to test this step.
  static int TestBudget(int aCandidates, int aPrevTested, double aDt);
  // Clears and tests aBudget candidates from p_indiceTestCar on, wrapping.
  void TestCandidates(const std::vector<MovingElementClass*>& aCandidates,
                      const std::vector<MovingElementClass*>& aPartners);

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
  std::string GetSimulationName() override { return p_Name; }
  void GetPlacement(double& scale, double& rotation, TPoint3D& translation) override;

 private:
  std::string p_Name;
  TimeUnitType p_TimeUnit = _second;
  double p_TimeStart = 0;
  double p_TimeScale = 1;
  double p_Duration = 0;
  std::string p_Description;
  double p_Step = 0;
  LengthUnitType p_LengthUnit = _Meter;
  Owned<ElementsClass> p_Elements;
  std::vector<int> p_TabFilter;
  bool p_AtGroundLevel = false;
  Owned<FramesClass> p_Frames;
  int p_NumberOfFixedAssociated = 0;
  ElementClass* p_FrontCar = nullptr;
  std::unique_ptr<SpatialTransformationClass> p_BasicTransform;
  std::vector<std::unique_ptr<SpatialTransformationClass>> p_TransformationList;
  Owned<XML3DPointClass> p_SimulationCenter;
  Owned<XML3DPointClass> p_Translation;
  TimeUnitType p_ScaledTimeUnit = _second;
  std::string p_FileFullPath;
  SimulationFileType p_FileFormat = _UnknownFileFormat;
  int p_SimulationIndexInFile = 0;
  Owned<MovingElementClass> p_UserCar;
  bool p_WatchFrontCar = false;
  TDoubleRect p_Zone{-1, -1, -1, -1};
  TDoubleRect p_TransRect{-1, -1, -1, -1};
  bool p_Visible = true;
};
