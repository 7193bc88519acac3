// The world's resources and instances: placed models, moving objects,
// characters and cars. Every setter refuses values that are not finite
// (EZqError); a deleted instance stays callable and changes nothing.
#pragma once

#include "ModuleTags.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostObject.h"
#include "ZqHostTexture.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqCollision.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqModels.h"

// The instances hold the world by reference only, so this declaration is enough here; code that
// calls into it stands in the .cpp, where World.h is included.
class TZqHostWorld;
class TZqHostLane;

// ------------------------------------------------------------ resources

template <class I>
class TZqHostResourceOf : public TZqHostDBObject, public virtual I, public virtual IZqExcludedResource {
 public:
  // The kind given here also settles the first model group, through the initialiser of p_group.
  TZqHostResourceOf(const TGUID& guid, int kind, std::string name) : TZqHostDBObject(guid), p_kind(kind),
      p_name(std::move(name)) {}

  int GetKind() override { return p_kind; }
  // The model editor sets another kind.
  void SetKind(int kind) { p_kind = kind; }
  std::string GetName() override { return p_name; }
  void SetName(const std::string& name) override {
    // A deleted resource keeps its last name, so holders can still read it.
    if (!Deleted()) p_name = name;
  }
  TPoint3D GetBoundsMin() override { return p_min; }
  TPoint3D GetBoundsMax() override { return p_max; }
  std::string GetPicture() override { return p_picture; }
  uint8_t GetModelGroup() override { return p_group; }
  // Worked out from the kind at each call, so it follows SetKind at once, unlike the model group.
  uint32_t GetPhysicsOptions() override { return IsVehicleKind(p_kind) ? ZqPhysicsOption::BodyDynamics : 0; }
  int GetTextureCount() override { return static_cast<int>(p_textures.size()); }
  IZqTexture* GetTexture(int number) override {
    // Textures count from 1: number 1 is p_textures[0]. Numbers outside the range give null. The
    // resource keeps ownership of what it returns.
    if (number < 1 || number > GetTextureCount()) return nullptr;
    return p_textures[static_cast<size_t>(number - 1)].get();
  }
  // A texture made from the picture file, in the model's order.
  TZqHostTexture* AddTexture(const std::string& fileName, const TBitmap& picture) {
    // The list owns the texture and the caller gets a plain pointer to it. Textures are only ever
    // appended, so a number once given keeps its texture, and the new one's number equals
    // GetTextureCount after the call.
    p_textures.push_back(Create<TZqHostTexture>(TGUID{}, picture, fileName));
    return p_textures.back().get();
  }

  // Instances read the bounds from the model whenever they need them, so a change affects the
  // height and collision footprint of those already placed.
  void SetBounds(const TPoint3D& min, const TPoint3D& max) {
    p_min = min;
    p_max = max;
  }
  void SetPicture(std::string file) { p_picture = std::move(file); }
  // The colour the views draw it in, 0xRRGGBB.
  uint32_t Colour() const { return p_colour; }
  void SetColour(uint32_t colour) { p_colour = colour; }
  // 0 to 22; others raise.
  void SetModelGroup(int group) {
    // Checked as an int before the cast to eight bits; otherwise 256 would wrap to group 0
    // unnoticed.
    if (group < 0 || group >= ZQ_MODEL_GROUP_COUNT) throw EZqError("No model group " + std::to_string(group));
    p_group = static_cast<uint8_t>(group);
  }
  void SetExcluded(bool excluded) { p_excluded = excluded; }

 protected:
  bool Answer(const TGUID& iid, void** out) override {
    // Every resource inherits IZqExcludedResource, so the flag decides whether a query for it is
    // answered here. Excluding or including a model thus changes what it claims to be, not its
    // type.
    if (p_excluded && AnswerInterface<IZqExcludedResource>(this, iid, out)) return true;
    return AnswerInterface<IZqModelResource, I>(this, iid, out) || TZqHostDBObject::Answer(iid, out);
  }

 private:
  // Must stay declared before p_group, whose initialiser reads it; members are initialised in the
  // order of declaration.
  int p_kind;
  std::string p_name;
  // Used until SetBounds is called: 1.8 wide, 1.5 high and 4.6 long, with the origin 0.9 from the
  // end at positive z.
  TPoint3D p_min{-0.9, 0, -3.7}, p_max{0.9, 1.5, 0.9};
  std::string p_picture;
  // Chosen once, at construction. SetKind leaves it alone, so a model changed to a vehicle kind
  // needs SetModelGroup as well.
  uint8_t p_group = IsVehicleKind(p_kind) ? ZqModelGroup::Vehicle : ZqModelGroup::Unknown;
  uint32_t p_colour = 0x808080;
  bool p_excluded = false;
  std::vector<Owned<TZqHostTexture>> p_textures;
};

