/*
 * Implements the resources and placed instances of the world: setters check values and store them,
 * getters read the stored state back, and interface queries climb from the most derived class to
 * the base. A setter that takes a number first throws on a bad value and then, if the instance is
 * deleted, returns without a change. Changes of visibility and activity go on to the world, which
 * also runs plug-in callbacks through its Guard together with the tag of the module that set them.
 * Models are plain pointers, so ForgetModel has to clear them when a model leaves.
 */
#include "WorldObjects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "SceneDrawing.h"
#include "World.h"
#include "ZqCore/ZqStrings.h"

// ------------------------------------------------------------ resources

TZqVehicleParameters TZqHostThreeDeeModel::GetVehicleParameters() {
  // Starts from the defaults of the struct and replaces a value only when its text parses and is
  // usable. With a stored Track of "0" or "abc", the default track stays while a good wheel base
  // is still taken.
  TZqVehicleParameters p;
  double v;
  if (TryStrToFloat(GetPluginData(ZQ_VEHICLE_DATA_ID, "wheelBase"), v) && v > 0 && std::isfinite(v)) p.WheelBase = v;
  if (TryStrToFloat(GetPluginData(ZQ_VEHICLE_DATA_ID, "Track"), v) && v > 0 && std::isfinite(v)) p.Track = v;
  int32_t colour;
  // Read as a signed number and cast, so the text -1 gives 0xFFFFFFFF.
  if (TryStrToInt(GetPluginData(ZQ_VEHICLE_DATA_ID, "Colour"), colour)) p.Colour = static_cast<uint32_t>(colour);
  return p;
}

void TZqHostThreeDeeModel::SetVehicleParameters(const TZqVehicleParameters& parameters) {
  // Written as !(x > 0) so that NaN is refused too, since a comparison with NaN is false; isfinite
  // then catches infinity. Both values are checked before the first write, so a refused call
  // leaves the stored data as it was.
  if (!(parameters.WheelBase > 0) || !std::isfinite(parameters.WheelBase) || !(parameters.Track > 0) ||
      !std::isfinite(parameters.Track))
    throw EZqError("A vehicle's wheel base and track must be positive");
  // The keys must match those read in GetVehicleParameters letter for letter, including the small
  // w here.
  SetPluginData(ZQ_VEHICLE_DATA_ID, "wheelBase", FloatToStr(parameters.WheelBase));
  SetPluginData(ZQ_VEHICLE_DATA_ID, "Track", FloatToStr(parameters.Track));
  SetPluginData(ZQ_VEHICLE_DATA_ID, "Colour", IntToStr(parameters.Colour));
}

// ------------------------------------------------------------ movements

