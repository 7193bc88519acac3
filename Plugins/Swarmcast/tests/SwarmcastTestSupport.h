// Fakes and helpers shared by the Swarmcast tests: recorded windows, a host
// log, model instances with textures, and files in a temporary folder.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestHost.h"
#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimSimulationList.h"
#include "model/MicroSimWindows.h"

// Records every message box; in force while it lives.
class RecordingWindows : public TMicroSimWindows {
 public:
  RecordingWindows() : p_Previous(SetMicroSimWindows(this)) {}
  ~RecordingWindows() override { SetMicroSimWindows(p_Previous); }
  void ShowMessage(const std::string& aText, TMicroSimMessage aKind) override {
    messages.push_back(aText);
    kinds.push_back(aKind);
  }
  std::vector<std::string> messages;
  std::vector<TMicroSimMessage> kinds;

 private:
  TMicroSimWindows* p_Previous;
};

// Stands in as the host's services object, keeping what is logged.
class RecordingLog : public IZqApplicationLog {
 public:
  RecordingLog() : p_Previous(ApplicationServices) { ApplicationServices = this; }
  ~RecordingLog() override { ApplicationServices = p_Previous; }
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqApplicationLog, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void LogMessage(int aKind, int aLevel, const std::string& aText) override {
    lines.push_back(std::to_string(aKind) + " " + std::to_string(aLevel) + " " + aText);
  }
  bool Mentions(const std::string& aText) const {
    for (const auto& line : lines)
      if (line.find(aText) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  IZqUnknown* p_Previous;
};

class FakeTexture : public IZqTexture {
 public:
  explicit FakeTexture(std::string aFileName) : fileName(std::move(aFileName)) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqTexture, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  std::string GetFileName() override { return fileName; }
  void ClearImage() override { ++clears; }
  void SetImage(const TBitmap& aImage) override {
    width = aImage.GetWidth();
    height = aImage.GetHeight();
    ++images;
  }
  TGUID GetGUID() override { return {}; }
  void AcquireTexture() override {}
  void ReleaseTexture() override {}
  void PrepareForView(TZqOpenGL*, void*) override {}
  uint32_t GetTextureName() override { return 0; }
  void* GetTextureObject() override { return this; }
  TBitmap* GetBitmap() override { return nullptr; }
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  std::string fileName;
  int clears = 0, images = 0, width = 0, height = 0;
};

class FakeModel : public IZqModelInstance, public IZqModelResource {
 public:
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    return AnswerInterface<IZqModelInstance, IZqModelResource>(this, iid, out) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  std::string GetName() override { return name; }
  IZqModelResource* GetModelResource() override { return hasResource ? this : nullptr; }
  int GetTextureCount() override { return static_cast<int>(textures.size()); }
  IZqUnknown* GetTexture(int aNumber) override {
    if (aNumber < 1 || aNumber > GetTextureCount()) return nullptr;
    return textures[static_cast<size_t>(aNumber - 1)];
  }
  std::string name = "model";
  bool hasResource = true;
  std::vector<IZqUnknown*> textures;
};

inline std::string WriteText(const TZqTempFolder& aFolder, const std::string& aName,
                             const std::string& aText) {
  std::string path = aFolder.File(aName);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << aText;
  return path;
}

inline std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A native file holding the given simulations' inner XML.
inline std::string NativeFile(const std::string& aSimulations) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Simulations>" + aSimulations +
         "</Simulations>\n";
}