// A 3D model; vehicles keep their parameters as plug-in data id 8.
class TZqHostThreeDeeModel final : public TZqHostResourceOf<IZqThreeDeeStudio> {
 public:
  using TZqHostResourceOf::TZqHostResourceOf;
  TZqHostThreeDeeModel(const TZqHostThreeDeeModel&) = delete;
  TZqHostThreeDeeModel& operator=(const TZqHostThreeDeeModel&) = delete;
  // Parsed from the plug-in data at each call and never cached, so data written by other means
  // shows up at once.
  TZqVehicleParameters GetVehicleParameters() override;
  // Writes them as plug-in data; a wheel base or track not above 0 raises.
  void SetVehicleParameters(const TZqVehicleParameters& parameters);
};

// A character model with numbered animations, each with its own frame rate. The model also
// remembers one current animation, shared by the characters that use it.
class TZqHostQuakeIII final : public TZqHostResourceOf<IZqQuakeIII> {
 public:
  // Valid numbers run from 0 to 24. The ranges in PartOf and the error text in SetAnimations spell
  // out the same limit, so they must change together with this.
  static constexpr int ANIMATION_COUNT = 25;
  TZqHostQuakeIII(const TGUID& guid, std::string name) : TZqHostResourceOf(guid, ZqModelKind::Character, std::move(name)) {
    // A std::array of doubles starts with indeterminate values, so the rates must be filled before
    // GetAnimationSpeed can read them.
    p_frameRates.fill(15);
  }
  double GetSpeed() override { return p_speed; }
  void SetSpeed(double speed) override;
  int CheckAnimations(int leg, int torso) override;
  // Together with the default torso animation this passes CheckAnimations. A new TZqHostCharacter
  // starts with the same pair, written out separately in its fields.
  int GetDefaultLegAnimation() override { return 22; }
  int GetDefaultTorsoAnimation() override { return 11; }
  int GetCurrentAnimation() override { return p_current; }
  double GetAnimationSpeed(int animation) override;
  void SetAnimationSpeed(int animation, double framesPerSecond) override;
  // Stores the number as given; TZqHostCharacter::SetAnimations has checked its range before
  // calling.
  void SetCurrentAnimation(int animation) { p_current = animation; }

 private:
  double p_speed = 1.4;
  // Stays -1 until a character using the model sets its animations.
  int p_current = -1;
  std::array<double, ANIMATION_COUNT> p_frameRates;
};

// A scene whose animations are known by name. Their position in the list, from 0, is the index
// that characters store.
class TZqHostFBXScene final : public TZqHostResourceOf<IZqFBXScene> {
 public:
  TZqHostFBXScene(const TGUID& guid, std::string name) : TZqHostResourceOf(guid, ZqModelKind::Scene, std::move(name)) {}
  double GetSpeed() override { return p_speed; }
  void SetSpeed(double speed) override;
  // The scene's animations, by name, in their order.
  void AddAnimation(std::string name) { p_animations.push_back(std::move(name)); }
  // Refers to the live list, so iterators and references into it may become invalid when
  // AddAnimation grows it.
  const std::vector<std::string>& Animations() const { return p_animations; }

 private:
  double p_speed = 1.4;
  std::vector<std::string> p_animations;
};

// ------------------------------------------------------------ instances

class TZqHostMovements final : public IZqMovements {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  // The count is fixed because the object is a member of its instance and not allocated by itself.
  // Release never frees it, and holding a reference doesn't keep it alive: a pointer from
  // GetMovements is good only as long as the instance exists.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  int GetCount() override { return static_cast<int>(p_items.size()); }
  std::string GetName(int index) override;
  double GetValue(int index) override;
  void SetValue(int index, double value) override;
  // Entries are only appended, so the index of a movement never changes. Equal names aren't
  // merged; each gets its own index.
  void Add(std::string name, double value = 0) { p_items.emplace_back(std::move(name), value); }

 private:
  std::vector<std::pair<std::string, double>> p_items;
};

// What the world's instances share. Kinds of list an instance stands in.
// A trailer stands in none, but is announced as it goes.
enum class TZqInstanceList { None, Model, Roadside, Moving, Character, Car, Trailer };

