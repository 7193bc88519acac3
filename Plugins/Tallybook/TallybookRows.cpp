// The rows of a log run: the interval gate, one row per output from a
// column list, every column's cell, the distance cells of running log
// events and the lane overlaps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "LogDistanceLines.h"
#include "TallybookMain.h"
#include "ZqCore/ZqLinearTransform.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqCollision.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqLogged.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqPedalVehicle.h"
#include "ZqPluginCore/ZqPedestrians.h"
#include "ZqPluginCore/ZqRoads.h"
#include "ZqPluginCore/ZqScenario.h"

namespace {

// The index is the bit number in the light state, so the order is fixed by the bits and not free
// to change: entry 14, "BrakeLight", belongs to 1 << 14.
const char* const LIGHT_STATE_STRINGS[17] = {
    "MainRed",   "MainYellow", "MainGreen",     "StraightRed",    "StraightYellow", "StraightGreen",
    "RightRed",  "RightYellow", "RightGreen",   "LeftRed",        "LeftYellow",     "LeftGreen",
    "LeftIndicator", "RightIndicator", "BrakeLight", "HighBeam", "LowBeam"};

// Indexed by the object kind in the _liIDType cell, so the order has to follow the values of
// TLogExportOption. A kind added there without a code here would leave a null pointer, from which
// no string can be built.
const char* const KIND_CODES[LOG_EXPORT_OPTION_COUNT] = {"uv", "fv", "so", "oo", "md", "mf"};

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Two spaces stand before each name, the first one included: bits 12 and 14 give "  LeftIndicator
// BrakeLight". State 0 gives an empty text, and bits from 17 up are ignored.
std::string LightStateText(uint32_t state) {
  std::string text;
  for (int bit = 0; bit < 17; ++bit)
    if (state & (1u << bit)) text.append("  ").append(LIGHT_STATE_STRINGS[bit]);
  return text;
}

std::string ModelName(IZqModelResource* model) { return model ? model->GetName() : std::string(); }

TPoint3D Widened(const TPoint3S& v) { return {v.x, v.y, v.z}; }

// A zero or non-finite length gives the zero vector instead of a division that would spread NaN
// into the row. Example: {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}.
TPoint3D Unit(const TPoint3D& v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0 || !std::isfinite(length)) return {0, 0, 0};
  return {v.x / length, v.y / length, v.z / length};
}

// Moves the position along the direction by the model's largest z bound, that is from the model's
// origin to its front. The direction may have any length: position {10, 0, 0}, direction {0, 0, 2}
// and bound 2.5 give {10, 0, 2.5}. With no model or a zero direction the position comes back
// unchanged.
TPoint3D FrontPoint(const TPoint3D& position, const TPoint3D& direction, IZqModelResource* model) {
  TPoint3D unit = Unit(direction);
  double reach = model ? model->GetBoundsMax().z : 0;
  return {position.x + unit.x * reach, position.y + unit.y * reach, position.z + unit.z * reach};
}

// Where a corner lies beyond a lane edge at ±halfWidth; 0 inside.
double LaneExcess(double z, double halfWidth) {
  // The sign tells the side, which CalculateLaneOverlap needs to part right from left. With
  // halfWidth 1.75, z 2.0 gives 0.25 and z -2.0 gives -0.25; a corner exactly on an edge gives 0.
  if (z >= halfWidth) return z - halfWidth;
  if (z <= -halfWidth) return z + halfWidth;
  return 0;
}

// Relies on the order of LogItemIDType: a value added between _liIDdirectionX and
// _liIDrightLaneOverLap counts as a vehicle log column unless it is listed here. The raw input
// kinds lie inside that range and must be excluded, or AppendVehicleLogCell would take them before
// AppendRawInputCell is asked.
bool IsVehicleLogColumn(LogItemIDType id) {
  switch (id) {
    case _liIDrawSteering:
    case _liIDpedalTorque:
    case _liIDrawThrottle:
    case _liIDrawBrake:
    case _liIDrawPBrake:
    case _liIDrawClutch:
      return false;
    default:
      return id >= _liIDdirectionX && id <= _liIDrightLaneOverLap;
  }
}

}  // namespace

