/*
 * Turns a view into a comma-separated line and back. On the sending side CaptureView fills the
 * records from the host's view and project, and ViewPayload writes them out field by field. On the
 * receiving side ReadViewPayload fills records from the split line, and ApplyView puts them onto
 * the view. Writer and reader rely on the same field order, so a change to one needs the same
 * change in the other and in VIEW_PAYLOAD_FIELDS. The records belong to the caller; nothing is
 * remembered here between calls.
 */
#include "ViewShare.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "ChatProtocol.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// The index is the mode's number and the text is what travels, so reordering or renaming an entry
// changes what the stations understand.
constexpr std::array<const char*, 7> MOVE_MODES = {"mNone",  "mSpin",  "mLook",      "mMove",
                                                   "mInOut", "mFlyAt", "mSatellite"};
// 1899-12-30, the date-time's day 0, counted from 1970-01-01.
constexpr int DATE_TIME_EPOCH = -25569;

// Fifteen significant digits are more than the floats hold that ApplyView gives to the camera's
// points and the light's colours.
std::string Number(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }
std::string Flag(bool value) { return value ? "-1" : "0"; }

bool ReadNumber(const std::string& text, double& value) {
  double read = 0;
  // A camera at no number would leave the view without a picture.
  if (!TryStrToFloat(text, read) || !std::isfinite(read)) return false;
  value = read;
  return true;
}

// Takes True and False in upper or lower case as well as numbers, so the "-1" that Flag writes
// reads as true. A text that does not read leaves value as it was.
bool ReadFlag(const std::string& text, bool& value) {
  // The comma operator assigns first and then returns true for success, whichever value was read.
  if (SameText(text, "True")) return value = true, true;
  if (SameText(text, "False")) return value = false, true;
  double number = 0;
  if (!TryStrToFloat(text, number) || std::isnan(number)) return false;
  value = number != 0;
  return true;
}

// Days and the time of day in milliseconds of a date-time; the time of a
// date-time before day 0 counts forward from its day as well.
void SplitDateTime(double dateTime, int64_t& days, int64_t& milliseconds) {
  // Such a date-time becomes day 0 at midnight, which keeps the casts and the calendar steps that
  // follow within their range.
  if (!std::isfinite(dateTime) || std::fabs(dateTime) > 2.9e6) dateTime = 0;
  // For -1.25 this gives day -1 and 21600000 ms, which is 06:00 on 1899-12-29.
  days = static_cast<int64_t>(std::trunc(dateTime));
  milliseconds = std::llround(std::fabs(dateTime - static_cast<double>(days)) * 86400000.0);
  // Rounding can fill up the day: 2.9999999999 gives 86400000 ms, which becomes midnight of day 3
  // instead of hour 24.
  if (milliseconds >= 86400000) {
    milliseconds = 0;
    days += dateTime < 0 ? -1 : 1;
  }
}

}  // namespace

std::string MoveModeName(int mode) {
  return mode >= 0 && mode < static_cast<int>(MOVE_MODES.size()) ? MOVE_MODES[static_cast<size_t>(mode)]
                                                                  : MOVE_MODES[0];
}

// Case counts here, unlike in ReadFlag. An unknown name is no error, so ReadViewPayload does not
// refuse a line because of its mode.
int MoveModeOf(const std::string& name) {
  for (size_t i = 0; i < MOVE_MODES.size(); ++i)
    if (name == MOVE_MODES[i]) return static_cast<int>(i);
  return 0;
}

std::string SunDateText(double dateTime) {
  int64_t days = 0, ms = 0;
  SplitDateTime(dateTime, days, ms);
  // Day 2 becomes 2 - 25569 = -25567 days from 1970-01-01, which is 1900-01-01.
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days + DATE_TIME_EPOCH}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02u/%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string SunTimeText(double dateTime) {
  int64_t days = 0, ms = 0;
  SplitDateTime(dateTime, days, ms);
  // Milliseconds are cut off, not rounded, so 86399999 ms give 23:59:59 and the hour stays below
  // 24.
  const int64_t seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::optional<double> ReadSunDateTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char end = 0;
  // The last conversion catches a character after the seconds: a count of 6 means the text ended
  // there, 7 that something follows, and fewer that a part is missing.
  if (std::sscanf(text.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &end) !=
      6)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // The calendar check refuses dates such as 2023/02/29. The lower bounds are needed because %2d
  // also reads a sign, as in "-1".
  if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
    return std::nullopt;
  // 1970/01/02 counts 1 day, so days is 1 + 25569 = 25570, and 18:00:00 makes the result 25570.75.
  const double days = static_cast<double>(std::chrono::sys_days{date}.time_since_epoch().count() - DATE_TIME_EPOCH);
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time of day still counts forward from the date.
  return days < 0 ? days - time : days + time;
}

