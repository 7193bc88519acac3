// The host's options for its 3D view: numbered visual options with the fog
// type, and the camera's navigation mode.
#pragma once

#include "ZqPluginCore/ZqBase.h"

// Fog types.
constexpr int ZQ_FOG_NONE = 0;
constexpr int ZQ_FOG_LINEAR = 1;
constexpr int ZQ_FOG_EXPONENTIAL = 2;

struct ZQ_API IZqVisualOptionsRoot : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{2F8B6D14-9A3C-4E71-B5D0-6C1E8A4F2937}");
  // Numbered switches; all off at start.
  virtual bool GetOption(int number) = 0;
  virtual void SetOption(int number, bool on) = 0;
  // ZQ_FOG_*; another value raises EZqError.
  virtual int GetFogType() = 0;
  virtual void SetFogType(int type) = 0;
};

struct ZQ_API IZqNavigationOptions : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A41D7E93-5C2B-4B08-9F6E-3D8C1B7A5E20}");
  // How the camera moves under the mouse; kept (0 at first).
  virtual int GetNavigationMode() = 0;
  virtual void SetNavigationMode(int mode) = 0;
};