int32_t TZqHostMovements::QueryInterface(const TGUID& iid, void** out) {
  // The out pointer is set to null on failure, so a caller that ignores the result doesn't keep an
  // old pointer.
  if (AnswerInterface<IZqUnknown, IZqMovements>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

std::string TZqHostMovements::GetName(int index) {
  // Movements count from 1: index 1 reads p_items[0]. An index outside 1 to GetCount gives an
  // empty name here and 0 in GetValue.
  if (index < 1 || index > GetCount()) return "";
  return p_items[static_cast<size_t>(index - 1)].first;
}

double TZqHostMovements::GetValue(int index) {
  if (index < 1 || index > GetCount()) return 0;
  return p_items[static_cast<size_t>(index - 1)].second;
}

void TZqHostMovements::SetValue(int index, double value) {
  // The value is checked before the index, so NaN throws even for an index that doesn't exist,
  // while a finite value for such an index is ignored.
  if (!std::isfinite(value)) throw EZqError("A movement's value must be a finite number");
  if (index >= 1 && index <= GetCount()) p_items[static_cast<size_t>(index - 1)].second = value;
}

// ------------------------------------------------------------ model instances

TZqHostModelInstance::TZqHostModelInstance(TZqHostWorld& world, const TGUID& guid, int id, IZqModelResource* resource)
    : TZqHostDBObject(guid), p_world(world), p_id(id), p_resource(resource) {
  // Without a resource and with id 7 the name is "Instance 7"; otherwise the model's name takes
  // the place of "Instance". The name is made once and doesn't follow later changes of the model.
  p_name = (resource ? resource->GetName() : std::string("Instance")) + " " + std::to_string(id);
}

TZqHostModelInstance::~TZqHostModelInstance() = default;

bool TZqHostModelInstance::Answer(const TGUID& iid, void** out) {
  // The class always implements IZqRoadModelInstance, but admits it only while it stands in the
  // roadside list. The answer therefore depends on SetList having been called before the query.
  if (p_list == TZqInstanceList::Roadside && AnswerInterface<IZqRoadModelInstance>(this, iid, out)) return true;
  return AnswerInterface<IZqPositionedObject, IZqInstance, IZqModelResourceInstance, IZqModelInstance,
                         IZqSceneObject, IZqLoggedModelInstance, IZqModelStatus>(this, iid, out) ||
         TZqHostDBObject::Answer(iid, out);
}

void TZqHostModelInstance::CheckFinite(double v, const char* what) {
  if (!std::isfinite(v)) throw EZqError(std::string("An instance's ") + what + " must be a finite number");
}

void TZqHostModelInstance::CheckFinite(const TPoint3D& p, const char* what) {
  // Checks one coordinate after another, so a single bad one refuses the whole point before
  // anything is stored.
  CheckFinite(p.x, what);
  CheckFinite(p.y, what);
  CheckFinite(p.z, what);
}

void TZqHostModelInstance::SetName(const std::string& name) {
  if (Alive()) p_name = name;
}

void TZqHostModelInstance::SetPosition(const TPoint3D& position) {
  CheckFinite(position, "position");
  if (Alive()) p_position = position;
}

void TZqHostModelInstance::SetVisible(bool visible) {
  // Leaves early when nothing changes, so the world hears only of real changes: 1 for shown, 2 for
  // hidden, and 3 from SetActive. The field is set first, so the world sees the new state during
  // the call.
  if (!Alive() || visible == p_visible) return;
  p_visible = visible;
  p_world.StatusChanged(*this, visible ? 1 : 2);
}

void TZqHostModelInstance::SetYawAngle(double angle) {
  CheckFinite(angle, "heading");
  if (Alive()) p_yaw = angle;
}

void TZqHostModelInstance::SetModelResource(IZqModelResource* resource) {
  if (!Alive()) return;
  // Only a pointer is kept, so a model must belong to this world, whose removal of it can then
  // reach ForgetModel. Null is allowed and leaves the instance without a model.
  if (resource && !p_world.Owns(resource)) throw EZqError("The model belongs to another project");
  p_resource = resource;
  ++p_changes;
}

uint8_t TZqHostModelInstance::GetSignalState(int head) {
  auto it = p_signals.find(head);
  return it == p_signals.end() ? 0 : it->second;
}

// Folds the lamps of heads 0 to 3 into one bit set; other heads can hold lamps but add nothing
// here. Red and yellow on head 0 give MainRed | MainYellow.
uint32_t TZqHostModelInstance::GetSignalLightSet() {
  // Each head's red, yellow and green lamps give three bits, in this order.
  static const struct {
    // The head number picks the group: 0 main, 1 left, 2 straight, 3 right. The order of the rows
    // doesn't affect the result, as the bits are only joined.
    int head;
    uint32_t red, yellow, green;
  } heads[] = {{0, ZqLight::MainRed, ZqLight::MainYellow, ZqLight::MainGreen},
               {2, ZqLight::StraightRed, ZqLight::StraightYellow, ZqLight::StraightGreen},
               {3, ZqLight::RightRed, ZqLight::RightYellow, ZqLight::RightGreen},
               {1, ZqLight::LeftRed, ZqLight::LeftYellow, ZqLight::LeftGreen}};
  uint32_t set = 0;
  for (const auto& h : heads) {
    const uint8_t lamps = GetSignalState(h.head);
    if (lamps & ZqSignalLamp::Red) set |= h.red;
    if (lamps & ZqSignalLamp::Yellow) set |= h.yellow;
    if (lamps & ZqSignalLamp::Green) set |= h.green;
  }
  return set;
}

double TZqHostModelInstance::GetHeight() {
  // Without a model the height is taken as 2. Otherwise it is the extent in y, so bounds from 0 to
  // 1.5 give 1.5; the absolute value keeps it from being negative if the bounds are swapped.
  if (!p_resource) return 2;
  return std::abs(p_resource->GetBoundsMax().y - p_resource->GetBoundsMin().y);
}

void TZqHostModelInstance::SetSignalLamps(int head, uint8_t lamps) {
  // Replaces the lamps of the head, whereas AddSignalLamps keeps those already lit.
  if (Alive() && head >= 0) p_signals[head] = lamps;
}

void TZqHostModelInstance::AddSignalLamps(int head, uint8_t lamps) {
  // A head not seen before is created with 0, so the first call simply sets its lamps. Lamps 1
  // followed by an added 4 give 5.
  if (Alive() && head >= 0) p_signals[head] = static_cast<uint8_t>(p_signals[head] | lamps);
}

void TZqHostModelInstance::SetActive(bool active) {
  if (!Alive() || active == p_active) return;
  p_active = active;
  p_world.StatusChanged(*this, 3);
}

void TZqHostModelInstance::SetRollAngle(double angle) {
  CheckFinite(angle, "roll");
  if (Alive()) p_roll = angle;
}

void TZqHostModelInstance::SetPitchAngle(double angle) {
  CheckFinite(angle, "pitch");
  if (Alive()) p_pitch = angle;
}

void TZqHostModelInstance::SetElevation(double elevation) {
  CheckFinite(elevation, "elevation");
  if (Alive()) p_elevation = elevation;
}

void TZqHostModelInstance::SetMoving(bool moving) {
  if (Alive()) p_moving = moving;
}

void TZqHostModelInstance::SetReplayFlag(bool replay) {
  if (Alive()) p_replay = replay;
}

void TZqHostModelInstance::SetCenterOfGravityHeight(float height) {
  CheckFinite(height, "centre of gravity");
  if (Alive()) p_cogHeight = height;
}

void TZqHostModelInstance::SetCenterOfGravityPosition(float position) {
  CheckFinite(position, "centre of gravity");
  if (Alive()) p_cogPosition = position;
}

void TZqHostModelInstance::SetRollAxisHeight(float height) {
  CheckFinite(height, "roll axis");
  if (Alive()) p_rollAxisHeight = height;
}

void TZqHostModelInstance::SetMoveCallback(TZqMoveCallback callback) {
  if (!Alive()) return;
  p_move = std::move(callback);
  // The return address identifies the module that called, which PurgeModule later matches. It must
  // be taken in this function itself; moved into a helper, it would point back into the host.
  p_moveModule = ZqModuleOfCaller(__builtin_return_address(0));
}

void TZqHostModelInstance::AddDestroyCallback(const void* owner, TZqDestroyCallback callback) {
  if (Alive()) ZqPutOwnedCallback(p_destroy, owner, std::move(callback), ZqModuleOfCaller(__builtin_return_address(0)));
}

void TZqHostModelInstance::RemoveDestroyCallback(const void* owner) {
  // Works on a deleted instance too, so an owner can still withdraw while the instance is going.
  std::erase_if(p_destroy, [&](const auto& d) { return d.owner == owner; });
}

// The flag is ignored; removal is left to the world.
void TZqHostModelInstance::Delete(bool) { p_world.Remove(this); }

void TZqHostModelInstance::ForgetModel() {
  p_resource = nullptr;
  ++p_changes;
}

void TZqHostModelInstance::CallMove(double dt) {
  if (!Alive() || !p_move) return;
  // The copy keeps the callable alive while it runs, even if it calls SetMoveCallback on this
  // instance.
  TZqMoveCallback move = p_move;  // it may clear or replace itself
  p_world.Guard("move", p_moveModule, [&] { move(dt, this); });
}

void TZqHostModelInstance::Announce() {
  // The list is taken out before the first call, so callbacks that add or remove entries don't
  // disturb the loop, and a second Announce finds nothing to call. The clear makes p_destroy
  // surely empty, which a move alone doesn't promise in general.
  auto callbacks = std::move(p_destroy);
  p_destroy.clear();
  for (auto& d : callbacks)
    if (d.callback) p_world.Guard("destroy", d.module, [&] { d.callback(this); });
}

void TZqHostModelInstance::DropCallbacks() {
  p_move = nullptr;
  p_destroy.clear();
}

int TZqHostModelInstance::PurgeModule(TZqModuleTag module) {
  // Counts the move callback and the destroy callbacks that belonged to the module together.
  return ZqPurgeCallback(p_move, p_moveModule, module) + ZqPurgeModule(p_destroy, module);
}

// ------------------------------------------------------------ moving objects

bool TZqHostMovingObject::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqMovingObjectInstance, IZqLoggedVehicle, IZqCameraTarget, IZqCollisionObject>(this, iid,
                                                                                                       out) ||
         TZqHostModelInstance::Answer(iid, out);
}

namespace {

// The corners of an instance's footprint on the ground, in x–z; false
// without a model.
bool Footprint(TZqHostModelInstance& instance, std::array<std::pair<double, double>, 4>& corners) {
  // Uses the model's bounds without any scale and ignores y, so objects at different heights can
  // still share ground.
  IZqModelResource* model = instance.GetResource();
  if (!model) return false;
  const TPoint3D min = model->GetBoundsMin(), max = model->GetBoundsMax(), at = instance.GetPosition();
  const double yaw = instance.GetYaw(), s = std::sin(yaw), c = std::cos(yaw);
  // Across is x turned by the heading, forward is z turned by it.
  const double local[4][2] = {{min.x, min.z}, {max.x, min.z}, {max.x, max.z}, {min.x, max.z}};
  for (int i = 0; i < 4; ++i) {
    const double a = local[i][0], f = local[i][1];
    // With a yaw of a quarter turn, s is 1 and c is 0, so the local point (0, 2) lands 2 further
    // along x. The corners stay in order round the shape, which Overlap needs to form edges from
    // neighbours.
    corners[static_cast<size_t>(i)] = {at.x + a * c + f * s, at.z - a * s + f * c};
  }
  return true;
}

// Two convex quadrilaterals overlap, touching included, unless an edge
// direction of either separates them.
bool Overlap(const std::array<std::pair<double, double>, 4>& a, const std::array<std::pair<double, double>, 4>& b) {
  constexpr double kTouch = 1e-9;
  // Separating axis test: both shapes are projected on the normal of each edge, and one gap is
  // enough to prove them apart. Edges of both shapes must be tried, since turned shapes may be
  // separated only along a normal of one of them.
  for (const auto* shape : {&a, &b})
    for (size_t i = 0; i < 4; ++i) {
      const auto& p = (*shape)[i];
      const auto& q = (*shape)[(i + 1) % 4];
      // Perpendicular to the edge but not scaled to length 1, hence a tolerance that grows with
      // it. For the edge (0,0) to (2,0) the normal is (0,-2) and the tolerance 3e-9.
      const double nx = q.second - p.second, nz = p.first - q.first;
      double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
      for (const auto& v : a) {
        const double d = v.first * nx + v.second * nz;
        amin = std::min(amin, d);
        amax = std::max(amax, d);
      }
      for (const auto& v : b) {
        const double d = v.first * nx + v.second * nz;
        bmin = std::min(bmin, d);
        bmax = std::max(bmax, d);
      }
      const double tolerance = kTouch * (1 + std::abs(nx) + std::abs(nz));
      // A gap must exceed the tolerance, so rounding doesn't part shapes that just touch. On the
      // normal (0,-2), z from 0 to 1 projects to -2..0 and z from 3 to 4 to -8..-6, which is a
      // gap.
      if (amax < bmin - tolerance || bmax < amin - tolerance) return false;
    }
  return true;
}

// One object can be reached through several interface pointers with different addresses, so
// objects are compared by GetSelf. Null stands for no object or one without IZqObject.
const void* Identity(IZqUnknown* object) {
  IZqObject* o = object ? Supports<IZqObject>(object) : nullptr;
  return o ? o->GetSelf() : nullptr;
}

}  // namespace

bool TZqHostMovingObject::TestCollision(IZqUnknown* other, IZqUnknown* exclude) {
  const void* self = GetSelf();
  const void* them = Identity(other);
  if (!them || them == self) return false;
  // Excluding either side rules the pair out; a null exclude rules out nothing.
  if (const void* excluded = Identity(exclude); excluded && (excluded == them || excluded == self)) return false;
  // Goes from the identity back to the host's class, as Footprint needs its model and position.
  // Something that isn't a model instance never collides, nor does one that is deleted or has no
  // model.
  auto* instance = dynamic_cast<TZqHostModelInstance*>(TZqHostDBObject::FromSelf(them));
  if (!instance || instance->Deleted() || Deleted()) return false;
  std::array<std::pair<double, double>, 4> mine, theirs;
  return Footprint(*this, mine) && Footprint(*instance, theirs) && Overlap(mine, theirs);
}

void TZqHostMovingObject::SetCustomID(int id) {
  if (Alive()) p_customID = id;
}

void TZqHostMovingObject::SetDontPitch(bool dontPitch) {
  if (Alive()) p_dontPitch = dontPitch;
}

void TZqHostMovingObject::SetDontRoll(bool dontRoll) {
  if (Alive()) p_dontRoll = dontRoll;
}

void TZqHostMovingObject::SetBodyDynamics(bool on) {
  if (Alive()) p_bodyDynamics = on;
}

void TZqHostMovingObject::SetBodyRollAngle(float angle) {
  CheckFinite(angle, "body roll");
  if (Alive()) p_bodyRoll = angle;
}

void TZqHostMovingObject::SetBodyPitchAngle(float angle) {
  CheckFinite(angle, "body pitch");
  if (Alive()) p_bodyPitch = angle;
}

void TZqHostMovingObject::SetLight(uint32_t bit, bool on) {
  // The argument may hold several bits. With the hazard lights on, switching the left blinker off
  // leaves the right one lit.
  if (Alive()) p_lights = on ? (p_lights | bit) : (p_lights & ~bit);
}

void TZqHostMovingObject::SetLeftBlinker(bool on) { SetLight(ZqLight::LeftBlinker, on); }
void TZqHostMovingObject::SetRightBlinker(bool on) { SetLight(ZqLight::RightBlinker, on); }
void TZqHostMovingObject::SetHazardLights(bool on) { SetLight(ZqLight::LeftBlinker | ZqLight::RightBlinker, on); }
void TZqHostMovingObject::SetBrakeLight(bool on) { SetLight(ZqLight::Brake, on); }

void TZqHostMovingObject::SetStationary(bool stationary) {
  if (Alive()) p_stationary = stationary;
}

void TZqHostMovingObject::SetPluginDriven(bool driven) {
  if (Alive()) p_pluginDriven = driven;
}

// ------------------------------------------------------------ characters

TZqHostCharacter::TZqHostCharacter(TZqHostWorld& world, const TGUID& guid, int id, IZqQuakeIII* md3, IZqFBXScene* fbx)
    : TZqHostMovingObject(world, guid, id, md3 ? static_cast<IZqModelResource*>(md3) : fbx), p_md3(md3), p_fbx(fbx) {}

bool TZqHostCharacter::Answer(const TGUID& iid, void** out) {
  return AnswerInterface<IZqCharacterInstance, IZqLoggedCharacter>(this, iid, out) ||
         TZqHostMovingObject::Answer(iid, out);
}

void TZqHostCharacter::ForgetModel() {
  // The typed pointers must go along with the base's p_resource, or the getters would still hand
  // out the model that left.
  p_md3 = nullptr;
  p_fbx = nullptr;
  TZqHostMovingObject::ForgetModel();
}

void TZqHostCharacter::SetSpeed(double kmh) {
  CheckFinite(kmh, "speed");
  if (Alive()) p_speed = kmh;
}

void TZqHostCharacter::SetAnimations(int leg, int torso) {
  // Both numbers are checked before either is stored. Only the range is tested, not whether they
  // suit legs and torso; CheckAnimations answers that.
  for (int a : {leg, torso})
    if (a < ZQ_NO_ANIMATION || a >= TZqHostQuakeIII::ANIMATION_COUNT)
      throw EZqError("A character's animations are -1 to 24, not " + std::to_string(a));
  if (!Alive()) return;
  p_leg = leg;
  p_torso = torso;
  // The current animation belongs to the model, so characters sharing one model overwrite each
  // other's, and the last call counts. The cast gives null for a character without an MD3 model.
  if (auto* md3 = dynamic_cast<TZqHostQuakeIII*>(p_md3)) md3->SetCurrentAnimation(leg);
}

void TZqHostCharacter::SetSkin(const std::string& skin) {
  if (Alive()) p_skin = skin;
}

void TZqHostCharacter::SetScale(double scale) {
  CheckFinite(scale, "scale");
  // Zero is refused for the scale, while SetWidth accepts it.
  if (!(scale > 0)) throw EZqError("A character's scale must be above 0");
  if (Alive()) p_scale = scale;
}

void TZqHostCharacter::SetWidth(double width) {
  CheckFinite(width, "width");
  if (!(width >= 0)) throw EZqError("A character's width cannot be negative");
  if (Alive()) p_width = width;
}

void TZqHostCharacter::SetCurrentTake(int take) {
  if (Alive()) p_take = take;
}

bool TZqHostCharacter::PlayNamedAnimation(const std::string& name) {
  auto* scene = dynamic_cast<TZqHostFBXScene*>(p_fbx);
  if (!scene || !Alive()) return false;
  const auto& names = scene->Animations();
  // The match is exact, including case, and the first of equal names wins. If none matches, the
  // animation already playing stays recorded.
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return false;
  p_animationIndex = static_cast<int>(at - names.begin());
  p_animationName = name;
  return true;
}

void TZqHostCharacter::SetFBXAnimationType(int type) {
  if (Alive()) p_fbxType = type;
}

void TZqHostCharacter::StartFBXAnimation() {
  auto* scene = dynamic_cast<TZqHostFBXScene*>(p_fbx);
  // SetFBXAnimationType stores any number, so the range is tested here, where it becomes an index.
  // With three animations, type 2 picks the last and type 3 does nothing.
  if (!scene || !Alive() || p_fbxType < 0 || p_fbxType >= static_cast<int>(scene->Animations().size())) return;
  p_animationIndex = p_fbxType;
  p_animationName = scene->Animations()[static_cast<size_t>(p_fbxType)];
}

// ------------------------------------------------------------ character models

namespace {
// What an MD3 animation moves.
enum class TPart { None, Both, Torso, Legs };
// Ranges of the animation numbers: 0 to 5 move the whole body, 6 to 12 the torso, 13 to 24 the
// legs. Anything else, -1 included, moves nothing.
TPart PartOf(int animation) {
  if (animation >= 0 && animation <= 5) return TPart::Both;
  if (animation >= 6 && animation <= 12) return TPart::Torso;
  if (animation >= 13 && animation <= 24) return TPart::Legs;
  return TPart::None;
}
}  // namespace

int TZqHostQuakeIII::CheckAnimations(int leg, int torso) {
  const TPart l = PartOf(leg), t = PartOf(torso);
  // Returns 0 if the pair fits and -1 if not. Legs 22 with torso 11 fit; swapped they don't; 3 for
  // both fits, since it moves the whole body.
  return (l == TPart::Legs || l == TPart::Both) && (t == TPart::Torso || t == TPart::Both) ? 0 : -1;
}

void TZqHostQuakeIII::SetSpeed(double speed) {
  if (!std::isfinite(speed)) throw EZqError("A model's speed must be a finite number");
  if (!Deleted()) p_speed = speed;
}

double TZqHostQuakeIII::GetAnimationSpeed(int animation) {
  return animation >= 0 && animation < ANIMATION_COUNT ? p_frameRates[static_cast<size_t>(animation)] : 0;
}

void TZqHostQuakeIII::SetAnimationSpeed(int animation, double framesPerSecond) {
  // Throws on an unknown number, unlike GetAnimationSpeed, which answers 0. A rate of 0 is
  // accepted.
  if (animation < 0 || animation >= ANIMATION_COUNT) throw EZqError("No animation " + std::to_string(animation));
  if (!std::isfinite(framesPerSecond) || framesPerSecond < 0)
    throw EZqError("An animation's speed must be a finite number of frames per second");
  if (!Deleted()) p_frameRates[static_cast<size_t>(animation)] = framesPerSecond;
}

void TZqHostFBXScene::SetSpeed(double speed) {
  if (!std::isfinite(speed)) throw EZqError("A model's speed must be a finite number");
  if (!Deleted()) p_speed = speed;
}

void TZqHostCharacter::SetAutonomous(bool autonomous) {
  if (Alive()) p_autonomous = autonomous;
}

void TZqHostModelInstance::DrawInPlan(IZqPlanCanvas& canvas, int) {
  // The flags are ignored; the world supplies the plan height used for drawing.
  ZqDrawInstanceInPlan(*this, canvas, p_world.PlanHeight());
}