// Fields 1 to 9 are the camera, 10 to 14 the sun, 15 to 27 the eye light and 28 the move mode, the
// positions ReadViewPayload reads from.
std::string ViewPayload(const TViewRecords& view) {
  const TMyCameraPosRec& c = view.Camera;
  const TMySunPosRec& s = view.Sun;
  const TMyEyeLightsRec& l = view.Light;
  std::string text;
  auto add = [&](const std::string& field) {
    // The first field is a number and so not empty, which makes this test enough to put a comma
    // between all fields.
    if (!text.empty()) text += ",";
    text += field;
  };
  for (double v : {c.Eye_x, c.Eye_y, c.Eye_z, c.ViewPoint_x, c.ViewPoint_y, c.ViewPoint_z, c.ViewAngle})
    add(Number(v));
  add(Flag(c.UpsideDown));
  add(Flag(c.FlyingRoll));
  add(Flag(s.UseDateTime));
  add(Flag(s.ChangewithTIme));
  add(Flag(s.UseComputerTime));
  // Always two fields, midnight too.
  add(SunDateText(s.dateTime));
  add(SunTimeText(s.dateTime));
  add(Flag(l.IsOn));
  // Diffuse goes before ambient here, unlike in the record; the targets in ReadViewPayload follow
  // this order.
  for (double v : {l.Diffuse_r, l.Diffuse_g, l.Diffuse_b, l.Diffuse_a, l.Ambient_r, l.Ambient_g, l.Ambient_b,
                   l.Ambient_a, l.Specular_r, l.Specular_g, l.Specular_b, l.Specular_a})
    add(Number(v));
  add(MoveModeName(c.MoveMode));
  return text;
}

bool ReadViewPayload(const std::vector<std::string>& items, size_t first, const TViewReceipt& take,
                     TViewRecords& view) {
  // More fields are accepted, since a client's line has the guid and nickname after the payload.
  if (items.size() < first + VIEW_PAYLOAD_FIELDS) return false;
  // f[1] .. f[28], as the fields are numbered after the tag.
  const std::string* f = items.data() + first - 1;
  // Reading into a copy keeps view whole when a later field fails. Parts not taken, and isUpdated,
  // keep the values they had.
  TViewRecords read = view;
  TMyCameraPosRec& c = read.Camera;
  bool ok = ReadNumber(f[1], c.Eye_x) && ReadNumber(f[2], c.Eye_y) && ReadNumber(f[3], c.Eye_z) &&
            ReadNumber(f[4], c.ViewPoint_x) && ReadNumber(f[5], c.ViewPoint_y) && ReadNumber(f[6], c.ViewPoint_z) &&
            ReadNumber(f[7], c.ViewAngle) && ReadFlag(f[8], c.UpsideDown) && ReadFlag(f[9], c.FlyingRoll);
  c.MoveMode = MoveModeOf(f[28]);
  // A part that is not taken is not parsed either, so an unreadable sun or light field refuses the
  // line only when that part is wanted.
  if (ok && take.SunPosition) {
    TMySunPosRec& s = read.Sun;
    std::optional<double> when = ReadSunDateTime(f[13] + " " + f[14]);
    ok = ReadFlag(f[10], s.UseDateTime) && ReadFlag(f[11], s.ChangewithTIme) && ReadFlag(f[12], s.UseComputerTime) &&
         when.has_value();
    if (when) s.dateTime = *when;
  }
  if (ok && take.EyeLight) {
    TMyEyeLightsRec& l = read.Light;
    ok = ReadFlag(f[15], l.IsOn);
    double* targets[] = {&l.Diffuse_r, &l.Diffuse_g,  &l.Diffuse_b,  &l.Diffuse_a,  &l.Ambient_r,  &l.Ambient_g,
                         &l.Ambient_b, &l.Ambient_a,  &l.Specular_r, &l.Specular_g, &l.Specular_b, &l.Specular_a};
    // Runs over f[16] to f[27] and stops at the first field that does not read.
    for (size_t i = 0; ok && i < 12; ++i) ok = ReadNumber(f[16 + i], *targets[i]);
  }
  if (!ok) return false;
  view = read;
  return true;
}

std::string HostCameraLine(const TViewRecords& view) { return std::string(ChatTag::Camera) + "," + ViewPayload(view); }

// The sender comes after the payload, so the payload's field numbers are the same with and without
// it.
std::string CameraLine(const TViewRecords& view, const std::string& guid, const std::string& nickname) {
  return HostCameraLine(view) + "," + guid + "," + nickname;
}

std::string SyncLine(const TViewRecords& view, const std::string& guid, const std::string& nickname) {
  return std::string(ChatTag::Sync) + "," + ViewPayload(view) + "," + guid + "," + nickname;
}

std::string SyncStartLine(const std::string& nickname) { return std::string(ChatTag::SyncStart) + "," + nickname; }
std::string SyncEndLine(const std::string& nickname) { return std::string(ChatTag::SyncEnd) + "," + nickname; }

