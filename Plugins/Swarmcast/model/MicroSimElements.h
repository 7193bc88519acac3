// Simulated objects: vehicles and people, fixed objects such as signal
// heads, and picture elements, each with its states.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Vcl/Graphics.h"
#include "formats/XMLObject.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimStates.h"
#include "model/SpatialTransformation.h"

class FrameClass;
class SimulationClass;
class TBitmap;
class IZqPlanCanvas;
class TZqOpenGL;

// A host model with its share of a profile's picks.
class ProportionedModelClass : public TObject {
 public:
  int weight = 1;
  IZqDBObject* model = nullptr;
  IZqDBObject* trailer = nullptr;  // kept with the profile; instances do not use it
};

// Weighted host models an element type is shown with.
class ProfileClass : public TObject {
 public:
  std::vector<Owned<ProportionedModelClass>> p_PropModel;
  std::string name;

  ProportionedModelClass* AddModel();
  ProportionedModelClass* AddModel(Owned<ProportionedModelClass> aModel);
  int GetTotalWeight() const;
  // Models with the GUID of aTarget become aSubject.
  void ReplaceMergedResources(IZqDBObject* aTarget, IZqDBObject* aSubject);
};

// The element's type, by name, and the profile bound to it.
class InstanceTypeClass : public TObject {
 public:
  explicit InstanceTypeClass(std::string aName) : p_Name(std::move(aName)) {}
  std::string p_Name;
  ProfileClass* p_Profile = nullptr;  // the plug-in's, not the type's

  ProfileClass* GetProfile() const { return p_Profile; }
  void SetProfile(ProfileClass* aProfile) { p_Profile = aProfile; }
  Owned<InstanceTypeClass> Clone() const;
  // A model of the profile drawn by weight; none without a profile, for a
  // total weight of 0, and never one of weight 0.
  IZqDBObject* PickAModel() const;
  IZqDBObject* PickAModel(std::mt19937& aEngine) const;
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
  // The element clock: local time runs at p_TimeSpeed against the play time.
  double p_LocalTime = 0, p_GlobalTime = 0, p_TimeSpeed = 1;
  bool firstCheckForModel = true;
  float wheelBase = -0.5f, front = 0.5f, trackWidth = 1.0f;
  GLPointType previousposition3D;
  // The states enclosing the last evaluated time; from == to: none.
  struct Interval {
    int from = 0, to = 0;
  } CurrentInterval;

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

  // The element at play time aTi into the plan-view or the 3D-view state;
  // false when aTi lies outside the element's states.
  bool UpdateCurrentState(double aTi, bool aFor2DView, bool aOnGround);
  // The element time for play time aTi (the 3D view advances the element
  // clock) and, folded by looping, the time to look the states up with.
  double GetTimeForCurrentInterval(double aTi, bool aFor2DView, double& aIntervalTime);
  void SetCurrentInterval(double aTime);
  bool HasInterval() const { return CurrentInterval.from != CurrentInterval.to; }
  // Places a state's position and direction with the simulation's basic and
  // additional transformations; aHeightOffset gets the height to add.
  void GetTransformedPosDir(GLPointType& aPos, GLPointType& aDir, double& aHeightOffset,
                            bool aOnGround) const;
  // The ground under the point, kept on the surface the previous point was
  // on (bridges, tunnels); the point's own height without a project.
  double GetGroundHeight(const GLPointType& aPoint, const GLPointType& aPrevious) const;
  // Height, pitch and roll of the model's wheels on the ground; false
  // without a model or model resource.
  bool GetOnGroundDirection(const GLPointType& aPosition, GLPointType& aDirection, double& aHeight) const;
  // Saves the last 3D position, evaluates the 3D view and keeps its result;
  // true when a deleted moving model was let go.
  virtual bool UpdatePositionForDrawing(double aValTime, const TDoubleRect& aZone, bool aOnGround,
                                        bool aPlaying);
  // A simulation point placed as the 3D view places it.
  GLPointType GetTranslatedPosition(const GLPointType& aStartPos) const;
  // Velocity in metres per second at clock value aTime; zero when the 3D
  // state is invalid, without a simulation, or between states at one time.
  GLPointType GetSpeed(double aTime) const;
  // Evaluates the plan view and keeps its position.
  void Update2DPosition(double aValTime, const TDoubleRect& aZone);

