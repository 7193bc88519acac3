/*
 * Swaps textures in two stages that share one locked queue and history, keyed by texture pointer.
 * SetToModel finds the texture by name and queues its resolved path unless the history already
 * holds it. UpdateAllTextures later loads the queued pictures, hands them to the textures and
 * moves the entries to the history. Clearing the history lets the same picture be queued again.
 */
#include "model/MicroSimMaterial.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "model/MicroSimHost.h"
#include "model/MicroSimPaths.h"
#include "model/MicroSimSimulation.h"
#include "Vcl/Graphics.h"
#include "model/MicroSimUtils.h"
#include "ZqPluginControls/ZqDrawing.h"

namespace {

// Shared by the play step, which queues, and the camera hook, which applies.
struct TextureUpdates {
  std::mutex lock;
  std::map<IZqTexture*, std::string> queue;
  std::map<IZqTexture*, std::string> history;
};

TextureUpdates& Updates() {
  static TextureUpdates updates;
  return updates;
}

std::string BaseName(const std::string& aFileName) {
  // Drops the folder and the last extension only, so "maps\Body.v2.png" gives "Body.v2".
  return std::filesystem::path(SimulationPathFileName(aFileName)).stem().string();
}

}  // namespace

void MicroSimMaterialClass::SetToModel(IZqModelInstance* aInstance) {
  IZqModelResource* resource = aInstance ? aInstance->GetModelResource() : nullptr;
  if (!resource) return;
  // Texture numbers start at 1, and only the first texture whose base name equals p_Name exactly
  // is handled.
  for (int number = 1; number <= resource->GetTextureCount(); ++number) {
    IZqTexture* texture = resource->GetTexture(number);
    if (!texture || BaseName(texture->GetFileName()) != p_Name) continue;
    TextureUpdates& u = Updates();
    std::lock_guard guard(u.lock);
    auto applied = u.history.find(texture);
    // Already applied as given (a refused path is recorded so, and not named again).
    if (applied != u.history.end() && applied->second == p_FilePath) return;
    std::string source = p_parentSimulation ? p_parentSimulation->GetFileFullPath() : std::string();
    std::string path;
    if (!ResolveSimulationPath(source, p_FilePath, path)) {
      // Treated as a missing picture: recorded once, never opened.
      u.history[texture] = p_FilePath;
      // An earlier picture still waiting for this texture must not be applied after the refusal.
      u.queue.erase(texture);
      return;
    }
    if (applied != u.history.end() && applied->second == path) return;
    // Another call before the next UpdateAllTextures replaces the path, so just the last one is
    // loaded.
    u.queue[texture] = path;
    return;
  }
}

void MicroSimMaterialClass::UpdateAllTextures() {
  TextureUpdates& u = Updates();
  std::lock_guard guard(u.lock);
  for (const auto& [texture, path] : u.queue) {
    std::error_code error;
    Owned<TBitmap> picture;
    if (std::filesystem::is_regular_file(path, error)) {
      try {
        picture = LoadPictureBitmap(path);
      } catch (const EZqError& e) {
        HostLogMessage(1, 0, e.what());
      }
    } else {
      HostLogMessage(1, 0, "Could not find file : " + path);
    }
    if (picture) {
      texture->ClearImage();
      texture->SetImage(*picture);
    }
    // Recorded even when loading failed, so a missing or unreadable file is logged once and not on
    // each step.
    u.history[texture] = path;
  }
  u.queue.clear();
}

void MicroSimMaterialClass::ClearMaterialUpdateHistory() {
  TextureUpdates& u = Updates();
  std::lock_guard guard(u.lock);
  u.history.clear();
}

std::map<IZqTexture*, std::string> MicroSimMaterialClass::QueuedUpdates() {
  TextureUpdates& u = Updates();
  std::lock_guard guard(u.lock);
  return u.queue;
}

std::map<IZqTexture*, std::string> MicroSimMaterialClass::UpdateHistory() {
  TextureUpdates& u = Updates();
  std::lock_guard guard(u.lock);
  return u.history;
}
