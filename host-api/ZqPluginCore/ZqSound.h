// The host's sound services: sounds made by a builder from files of a
// folder, placed in the scene and played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"

// The sub-folders of the host's sound folder a sound's files come from; a
// recording keeps the member's ordinal in one byte.
enum class ZqALSubDir : uint8_t { _alsdRoot, _alsdCars, _alsdEnvironment, _alsdCharacters, _alsdSignals, _alsdUser };
constexpr int ZqALSubDirCount = 6;
// The folder's name below the sound folder ("" for the sound folder itself);
// empty too for a byte outside the table, which ZqALSubDirValid tells.
constexpr bool ZqALSubDirValid(ZqALSubDir folder) { return static_cast<int>(folder) < ZqALSubDirCount; }
constexpr std::string_view ZqALSubDirName(ZqALSubDir folder) {
  constexpr std::string_view names[ZqALSubDirCount] = {"", "Cars", "Environment", "Characters", "Signals", "User"};
  return ZqALSubDirValid(folder) ? names[static_cast<int>(folder)] : std::string_view{};
}

struct ZQ_API IZqSound : virtual IZqObject {
  static constexpr TGUID IID = TGUID::Parse("{1F6D3A82-C5E9-4B07-A8D4-E2B9F0C6137A}");
  virtual TGUID GetID() = 0;
  virtual std::vector<std::string> GetFileNames() = 0;
  virtual int GetEnvironment() = 0;  // 1: the builder used the environment
  virtual ZqALSubDir GetFolder() = 0;
  virtual bool GetIn3D() = 0;
  virtual double GetPitch() = 0;
  virtual void SetPitch(double pitch) = 0;
  virtual double GetGain() = 0;
  virtual void SetGain(double gain) = 0;
  virtual int GetLoop() = 0;  // play count; 0 loops for ever
  virtual void SetLoop(int loop) = 0;
  virtual TPoint3D GetPosition() = 0;
  virtual void SetPosition(const TPoint3D& position) = 0;
  virtual TPoint3D GetVelocity() = 0;
  virtual void SetVelocity(const TPoint3D& velocity) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsStopped() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void Update() = 0;
  // Takes it from the host's list; it stays callable, changing nothing.
  virtual void Delete() = 0;
};

struct ZQ_API IZqSoundBuilder : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7B0E5C39-2A4F-4D81-96E3-C8D1A5F02B64}");
  virtual void Reset() = 0;
  virtual void UseEnvironment() = 0;
  virtual void SetFolder(ZqALSubDir folder) = 0;
  virtual void Set3D() = 0;
  virtual void SetGain(double gain) = 0;
  // Makes a sound of the files, named relative to the folder. False, and no
  // sound, for no names, a name that is absolute or leaves the folder, or a
  // folder outside the table.
  virtual bool Create(IZqSound*& sound, const std::vector<std::string>& fileNames) = 0;
};

struct ZQ_API IZqSoundServices : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{C6A2F918-5D0B-4E37-B1C4-9E8F3A7D2056}");
  // The sounds alive now, in the order made.
  virtual std::vector<IZqSound*> GetSounds() = 0;
  // The one builder of the services.
  virtual IZqSoundBuilder* CreateSoundBuilder() = 0;
};

// Set by the host while it runs.
extern ZQ_API IZqSoundServices* theSoundServices;
