// Reads any bytes as a camera-rig configuration file, then imports the same
// lines as its photo log into a model, and takes every line as a photo file
// name. A clear error is a fine answer; a crash or a hang is not.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "model/PointCloudModel.h"
#include "core/pclMessage.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclConfiguratinFile.h"
#include "pictures/pclPhotoFilename.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const std::string bytes(reinterpret_cast<const char*>(aData), aSize);
  const std::vector<std::string> lines = pclTextFileLines(bytes);
  std::optional<pclConfiguratinFileType> file;
  try {
    file = pclParseConfiguratinFile(lines);
  } catch (const std::exception&) {
  }
  for (const std::string& line : lines) {
    try {
      (void)pclPhotoNumberOf(line);
    } catch (const std::exception&) {
    }
    (void)pclIsForeignPath(line);
  }

  // One model for every input (making one reads the settings): deleting
  // the configuration takes away what the input made.
  static Owned<PointCloudModelClass> model = Create<PointCloudModelClass>(nullptr);
  pclConfiguratinClass* configuration = model->Configurations()->AddNew();
  if (file)
    for (const pclConfiguratinFileStreamType& values : file->Streams) {
      pclPhotoStreamClass* stream = configuration->AddNewStream();
      stream->SetTagName(values.TagName);
      stream->SetYaw(values.Yaw);
    }
  pclMessageClass messages;
  try {
    configuration->CreateLocationAndPhotos(lines, nullptr, file ? file->BaseIndex : 0, &messages);
  } catch (const std::exception&) {
  }
  configuration->UpdateLocationAndPhotos({pclUpdateParamType::_euPos, pclUpdateParamType::_euRoll});
  model->Configurations()->Delete(configuration);
  return 0;
}
