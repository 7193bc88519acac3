// Two costs of a log run, each beside a baseline measured in the same run:
// - building the full-width rows (all 641 columns) of 50 cars, against
//   writing the same 641 numbers per car with std::to_chars into one text;
// - 50 MB of rows through the writer thread to a file, against writing the
//   same bytes to a file in 5-MiB appends.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../common/RatioReporter.h"
#include "TallybookMain.h"
#include "TerravoxHost.h"
#include "ZqCore/ZqStrings.h"

namespace {

constexpr int CARS = 50;
// 52,428,800 bytes. Both feeding loops stop at the first whole line that reaches it, so they write
// the same amount.
constexpr size_t FEED_BYTES = 50u << 20;

// The order of the members matters: the host holds on to the log stream, and the tallybook is made
// last and destroyed before the host.
struct TRowsWorld {
  std::ostringstream log;
  TTerravoxHost host{log};
  Owned<TTallybook> tallybook;
  std::vector<LogItemType> columns;
  std::vector<TZqHostCar*> cars;
  TRowsWorld() {
    host.NewProject("Bench");
    host.Scene().SetRoad(1000, 0, 2, 3.5);
    TZqHostThreeDeeModel* model = host.World()->AddModel("Car");
    model->SetBounds({-0.9, 0, -4}, {0.9, 1.5, 0.5});
    for (int i = 0; i < CARS; ++i) {
      // Positions stay within the 1,000 given to SetRoad: the last car, 49, is at 10 + 19 × 49 =
      // 941. The other arguments vary with the index, so the rows differ from car to car.
      TZqHostCar* car = host.Scene().AddCar("Car " + std::to_string(i), 10.0 + 19 * i, 8 + i % 7, 1 + i % 2);
      car->SetVehicleModel(model);
      cars.push_back(car);
    }
    // The row loops tell the driven car by comparing with cars[0], so this must stay the same car.
    host.Scene().SetDrivenCar(cars[0]);
    // Gives the user variables differing values, up to 511 × 0.37 = 189.07, so their cells are not
    // all a short zero.
    for (int i = 0; i < 512; ++i) host.SetUserVariable(i, i * 0.37);
    host.Step(0.1);
    tallybook = Create<TTallybook>();
    ExportLogContentsType all;
    all.ChooseAllContents();
    columns = tallybook->SetBLANK(all);
  }
};

TRowsWorld& World() {
  static TRowsWorld world;
  return world;
}

// What each car's cells hold as numbers (0 for the texts).
const std::vector<double>& SameDoubles() {
  // Built once, from real rows, by cutting them back into cells. ToChars asks for it before its
  // timed loop, so neither the rows nor the parsing count there.
  static const std::vector<double> values = [] {
    std::vector<double> v;
    TLogInstanceIdInformation info;
    for (TZqHostCar* car : World().cars) {
      info.Kind = car == World().cars[0] ? loUserVehicle : loSurroundingObjects;
      std::string row = World().tallybook->BuildLogRow(World().columns, car, info);
      for (size_t from = 0; from < row.size();) {
        // Each cell is quoted and followed by a comma. In "12.5","abc", the first search finds the
        // closing quote at 5, the number is the 4 characters from 1, and the next cell starts at
        // 7.
        size_t end = row.find("\",", from);
        // A last cell without a comma ends at the row's final quote; from then passes the row's
        // size and the loop ends.
        if (end == std::string::npos) end = row.size() - 1;
        double d = 0;
        // A text counts as 0 instead of being skipped, so every car keeps one value per cell and
        // the split by car stays right.
        v.push_back(TryStrToFloat(row.substr(from + 1, end - from - 1), d) ? d : 0);
        from = end + 2;
      }
    }
    return v;
  }();
  return values;
}

void BM_FullWidthRows(benchmark::State& state) {
  TRowsWorld& world = World();
  TLogInstanceIdInformation info;
  size_t bytes = 0;
  for (auto _ : state)
    for (TZqHostCar* car : world.cars) {
      // The kind is set again for each car because one info object serves them all.
      info.Kind = car == world.cars[0] ? loUserVehicle : loSurroundingObjects;
      std::string row = world.tallybook->BuildLogRow(world.columns, car, info);
      bytes += row.size();
      benchmark::DoNotOptimize(row);
    }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FullWidthRows)->Unit(benchmark::kMillisecond);

void BM_ToCharsSameDoubles(benchmark::State& state) {
  const std::vector<double>& values = SameDoubles();
  // All cars are written with the same columns, so the values divide evenly: 641 × 50 = 32,050
  // values give 641 per car.
  const size_t perCar = values.size() / CARS;
  for (auto _ : state)
    for (size_t car = 0; car < CARS; ++car) {
      std::string row;
      // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
      // room here. It writes no terminating zero; the end pointer bounds the text.
      char text[32];
      for (size_t i = car * perCar; i < (car + 1) * perCar; ++i) {
        auto end = std::to_chars(text, text + sizeof text, values[i]).ptr;
        row.push_back('"');
        row.append(text, end);
        row.append("\",");
      }
      benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_ToCharsSameDoubles)->Unit(benchmark::kMillisecond);

// A cell is 19 characters, so 53 of them make 1,007 and the line break brings the line to 1,009
// bytes. A pass then feeds 51,962 lines, 52,429,658 bytes.
std::string FeedLine() {
  std::string line;
  while (line.size() < 1000) line += "\"12.3456789012345\",";
  return line + "\r\n";
}

std::filesystem::path FeedFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("bench-tallybook-") + name + ".csv");
}

