// Any bytes: the size probe measures them or says "Invalid JPG File"; a
// photo whose file holds them loads (the probe's size when the probe
// measured a picture that decodes), colours a point, or fails with a clear
// error that leaves it without a loaded picture.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/PointCloudModel.h"
#include "pictures/pclPhoto.h"

namespace {

const std::string& PhotoPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("scanfield-photo-fuzz-" + std::to_string(getpid()) + ".jpg")).string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  int width = -1, height = -1;
  bool measured = false;
  try {
    measured = ReadJpegImageSize(aData, aSize, width, height);
  } catch (const EZqError& e) {
    if (std::string(e.what()) != "Invalid JPG File") std::abort();
  }
  // A decoded bitmap of the header's size must stay small enough to fuzz.
  if (measured && int64_t{width} * height > 4'000'000) return 0;
  std::ofstream(PhotoPath(), std::ios::binary).write(reinterpret_cast<const char*>(aData),
                                                     static_cast<std::streamsize>(aSize));
  // One model for the run; each input gets a photo of its own.
  static Owned<PointCloudModelClass> model = Create<PointCloudModelClass>(nullptr);
  static pclShootingLocationClass* location = model->Locations().AddNew();
  model->Pictures().Clear();
  auto* photo = model->Pictures().AddNew<pclPhotoProxyClass>(location);
  photo->SetFilepath(PhotoPath());
  photo->SetFOV(1);
  photo->SetvFOV(0.75);
  try {
    photo->GetColor({0, 0, 5});
  } catch (const std::exception&) {
    if (photo->HasInstance()) std::abort();
    return 0;
  }
  auto& picture = dynamic_cast<pclPhotoClass&>(*photo->GetInstance());
  // The decoder reads the first frame header, as the probe does.
  if (measured && picture.GetImageWidth() != 0 &&
      (picture.GetImageWidth() != width || picture.GetImageHeight() != height))
    std::abort();
  if (picture.GetMemorySize() != picture.GetImageWidth() * 3 * picture.GetImageHeight() + 8) std::abort();
  return 0;
}
