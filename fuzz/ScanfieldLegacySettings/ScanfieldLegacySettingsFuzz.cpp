// Reads any bytes as the comma text of an older project's point-cloud
// settings. Whatever the input, the reader must either fill the model with
// clouds placed at finite positions, or refuse the text with EZqError.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "project/pclDataConverter099.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  // One model for every input: making one reads the settings repositories.
  static Owned<PointCloudModelClass> model = Create<PointCloudModelClass>(nullptr);
  model->ClearPointClouds();
  Owned<pclModelVersion099ReaderClass> reader =
      Create<pclModelVersion099ReaderClass>(std::string(reinterpret_cast<const char*>(aData), aSize));
  reader->SetPath("/project/");
  reader->SetPlacement({100, -200, 300});
  try {
    reader->Parse(*model);
  } catch (const EZqError&) {
  }
  for (int i = 1; i <= model->GetNumberOfPointClouds(); ++i) {
    pclPointCloudProxyClass* cloud = model->GetPointCloud(i);
    const TPoint3D& o = cloud->GetOrigin();
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z) || !std::isfinite(cloud->GetAngle()))
      std::abort();
    if (cloud->GetFilename() != "/project/" + cloud->GetName()) std::abort();
  }
  return 0;
}