void CaptureView(TZqOpenGL& view, IZqProjectForRoad* project, TViewRecords& into) {
  GLCameraClass* camera = view.GetCamera();
  TMyCameraPosRec& c = into.Camera;
  // Points and colours count their components from 1, here and in ApplyView.
  c.Eye_x = camera->GetEyePoint()->GetIt(1);
  c.Eye_y = camera->GetEyePoint()->GetIt(2);
  c.Eye_z = camera->GetEyePoint()->GetIt(3);
  c.ViewPoint_x = camera->GetViewPoint()->GetIt(1);
  c.ViewPoint_y = camera->GetViewPoint()->GetIt(2);
  c.ViewPoint_z = camera->GetViewPoint()->GetIt(3);
  c.UpsideDown = camera->GetUpsideDown();
  c.FlyingRoll = camera->GetFlyingRoll();
  c.MoveMode = camera->GetMoveMode();
  c.ViewAngle = view.GetFieldOfView();
  c.isUpdated = true;
  if (project) {
    into.Sun.UseDateTime = project->GetUseDateTime();
    into.Sun.ChangewithTIme = project->GetChangeWithTime();
    into.Sun.UseComputerTime = project->GetUseComputerTime();
    into.Sun.dateTime = project->GetSunDateTime();
  }
  GLOneLightClass* light = view.GetLights()->GetIt(ZQ_GL_LIGHT0);
  TMyEyeLightsRec& l = into.Light;
  l.IsOn = light->GetOn();
  auto get = [](GLColourClass* colour, double& r, double& g, double& b, double& a) {
    r = colour->GetIt(1);
    g = colour->GetIt(2);
    b = colour->GetIt(3);
    a = colour->GetIt(4);
  };
  get(light->GetAmbient(), l.Ambient_r, l.Ambient_g, l.Ambient_b, l.Ambient_a);
  get(light->GetDiffuse(), l.Diffuse_r, l.Diffuse_g, l.Diffuse_b, l.Diffuse_a);
  get(light->GetSpecular(), l.Specular_r, l.Specular_g, l.Specular_b, l.Specular_a);
}

// The camera is applied whatever `apply` says. The records are const here, so resetting isUpdated
// is left to the caller.
void ApplyView(TZqOpenGL& view, IZqProjectForRoad* project, const TViewRecords& from, const TViewReceipt& apply) {
  GLCameraClass* camera = view.GetCamera();
  const TMyCameraPosRec& c = from.Camera;
  camera->GetEyePoint()->SetIt(1, static_cast<float>(c.Eye_x));
  camera->GetEyePoint()->SetIt(2, static_cast<float>(c.Eye_y));
  camera->GetEyePoint()->SetIt(3, static_cast<float>(c.Eye_z));
  camera->GetViewPoint()->SetIt(1, static_cast<float>(c.ViewPoint_x));
  camera->GetViewPoint()->SetIt(2, static_cast<float>(c.ViewPoint_y));
  camera->GetViewPoint()->SetIt(3, static_cast<float>(c.ViewPoint_z));
  camera->SetUpsideDown(c.UpsideDown);
  camera->SetFlyingRoll(c.FlyingRoll);
  camera->SetMoveMode(c.MoveMode);
  view.SetFieldOfView(c.ViewAngle);
  if (apply.SunPosition && project) {
    project->SetUseDateTime(from.Sun.UseDateTime);
    project->SetChangeWithTime(from.Sun.ChangewithTIme);
    project->SetUseComputerTime(from.Sun.UseComputerTime);
    project->SetSunDateTime(from.Sun.dateTime);
  }
  if (apply.EyeLight) {
    GLOneLightClass* light = view.GetLights()->GetIt(ZQ_GL_LIGHT0);
    const TMyEyeLightsRec& l = from.Light;
    light->SetOn(l.IsOn);
    auto set = [](GLColourClass* colour, double r, double g, double b, double a) {
      colour->SetIt(1, static_cast<float>(r));
      colour->SetIt(2, static_cast<float>(g));
      colour->SetIt(3, static_cast<float>(b));
      colour->SetIt(4, static_cast<float>(a));
    };
    set(light->GetDiffuse(), l.Diffuse_r, l.Diffuse_g, l.Diffuse_b, l.Diffuse_a);
    set(light->GetAmbient(), l.Ambient_r, l.Ambient_g, l.Ambient_b, l.Ambient_a);
    set(light->GetSpecular(), l.Specular_r, l.Specular_g, l.Specular_b, l.Specular_a);
  }
  // Comes after all the setters, so the view is notified once, with the new state complete.
  view.Changed();
}

std::string ViewRateText(double nowTime, double lastTime) {
  if (nowTime == lastTime) return "0.00";
  // The times are in days, so the factor makes seconds of them: two sends 0.04 s apart give
  // "25.00".
  return FormatFloat("#0.00", 1.0 / ((nowTime - lastTime) * 86400.0));
}