// Quotes inside the text are doubled, the usual CSV rule, so commas and quotes in names cannot
// split a cell: 5" pipe becomes "5"" pipe".
std::string QuotedCell(const std::string& text) {
  std::string cell;
  cell.reserve(text.size() + 2);
  cell.push_back('"');
  for (char c : text) {
    if (c == '"') cell.push_back('"');
    cell.push_back(c);
  }
  cell.push_back('"');
  return cell;
}

// Fifteen significant digits keep the rounding noise of doubles out of the file: 0.1 + 0.2 is
// written as 0.3.
std::string LogNumber(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }

// ------------------------------------------------------------ the gate

bool TTallybook::PassesLogInterval() {
  // Interval 0 lets each call pass. With an interval, a further call at the simulation time that
  // passed last passes too, so one frame can be asked about more than once and gets the same
  // answer.
  double interval = TheLogExportOptions.p_logInterval;
  if (interval != 0 && p_simulationTime != p_lastLogSimulationT) {
    // The time is a sum of steps: ten steps of 0.1 s come to a little less
    // than 1, and that frame still starts the interval at 1.
    double slack = std::abs(interval) * 1e-9;
    // With interval 0.5 and p_lastLogT 1.0, time 1.2 is refused and 1.53 passes. A simulation time
    // that starts over at 0 is held back until it reaches the old p_lastLogT plus the interval, so
    // a new run depends on that field being reset.
    if (p_simulationTime + slack < p_lastLogT + interval) return false;
    p_lastLogSimulationT = p_simulationTime;
    // Snaps to the start of the current interval instead of storing the frame's time, so late
    // frames do not add up to a drift: 1.53 with interval 0.5 stores 1.5, and the next row is due
    // at 2.0, not 2.03.
    p_lastLogT = std::trunc((p_simulationTime + slack) / interval) * interval;
    return true;
  }
  p_lastLogSimulationT = p_simulationTime;
  return true;
}

// ------------------------------------------------------------ one row

void TTallybook::AppendCell(const std::string& text) {
  // Each cell brings its own separator behind it; BuildLogRow takes the last one off when the row
  // is complete.
  p_row.append(QuotedCell(text));
  p_row.append(p_columnSeparator);
}

// Looks up the object's interfaces once into p_views, which the cell methods then read, and lets
// exactly one cell come from each column. p_views.info points at the caller's info, so the cell
// methods may only be used while this call runs.
std::string TTallybook::BuildLogRow(const std::vector<LogItemType>& columns, IZqObject* object,
                                    const TLogInstanceIdInformation& info) {
  // The previous call moved p_row out, which leaves its content unspecified, so it has to be
  // cleared before anything is appended.
  p_row.clear();
  IZqApplicationServices* services = Services();
  p_views = {};
  p_views.object = object;
  p_views.info = &info;
  p_views.heightReference = services ? services->GetHeightReference() : 0;
  p_views.scene = Supports<IZqSceneObject>(object);
  // AppendGeneralCell uses the scene view without testing it, so an object that lacks it has to
  // leave here, with an empty row.
  if (!p_views.scene) return {};
  p_views.character = Supports<IZqCharacterInstance>(object);
  p_views.logs = Supports<IZqVehicleLogs>(object);
  p_views.area = Supports<IZqDensityArea>(object);
  p_views.flux = Supports<IZqFluxLine>(object);
  p_views.pedal = Supports<IZqPedalVehicle>(object);

  for (const LogItemType& column : columns) {
    // A column that does not apply still writes an empty cell; skipping it would shift the later
    // values under the wrong headers.
    if (column.id == _liIDBlank || (column.specificTarget && column.specifiedTarget != info.Kind)) {
      AppendCell({});
      continue;
    }
    // The first method that returns true ends the chain, so the order matters. AppendPluginCell
    // stands before AppendGeneralCell because both know _liIDUserVariable, and the latter would
    // read a plug-in's pair index as a variable number. AppendDensityAreaCell passes a pedestrian
    // count on to AppendFluxLineCell when the object is no area.
    bool written = AppendPluginCell(column) || AppendPedalCell(column) || AppendGeneralCell(column) ||
                   AppendVehicleLogCell(column) || AppendCollisionCell(column) || AppendDensityAreaCell(column) ||
                   AppendFluxLineCell(column) || AppendRawInputCell(column);
    if (!written) AppendCell({});
  }
  AppendDistanceCells();
  // The last character is a separator here and not cell text, since a quoted cell ends in a quote
  // and a distance is followed by its own comma.
  if (!p_row.empty() && p_row.back() == ',') p_row.pop_back();
  // Hands the buffer over without a copy; p_row must not be read again before the next clear.
  return std::move(p_row);
}