void BM_WriterThreadFeed(benchmark::State& state) {
  const std::string line = FeedLine();
  const std::string file = FeedFile("writer").string();
  for (auto _ : state) {
    // Opening for writing empties the file, so each pass starts from nothing instead of adding to
    // the last one.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) std::fclose(f);
    Owned<FileOutputThreadClass> writer = Create<FileOutputThreadClass>();
    for (size_t fed = 0; fed < FEED_BYTES; fed += line.size()) writer->AddStringToStream(0, file, line);
    // The flush is inside the timed loop: without it the time would cover handing over the lines,
    // not getting them to the file. A non-empty answer fails the benchmark.
    if (!writer->FlushLastBytesToFilesAndFreeStreams().empty()) state.SkipWithError("rows lost");
    // Terminate comes before WaitFor, which would otherwise wait for a thread nobody has asked to
    // end.
    writer->Terminate();
    writer->WaitFor();
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FEED_BYTES));
}
// Much of the work is on the writer's thread, which the calling thread's CPU time would miss.
// UseRealTime also adds "/real_time" to the name, and main has to look it up that way.
BENCHMARK(BM_WriterThreadFeed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteSameBytes(benchmark::State& state) {
  const std::string line = FeedLine();
  const std::string file = FeedFile("plain").string();
  std::string chunk;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    for (size_t fed = 0; fed < FEED_BYTES; fed += line.size()) {
      chunk += line;
      // Checked after a whole line is added, so a chunk runs slightly over: with 5 MiB it is
      // written at 5,197 lines, 5,243,773 bytes.
      if (chunk.size() >= FileOutputThreadClass::DEFAULT_BUFFER_SIZE) {
        std::fwrite(chunk.data(), 1, chunk.size(), f);
        chunk.clear();
      }
    }
    // Writes the rest that never reached the buffer size; clearing it then keeps it out of the
    // next pass.
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    chunk.clear();
    std::fclose(f);
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FEED_BYTES));
}
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  TBenchRatioReporter reporter;
  reporter.RunAll(argc, argv);
  // Both figures are times for all 50 cars, so the ratio needs no scaling.
  const double rows = reporter.Time("BM_FullWidthRows"), chars = reporter.Time("BM_ToCharsSameDoubles");
  if (rows > 0 && chars > 0) std::printf("full-width rows of %d cars / to_chars of the same numbers: %.2f\n", CARS, rows / chars);
  const double writer = reporter.Time("BM_WriterThreadFeed/real_time"),
               plain = reporter.Time("BM_PlainWriteSameBytes/real_time");
  if (writer > 0 && plain > 0) std::printf("50 MB through the log writer / a plain write: %.2f\n", writer / plain);
  return 0;
}
