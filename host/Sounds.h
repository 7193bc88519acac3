// The host's sound services: sounds are made, placed and played as plug-ins
// ask, and every call is noted; nothing is heard.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostObject.h"
#include "ZqPluginCore/ZqSound.h"

class TZqHostSoundServices;

// One sound with the settings it was built with and the state plug-ins give it. Folder,
// environment and 3D are fixed at creation; gain starts from the builder's value and can change
// later.
class TZqHostSound final : public IZqSound {
 public:
  TZqHostSound(TZqHostSoundServices& services, const TGUID& id, std::vector<std::string> files, ZqALSubDir folder,
               bool environment, bool in3D, double gain);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  // Counts are not kept: the services' list owns the sound, so releasing it never destroys it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  const void* GetSelf() override { return this; }

  TGUID GetID() override { return p_id; }
  std::vector<std::string> GetFileNames() override { return p_files; }
  int GetEnvironment() override { return p_environment ? 1 : 0; }
  ZqALSubDir GetFolder() override { return p_folder; }
  bool GetIn3D() override { return p_in3D; }
  double GetPitch() override { return p_pitch; }
  void SetPitch(double pitch) override;
  double GetGain() override { return p_gain; }
  void SetGain(double gain) override;
  int GetLoop() override { return p_loop; }
  void SetLoop(int loop) override;
  TPoint3D GetPosition() override { return p_position; }
  void SetPosition(const TPoint3D& position) override;
  TPoint3D GetVelocity() override { return p_velocity; }
  void SetVelocity(const TPoint3D& velocity) override;
  bool IsPlaying() override { return p_playing; }
  bool IsStopped() override { return p_stopped; }
  void Play() override;
  void Pause() override;
  void Stop() override;
  void Update() override;
  void Delete() override;

  // GetSounds uses this to leave deleted sounds out of its answer.
  bool Deleted() const { return p_deleted; }

 private:
  void Note(const std::string& call);
  // A plain reference is enough, because the services own their sounds and so outlive them.
  TZqHostSoundServices& p_services;
  TGUID p_id;
  std::vector<std::string> p_files;
  ZqALSubDir p_folder;
  bool p_environment, p_in3D;
  double p_gain;
  double p_pitch = 1;
  int p_loop = 1;
  TPoint3D p_position, p_velocity;
  // Playing and stopped are kept apart so that a paused sound can be neither.
  bool p_playing = false, p_stopped = true, p_deleted = false;
};

// Owns the sounds and serves as their builder. Plug-ins set the options first and then call
// Create; the options apply only to sounds made afterwards.
class TZqHostSoundServices final : public IZqSoundServices, public IZqSoundBuilder {
 public:
  TZqHostSoundServices();
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::vector<IZqSound*> GetSounds() override;
  // Hands out the same object each time without clearing it, so settings from an earlier use carry
  // over unless the caller starts with Reset.
  IZqSoundBuilder* CreateSoundBuilder() override { return this; }

  void Reset() override;
  void UseEnvironment() override { p_environment = true; }
  void SetFolder(ZqALSubDir folder) override { p_folder = folder; }
  void Set3D() override { p_in3D = true; }
  void SetGain(double gain) override;
  bool Create(IZqSound*& sound, const std::vector<std::string>& fileNames) override;

  // Every call made on a sound, "name: call", in order.
  const std::vector<std::string>& Calls() const { return p_calls; }
  // Also takes the services' own notes, such as refused folders and file names.
  void Note(const std::string& call) { p_calls.push_back(call); }
  // Whether a file name stays inside the builder's folder.
  static bool SafeName(const std::string& name);

 private:
  TZqGUIDSource p_guids;
  // These defaults match what Reset restores; keep the two in step.
  bool p_environment = false, p_in3D = false;
  ZqALSubDir p_folder = ZqALSubDir::_alsdRoot;
  double p_gain = 1;
  // Held by pointer so that the addresses given to plug-ins stay valid when the vector grows.
  // Nothing is removed from it on deletion.
  std::vector<std::unique_ptr<TZqHostSound>> p_sounds;
  std::vector<std::string> p_calls;
};