bool TTallybook::AppendPluginCell(const LogItemType& column) {
  // Other plug-ins' columns come after the catalogue's.
  if (column.id != _liIDUserVariable || column.globalIndex < CATALOGUE_COLUMN_COUNT) return false;
  // A negative subIndex turns into a huge size_t, so the one comparison catches both ends of the
  // range and gives an empty cell.
  size_t pair = static_cast<size_t>(column.subIndex);
  AppendCell(pair < p_loggerDictList.size() ? p_loggerDictList[pair]->GetItem(column.name) : std::string());
  return true;
}

bool TTallybook::AppendPedalCell(const LogItemType& column) {
  if (column.id != _liIDpedalTorque) return false;
  // "N/A" marks an object that has no pedals, as distinct from a torque of 0.
  AppendCell(p_views.pedal ? LogNumber(p_views.pedal->GetPedalTorque()) : std::string("N/A"));
  return true;
}

// Returns false for the kinds outside the switch so that BuildLogRow asks the next method; each
// case that returns true has written exactly one cell.
bool TTallybook::AppendGeneralCell(const LogItemType& column) {
  IZqSceneObject* scene = p_views.scene;
  const TLogInstanceIdInformation& info = *p_views.info;
  switch (column.id) {
    case _liIDTime:
      // The decimals come from the settings and may be out of range: -1 is taken as 0 and 25 as
      // 18.
      AppendCell(FormatFixed(p_simulationTime, std::clamp(TheLogExportOptions.p_timeDecimals, 0, 18)));
      return true;
    case _liIDTimeStamp:
      AppendCell(p_nowTime);
      return true;
    case _liIDType:
      AppendCell(info.Kind < LOG_EXPORT_OPTION_COUNT ? KIND_CODES[info.Kind] : "");
      return true;
    // The branches exclude each other: a character with neither an MD3 nor an FBX model gets an
    // empty name and does not fall back to the scene's model resource. The pedal vehicle's own
    // name is used only when there is no such resource.
    case _liIDModel: {
      std::string name;
      if (IZqCharacterInstance* character = p_views.character) {
        if (IZqQuakeIII* md3 = character->GetQuakeIII())
          name = md3->GetName();
        else if (IZqFBXScene* fbx = character->GetFBXScene())
          name = fbx->GetName();
      } else if (IZqModelResource* model = scene->GetModelResource()) {
        name = model->GetName();
      } else if (p_views.pedal) {
        name = p_views.pedal->GetModelName();
      }
      AppendCell(name);
      return true;
    }
    case _liIDID:
      AppendCell(IntToStr(scene->GetID()));
      return true;
    case _liIDcustomID:
      AppendCell(IntToStr(static_cast<int64_t>(scene->GetCustomID())));
      return true;
    case _liIDdescription: {
      std::string text = scene->GetDescription();
      // A front vehicle is labelled by the station it belongs to. Description "Van" and client "B"
      // with index 2 in multi-user mode give "[B's front vehicle] and Van"; without a description
      // the bracket stands alone. Client index 0, or single-user mode, gives "Master".
      if (info.Kind == loFrontVehicle) {
        if (!text.empty()) text = " and " + text;
        bool otherStation = p_inMultiUserMode && info.ClientIndex != 0;
        text = (otherStation ? "[" + info.ClientName + "'s front vehicle]" : std::string("[Master's front vehicle]")) +
               text;
      }
      AppendCell(text);
      return true;
    }
    case _liIDpositionX:
      AppendCell(LogNumber(scene->GetPosition().x));
      return true;
    case _liIDpositionY:
      AppendCell(LogNumber(scene->GetPosition().y));
      return true;
    case _liIDpositionZ:
      // Height is measured against the scene's reference and turned round: reference 1000 and z
      // 250 give 750. Without services the reference is 0, so the cell holds -z.
      AppendCell(LogNumber(p_views.heightReference - scene->GetPosition().z));
      return true;
    case _liIDyawAngle:
      AppendCell(LogNumber(scene->GetYaw()));
      return true;
    case _liIDpitchAngle:
      AppendCell(LogNumber(scene->GetPitch()));
      return true;
    case _liIDrollAngle:
      AppendCell(LogNumber(scene->GetRoll()));
      return true;
    case _liIDJoystickButton: {
      // Button numbers 1 to 32 index the arrays directly. Leaving early for other kinds also keeps
      // their rows from clearing a released press before the user vehicle's row has shown it.
      if (info.Kind != loUserVehicle || column.subIndex < 1 || column.subIndex > 32) {
        AppendCell({});
        return true;
      }
      size_t n = static_cast<size_t>(column.subIndex);
      AppendCell(p_downJoystickButtons[n] ? "true" : "false");
      // A press shows up to the first row after its release.
      if (p_upJoystickButtons[n]) p_upJoystickButtons[n] = p_downJoystickButtons[n] = false;
      return true;
    }
    case _liIDUserVariable:
      // The limits match the catalogue's "var 0" to "var 511". Columns of other plug-ins share
      // this kind but have already been taken by AppendPluginCell.
      if (info.Kind != loUserVehicle || !Services() || column.subIndex < 0 || column.subIndex > 511)
        AppendCell({});
      else
        AppendCell(LogNumber(Services()->GetUserVariable(column.subIndex)));
      return true;
    default:
      return false;
  }
}