// Base of what can be placed in the world. It holds the placement, signals, movements and
// callbacks, and reports status changes to the world. Deletion leaves the object readable: the
// setters test Alive, so a plug-in with an old pointer gets the last values and changes nothing.
class TZqHostModelInstance : public TZqHostDBObject,
                             public virtual IZqModelInstance,
                             public virtual IZqRoadModelInstance,
                             public virtual IZqSceneObject,
                             public virtual IZqLoggedModelInstance,
                             public virtual IZqModelStatus {
 public:
  // The resource may be null. The world must outlive the instance, which keeps a reference to it.
  TZqHostModelInstance(TZqHostWorld& world, const TGUID& guid, int id, IZqModelResource* resource);
  ~TZqHostModelInstance() override;

  // ---- IZqInstance
  int GetID() override { return p_id; }
  std::string GetName() override { return p_name; }
  void SetName(const std::string& name) override;
  TPoint3D GetPosition() override { return p_position; }
  void SetPosition(const TPoint3D& position) override;
  bool GetVisible() override { return p_visible; }
  void SetVisible(bool visible) override;
  double GetYawAngle() override { return p_yaw; }
  void SetYawAngle(double angle) override;
  IZqModelResource* GetResource() override { return p_resource; }

  // ---- IZqModelInstance
  IZqModelResource* GetModelResource() override { return p_resource; }
  void SetModelResource(IZqModelResource* resource) override;
  // Only counts; whoever needs to react compares Changes with the number seen earlier.
  void ResourceChanged() override { ++p_changes; }
  void NotifyChanged() override { ++p_changes; }
  // Points into the instance itself, so it must not be used after the instance is destroyed.
  IZqMovements* GetMovements() override { return &p_movements; }
  TPoint3D GetLocation() override { return p_position; }
  using IZqModelInstance::GetSignalState;
  uint8_t GetSignalState(int head) override;
  uint32_t GetSignalLightSet() override;
  double GetHeight() override;
  void SetSignalLamps(int head, uint8_t lamps) override;
  void AddSignalLamps(int head, uint8_t lamps) override;
  bool IsActive() override { return p_active; }
  void SetActive(bool active) override;
  bool IsDeleted() override { return Deleted(); }
  // Overridden in TZqHostMovingObject, so the answer depends on the class and not on SetMoving.
  bool IsMovable() override { return false; }
  void DrawInPlan(IZqPlanCanvas& canvas, int flags) override;
  // Roadside instances and models placed in the project are told apart.
  std::string GetHostClassName() override {
    // Reads the list at each call, so the name can change after SetList; until then it is the one
    // for placed models.
    return List() == TZqInstanceList::Roadside ? "RoadModelInstanceClass" : "ThreeDeeStudioModelInstanceClass";
  }
  bool IsVisible() override { return p_visible; }
  bool IsScriptable() override { return p_scriptable; }
  void SetRollAngle(double angle) override;
  void SetPitchAngle(double angle) override;
  void SetElevation(double elevation) override;
  double GetElevation() override { return p_elevation; }
  void SetMoving(bool moving) override;
  bool GetMoving() override { return p_moving; }
  void SetReplayFlag(bool replay) override;
  bool GetReplayFlag() override { return p_replay; }
  void SetCenterOfGravityHeight(float height) override;
  void SetCenterOfGravityPosition(float position) override;
  void SetRollAxisHeight(float height) override;
  void SetMoveCallback(TZqMoveCallback callback) override;
  void AddDestroyCallback(const void* owner, TZqDestroyCallback callback) override;
  void RemoveDestroyCallback(const void* owner) override;
  void Delete(bool free) override;

  // ---- IZqSceneObject
  int GetCustomID() override { return p_customID; }
  double GetYaw() override { return p_yaw; }
  double GetPitch() override { return p_pitch; }
  double GetRoll() override { return p_roll; }
  std::string GetDescription() override { return p_name; }

  // ---- IZqLoggedModelInstance
  bool GetLoggedVisible() override { return p_visible; }
  // The logged getters read the live fields and keep no copy, so they show the state of the
  // moment.
  uint8_t GetLoggedSignalState(int head) override { return GetSignalState(head); }
  int GetLoggedMovementCount() override { return p_movements.GetCount(); }
  // Takes the same index from 1 as TZqHostMovements and gives 0 outside the range.
  double GetLoggedMovementValue(int index) override { return p_movements.GetValue(index); }

  // ---- the host's side
  TZqInstanceList List() const { return p_list; }
  // More than bookkeeping: it also decides whether the instance answers to IZqRoadModelInstance
  // and which class name it reports.
  void SetList(TZqInstanceList list) { p_list = list; }
  bool Transient() const { return p_transient; }
  void SetTransient(bool transient) { p_transient = transient; }
  void SetScriptable(bool scriptable) { p_scriptable = scriptable; }
  // Gives the concrete type, since the host fills the list through Add, which is not an override
  // from IZqMovements.
  TZqHostMovements& Movements() { return p_movements; }
  float CenterOfGravityHeight() const { return p_cogHeight; }
  float CenterOfGravityPosition() const { return p_cogPosition; }
  float RollAxisHeight() const { return p_rollAxisHeight; }
  // Its model left the project: it shows none from now on.
  virtual void ForgetModel();
  // Runs the move callback, if any.
  void CallMove(double dt);
  // Called as the instance goes: the destroy callbacks, once; then every
  // callback is dropped.
  virtual void Announce();
  virtual void DropCallbacks();
  // Drops the callbacks a module set; returns how many went.
  virtual int PurgeModule(TZqModuleTag module);
  // Rises when the model is set or forgotten and on the two notifications. Moving, turning or
  // renaming the instance leaves it alone.
  int Changes() const { return p_changes; }
  bool HasMoveCallback() const { return static_cast<bool>(p_move); }

 protected:
  bool Answer(const TGUID& iid, void** out) override;
  // False, and nothing changes, once deleted.
  bool Alive() const { return !Deleted(); }
  static void CheckFinite(double v, const char* what);
  static void CheckFinite(const TPoint3D& p, const char* what);

  // A reference, so an instance can't pass to another world.
  TZqHostWorld& p_world;
  int p_id;
  std::string p_name;
  // Not owned. ForgetModel must run before the model is destroyed, or GetHeight and the footprint
  // test would read freed memory.
  IZqModelResource* p_resource;
  TPoint3D p_position;
  // The yaw is in radians, as the footprint test passes it straight to std::sin and std::cos.
  double p_yaw = 0, p_pitch = 0, p_roll = 0, p_elevation = 0;
  bool p_visible = true;
  bool p_active = true;
  bool p_moving = false;
  bool p_replay = false;
  bool p_scriptable = true;
  bool p_transient = false;
  // Stays 0 here, as this class offers no setter; TZqHostMovingObject adds one.
  int p_customID = 0;
  float p_cogHeight = 0.5f, p_cogPosition = 1.35f, p_rollAxisHeight = 0.3f;
  int p_changes = 0;
  TZqInstanceList p_list = TZqInstanceList::None;
  // Lamps by head number. A head without an entry counts as dark, so reading one never adds it.
  std::map<int, uint8_t> p_signals;
  TZqHostMovements p_movements;
  TZqMoveCallback p_move;
  // Belongs to p_move and is replaced along with it; if the two got out of step, PurgeModule would
  // drop or keep the wrong callback.
  TZqModuleTag p_moveModule = nullptr;
  // Each entry carries its owner, for removal by that owner, and its module, for PurgeModule.
  std::vector<TZqOwnedCallback<TZqDestroyCallback>> p_destroy;
};

