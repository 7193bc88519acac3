/*
 * Records what is asked of sounds without making any noise. The services object is also the
 * builder: the folder, environment, 3D and gain settings gather in it, Create copies them into a
 * new sound, and they stay in force for the next one until Reset. A sound reports its play, pause,
 * stop, update and delete calls back to the services that own it. A deleted sound stays owned but
 * ignores later changes.
 */
#include "Sounds.h"

#include <cmath>
#include <filesystem>

namespace {

// Setters call this before they look at the deleted flag, so NaN or infinity throws even on a
// deleted sound.
void CheckFinite(double v, const char* what) {
  if (!std::isfinite(v)) throw EZqError(std::string("A sound's ") + what + " must be a finite number");
}

}  // namespace

TZqHostSound::TZqHostSound(TZqHostSoundServices& services, const TGUID& id, std::vector<std::string> files,
                           ZqALSubDir folder, bool environment, bool in3D, double gain)
    : p_services(services),
      p_id(id),
      p_files(std::move(files)),
      p_folder(folder),
      p_environment(environment),
      p_in3D(in3D),
      p_gain(gain) {}

int32_t TZqHostSound::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqObject, IZqSound>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// Needs at least one file name, as front() on an empty list is undefined; Create refuses an empty
// list for this reason.
void TZqHostSound::Note(const std::string& call) { p_services.Note(p_files.front() + ": " + call); }

void TZqHostSound::SetPitch(double pitch) {
  CheckFinite(pitch, "pitch");
  if (!p_deleted) p_pitch = pitch;
}

void TZqHostSound::SetGain(double gain) {
  CheckFinite(gain, "gain");
  if (!p_deleted) p_gain = gain;
}

void TZqHostSound::SetLoop(int loop) {
  if (!p_deleted) p_loop = loop;
}

void TZqHostSound::SetPosition(const TPoint3D& position) {
  CheckFinite(position.x, "position");
  CheckFinite(position.y, "position");
  CheckFinite(position.z, "position");
  if (!p_deleted) p_position = position;
}

void TZqHostSound::SetVelocity(const TPoint3D& velocity) {
  CheckFinite(velocity.x, "velocity");
  CheckFinite(velocity.y, "velocity");
  CheckFinite(velocity.z, "velocity");
  if (!p_deleted) p_velocity = velocity;
}

void TZqHostSound::Play() {
  if (p_deleted) return;
  p_playing = true;
  p_stopped = false;
  Note("play");
}

// Leaves p_stopped alone: after Play then Pause a sound is neither playing nor stopped, while
// pausing one never played leaves it stopped.
void TZqHostSound::Pause() {
  if (p_deleted) return;
  p_playing = false;
  Note("pause");
}

void TZqHostSound::Stop() {
  if (p_deleted) return;
  p_playing = false;
  p_stopped = true;
  Note("stop");
}

void TZqHostSound::Update() {
  if (!p_deleted) Note("update");
}

// Only flags the sound. The object stays in the services' list, so a pointer a plug-in still holds
// remains valid, and a second call adds no note.
void TZqHostSound::Delete() {
  if (p_deleted) return;
  Note("delete");
  p_playing = false;
  p_stopped = true;
  p_deleted = true;
}

TZqHostSoundServices::TZqHostSoundServices() : p_guids(TGUID::Parse("{5D0F1A20-7C3B-4E96-8A41-000000000000}")) {}

int32_t TZqHostSoundServices::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqSoundServices, IZqSoundBuilder>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

std::vector<IZqSound*> TZqHostSoundServices::GetSounds() {
  std::vector<IZqSound*> sounds;
  for (const auto& s : p_sounds)
    if (!s->Deleted()) sounds.push_back(s.get());
  return sounds;
}

void TZqHostSoundServices::Reset() {
  p_environment = p_in3D = false;
  p_folder = ZqALSubDir::_alsdRoot;
  p_gain = 1;
}

void TZqHostSoundServices::SetGain(double gain) {
  CheckFinite(gain, "gain");
  p_gain = gain;
}

bool TZqHostSoundServices::SafeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  // Backslashes become slashes first, so that ".." steps written either way are folded:
  // "a\..\..\b.wav" becomes "../b.wav" and is refused, while "a/../b.wav" becomes "b.wav" and
  // passes.
  std::string slashes = name;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  const std::filesystem::path normal = std::filesystem::path(slashes).lexically_normal();
  return !normal.empty() && *normal.begin() != ".." && !normal.is_absolute();
}

bool TZqHostSoundServices::Create(IZqSound*& sound, const std::vector<std::string>& fileNames) {
  sound = nullptr;
  if (fileNames.empty()) return false;
  if (!ZqALSubDirValid(p_folder)) {
    Note("refused folder " + std::to_string(static_cast<int>(p_folder)));
    return false;
  }
  // Names are checked before the sound is made, so one refused name means no sound at all, and the
  // caller's pointer stays null.
  for (const std::string& name : fileNames)
    if (!SafeName(name)) {
      Note("refused: " + name);
      return false;
    }
  p_sounds.push_back(
      std::make_unique<TZqHostSound>(*this, p_guids.Next(), fileNames, p_folder, p_environment, p_in3D, p_gain));
  sound = p_sounds.back().get();
  Note(fileNames.front() + ": create");
  return true;
}