bool TTallybook::AppendVehicleLogCell(const LogItemType& column) {
  if (!IsVehicleLogColumn(column.id)) return false;
  IZqVehicleLogs* v = p_views.logs;
  // The column belongs here even when the object keeps no vehicle logs, so it gets an empty cell
  // and true ends the chain.
  if (!v) {
    AppendCell({});
    return true;
  }
  auto number = [this](double value) { AppendCell(LogNumber(value)); };
  auto component = [&](const TPoint3S& vector, int index) {
    number(index == 0 ? vector.x : index == 1 ? vector.y : vector.z);
  };
  // Takes the getter as a member pointer so that it is called only when there is a trailer;
  // otherwise the cell says "N/A" instead of a number that could pass for a measurement.
  auto trailerValue = [&](double (IZqVehicleLogs::*get)()) {
    if (v->GetTrailer())
      number((v->*get)());
    else
      AppendCell("N/A");
  };
  switch (column.id) {
    case _liIDdirectionX: component(v->GetDirection(), 0); break;
    case _liIDdirectionY: component(v->GetDirection(), 1); break;
    // Turned in sign to agree with the position z cell, where a larger scene z gives a smaller
    // value: 0.6 is written as -0.6. The lane direction's z is treated alike, while the speed and
    // acceleration vectors keep their sign.
    case _liIDdirectionZ: number(-static_cast<double>(v->GetDirection().z)); break;
    case _liIDbodyPitchAngle: number(-static_cast<double>(v->GetBodyPitchAngle())); break;
    case _liIDbodyRollAngle: number(v->GetBodyRollAngle()); break;
    case _liIDRPM: number(v->GetRPM()); break;
    case _liIDtransmissionState: {
      static const char* const positions[] = {"P", "R", "N", "D", "2", "L"};
      int shift = v->GetShiftPosition();
      // The range test guards the array index. Shift 3 shows "D"; under automatic control, with a
      // manual transmission or outside 0 to 5 the cell is empty.
      bool shown = !v->IsAutomaticControl() && !v->IsManualTransmission() && shift >= 0 && shift <= 5;
      AppendCell(shown ? positions[shift] : "");
      break;
    }
    case _liIDgearNumber: AppendCell(IntToStr(v->GetGearNumber())); break;
    case _liIDspeedVectInMetresPerSecondX: component(v->GetSpeedVector(), 0); break;
    case _liIDspeedVectInMetresPerSecondY: component(v->GetSpeedVector(), 1); break;
    case _liIDspeedVectInMetresPerSecondZ: component(v->GetSpeedVector(), 2); break;
    case _liIDspeedInKmPerHour: number(v->GetSpeedInKmPerHour()); break;
    case _liIDspeedInMetresPerSecond: number(v->GetSpeedInMetresPerSecond()); break;
    case _liIDlocalAccelInMetresPerSecond2X: component(v->GetLocalAcceleration(), 0); break;
    case _liIDlocalAccelInMetresPerSecond2Y: component(v->GetLocalAcceleration(), 1); break;
    case _liIDlocalAccelInMetresPerSecond2Z: component(v->GetLocalAcceleration(), 2); break;
    // The rotation vectors are read as yaw in x, pitch in y and roll in z, for speeds and
    // accelerations alike.
    case _liIDbodyRotSpeedInRadsPerSecondYaw: component(v->GetBodyRotSpeed(), 0); break;
    case _liIDbodyRotSpeedInRadsPerSecondPitch: component(v->GetBodyRotSpeed(), 1); break;
    case _liIDbodyRotSpeedInRadsPerSecondRoll: component(v->GetBodyRotSpeed(), 2); break;
    case _liIDbodyRotAccelInRadsPerSecondYaw: component(v->GetBodyRotAccel(), 0); break;
    case _liIDbodyRotAccelInRadsPerSecondPitch: component(v->GetBodyRotAccel(), 1); break;
    case _liIDbodyRotAccelInRadsPerSecondRoll: component(v->GetBodyRotAccel(), 2); break;
    case _liIDrotSpeedInRadsPerSecondYaw: component(v->GetRotSpeed(), 0); break;
    case _liIDrotSpeedInRadsPerSecondPitch: component(v->GetRotSpeed(), 1); break;
    case _liIDrotSpeedInRadsPerSecondRoll: component(v->GetRotSpeed(), 2); break;
    case _liIDrotAccelInRadsPerSecondYaw: component(v->GetRotAccel(), 0); break;
    case _liIDrotAccelInRadsPerSecondPitch: component(v->GetRotAccel(), 1); break;
    case _liIDrotAccelInRadsPerSecondRoll: component(v->GetRotAccel(), 2); break;
    case _liIDdistanceTravelled: number(v->GetDistanceTravelled()); break;
    case _liIDsteering: number(v->GetSteering()); break;
    case _liIDappliedSteering: number(v->GetAppliedSteering()); break;
    case _liIDsteeringVelocity: number(v->GetSteeringVelocity()); break;
    case _liIDturningCurvature: number(v->GetTurningCurvature()); break;
    case _liIDthrottle: number(v->GetThrottle()); break;
    case _liIDappliedThrottle: number(v->GetAppliedThrottle()); break;
    case _liIDbrake: number(v->GetBrake()); break;
    case _liIDappliedBrake: number(v->GetAppliedBrake()); break;
    case _liIDclutch: number(v->GetClutch()); break;
    case _liIDappliedClutch: number(v->GetAppliedClutch()); break;
    case _liIDlightState: AppendCell(LightStateText(v->GetLightState())); break;
    // Either of the two flags is enough for "Auto", whereas the transmission state cell looks at
    // the first flag only.
    case _liIDautomaticControl: AppendCell(v->IsAutomaticControl() || v->IsAutoDriving() ? "Auto" : "Manual"); break;
    case _liIDdragForce: number(v->GetDragForce()); break;
    case _liIDmass: number(v->GetMass()); break;
    case _liIDwheelBase: number(v->GetWheelBase()); break;
    case _liIDcenterOfGravityHeight: number(v->GetCenterOfGravityHeight()); break;
    case _liIDcenterOfGravityPosition: number(v->GetCenterOfGravityPosition()); break;
    case _liIDrollAxisHeight: number(v->GetRollAxisHeight()); break;
    case _liIDtrailer: AppendCell(ModelName(v->GetTrailer())); break;
    case _liIDtrailerAngle: trailerValue(&IZqVehicleLogs::GetTrailerAngle); break;
    case _liIDtrailerPitchAngle: trailerValue(&IZqVehicleLogs::GetTrailerPitchAngle); break;
    case _liIDtrailerWheelbase: trailerValue(&IZqVehicleLogs::GetTrailerWheelbase); break;
    case _liIDinIntersection: AppendCell(TrueFalse(v->IsInIntersection())); break;
    case _liIDdrivingForwards: AppendCell(TrueFalse(v->IsDrivingForwards())); break;
    case _liIDroad: AppendCell(v->GetRoad() ? v->GetRoad()->GetName() : std::string()); break;
    case _liIDlatestRoad: AppendCell(v->GetLatestRoad() ? v->GetLatestRoad()->GetName() : std::string()); break;
    case _liIDdistanceAlongRoad: number(v->GetDistanceAlongRoad()); break;
    case _liIDdistanceAlongLatestRoad: number(v->GetDistanceAlongLatestRoad()); break;
    case _liIDdistanceToLeftBorder: number(v->GetDistanceToLeftBorder()); break;
    case _liIDdistanceToRightBorder: number(v->GetDistanceToRightBorder()); break;
    case _liIDcarriagewayWidth: number(v->GetCarriagewayWidth()); break;
    case _liIDoffsetFromRoadCenter: number(v->GetOffsetFromRoadCenter()); break;
    case _liIDoffsetFromLaneCenter: number(v->GetOffsetFromLaneCenter()); break;
    case _liIDroadLongitudinalSlope: number(v->GetRoadLongitudinalSlope()); break;
    case _liIDroadLateralSlope: number(v->GetRoadLateralSlope()); break;
    case _liIDlaneNumber: AppendCell(IntToStr(v->GetLaneNumber())); break;
    case _liIDlaneWidth:
      // In an intersection the last lane width before it stands.
      if (!v->IsInIntersection()) p_savedLaneWidth = v->GetLaneWidth();
      number(p_savedLaneWidth);
      break;
    case _liIDlaneDirectionX: component(v->GetLaneDirection(), 0); break;
    case _liIDlaneDirectionY: component(v->GetLaneDirection(), 1); break;
    case _liIDlaneDirectionZ: number(-static_cast<double>(v->GetLaneDirection().z)); break;
    case _liIDlaneCurvature: number(v->GetLaneCurvature()); break;
    case _liIDspeedLimit: AppendCell(IntToStr(v->GetSpeedLimit())); break;
    // Strictly greater: at limit 50 a speed of exactly 50 gives "False" and 50.4 gives "True".
    case _liIDspeedOver: AppendCell(TrueFalse(v->GetSpeedInKmPerHour() > v->GetSpeedLimit())); break;
    case _liIDleftLaneOverLap:
    case _liIDrightLaneOverLap: {
      // Both columns run the same calculation and each writes one of its results; a vehicle
      // without a usable width gets an empty cell.
      double left = 0, right = 0;
      if (CalculateLaneOverlap(left, right, v))
        number(column.id == _liIDleftLaneOverLap ? left : right);
      else
        AppendCell({});
      break;
    }
    default:
      // Reached by a kind that passes IsVehicleLogColumn but has no case above; the empty cell
      // keeps the row aligned with its headers.
      AppendCell({});
      break;
  }
  return true;
}

