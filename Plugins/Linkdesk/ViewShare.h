// Shared views: the camera, sun and eye-light records a station captures
// from its own 3D view every frame or takes from a received line, the
// 28-field payload they travel in, the view lines, and the capture and
// apply steps on the host's view and project.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TZqOpenGL;
struct IZqProjectForRoad;

// Fields of a view payload after the line's tag.
inline constexpr size_t VIEW_PAYLOAD_FIELDS = 28;

struct TMyCameraPosRec {
  bool isUpdated = false;  // a received view waits to be applied
  double Eye_x = 0, Eye_y = 0, Eye_z = 0;
  double ViewPoint_x = 0, ViewPoint_y = 0, ViewPoint_z = 0;
  double ViewAngle = 0;
  bool UpsideDown = false, FlyingRoll = false;
  int MoveMode = 0;  // the camera's move mode, 0 (mNone) to 6 (mSatellite)
};

struct TMySunPosRec {
  bool UseDateTime = false, ChangewithTIme = false, UseComputerTime = false;
  double dateTime = 0;  // days since 1899-12-30
};

struct TMyEyeLightsRec {
  bool IsOn = false;
  double Ambient_r = 0, Ambient_g = 0, Ambient_b = 0, Ambient_a = 0;
  double Diffuse_r = 0, Diffuse_g = 0, Diffuse_b = 0, Diffuse_a = 0;
  double Specular_r = 0, Specular_g = 0, Specular_b = 0, Specular_a = 0;
};

struct TViewRecords {
  TMyCameraPosRec Camera;
  TMySunPosRec Sun;
  TMyEyeLightsRec Light;
};

// "mNone" .. "mSatellite"; a mode out of the table writes "mNone".
std::string MoveModeName(int mode);
// The mode of a name; 0 (mNone) for a name not in the table.
int MoveModeOf(const std::string& name);

// The payload's 28 fields joined with commas (no tag).
std::string ViewPayload(const TViewRecords& view);

// Which parts of a received payload are taken.
struct TViewReceipt {
  bool SunPosition = false;
  bool EyeLight = false;
};

// Reads the payload from items[first] on into `view`: the camera always,
// the sun and the light as `take` says. None, with `view` untouched, when
// the line has fewer fields or a number, boolean or date does not read.
bool ReadViewPayload(const std::vector<std::string>& items, size_t first, const TViewReceipt& take,
                     TViewRecords& view);

// The lines: the host's "<Camera>" has no sender; a client's does.
std::string HostCameraLine(const TViewRecords& view);
std::string CameraLine(const TViewRecords& view, const std::string& guid, const std::string& nickname);
std::string SyncLine(const TViewRecords& view, const std::string& guid, const std::string& nickname);
std::string SyncStartLine(const std::string& nickname);
std::string SyncEndLine(const std::string& nickname);

// The sun's date-time as its two payload fields, "yyyy/mm/dd" and
// "hh:nn:ss", and back from them joined by one blank.
std::string SunDateText(double dateTime);
std::string SunTimeText(double dateTime);
std::optional<double> ReadSunDateTime(const std::string& text);

// The view's camera, field of view and eye light and the project's sun
// settings (none: the sun record stays as it is), into the records.
void CaptureView(TZqOpenGL& view, IZqProjectForRoad* project, TViewRecords& into);
// A received view onto the view (camera and field of view), the project's
// sun settings when `apply.SunPosition`, the eye light when `apply.EyeLight`.
void ApplyView(TZqOpenGL& view, IZqProjectForRoad* project, const TViewRecords& from, const TViewReceipt& apply);

// The rate figure of the last two sends or receipts, "#0.00" per second;
// "0.00" when the two times are equal.
std::string ViewRateText(double nowTime, double lastTime);
