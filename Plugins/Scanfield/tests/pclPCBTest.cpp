/*
 * Checks the PCB writer and reader against files laid out here by hand. What the writer makes is
 * compared byte for byte with PCBBytes, so a mistake shared by writer and reader cannot hide in a
 * round trip. For reading, PCBBytes output, whole or damaged on purpose, goes through the
 * fixture's Load into a target that records the store, the volumes and the messages it is given.
 * The tests at the end go through a cloud instead, which has its file read when EnsureRealSubject
 * is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/PointCloudUtils.h"
#include "ZqCore/ZqStreams.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "TestHost.h"
#include "pclLASTestFile.h"
#include "io/pclPCBReader.h"
#include "io/pclPCBWriter.h"
#include "model/pclPointCloudProxy.h"
#include "pclTestReaderTarget.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the expected bytes are built in the machine's order");

std::vector<uint8_t> ReadBytes(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  const std::string bytes = ZqReadRest(in);
  return {bytes.begin(), bytes.end()};
}

template <class T>
void Append(std::vector<uint8_t>& b, T v) {
  // The end is noted before resize moves it. memcpy puts in the raw bytes because v's place in the
  // vector need not be aligned for T.
  const size_t at = b.size();
  b.resize(at + sizeof(T));
  std::memcpy(b.data() + at, &v, sizeof(T));
}

// Six doubles, 48 bytes, in the order y, x, z for each corner.
void AppendVolume(std::vector<uint8_t>& b, const TDoubleVolume& v) {
  for (double d : {v.y1, v.x1, v.z1, v.y2, v.x2, v.z2}) Append(b, d);
}

struct Vertex {
  TPoint3S pos;
  TColor4B color;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// What a store holds, comparable.
std::vector<Vertex> Held(const std::vector<pclPointDataType>& aRecords) {
  std::vector<Vertex> held;
  for (const pclPointDataType& r : aRecords) held.push_back({r.Pos, r.Color});
  return held;
}

// A PCB file built byte by byte.
std::vector<uint8_t> PCBBytes(const std::vector<Vertex>& aVertices, uint64_t aCount, const TDoubleVolume& aBox,
                              const TDoubleVolume& aLaw) {
  // The prefix and version, then 0xFF to the end of the 64-byte header.
  std::vector<uint8_t> b(64, 0xFF);
  const uint8_t head[] = {'P', 'C', 'B', 0, 0, 9, 0, 0};
  std::copy(std::begin(head), std::end(head), b.begin());
  // aCount is written as given and need not match aVertices, which lets a test claim more vertices
  // than follow.
  Append(b, aCount);
  AppendVolume(b, aBox);
  AppendVolume(b, aLaw);
  // The header ends with these two bytes: 64 + 8 + 48 + 48 + 2 = 170.
  b.push_back(0);
  b.push_back(7);
  // Each vertex takes 18 bytes: 12 for the position, 4 for the colour and 2 of 0xFF.
  for (const Vertex& v : aVertices) {
    Append(b, v.pos.x), Append(b, v.pos.y), Append(b, v.pos.z);
    b.insert(b.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
    Append(b, uint16_t{0xFFFF});
  }
  return b;
}

// The box of the vertices' positions.
TDoubleVolume BoundsOf(const std::vector<Vertex>& aVertices) {
  ZqBoundingVolumeCalculatorClass bounds;
  for (const Vertex& v : aVertices) bounds.AddPoint(ToPoint3D(v.pos));
  return bounds.GetVolume();
}

// y runs from -2 to 2, x from -3 to 3 and z from -1 to 1, which holds all positions of
// SomeVertices. kLaw is the same box moved by (500, 1000, -10), so mixing up the two shows.
const TDoubleVolume kBox = DoubleVolume(2, -3, 1, -2, 3, -1);
const TDoubleVolume kLaw = DoubleVolume(1002, 497, -9, 998, 503, -11);

std::vector<Vertex> SomeVertices(int n) {
  // x steps through -3 to 3, y through 1.25 down to 0.5 and z through -0.5 to 0.4, with periods
  // 13, 7 and 10. Colours are cut to a byte: at i = 40 blue is 280, stored as 24.
  std::vector<Vertex> v;
  for (int i = 0; i < n; ++i)
    v.push_back({{-3.0f + 0.5f * static_cast<float>(i % 13), 1.25f - 0.125f * static_cast<float>(i % 7),
                  0.1f * static_cast<float>(i % 10) - 0.5f},
                 {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 255}});
  return v;
}

class PCBFiles : public ::testing::Test {
 protected:
  // A cloud holding the vertices in that order, with the given volumes.
  Owned<pclPointCloudProxyClass> Cloud(const std::vector<Vertex>& aVertices) {
    Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->BeginAddPoint(kBox);
    for (const Vertex& v : aVertices)
      cloud->infAddPoint({ToPoint3D(v.pos), {v.color.r, v.color.g, v.color.b}});
    cloud->EndAddPoint();
    // Set after the points are in, so that the two volumes the writer finds are known exactly:
    // kBox and kLaw.
    cloud->RestoreAttribute("Volume", DoubleVolumeToStr(kBox));
    cloud->RestoreAttribute("LawVolume", DoubleVolumeToStr(kLaw));
    return cloud;
  }
  std::string Write(pclPointCloudProxyClass& aCloud, const std::string& aName = "cloud.pcb") {
    const std::string name = host.Folder().File(aName);
    Owned<pclPCBWriterClass> writer = Create<pclPCBWriterClass>(&aCloud, name);
    writer->Execute();
    return name;
  }
  std::string WriteBytes(const std::vector<uint8_t>& aBytes, const std::string& aName = "made.pcb") {
    const std::string name = host.Folder().File(aName);
    lasTestFile::WriteBytes(name, aBytes);
    return name;
  }
  void Load(const std::string& aFile) {
    // A new reader per load, kept so that a test can question it afterwards. The target stays the
    // same through all loads of a test.
    reader = Create<pclPCBReaderClass>(&target);
    reader->LoadFromFile(aFile);
  }
  std::string LoadError(const std::string& aFile) {
    try {
      Load(aFile);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TZqTestHost host;
  pclTestReaderTargetClass target;
  // Declared after target and so destroyed before it, since it was created with a pointer to
  // target.
  Owned<pclPCBReaderClass> reader;
};

// ---------------------------------------------------------------- writing

TEST_F(PCBFiles, AWrittenFileHasExactlyTheHeaderPropertiesAndVertices) {
  for (int n : {0, 1, 5}) {
    SCOPED_TRACE(n);
    const std::vector<Vertex> vertices = SomeVertices(n);
    Owned<pclPointCloudProxyClass> cloud = Cloud(vertices);
    const std::vector<uint8_t> bytes = ReadBytes(Write(*cloud));
    ASSERT_EQ(bytes.size(), 170u + 18u * static_cast<size_t>(n));
    EXPECT_EQ(bytes, PCBBytes(vertices, static_cast<uint64_t>(n), kBox, kLaw));
  }
}

TEST_F(PCBFiles, AlphaIsWrittenAs255WhateverTheStoreHolds) {
  Owned<pclPointCloudProxyClass> cloud = Cloud(SomeVertices(2));  // added points carry alpha 0
  // Without alpha 0 in the store the bytes below would prove nothing.
  ASSERT_EQ(cloud->GetInstance()->GetColor(1).a, 0);
  const std::vector<uint8_t> bytes = ReadBytes(Write(*cloud));
  // Alpha follows 12 bytes of position and 3 of colour, so it is byte 15 of a vertex; the second
  // one's is byte 203 of the file.
  EXPECT_EQ(bytes[170 + 15], 255);
  EXPECT_EQ(bytes[170 + 18 + 15], 255);
}

TEST_F(PCBFiles, AFileThatCannotBeCreatedRaisesWithItsName) {
  Owned<pclPointCloudProxyClass> cloud = Cloud(SomeVertices(1));
  const std::string name = host.Folder().File("no/such/folder/cloud.pcb");
  Owned<pclPCBWriterClass> writer = Create<pclPCBWriterClass>(cloud.get(), name);
  try {
    writer->Execute();
    FAIL() << "no error";
  } catch (const EZqError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file. '" + name + "'");
  }
}

// ---------------------------------------------------------------- reading

TEST_F(PCBFiles, ReadingBackGivesTheSamePositionsAndColours) {
  const std::vector<Vertex> vertices = SomeVertices(40);
  Owned<pclPointCloudProxyClass> cloud = Cloud(vertices);
  Load(Write(*cloud));

  EXPECT_EQ(Held(target.Points()), vertices);
  EXPECT_EQ(target.CreateCount, 1);
  // The store is made with the header's box, while the volume reported further down is the tighter
  // one of the points: y from 0.5 to 1.25 instead of -2 to 2.
  EXPECT_EQ(target.CreatedWith, kBox);
  EXPECT_EQ(target.LawVolume, kLaw);
  EXPECT_EQ(target.NumberOfPoints, 40);
  EXPECT_TRUE(target.ErrorMsg.empty());
  // The volume of the points read, not an empty one.
  EXPECT_FALSE(target.VolumeEmpty);
  EXPECT_EQ(target.Volume, BoundsOf(vertices));
}

TEST_F(PCBFiles, AnEmptyFileCreatesAnEmptyStore) {
  Load(WriteBytes(PCBBytes({}, 0, kBox, kLaw)));
  ASSERT_NE(target.Store, nullptr);
  EXPECT_EQ(target.Store->GetNumberOfPoints(), 0);
  EXPECT_TRUE(target.VolumeEmpty);
  EXPECT_TRUE(target.ErrorMsg.empty());
}

TEST_F(PCBFiles, PrefixAndVersionAreNotChecked) {
  std::vector<uint8_t> bytes = PCBBytes(SomeVertices(3), 3, kBox, kLaw);
  bytes[0] = 'X', bytes[5] = 42;
  Load(WriteBytes(bytes));
  EXPECT_EQ(Held(target.Points()), SomeVertices(3));
}

TEST_F(PCBFiles, AlphaIsReadFromTheFile) {
  std::vector<Vertex> vertices = SomeVertices(2);
  // Neither is the 255 that the writer puts there, so a reader that filled alpha in by itself
  // would fail.
  vertices[0].color.a = 7, vertices[1].color.a = 0;
  Load(WriteBytes(PCBBytes(vertices, 2, kBox, kLaw)));
  ASSERT_EQ(target.Points().size(), 2u);
  EXPECT_EQ(target.Points()[0].Color.a, 7);
  EXPECT_EQ(target.Points()[1].Color.a, 0);
}

TEST_F(PCBFiles, AVolumeThatDoesNotHoldThePointsIsReplacedByTheirBounds) {
  // Files written from clouds without a volume hold zeros there.
  const std::vector<Vertex> vertices = SomeVertices(20);
  target.UsesOctree = true;
  // The positions lie outside an all-zero volume, which shows only once they have been read.
  Load(WriteBytes(PCBBytes(vertices, 20, TDoubleVolume{}, kLaw)));
  ASSERT_NE(target.Store, nullptr);
  EXPECT_EQ(target.Store->GetNumberOfPoints(), 20);
  // Once for the header's box and again for the bounds of the points.
  EXPECT_EQ(target.CreateCount, 2);
  EXPECT_EQ(target.Store->GetVolume(), target.Volume);
  EXPECT_EQ(target.Volume, BoundsOf(vertices));
  EXPECT_TRUE(target.ErrorMsg.empty());
}

TEST_F(PCBFiles, VerticesWithoutAFinitePositionAreSkippedAndTheRestKeepTheirOrder) {
  // Thousands of vertices, so that the skipped ones fall into several of
  // the blocks that reading goes by, at their start, middle and end.
  std::vector<Vertex> vertices = SomeVertices(9000);
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // One infinity, one NaN, one negative infinity and one vertex of NaN alone, so a check of one
  // axis or one kind of value is not enough.
  const std::vector<std::pair<size_t, TPoint3S>> lost{
      {0, {inf, 0, 0}}, {1820, {0, nan, 0}}, {4000, {0, 0, -inf}}, {8999, {nan, nan, nan}}};
  std::vector<Vertex> kept;
  for (size_t i = 0; i < vertices.size(); ++i) {
    auto at = std::find_if(lost.begin(), lost.end(), [&](const auto& l) { return l.first == i; });
    if (at != lost.end())
      vertices[i].pos = at->second;
    else
      kept.push_back(vertices[i]);
  }
  Load(WriteBytes(PCBBytes(vertices, vertices.size(), kBox, kLaw)));
  EXPECT_EQ(Held(target.Points()), kept);
  // Skipped vertices must not make the header's box look wrong: the store is made once.
  EXPECT_EQ(target.CreateCount, 1);
  EXPECT_EQ(target.Volume, BoundsOf(kept));
  // One message with the total, not one for each vertex.
  EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{"4 points without a finite position were skipped."});
}

// How many levels below the root the deepest leaf lies.
int OctreeDepth(const pclPointCloudClass& aStore) {
  const pclOctreeNodeClass& root = *ZqMust(aStore.GetRoot());
  double smallest = root.CubeSize();
  const Owned<pclOctreeLeafIteratorClass> leaves = aStore.GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *leaves)
    smallest = std::min(smallest, leaf->CubeSize());
  // Each level halves the edge, so the logarithm counts levels: a root of 8 with a smallest leaf
  // of 1 gives log2(8) = 3. Rounding takes up small errors of division.
  return static_cast<int>(std::lround(std::log2(root.CubeSize() / smallest)));
}

// Clustered vertices: tight clumps a few hundred metres apart.
std::vector<Vertex> ClusteredVertices(int n) {
  std::vector<Vertex> v;
  // Clump k, from 0 to 4, starts at about (100k, -100k, 0) and is less than 2 wide on each axis,
  // while the whole cloud is about 402 across.
  for (int i = 0; i < n; ++i) {
    const float clump = 100.0f * static_cast<float>(i % 5);
    v.push_back({{clump + 0.001f * static_cast<float>(i % 1009), 0.002f * static_cast<float>(i % 997) - clump,
                  0.0015f * static_cast<float>(i % 991)},
                 {1, 2, 3, 255}});
  }
  return v;
}

TEST_F(PCBFiles, AnAbsurdVolumeBuildsTheOctreeOfTheRecordsOwnAndIsSaid) {
  const std::vector<Vertex> vertices = ClusteredVertices(30000);
  const TDoubleVolume real = BoundsOf(vertices);
  target.UsesOctree = true;
  Load(WriteBytes(PCBBytes(vertices, vertices.size(), real, kLaw), "real.pcb"));
  const int realDepth = OctreeDepth(*ZqMust(dynamic_cast<pclPointCloudClass*>(target.Store.get())));
  EXPECT_TRUE(target.ErrorMsg.empty());

  // Boxes that dwarf the records are said to be wrong; one of ordinary size
  // beside them is simply replaced, as any box that misses the records is.
  const std::pair<TDoubleVolume, bool> boxes[] = {
      {DoubleVolume(1e300, -1e300, 1e300, -1e300, 1e300, -1e300), true},
      {DoubleVolume(1e299, 1e298, 1e299, 1e298, 1e299, 1e298), true},
      {DoubleVolume(1e7, -1e7, 1e7, -1e7, 1e7, -1e7), true},
      {DoubleVolume(9000, 5000, 3, 5000, 9000, -3), false}};
  // The first three boxes are 2e7 wide or more, against records about 400 wide, and call for a
  // message. The last is 4000 wide and merely lies elsewhere.
  for (const auto& [absurd, said] : boxes) {
    SCOPED_TRACE(DoubleVolumeToStr(absurd));
    Load(WriteBytes(PCBBytes(vertices, vertices.size(), absurd, kLaw), "absurd.pcb"));
    auto& store = *ZqMust(dynamic_cast<pclPointCloudClass*>(target.Store.get()));
    EXPECT_EQ(store.GetNumberOfPoints(), 30000);
    EXPECT_EQ(store.NumberOfDroppedPoints(), 0);
    // A root of 2e7 would sit about 16 halvings above one of 400, so two spare levels are few
    // enough to show that the box was replaced.
    EXPECT_LE(OctreeDepth(store), realDepth + 2);
    EXPECT_EQ(target.Volume, real);
    EXPECT_TRUE(reader->IsComplete());
    ASSERT_EQ(target.ErrorMsg.size(), said ? 1u : 0u);
    if (said) {
      EXPECT_NE(target.ErrorMsg[0].find("extent in the file's header"), std::string::npos);
    }
  }
}

TEST_F(PCBFiles, ATruncatedFileLoadsTheVerticesItHoldsAndSaysHowManyWereExpected) {
  struct Case {
    const char* name;
    uint64_t count;
    size_t cut;  // bytes taken off the end
    size_t read;
    std::string message;
  };
  // Ten vertices are 180 bytes. Cutting 59 leaves 121, which is 6 whole vertices of 18 and 13
  // bytes that make no vertex. The count 2^32 + 4 would become 4 if it were held in 32 bits, and
  // then 4 vertices would be read instead of 10.
  const Case cases[] = {
      {"cut inside a vertex", 10, 18 * 3 + 5, 6, "Point data is truncated. expected 10 points, read 6 points."},
      {"count too large", 1000, 0, 10, "Point data is truncated. expected 1000 points, read 10 points."},
      {"count past 32 bits", (uint64_t{1} << 32) + 4, 0, 10,
       "Point data is truncated. expected 4294967300 points, read 10 points."},
      {"no vertices", 10, 18 * 10, 0, "Point data is truncated. expected 10 points, read 0 points."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = PCBBytes(SomeVertices(10), c.count, kBox, kLaw);
    bytes.resize(bytes.size() - c.cut);
    Load(WriteBytes(bytes));
    EXPECT_EQ(Held(target.Points()), SomeVertices(static_cast<int>(c.read)));
    EXPECT_EQ(target.ErrorMsg, std::vector<std::string>{c.message});
  }
}

TEST_F(PCBFiles, AFileShorterThanItsHeaderCannotBeRead) {
  std::vector<uint8_t> bytes = PCBBytes({}, 0, kBox, kLaw);
  bytes.resize(100);
  EXPECT_EQ(LoadError(WriteBytes(bytes)),
            "Invalid PCB header.\r\nthe file of 100 bytes is shorter than the 170 bytes of a header.");
  // A short header is refused before the target is touched: no store is made and nothing is
  // assigned.
  EXPECT_EQ(target.CreateCount, 0);
  EXPECT_FALSE(target.Assigned);
}

TEST_F(PCBFiles, AMissingFileIsReportedWithItsName) {
  const std::string name = host.Folder().File("absent.pcb");
  EXPECT_EQ(LoadError(name), "Not found file. '" + name + "'");
}

TEST_F(PCBFiles, ATargetWithItsOwnFormatIsThinnedByItAndOthersReadEveryVertex) {
  const std::vector<Vertex> vertices = SomeVertices(10);
  const std::string name = WriteBytes(PCBBytes(vertices, 10, kBox, kLaw), "thin.pcb");
  Load(name);
  EXPECT_EQ(Held(target.Points()), vertices);

  pclFileFormatDataType format = DEFAULT_FILE_FORMAT;
  format.ThinningOutEnabled = true;
  // Two are left out after each one kept, a step of 3: vertices 0, 3, 6 and 9.
  format.ThinningOutCount = 2;
  target.Format = format;
  Load(name);
  EXPECT_EQ(Held(target.Points()), (std::vector<Vertex>{vertices[0], vertices[3], vertices[6], vertices[9]}));
  // Reading a PCB file leaves the format as it was.
  EXPECT_EQ(target.Format, format);
  EXPECT_FALSE(target.GPSTimeSet);
}

// ---------------------------------------------------------------- through the cloud

TEST_F(PCBFiles, ACloudThinsItsPCBFileByItsOwnFormat) {
  const std::vector<Vertex> vertices = SomeVertices(10);
  const std::string name = WriteBytes(PCBBytes(vertices, 10, kBox, kLaw), "thin.pcb");
  Owned<pclPointCloudProxyClass> cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ThinningOutEnabled = true;
  format.ThinningOutCount = 2;
  // Format and name both come before EnsureRealSubject, since that call has the file read and the
  // thinning happens while reading.
  cloud->SetFileFormat(format);
  cloud->SetFilename(name);
  ASSERT_TRUE(cloud->EnsureRealSubject(nullptr));
  // Vertices 1, 4, 7 and 10.
  ASSERT_EQ(cloud->GetNumberOfPoints(), 4);
  // A cloud counts points from 0, a store from 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cloud->GetPoint(i), vertices[static_cast<size_t>(3 * i)].pos);
}

TEST_F(PCBFiles, ALASCloudConvertedToPCBReadsBackWithTheSamePointsAndVolume) {
  lasTestFile las;
  las.Format = 3;
  las.Offset[0] = 500000, las.Offset[1] = 4000000;
  // The 16-bit values do not wrap up to i = 199: 199 * 300 = 59700, and 65535 - 19900 = 45635.
  for (int i = 0; i < 200; ++i)
    las.Points.push_back({500000.0 + (i % 17) * 1.37, 4000000.0 + (i % 23) * 0.91, 12.0 + (i % 5) * 0.33,
                          uint16_t(i * 300), uint16_t(i * 250), uint16_t(65535 - i * 100), uint16_t(i * 50)});
  const std::string lasName = host.Folder().File("site.las");
  las.Write(lasName);
  Owned<pclPointCloudProxyClass> source = Create<pclPointCloudProxyClass>(nullptr);
  source->SetFilename(lasName);
  ASSERT_TRUE(source->EnsureRealSubject(nullptr));

  const std::string pcbName = Write(*source, "site.pcb");
  Owned<pclPointCloudProxyClass> copy = Create<pclPointCloudProxyClass>(nullptr);
  copy->SetFilename(pcbName);
  ASSERT_TRUE(copy->EnsureRealSubject(nullptr));

  ASSERT_EQ(copy->GetNumberOfPoints(), 200);
  // Exact equality can be asked for, as the PCB header holds both volumes as doubles.
  EXPECT_EQ(copy->GetVolume(), source->GetVolume());
  EXPECT_EQ(copy->GetLawVolume(), source->GetLawVolume());
  for (int i = 0; i < 200; ++i) {
    // Same index on both sides, so the order must survive as well.
    EXPECT_EQ(copy->GetPoint(i), source->GetPoint(i));
    EXPECT_EQ(copy->GetPixel(i), source->GetPixel(i));
  }
  EXPECT_EQ(copy->GetNumberOfErrorMsgs(), 0);
}

}  // namespace