bool TTallybook::AppendCollisionCell(const LogItemType& column) {
  if (column.id != _liIDcollisionWithUser) return false;
  const TLogInstanceIdInformation& info = *p_views.info;
  IZqObject* vehicle = info.ClientVehicle;
  // "N/A" stays unless a test below can be made: it also covers a vehicle or an object that lacks
  // the collision interface.
  std::string cell = "N/A";
  if (info.Kind == loPedestrianAreas || info.Kind == loFluxLines || !vehicle) {
  } else if (vehicle->GetSelf() == p_views.object->GetSelf()) {
    // The comparison goes through GetSelf on both sides because pointers to different interfaces
    // of one object can differ. It comes before the collision test, so a vehicle is not tested
    // against itself.
    cell = "self";
  } else if (Supports<IZqCollisionObject>(p_views.object)) {
    if (IZqCollisionObject* test = Supports<IZqCollisionObject>(vehicle))
      cell = test->TestCollision(p_views.object, nullptr) ? "true" : "false";
  }
  AppendCell(cell);
  return true;
}

bool TTallybook::AppendDensityAreaCell(const LogItemType& column) {
  // Both kinds are met again in different ways: a surface without an area ends here with an empty
  // cell, while a pedestrian count without one goes on to the flux line.
  if (column.id != _liIDsurface && column.id != _liIDpedestriansNumber) return false;
  if (column.id == _liIDpedestriansNumber && !p_views.area) return false;  // a flux line's count
  if (!p_views.area)
    AppendCell({});
  else if (column.id == _liIDsurface)
    AppendCell(LogNumber(p_views.area->GetSurface()));
  else
    AppendCell(IntToStr(p_views.area->GetPedestriansNumber()));
  return true;
}

