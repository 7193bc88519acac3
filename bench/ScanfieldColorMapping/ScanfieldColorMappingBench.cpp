// The colour-mapping run over a wall of points beside a track, photographed
// every 2 m by a camera looking at it (each point seen by about five
// photos, as many as the default picture cache holds), against the least a
// run must do: decode each photo that sees a point once and test every
// point against every photo. Counters: the decodes of the run, the ideal
// (photos that see a point), their ratio, and the run's time over the
// baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Vcl/Jpeg.h"
#include "model/PointCloudModel.h"
#include "pictures/pclColorMapping.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPictureInstanceManager.h"
#include "regions/pclSphereRegion.h"

namespace {

constexpr double kSpacing = 2, kWallDepth = 10;

// One 4000 x 3000 photo of colour bands, written once.
const std::string& PhotoFile() {
  static const std::string path = [] {
    TBitmap image(4000, 3000);
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x)
        image.SetPixel(x, y, {static_cast<uint8_t>(x / 16), static_cast<uint8_t>(y / 12), 128, 255});
    TJPEGImage jpeg;
    jpeg.Assign(image);
    const std::string file = (std::filesystem::temp_directory_path() / "scanfield-colour-bench.jpg").string();
    jpeg.SaveToFile(file);
    return file;
  }();
  return path;
}

struct Scene {
  Owned<PointCloudModelClass> Model;
  pclPointCloudProxyClass* Cloud = nullptr;
  pclSphereRegionClass* Region = nullptr;
  pclCustomPictureTagClass* Tag = nullptr;
};

Scene MakeScene(int aPoints, int aPhotos) {
  Scene scene;
  scene.Model = Create<PointCloudModelClass>(nullptr);
  PointCloudModelClass& model = *scene.Model;
  model.Settings().Defaults().SetLaserReachLength(20);
  scene.Tag = model.PictureTags().AddNewTag("Front");
  const double length = kSpacing * (aPhotos - 1);
  for (int i = 0; i < aPhotos; ++i) {
    auto* location = static_cast<pclPictureLocationClass*>(model.Locations().AddNew());
    location->SetPosition({kSpacing * i, 0, 0});
    auto* photo = model.Pictures().AddNew<pclPhotoProxyClass>(location);
    location->AddPicture(photo);
    photo->SetFilepath(PhotoFile());
    photo->GetFrustum().SetFarDistance(20);
    photo->SetFOV(1.0);
    photo->SetvFOV(0.75);
    photo->SetTag(scene.Tag);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> along(0, length), up(-2, 2), depth(-0.2, 0.2);
  scene.Cloud = model.AppendNewPointCloud();
  // The wall in scene coordinates, given to the cloud in its own.
  std::vector<PCLPointAndColorType> points;
  points.reserve(static_cast<size_t>(aPoints));
  for (int i = 0; i < aPoints; ++i)
    points.push_back({scene.Cloud->UnTrunsform({along(random), up(random), kWallDepth + depth(random)}), {}});
  scene.Cloud->infLoadPointAndColors(points);
  scene.Region = static_cast<pclSphereRegionClass*>(model.AddNewRegion(pclClassOf<pclSphereRegionClass>()));
  scene.Region->SetPosition({length / 2, 0, kWallDepth});
  scene.Region->SetR(length + 50);
  return scene;
}

// Decoding each photo that sees a point once, and the containment tests
// of every point against every photo; answers the photos that see one.
int Baseline(Scene& aScene) {
  PointCloudModelClass& model = *aScene.Model;
  std::vector<bool> sees(static_cast<size_t>(model.GetNumberOfPictures()), false);
  const int n = aScene.Cloud->GetNumberOfPoints();
  for (int i = 0; i < n; ++i) {
    const TPoint3D p = aScene.Cloud->Trunsform(ToPoint3D(aScene.Cloud->GetPoint(i)));
    for (int k = 1; k <= model.GetNumberOfPictures(); ++k)
      if (model.GetPicture(k)->IsContain(p)) sees[static_cast<size_t>(k - 1)] = true;
  }
  int seeing = 0;
  for (bool s : sees)
    if (s) {
      ++seeing;
      TJPEGImage jpeg;
      jpeg.LoadFromFile(PhotoFile());
      TBitmap bitmap;
      jpeg.AssignTo(bitmap);
      benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
  return seeing;
}

void BM_ColorMapping(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0)), photos = static_cast<int>(state.range(1));
  PhotoFile();
  pclPictureInstanceManagerClass& cache = pclPictureInstanceManagerClass::GetSingleInstance();
  double runSeconds = 0, baselineSeconds = 0;
  int64_t decodes = 0, ideal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Scene scene = MakeScene(points, photos);
    auto mapping = Create<pclColorMappingClass>();
    mapping->SetModel(scene.Model.get());
    mapping->AddEnablePCL(scene.Cloud);
    mapping->AddEnableRegion(scene.Region);
    mapping->AddEnablePictureTag(scene.Tag);
    const int64_t before = cache.GetNumberOfLoads();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    mapping->Execute(nullptr);
    runSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    decodes += cache.GetNumberOfLoads() - before;
    start = std::chrono::steady_clock::now();
    ideal += Baseline(scene);
    baselineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mapping.reset();
    scene.Model.reset();
    state.ResumeTiming();
  }
  state.counters["decodes"] = static_cast<double>(decodes);
  state.counters["ideal_decodes"] = static_cast<double>(ideal);
  state.counters["decode_ratio"] = ideal ? static_cast<double>(decodes) / static_cast<double>(ideal) : 0;
  state.counters["time_over_baseline"] = baselineSeconds > 0 ? runSeconds / baselineSeconds : 0;
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_ColorMapping)
    ->Args({100'000, 10})
    ->Args({1'000'000, 100})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