// Adds to the placed model what vehicles and characters share: lights, body roll and pitch, and
// the collision test. The flags are plain storage and don't influence one another here;
// SetStationary, for instance, leaves p_moving as it is.
class TZqHostMovingObject : public TZqHostModelInstance,
                            public virtual IZqMovingObjectInstance,
                            public virtual IZqLoggedVehicle,
                            public virtual IZqCameraTarget,
                            public virtual IZqCollisionObject {
 public:
  using TZqHostModelInstance::TZqHostModelInstance;

  bool IsMovable() override { return true; }
  std::string GetHostClassName() override { return "MovingObjectInstanceClass"; }
  std::string GetPicture() override {
    // A moving object may have lost its model, in which case the picture is an empty string.
    IZqModelResource* resource = GetResource();
    return resource ? resource->GetPicture() : std::string();
  }
  // Footprints: the model's bounds in x–z, turned by the heading.
  bool TestCollision(IZqUnknown* other, IZqUnknown* exclude) override;

  double GetRollAngle() override { return p_roll; }
  double GetPitchAngle() override { return p_pitch; }
  int GetCustomID() override { return p_customID; }
  void SetCustomID(int id) override;
  bool GetDontPitch() override { return p_dontPitch; }
  void SetDontPitch(bool dontPitch) override;
  bool GetDontRoll() override { return p_dontRoll; }
  void SetDontRoll(bool dontRoll) override;
  bool HasBodyDynamics() override { return p_bodyDynamics; }
  void SetBodyDynamics(bool on) override;
  float GetBodyRollAngle() override { return p_bodyRoll; }
  float GetBodyPitchAngle() override { return p_bodyPitch; }
  void SetBodyRollAngle(float angle) override;
  void SetBodyPitchAngle(float angle) override;
  uint32_t GetLightState() override { return p_lights; }
  void SetLeftBlinker(bool on) override;
  void SetRightBlinker(bool on) override;
  void SetHazardLights(bool on) override;
  void SetBrakeLight(bool on) override;
  void SetStationary(bool stationary) override;
  bool IsStationary() override { return p_stationary; }
  void SetPluginDriven(bool driven) override;
  bool IsPluginDriven() override { return p_pluginDriven; }

  // ---- IZqLoggedVehicle
  int GetID() override { return p_id; }
  TPoint3D GetPosition() override { return p_position; }
  double GetYaw() override { return p_yaw; }
  double GetPitch() override { return p_pitch; }
  double GetRoll() override { return p_roll; }
  IZqModelResource* GetModel() override { return GetResource(); }
  bool IsActive() override { return p_active; }

  // Replaces the whole set at once, blinkers and brake light included, while SetLight changes only
  // the bits it is given.
  void SetLights(uint32_t lights) { p_lights = lights; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;
  void SetLight(uint32_t bit, bool on);

  bool p_dontPitch = false, p_dontRoll = false;
  bool p_bodyDynamics = false;
  float p_bodyRoll = 0, p_bodyPitch = 0;
  // Bits from ZqLight. The hazard lights have none of their own here; they are both blinkers
  // together.
  uint32_t p_lights = 0;
  bool p_stationary = false;
  bool p_pluginDriven = false;
};

// A moving object shown by an MD3 model or an FBX scene. MD3 characters use separate leg and torso
// animation numbers, FBX ones a single index with its name; the two sets of fields are
// independent.
class TZqHostCharacter final : public TZqHostMovingObject,
                               public virtual IZqCharacterInstance,
                               public virtual IZqLoggedCharacter {
 public:
  // If both models are given, the MD3 one becomes the resource that supplies name, bounds and
  // picture, but both pointers are kept. With neither, the character has no model and so never
  // collides.
  TZqHostCharacter(TZqHostWorld& world, const TGUID& guid, int id, IZqQuakeIII* md3, IZqFBXScene* fbx);
  std::string GetHostClassName() override { return "CharacterInstanceClass"; }

  IZqQuakeIII* GetQuakeIII() override { return p_md3; }
  IZqFBXScene* GetFBXScene() override { return p_fbx; }
  double GetSpeed() override { return p_speed; }
  void SetSpeed(double kmh) override;
  int GetLegAnimation() override { return p_leg; }
  int GetTorsoAnimation() override { return p_torso; }
  void SetAnimations(int leg, int torso) override;
  std::string GetSkin() override { return p_skin; }
  void SetSkin(const std::string& skin) override;
  double GetScale() override { return p_scale; }
  void SetScale(double scale) override;
  double GetWidth() override { return p_width; }
  void SetWidth(double width) override;
  int GetCurrentTake() override { return p_take; }
  void SetCurrentTake(int take) override;
  bool PlayNamedAnimation(const std::string& name) override;
  void SetFBXAnimationType(int type) override;
  void StartFBXAnimation() override;
  // The type asked for, not the one playing; StartFBXAnimation turns it into the index and name.
  int FBXAnimationType() const { return p_fbxType; }
  bool GetAutonomous() override { return p_autonomous; }
  void SetAutonomous(bool autonomous) override;

  void ForgetModel() override;

  // ---- logged: characters have no vehicle model
  IZqModelResource* GetModel() override { return nullptr; }
  IZqModelResource* GetBodyModel() override { return p_md3; }
  IZqModelResource* GetAnimatedModel() override { return p_fbx; }
  int GetLegsAnimation() override { return p_leg; }
  int GetAnimationIndex() override { return p_animationIndex; }
  std::string GetAnimationName() override { return p_animationName; }

 protected:
  bool Answer(const TGUID& iid, void** out) override;

 private:
  // This and p_fbx are typed views of models that the character doesn't own. They are kept beside
  // p_resource, so ForgetModel clears all three.
  IZqQuakeIII* p_md3;
  IZqFBXScene* p_fbx;
  double p_speed = 0;  // km/h
  // Legs and torso start with a pair that CheckAnimations accepts, so a new character is valid
  // before SetAnimations is called.
  int p_leg = 22, p_torso = 11;
  std::string p_skin;
  double p_scale = 1, p_width = 0.5;
  int p_take = 0;
  // The index is -1 until an animation has been started, by name or by type; the type alone starts
  // nothing.
  int p_fbxType = 0, p_animationIndex = -1;
  // Always set together with p_animationIndex, so the two describe the same animation.
  std::string p_animationName;
  bool p_autonomous = false;
};
