// Any bytes as a renderer-setting stream: loading either reads the chunk or
// reports it, keeps the position within the stream, and a setting that
// loaded saves and loads back to the same record and folder.
#include <cstdint>
#include <cstdlib>

#include "core/CustomShaderSampleRendererSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  auto setting = Create<CustomShaderSampleRendererSettingClass>();
  try {
    setting->LoadFromStream(stream);
  } catch (const EZqAssertionFailed&) {
    std::abort();
  } catch (const EZqError&) {
  }
  if (stream.GetPosition() < 0 || stream.GetPosition() > stream.GetSize()) std::abort();

  TMemoryStream again;
  setting->SaveToStream(again);
  again.SetPosition(0);
  auto back = Create<CustomShaderSampleRendererSettingClass>();
  back->LoadFromStream(again);
  const auto& a = setting->GetSettingDatas();
  const auto& b = back->GetSettingDatas();
  if (a.reloadShader != b.reloadShader || a.outputType != b.outputType || back->p_shaderDir != setting->p_shaderDir)
    std::abort();
  return 0;
}