bool TTallybook::AppendFluxLineCell(const LogItemType& column) {
  if (column.id != _liIDaverageFlux && column.id != _liIDpedestriansNumber) return false;
  IZqFluxLine* flux = p_views.flux;
  // An object that is neither area nor flux line ends here, so its pedestrian count is an empty
  // cell.
  if (!flux) {
    AppendCell({});
  } else if (column.id == _liIDpedestriansNumber) {
    AppendCell(IntToStr(flux->GetPedestriansNumber()));
  } else {
    // The average is read before its start is moved to now, so the next cell averages from this
    // row on. In the reverse order the span would be empty.
    AppendCell(LogNumber(flux->GetAverageFlux(p_simulationTime)));
    flux->SetAverageStart(p_simulationTime);
  }
  return true;
}

bool TTallybook::AppendRawInputCell(const LogItemType& column) {
  if (column.id != _liIDrawSteering && column.id != _liIDrawThrottle && column.id != _liIDrawBrake &&
      column.id != _liIDrawClutch && column.id != _liIDrawPBrake)
    return false;
  // These values come from the main driver and not from the row's object, so any object's row
  // shows the same input unless the column is tied to one kind.
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  if (!driver) {
    AppendCell({});
    return true;
  }
  switch (column.id) {
    // The cast limits the value to float precision before the 15 digits are written, so a double
    // 0.1 appears as 0.100000001490116. The other three axes do the same.
    case _liIDrawSteering: AppendCell(LogNumber(static_cast<float>(driver->GetSteering()))); break;
    case _liIDrawThrottle: AppendCell(LogNumber(static_cast<float>(driver->GetThrottle()))); break;
    case _liIDrawBrake: AppendCell(LogNumber(static_cast<float>(driver->GetBrake()))); break;
    case _liIDrawClutch: AppendCell(LogNumber(static_cast<float>(driver->GetClutch()))); break;
    // Only the parking brake can arrive here, because the test at the top lets in no other kind;
    // any value above 0 counts as "ON".
    default: AppendCell(driver->GetParkBrake() > 0 ? "ON" : "OFF"); break;
  }
  return true;
}

