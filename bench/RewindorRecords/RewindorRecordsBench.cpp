// One frame of 500 cars: written field by field and read back through the
// checked reader, beside copying the frame's bytes. The ratio to the copy
// is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/RatioReporter.h"
#include "DRCars.h"
#include "DRStreamSection.h"

namespace {

constexpr int kCars = 500;

// 500 car records with a few movements and every fifth with a trailer.
struct Frame {
  DRInstanceCollectionClass records;
  // These pointers are borrowed from records and keep the order of adding. Write saves in that
  // order, and the read benchmark relies on it.
  std::vector<DRCar10004Class*> cars;
  Frame() {
    for (int i = 1; i <= kCars; ++i) {
      auto& car = static_cast<DRCar10004Class&>(records.AddNew(ModelType::_mtCar, nullptr, nullptr, i));
      car.Pose().position_x = i;
      car.Pose().yawAngle = 0.001 * i;
      // The values differ from car to car but are the same in each run: car 123 gets steering
      // 0.23, speed 43 and model 5.
      car.Data().steering = 0.01 * (i % 100);
      car.Data().speed = 40 + i % 30;
      car.Data().VehicleModelResourceID = 1 + i % 7;
      car.Movements() = {{1, 0.5}, {2, 0.25}};
      // This gives 100 of the 500 cars a trailer.
      if (i % 5 == 0) {
        car.Data().TrailerResourceID = 9;
        car.TrailerData().TrailerAngle = 0.1;
      }
      cars.push_back(&car);
    }
  }
  // Into a writer whose buffer a recorder would keep from frame to frame.
  void Write(DRWriter& w) const {
    // Without the clear, each call would append another frame to the last one.
    w.Data().clear();
    for (const DRCar10004Class* car : cars) car->SaveToStream(w);
    // The car ids run from 1 to 500, so -1 cannot be mistaken for a record and can end the list.
    w.Int32(-1);
  }
  std::vector<uint8_t> Write() const {
    DRWriter w;
    Write(w);
    return w.Data();
  }
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

void BM_CopyTheFrameBytes(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TheFrame().Write();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Together with DoNotOptimize this makes the copied bytes count as used, so the compiler
    // cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopyTheFrameBytes);

void BM_WriteTheCarRecords(benchmark::State& state) {
  // The writer lives outside the loop, so later iterations can reuse its buffer. After the loop it
  // holds one frame, whose size gives the bytes per iteration.
  DRWriter w;
  for (auto _ : state) {
    TheFrame().Write(w);
    benchmark::DoNotOptimize(w.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.Size()));
}
BENCHMARK(BM_WriteTheCarRecords);

void BM_ReadTheCarRecords(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TheFrame().Write();
  ZqMemoryByteSource source(bytes);
  Frame& frame = TheFrame();
  for (auto _ : state) {
    DRReader reader(source);
    int32_t id = 0;
    ModelType kind{};
    // Record n is loaded back into car n without a search by id. The bytes come from Write, so i
    // ends at 500 and stays inside cars.
    size_t i = 0;
    while (DRInstanceClass::PreLoadFromStream(reader, id, kind)) frame.cars[i++]->LoadFromStream(reader, DRFileVersionCurrent);
    benchmark::DoNotOptimize(i);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadTheCarRecords);

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  const double copy = reporter.Time("BM_CopyTheFrameBytes");
  const double write = reporter.Time("BM_WriteTheCarRecords"), read = reporter.Time("BM_ReadTheCarRecords");
  // A time that is not positive gives no ratio, which also avoids dividing by zero.
  if (copy > 0 && write > 0) std::printf("writing 500 car records / copying their bytes: %.1f\n", write / copy);
  if (copy > 0 && read > 0) std::printf("reading 500 car records / copying their bytes: %.1f\n", read / copy);
  return 0;
}