  // The plan view: a dot at the plan position, larger with a focus square
  // and the path when selected; pScale 0 counts as 1.
  virtual void Draw(IZqPlanCanvas& aPaintBox, double pScale, bool aShowName);
  void DrawAsSelected(IZqPlanCanvas& aPaintBox, double pScale, bool aShowName,
                      const std::vector<GLPointType>& aModelPath);
  // Within 3 pixels of the state's plan position; never for a NaN point.
  bool IsSelected(IZqPlanCanvas& aPaintBox, const FloatingStateClass& aState,
                  const TDoublePoint& aClickedPoint) const;
  // With the camera within p_AutoDrawPropRadius of the 3D position: the
  // labels, and true.
  bool DrawAutoProp(TZqOpenGL& aOpenGL);
  // The previous state's properties as "name = value" labels at the view's
  // top left. Takes back the text mode, attributes and matrix an earlier
  // call left pushed, and leaves its own for the caller to pop.
  void DrawPropsText(TZqOpenGL& aOpenGL);
  // Binds an instance (or none): -1 when a bound one was dropped, 1 when a
  // first one was bound, 0 otherwise. The wheel geometry comes from its
  // model, a moving car's also from the host's vehicle data.
  int SetModelInstance(IZqModelInstance* aInstance);
  // The project's model loaded from p_Mesh3D, found by its "Filename";
  // none when it is not loaded or the file lies outside the simulation's
  // folder.
  IZqDBObject* LoadModelFromFile();
  // A host instance of the model at a 3D position; none without a project.
  IZqModelInstance* MakeInstance(IZqDBObject* aModel, const GLPointType& aPosition);
  // While the element wants one: an instance of its profile's model, else
  // of its mesh file's; SetModelInstance's change, -1 when nothing was tried.
  int PickNewInstance();
  // Switches the bound model's signal lamps or car lights to the 3D state.
  void Move(double aTimeInSeconds);
  // A signal the element switched goes back to the host, dark.
  void ReleaseSignal();
  // Hides or shows the element and its bound instance.
  void Hide(bool aValue);
  // Queues the 3D state's materials for the bound instance.
  void UpdateMaterials();
  // The host deleted aObject: when it is the bound instance the element
  // forgets it and wants a new one.
  virtual void ModelDestroy(IZqDBObject* aObject);
  // Binds an existing host object (or lets it go); the change as
  // SetModelInstance reports it, 0 for elements that do not keep it.
  virtual int Associate(IZqModelInstance* aModel);
  virtual int Separate();
  // Deletes an instance that no longer shows the model the element wants.
  virtual void CheckForModelUpdates() {}
  // A degenerate zone holds everything.
  bool IsInDrawingZone(const TDoubleRect& aZone) const;
  bool isOnSim() const { return p_GlobalTime == p_LocalTime && p_TimeSpeed == 1; }
  bool isSync(const ElementClass& aCar) const { return p_LocalTime == aCar.p_LocalTime; }
  void BackOnSim() {
    p_LocalTime = p_GlobalTime;
    p_TimeSpeed = 1;
  }

  TXMLObject* ImportIt(const std::string& aLocalName, const TAttributesImpl& aAttributes) override;
  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;
  void ExportChildren(XMLWriterClass& aWriter) override;

  // IZqMicroSimElement, at the 3D state's time; never a non-number.
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  GLPointType GetPosition() override { return p_Position3D; }
  GLPointType GetSpeed() override;
  GLPointType GetAcceleration() override;
  GLPointType GetDirection() override;
  std::string GetName() override { return p_Name; }
  std::string GetDescription() override { return p_Description; }
  IZqModelInstance* GetModel() override { return p_Model; }
  bool GetHidden() override { return p_Hidden; }
  GLPointType GetAccelerationLocal() override;
  GLPointType GetSpeedLocal() override;
  int64_t GetID() override { return p_ID; }

 private:
  // The first state, made with the frame's time when there is none.
  StateClass* FirstState();
  TransitionClass& Transition();
  // Pen and brush for the dot; a fixed element also links to its model.
  TColor GetBrushColor(IZqPlanCanvas& aPaintBox, double pScale, const TPoint& aPoint, bool aSelected);
  void DrawDot(IZqPlanCanvas& aPaintBox, double pScale, bool aSelected, int aRadius);
  void DrawName(IZqPlanCanvas& aPaintBox);
  // The element time folded by looping.
  double FoldedTime(double aTime) const;
  // The element time and interval time for a clock value, leaving the clock.
  double ElementTimeAt(double aTime, double& aIntervalTime) const;
  // aVector in the frame of the element's heading (x across, y up, z along).
  GLPointType ToLocalFrame(const GLPointType& aVector);
};

class MovingElementClass : public ElementClass {
 public:
  MovingElementClass() : ElementClass("MovingElmt") {}
  bool p_IsDriver = false;  // the driven car
  // The last MD3 leg and torso animations and FBX animation type set.
  int savedLower = -1, savedUpper = -1, savedFbxAnim = -1;

  // The host's per-frame callback of the bound instance: lights, pose,
  // character animations, the camera and materials.
  void MoveCallBack(double dTimeInMilliSecs, IZqModelInstance* Instance);
  // Deletes the bound instance; the next pick makes a new one.
  void DeleteModel();
  // Deletes the host's copy of the model that the host's traffic took over.
  void ModelCopyDestroy();
  // Hidden, at the origin.
  void Reset();
  void CheckForModelUpdates() override;
  int Associate(IZqModelInstance* aModel) override;
  int Separate() override;

 private:
  void AnimateCharacter(IZqCharacterInstance& aCharacter);
};

class FixedElementClass : public ElementClass {
 public:
  FixedElementClass() : ElementClass("FixedElmt") {}
  // After the evaluation, a signal the element no longer shows goes back to
  // the host.
  bool UpdatePositionForDrawing(double aValTime, const TDoubleRect& aZone, bool aOnGround,
                                bool aPlaying) override;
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
  int Associate(IZqModelInstance*) override { return 0; }
  int Separate() override { return 0; }
  // The plan view shows no dot: the name at the world origin, or what is
  // wrong with the picture at the canvas' top left.
  void Draw(IZqPlanCanvas& aPaintBox, double pScale, bool aShowName) override;

  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;

 private:
  Owned<TBitmap> p_image;
};