// ------------------------------------------------------------ lane overlap

bool TTallybook::CalculateLaneOverlap(double& left, double& right, IZqVehicleLogs* logs) const {
  // Places the corners of the vehicle's box in lane coordinates, with z running across the lane,
  // and returns how far they reach past each edge as a share of the vehicle's width. Both results
  // are already 0 when it returns false.
  left = right = 0;
  TPoint3D lane = Widened(logs->GetLaneDirection());
  TPoint3D heading = Widened(logs->GetDirection());
  double cross = lane.x * heading.z - lane.z * heading.x;
  // Rounding can take the dot product of two unit vectors past 1.
  double dot = std::clamp(lane.x * heading.x + lane.y * heading.y + lane.z * heading.z, -1.0, 1.0);
  // acos yields only 0 to pi and so loses the side; the sign of the cross product restores it.
  // Lane {0, 0, 1} and heading {1, 0, 0} give cross -1 and dot 0, hence +pi/2.
  double angle = cross > 0 ? -std::acos(dot) : std::acos(dot);

  TPoint3D minimum{0, 0, 0}, maximum{0, 0, 0};
  if (IZqModelResource* model = logs->GetModelResource()) {
    minimum = model->GetBoundsMin();
    maximum = model->GetBoundsMax();
  }
  double width = maximum.x - minimum.x;
  // Written as a negation so that a NaN width is refused as well as 0, which is the width without
  // a model; both would spoil the divisions below.
  if (!(width > 0)) return false;

  ZqLinearTransformClass turn;
  // The added quarter turn lays the model's length, its z axis, along x, which leaves z to measure
  // across the lane. The offset from the lane centre is then added on z, after the turn.
  turn.ApplyRotationY(RadToDeg(angle + std::numbers::pi / 2));
  turn.ApplyTranslation(0, 0, logs->GetOffsetFromLaneCenter());
  // The four corners as seen from above. Their heights differ, but a turn about the y axis does
  // not carry y into z, so that has no effect.
  const TPoint3D corners[4] = {minimum, maximum, {maximum.x, 0, minimum.z}, {minimum.x, 0, maximum.z}};
  double halfWidth = p_savedLaneWidth / 2;
  double largest = -INFINITY, smallest = INFINITY;
  for (const TPoint3D& corner : corners) {
    double excess = LaneExcess(turn.Transform(corner).z, halfWidth);
    largest = std::max(largest, excess);
    smallest = std::min(smallest, excess);
  }
  // Example: box x from -1 to 1, heading along the lane, offset 1.2 and lane width 3.5. The
  // corners lie at z 0.2 and 2.2, the excesses are 0 and 0.45, so right is 0.45 / 2 = 0.225 and
  // left is 0.
  right = largest / width;
  left = -smallest / width;
  if (left == 0) left = 0;  // no "-0"
  return true;
}

// ------------------------------------------------------------ distance cells

void TTallybook::AppendDistanceCells() {
  // Finds a reference point on the row's object, then appends a label and a distance for each
  // target that the running events' lines name. An object with no reference point adds nothing.
  if (!TheLogExportOptions.masterInfo.exportLogContents.ExportIt || p_runningEvents.empty()) return;
  TPoint3D reference;
  // The order decides which point is used: characters and pedal vehicles are measured from their
  // position, other vehicles from the front of their model, for which a model resource is
  // required.
  if (p_views.character) {
    reference = p_views.character->GetPosition();
  } else if (p_views.pedal && p_views.logs) {
    reference = p_views.pedal->GetPosition();
  } else if (p_views.logs && p_views.logs->GetModelResource()) {
    reference = FrontPoint(p_views.logs->GetLogPosition(), Widened(p_views.logs->GetDirection()),
                           p_views.logs->GetModelResource());
  } else {
    return;
  }

  // Rebuilt for each row, so instances that have left the project do not linger as pointers.
  // Without a project it stays empty and the scene model lines add nothing.
  p_modelInstListScriptable.clear();
  if (IZqProjectForRoad* project = Services() ? ZqOpenProject(Services()) : nullptr)
    for (int i = 1; i <= project->GetModelInstanceCount(); ++i)
      if (IZqModelInstance* instance = project->GetModelInstance(i); instance && instance->IsScriptable())
        p_modelInstListScriptable.push_back(instance);

  for (IZqEvent* event : p_runningEvents) {
    // The owning scenario is where the lines' target events are searched, so an event without one
    // is passed over.
    IZqScenarioClass* scenario = event ? Supports<IZqScenarioClass>(event->GetOwner()) : nullptr;
    if (!scenario) continue;
    auto lineData = [event](const char* key, int n) {
      return event->GetPluginData(TALLYBOOK_DATA_ID, key + std::to_string(n));
    };
    std::vector<TDistanceLine> lines;
    for (int n = 0;; ++n) {
      std::string modelType = lineData("ModelType_", n);
      if (modelType.empty()) break;
      lines.push_back(ReadDistanceLine(modelType, lineData("Argument1_", n), lineData("Argument2_", n)));
    }
    for (const TDistanceLine& line : lines) {
      if (line.IsEvent) {
        IZqEvent* target = nullptr;
        // Events are numbered from 1 and matched by exact name; when names repeat, the first one
        // wins.
        for (int e = 1; e <= scenario->GetEventCount() && !target; ++e)
          if (IZqEvent* candidate = scenario->GetEvent(e); candidate && candidate->GetName() == line.Target)
            target = candidate;
        // A line whose event is gone adds nothing.
        if (!target) continue;
        int count = target->GetMovingObjectInstanceCount(line.MovingObject);
        for (int m = 1; m <= count; ++m) {
          IZqMovingObjectInstance* instance = target->GetMovingObjectInstance(line.MovingObject, m);
          // A missing instance is skipped but m still counts it, so the labels of the others keep
          // their numbers.
          if (!instance) continue;
          TPoint3D point = instance->GetPosition();
          // Cars are measured to their front, as the reference of a vehicle is; other moving
          // objects are measured to their position.
          if (IZqCarInstance* car = Supports<IZqCarInstance>(instance))
            point = FrontPoint(car->GetPosition(), car->GetDirectionVector(), car->GetResource());
          p_row.append(EventLabelCell(target->GetName(), line.MovingObject, m)).append(",");
          // Written straight into p_row, so the distance has no quotes, unlike the cells of
          // AppendCell.
          p_row.append(LogNumber(Distance(reference, point))).append(",");
        }
      } else {
        // The target is compared with the GUID's text exactly, letter case included, and only
        // among the scriptable instances gathered above.
        auto found = std::find_if(p_modelInstListScriptable.begin(), p_modelInstListScriptable.end(),
                                  [&](IZqModelInstance* i) { return i->GetGUID().ToString() == line.Target; });
        // A line whose model is gone adds nothing.
        if (found == p_modelInstListScriptable.end()) continue;
        p_row.append(QuotedCell("SceneModel." + (*found)->GetName())).append(",");
        p_row.append(LogNumber(Distance(reference, (*found)->GetPosition()))).append(",");
      }
    }
  }
}
