// The point-cloud model in the test host: loading files with their events
// and the listeners' codes, deleting clouds that are still in use, moving
// clouds to another model, turning the editable clouds, writing recoloured
// clouds back, and keeping the model in a project that a new host opens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/PointCloudModel.h"
#include "TestHost.h"
#include "project/WriteXMLObject.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "pclCloudTestFiles.h"
#include "io/pclPCBTypes.h"
#include "regions/pclSphereRegion.h"
#include "pclTestReaderTarget.h"
#include "pclViewTest.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592653589793;

// A plug-in object of another plug-in that listens to the point-cloud model.
class pclTestListenerClass : public TZqPluginClass, public virtual IZqPointsCloudListener {
 public:
  // Object serves as an identity to compare. After a deleting code the cloud may be gone, so the
  // tests compare the pointer and do not follow it.
  struct Heard {
    pclListenerCodeType Code;
    IZqPointsCloudObject* Object;
  };

  // The listener interface is tried first and other ids fall through to the base class, so what
  // the plug-in base answers stays reachable.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override {
    if (AnswerInterface<IZqPointsCloudListener>(this, aIID, aOut)) return S_OK;
    return TZqPluginClass::QueryInterface(aIID, aOut);
  }
  void infPointsCloudNotify(pclListenerCodeType aCode, IZqPointsCloudObject* aObject) override {
    Log.push_back({aCode, aObject});
  }

  std::vector<Heard> Log;
};

// A region that refers to a cloud or to one of its planes in the project
// data, as roads, sections and reference points do.
class pclCloudUserRegionClass : public pclSphereRegionClass {
  PCL_DB_CLASS(pclCloudUserRegionClass)
 public:
  using pclSphereRegionClass::pclSphereRegionClass;
  // The base class writes its own references first. A null Uses writes nothing. Nothing else in
  // this class reads Uses, so a cloud counts as used by this region through this write alone.
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override {
    pclSphereRegionClass::SaveXMLReference(aWriter);
    if (Uses) aWriter.SetReference("Uses", Uses);
  }
  pclDBObjectClass* Uses = nullptr;  // not owned
};

// What a load reported to its callback.
struct LoadEvents {
  struct Event {
    pclEventType Type;
    std::string Filename;
    pclPointCloudProxyClass* Node;
    bool Complete;
    std::string Message;
  };
  std::vector<Event> Events;

  // The returned callback holds this object's address, so the LoadEvents must outlive the load
  // call. It copies the values out of each event, so the records stay readable once the event is
  // gone.
  pclLoadLoadPointCloudEventType Callback() {
    return [this](pclEventClass* aEvent) {
      // An event that is neither a load nor a message keeps these defaults. An info message
      // therefore shows an empty file name and a null node.
      Event e{aEvent->GetTypeOfEvent(), "", nullptr, false, ""};
      if (auto* load = dynamic_cast<pclLoadPointCloudEventClass*>(aEvent)) {
        e.Filename = load->Filename();
        e.Node = load->Node();
        e.Complete = load->Complete();
      }
      if (auto* info = dynamic_cast<pclInfoMessageEventClass*>(aEvent)) e.Message = info->MessageStr();
      Events.push_back(e);
    };
  }
};

// Nine points on a grid about (100, 200, 7), one colour each.
std::vector<pclFilePoint> GridPoints(const TColor3B& aColor) {
  std::vector<pclFilePoint> points;
  // The row index i runs in the outer loop, so point (i, j) gets index 3 * (i + 1) + (j + 1).
  // Index 0 is (99, 199, 6.5) and index 4 is the centre (100, 200, 7).
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) points.push_back({{100.0 + i, 200.0 + j, 7.0 + 0.5 * i}, aColor});
  return points;
}

// A PCB file announcing aAnnounced vertices of which aPoints are written.
void WritePCB(const fs::path& aFile, const std::vector<TPoint3S>& aPoints, uint64_t aAnnounced) {
  // The buffer is sized for the vertices really written and filled with zeros, so bytes between
  // the encoded blocks are defined.
  std::string bytes(pclPCB_VertexOffset + aPoints.size() * pclPCB_Vertex3fType::Size, '\0');
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  pclPCB_HeaderType().Encode(data);
  pclPCB_PropertyType property;
  // The count comes from the caller and not from aPoints, which lets a test announce more vertices
  // than the file holds.
  property.PointCount = aAnnounced;
  // The finite vertices used by the tests lie within 2 of zero, well inside this box of 5 to
  // either side.
  property.BoundingVolume = DoubleVolume(5, -5, 5, -5, 5, -5);
  property.LawVolume = DoubleVolume(205, 95, 12, 195, 105, 2);
  property.Encode(data + pclPCB_HeaderType::Size);
  for (size_t k = 0; k < aPoints.size(); ++k) {
    pclPCB_Vertex3fType vertex;
    vertex.Pos = aPoints[k];
    vertex.Color = {10, 20, 30, 255};
    vertex.Encode(data + pclPCB_VertexOffset + k * pclPCB_Vertex3fType::Size);
  }
  pclWriteWholeFile(aFile, bytes);
}

// Members are destroyed in reverse order, so the host, declared first, outlives the folder, the
// listener and the model.
class PointCloudModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("model test");
    // The model exists before the listener is registered, so the log starts with what the test
    // itself does.
    model = Create<PointCloudModelClass>(nullptr);
    host->RegisterPluginObject(&listener);
  }
  void TearDown() override {
    // The listener leaves before the model is freed, so it hears nothing of the clouds that go
    // down with the model. The model in turn is freed while the host still stands.
    host->UnregisterPluginObject(&listener);
    model.reset();
  }

  // Writes the nine grid points in one colour, green by default, and returns the full path. Loaded
  // clouds are expected to carry aName as their name.
  std::string TextFile(const std::string& aName, const TColor3B& aColor = {0, 255, 0}) {
    const fs::path file = data.Path() / aName;
    pclWriteWholeFile(file, pclPointLines(GridPoints(aColor)));
    return file.string();
  }

  // Drops the object pointers so that a whole sequence of codes can be compared in one step.
  std::vector<pclListenerCodeType> Codes() const {
    std::vector<pclListenerCodeType> codes;
    for (const auto& heard : listener.Log) codes.push_back(heard.Code);
    return codes;
  }

  TZqTestHost host;
  TZqTempFolder data;
  pclTestListenerClass listener;
  Owned<PointCloudModelClass> model;
};

using Code = pclListenerCodeType;

}  // namespace

// ---------------------------------------------------------------- loading files

TEST_F(PointCloudModelTest, AMissingFileAmongThreeGivesTwoCloudsWithTheirEventsInOrder) {
  const std::string a = TextFile("a.txt"), c = TextFile("c.txt");
  const std::string missing = (data.Path() / "missing.txt").string();

  // Through the host interface, as another plug-in loads files.
  struct Heard {
    pclEventType Type;
    std::string Filename;
    IZqPointsCloudNode* Node;
  };
  std::vector<Heard> heard;
  pclMessageBoxCapture boxes;
  // The call goes through the interface pointer, so the events are read with Supports and
  // GetFilename rather than with the concrete event classes.
  IZqPointsCloudModel* face = model.get();
  const int loaded = face->infLoadPointCloudFromFiles({a, missing, c}, [&](IZqPclEvent* aEvent) {
    Heard h{aEvent->GetTypeOfEvent(), "", nullptr};
    // The closing info message does not support this interface, so it is recorded with an empty
    // file name and no node.
    if (auto* load = Supports<IZqPclLoadPointCloudEvent>(aEvent)) {
      h.Filename = load->GetFilename();
      h.Node = load->GetNode();
    }
    heard.push_back(h);
  });

  EXPECT_EQ(loaded, 2);
  ASSERT_EQ(model->GetNumberOfPointClouds(), 2);
  EXPECT_EQ(model->GetPointCloud(1)->GetName(), "a.txt");
  EXPECT_EQ(model->GetPointCloud(1)->GetFilename(), a);
  EXPECT_FALSE(model->GetPointCloud(1)->UseRelativePath());
  EXPECT_EQ(model->GetPointCloud(2)->GetName(), "c.txt");
  EXPECT_EQ(model->GetPointCloud(1)->GetNumberOfPoints(), 9);
  // No box: the missing file is said once, in the message after the loads.
  EXPECT_TRUE(boxes.Boxes.empty());
  // Three files give two load events and one message: the missing file has no load event of its
  // own.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2].Type, pclEventType::_etInfoMessage);
  EXPECT_EQ(heard[0].Type, pclEventType::_etLoadPointCloud);
  EXPECT_EQ(heard[0].Filename, a);
  EXPECT_EQ(heard[0].Node, model->GetPointCloud(1));
  EXPECT_EQ(heard[1].Filename, c);
  EXPECT_EQ(heard[1].Node, model->GetPointCloud(2));

  // The missing file's cloud was added and deleted again.
  ASSERT_EQ(Codes(), (std::vector<Code>{Code::_plcNodeAdded, Code::_plcNodeAdded, Code::_plcNodeDeleting,
                                        Code::_plcNodeAdded}));
  EXPECT_EQ(listener.Log[0].Object, model->GetPointCloud(1));
  // Equal pointers show that the cloud deleted is the one just added for the missing file, and not
  // the first one. The cloud is gone, so only its address is compared.
  EXPECT_EQ(listener.Log[1].Object, listener.Log[2].Object);
  EXPECT_EQ(listener.Log[3].Object, model->GetPointCloud(2));
}

TEST_F(PointCloudModelTest, ReaderMessagesComeOnceAfterEveryLoadEvent) {
  const std::string a = TextFile("a.txt");
  // Five vertices announced, four written, one of them without a position.
  const fs::path pcb = data.Path() / "short.pcb";
  WritePCB(pcb, {{1, 1, 1}, {NAN, 0, 0}, {-1, 2, 1}, {2, -1, 0}}, 5);
  const std::string c = TextFile("c.txt");

  LoadEvents events;
  // The result is 3 because a partly read file still counts as loaded.
  EXPECT_EQ(model->LoadPointCloudFromFiles({a, pcb.string(), c}, events.Callback()), 3);
  pclPointCloudProxyClass* partial = model->GetPointCloud(2);
  // Five vertices are announced, one is not in the file and one has NaN as its x, which leaves
  // three points. Both messages stay with the cloud, where GetErrorMsg counts from 1.
  ASSERT_EQ(partial->GetNumberOfErrorMsgs(), 2);
  EXPECT_EQ(partial->GetNumberOfPoints(), 3);

  // Three load events come first, then a single message event for the whole call, even though the
  // trouble was in the second file.
  ASSERT_EQ(events.Events.size(), 4u);
  EXPECT_EQ(events.Events[0].Filename, a);
  EXPECT_TRUE(events.Events[0].Complete);
  EXPECT_EQ(events.Events[1].Filename, pcb.string());
  EXPECT_FALSE(events.Events[1].Complete);  // a partial load is never reported whole
  EXPECT_EQ(events.Events[2].Filename, c);
  EXPECT_EQ(events.Events[3].Type, pclEventType::_etInfoMessage);
  // The heading counts files here and not lines: short.pcb is the one file with something to
  // report, so it says 1 while two lines follow, each with the file name in front.
  EXPECT_EQ(events.Events[3].Message, "There is 1 message.\r\n\r\nshort.pcb : " + partial->GetErrorMsg(1) +
                                          "\r\nshort.pcb : " + partial->GetErrorMsg(2) + "\r\n");
}

TEST_F(PointCloudModelTest, AReaderErrorKeepsTheCloudsReadBeforeItPlacedAndReportsTheRest) {
  const std::string a = TextFile("a.txt");
  const fs::path bad = data.Path() / "bad.pcb";
  // Three bytes cannot hold a header, so the reader raises an error instead of giving a partial
  // cloud as short.pcb does.
  pclWriteWholeFile(bad, "PCB");  // no header
  const std::string c = TextFile("c.txt");

  // Where a lone load of the same file places it.
  auto alone = Create<PointCloudModelClass>(nullptr);
  ASSERT_EQ(alone->LoadPointCloudFromFiles({a}, nullptr), 1);
  const TPoint3D placed = alone->GetPointCloud(1)->GetOrigin();
  // With an origin of zero the comparison below would also pass for a cloud that was never placed.
  ASSERT_NE(placed, (TPoint3D{0, 0, 0}));
  // The listener belongs to the host and not to one model, so codes from the other model's load
  // could otherwise mix with those checked below.
  listener.Log.clear();

  LoadEvents events;
  // The error still leaves the call, but the clouds and events checked below are in place by then.
  // ErrorOf gives the text "no error" when nothing is thrown.
  const std::string error = ErrorOf([&] { model->LoadPointCloudFromFiles({a, bad.string(), c}, events.Callback()); });
  EXPECT_NE(error, "no error");

  ASSERT_EQ(model->GetNumberOfPointClouds(), 1);
  pclPointCloudProxyClass* kept = model->GetPointCloud(1);
  EXPECT_EQ(kept->GetName(), "a.txt");
  EXPECT_EQ(kept->GetOrigin(), placed);
  // The second cloud, for bad.pcb, is added and taken out again. No code follows for c.txt,
  // because loading stops before a cloud is made for it.
  EXPECT_EQ(Codes(), (std::vector<Code>{Code::_plcNodeAdded, Code::_plcNodeAdded, Code::_plcNodeDeleting}));

  ASSERT_EQ(events.Events.size(), 2u);
  EXPECT_EQ(events.Events[0].Node, kept);
  EXPECT_EQ(events.Events[1].Type, pclEventType::_etInfoMessage);
  // The message carries the same text that was thrown, and also names the file that was never
  // tried, so the user can tell which files to load again.
  EXPECT_EQ(events.Events[1].Message, "There are 2 messages.\r\n\r\nbad.pcb : " + error +
                                          "\r\nc.txt : Not read: loading stopped at an earlier file.\r\n");
}

TEST_F(PointCloudModelTest, OpeningAProjectReadsEveryCloudAndHidesThoseWithoutAFile) {
  const std::string a = TextFile("a.txt");
  // Clouds with a file name but no points are the state a project leaves behind before its files
  // are read.
  pclPointCloudProxyClass* there = model->AppendNewPointCloud();
  there->SetFilename(a);
  pclPointCloudProxyClass* gone = model->AppendNewPointCloud();
  gone->SetFilename((data.Path() / "gone.txt").string());
  TZqProgressDlg* dialog = host->CreateProgressDialog();

  pclMessageBoxCapture boxes;
  // A missing file comes back as text. It neither throws nor opens a box, and the cloud stays in
  // the model, hidden, so the project does not lose it.
  EXPECT_EQ(model->EnsurePointClouds(dialog),
            "Not found point cloud file.\r\n'" + (data.Path() / "gone.txt").string() + "'\r\n");
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(there->GetHasInstance());
  EXPECT_TRUE(there->GetViewing());
  EXPECT_FALSE(gone->GetHasInstance());
  EXPECT_FALSE(gone->GetViewing());
  EXPECT_EQ(model->GetNumberOfPointClouds(), 2);
  EXPECT_FALSE(dialog->IsRunning());
  // One section for each cloud, counting the one whose file is missing.
  EXPECT_EQ(dialog->GetSectionCount(), 2);
}

// ---------------------------------------------------------------- clouds in use

TEST_F(PointCloudModelTest, ACloudThatAnotherObjectRefersToIsNotDeletedOrMoved) {
  pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
  pclPointCloudProxyClass* other = model->AppendNewPointCloud();
  PointsPlaneClass* plane = cloud->AppendNewPlane();
  // The region that refers to the cloud lives in the same model, so the check has to look through
  // the model's own regions.
  auto* user = model->Regions().AddNew<pclCloudUserRegionClass>();
  auto other_model = Create<PointCloudModelClass>(nullptr);

  // A reference to a plane counts as use of the cloud that owns it. The list type is spelled out
  // because the two pointers differ in type and could not be deduced together.
  for (pclDBObjectClass* used : std::initializer_list<pclDBObjectClass*>{cloud, plane}) {
    user->Uses = used;
    // Drops the codes of earlier steps, so the empty log at the end of the pass proves that the
    // refused calls told the listener nothing.
    listener.Log.clear();
    EXPECT_TRUE(model->UsesPointCloud(cloud));
    EXPECT_FALSE(model->UsesPointCloud(other));
    EXPECT_FALSE(model->DeletePointCloud(cloud));
    EXPECT_FALSE(model->infDeleteNode(cloud));
    EXPECT_FALSE(model->infExportNode(cloud, other_model.get()));
    EXPECT_EQ(model->IndexOfPointCloud(cloud), 1);
    EXPECT_TRUE(listener.Log.empty());
  }

  // With the reference gone the same delete succeeds, so it was the reference alone that held the
  // cloud.
  user->Uses = nullptr;
  EXPECT_FALSE(model->UsesPointCloud(cloud));
  EXPECT_TRUE(model->DeletePointCloud(cloud));
  EXPECT_EQ(Codes(), std::vector<Code>{Code::_plcNodeDeleting});
  EXPECT_EQ(model->GetNumberOfPointClouds(), 1);
  EXPECT_FALSE(model->DeletePointCloud(cloud));  // no longer this model's
}

TEST_F(PointCloudModelTest, AnExportedCloudMovesWithoutAWord) {
  pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
  auto target = Create<PointCloudModelClass>(nullptr);
  // Drops the code sent when the cloud was added. What is left would come from the move.
  listener.Log.clear();

  EXPECT_TRUE(model->infExportNode(cloud, target.get()));
  EXPECT_EQ(model->GetNumberOfPointClouds(), 0);
  ASSERT_EQ(target->GetNumberOfPointClouds(), 1);
  // The same object changes hands and is not copied, so pointers held by others stay good and the
  // GUID is kept.
  EXPECT_EQ(target->GetPointCloud(1), cloud);
  EXPECT_EQ(cloud->Parent(), target.get());
  EXPECT_TRUE(listener.Log.empty());
  EXPECT_FALSE(model->infExportNode(cloud, target.get()));  // not there any more
  EXPECT_EQ(target->infFindNodeFor(cloud->GUID()), cloud);
  EXPECT_EQ(target->infIndexOfNode(cloud), 1);
  // A cloud that is not in the model gives false, while a null cloud raises an error.
  EXPECT_NE(ErrorOf([&] { model->infExportNode(nullptr, target.get()); }), "no error");
}

TEST_F(PointCloudModelTest, OtherPlugInsReachTheRegionsAndSearchThroughTheModel) {
  pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
  cloud->infLoadPointAndColors({{{0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {2, 2, 2}}, {{0, 0, 9}, {3, 3, 3}}});
  IZqPointsCloudModel* face = model.get();
  ASSERT_NE(face, nullptr);
  IZqPclSphereRegion* sphere = face->infAddNewSphereRegion();
  ASSERT_EQ(face->infGetNumberOfRegions(), 1);
  EXPECT_EQ(face->infGetRegion(1), sphere);
  sphere->_infSetR(1);
  // Regions lie in scene coordinates, so the cloud's local point (5, 0, 0) is transformed first.
  // With radius 1 the sphere holds that point alone: the first point is 5 away and the third more
  // than 10.
  sphere->infSetPosition(cloud->Trunsform({5, 0, 0}));

  std::vector<TColor3B> found;
  auto collect = [&](TObject* aSender, const PCLPointAndColorType& aPoint, void*) {
    EXPECT_EQ(aSender, cloud);
    found.push_back(aPoint.Color);
    return true;
  };
  EXPECT_TRUE(face->infSearchPointsBy(sphere, collect, nullptr));
  EXPECT_EQ(found, (std::vector<TColor3B>{{2, 2, 2}}));
  found.clear();
  IZqPclBoxRegion* box = face->infAddNewBoxRegion();  // 0 x 0 x 0: holds nothing
  // The number says how many of the regions a point must lie in. With 2, the sphere's point would
  // also have to be in the empty box, so nothing is found; with 1 the sphere is enough. The null
  // entry is passed over, and finding nothing still returns true.
  EXPECT_TRUE(face->infSearchPointsEx({sphere, nullptr, box}, 2, collect, nullptr));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(face->infSearchPointsEx({sphere, nullptr, box}, 1, collect, nullptr));
  EXPECT_EQ(found.size(), 1u);

  face->infDeleteRegion(sphere);
  // The box is left, so the count drops from 2 to 1.
  EXPECT_EQ(face->infGetNumberOfRegions(), 1);
  EXPECT_EQ(face->infGetNumberOfLocations(), 0);
  EXPECT_EQ(face->infGetNumberOfNodes(), 1);
  EXPECT_EQ(face->infGetNode(1), cloud);
}

// ---------------------------------------------------------------- turning

TEST_F(PointCloudModelTest, TheEditableCloudsTurnAboutTheirCommonCentre) {
  auto cloudAt = [&](const TPoint3D& aOrigin, bool aEditable) {
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    // No points are loaded here. The restored volume stands in for them and gives the cloud a
    // centre at its local zero.
    cloud->RestoreAttribute("Volume", DoubleVolumeToStr(DoubleVolume(1, -1, 1, -1, 1, -1)));
    cloud->SetOrigin(aOrigin);
    cloud->SetEditEnabled(aEditable);
    return cloud;
  };
  pclPointCloudProxyClass* fixed = cloudAt({3, 3, 3}, false);
  // Without an editable cloud nothing turns and the call returns false.
  EXPECT_FALSE(model->RotatePointClouds(1));
  EXPECT_EQ(fixed->GetAngle(), 0);

  pclPointCloudProxyClass* first = cloudAt({0, 0, 0}, true);
  EXPECT_TRUE(model->RotatePointClouds(0.5));
  // A single cloud turns about its own centre, so its origin stays and only the angle changes.
  EXPECT_EQ(first->GetOrigin(), (TPoint3D{0, 0, 0}));
  EXPECT_EQ(first->GetAngle(), 0.5);
  // Back to zero, since turning adds to the angle and both clouds are expected at kPi below.
  first->SetAngle(0);

  pclPointCloudProxyClass* second = cloudAt({10, 5, 0}, true);
  // The common centre is (5, 2.5, 0) and the turn is about the y axis. Half a turn takes x to 10 -
  // x and z to -z and leaves y alone: (0, 0, 0) goes to (10, 0, 0) and (10, 5, 0) to (0, 5, 0). If
  // the fixed cloud at (3, 3, 3) were counted, the centre would leave z = 0 and the z checks would
  // fail.
  EXPECT_TRUE(model->RotatePointClouds(kPi));
  const TPoint3D c1 = first->Trunsform(first->GetCentroid()), c2 = second->Trunsform(second->GetCentroid());
  EXPECT_NEAR(c1.x, 10, 1e-9);
  EXPECT_NEAR(c1.y, 0, 1e-9);
  EXPECT_NEAR(c1.z, 0, 1e-9);
  EXPECT_NEAR(c2.x, 0, 1e-9);
  EXPECT_NEAR(c2.y, 5, 1e-9);
  EXPECT_NEAR(c2.z, 0, 1e-9);
  EXPECT_NEAR(first->GetAngle(), kPi, 1e-12);
  EXPECT_NEAR(second->GetAngle(), kPi, 1e-12);
  EXPECT_EQ(fixed->GetOrigin(), (TPoint3D{3, 3, 3}));
}

TEST_F(PointCloudModelTest, TheSceneVolumeHoldsEveryCornerOfATurnedCloud) {
  // A model without clouds gives the zero volume and no error.
  EXPECT_EQ(model->CalculateVolume(), TDoubleVolume{});
  pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(DoubleVolume(1, -4, 2, -1, 4, -2)));
  cloud->SetOrigin({50, 0, 50});
  // At 45 degrees two opposite corners reach furthest in x and the other two in z. Transforming
  // just the two stored corners would give a box too small on one axis, so all eight are tried
  // below.
  cloud->SetAngle(kPi / 4);
  const TDoubleVolume v = model->CalculateVolume();
  const TDoubleVolume local = cloud->GetVolume();
  for (double x : {local.x1, local.x2})
    for (double y : {local.y1, local.y2})
      for (double z : {local.z1, local.z2}) {
        const TPoint3D s = cloud->Trunsform({x, y, z});
        // The first corner of a volume may be the larger one, hence min and max. Only x and z are
        // checked because the turn about y leaves heights as they are; 1e-9 allows for rounding.
        EXPECT_LE(std::min(v.x1, v.x2) - 1e-9, s.x);
        EXPECT_GE(std::max(v.x1, v.x2) + 1e-9, s.x);
        EXPECT_LE(std::min(v.z1, v.z2) - 1e-9, s.z);
        EXPECT_GE(std::max(v.z1, v.z2) + 1e-9, s.z);
      }
}

// ---------------------------------------------------------------- writing back

namespace {

// Recolours every point of the cloud.
void Recolour(pclPointCloudProxyClass& aCloud, uint32_t aColor) {
  // Pixels count from 0, unlike clouds. The low byte of aColor is red: 0x0000FF reads back as
  // (255, 0, 0) and 0xFF0000 as (0, 0, 255).
  for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) aCloud.SetPixel(i, aColor);
}

}  // namespace

TEST_F(PointCloudModelTest, ARecolouredCloudIsWrittenBackAndItsOldFileKeptUnderTheNextFreeName) {
  const fs::path scan = data.Path() / "scan.txt";
  TextFile("scan.txt");
  // Taken before any write, to show later that the kept file is the old one byte for byte.
  const std::string original = pclReadWholeFile(scan);
  ASSERT_EQ(model->LoadPointCloudFromFiles({scan.string()}, nullptr), 1);
  pclPointCloudProxyClass* cloud = model->GetPointCloud(1);
  EXPECT_FALSE(model->HasChanged());
  // An unchanged cloud must not cause a backup, or each save of the project would leave another
  // copy.
  EXPECT_FALSE(model->SaveProcessedPCLs(data.Path().string(), nullptr));  // nothing to write
  EXPECT_FALSE(fs::exists(data.Path() / "scan(1).txt"));

  Recolour(*cloud, 0x0000FF);  // red
  EXPECT_TRUE(model->HasChanged());
  TZqProgressDlg* dialog = host->CreateProgressDialog();
  model->SaveProcessedPCLs(data.Path().string(), dialog);
  EXPECT_FALSE(model->HasChanged());
  EXPECT_FALSE(dialog->IsRunning());
  EXPECT_EQ(pclReadWholeFile(data.Path() / "scan(1).txt"), original);

  // The new file reads back with the new colours.
  auto again = pclReadCloud(scan, cloud->GetFileFormat());
  ASSERT_EQ(again->GetNumberOfPoints(), 9);
  EXPECT_EQ(again->GetPixel(4), (TColor3B{255, 0, 0}));

  // Once more: the next free name.
  Recolour(*cloud, 0xFF0000);  // blue
  model->SaveProcessedPCLs(data.Path().string(), nullptr);
  // scan(1).txt is taken by the first save, so the second moves on to (2) and does not overwrite
  // the oldest copy.
  EXPECT_TRUE(fs::exists(data.Path() / "scan(2).txt"));
  EXPECT_EQ(pclReadCloud(scan, cloud->GetFileFormat())->GetPixel(0), (TColor3B{0, 0, 255}));
}

TEST_F(PointCloudModelTest, ACloudIsWrittenBackOnlyToTheFileItsPointsCameFrom) {
  TextFile("scan.txt");
  const std::string stranger = TextFile("stranger.txt");
  const std::string strangerText = pclReadWholeFile(stranger);
  ASSERT_EQ(model->LoadPointCloudFromFiles({(data.Path() / "scan.txt").string()}, nullptr), 1);
  pclPointCloudProxyClass* cloud = model->GetPointCloud(1);
  pclPointCloudProxyClass* loose = model->AppendNewPointCloud();  // points from no file
  loose->SetFilename((data.Path() / "loose.txt").string());
  loose->infLoadPointAndColors({{{1, 2, 3}, {1, 2, 3}}});
  // Marked as processed, so the save has to deal with this cloud although its points were read
  // from no file.
  loose->SetColorMapProcessed(true);
  Recolour(*cloud, 0x0000FF);

  // The project data now names another file.
  cloud->SetFilename(stranger);
  const std::string error = ErrorOf([&] { model->SaveProcessedPCLs(data.Path().string(), nullptr); });
  // One error reports both clouds: a refusal for the first does not end the save before the second
  // is looked at.
  EXPECT_NE(error.find("scan.txt : "), std::string::npos) << error;
  EXPECT_NE(error.find(stranger), std::string::npos) << error;
  EXPECT_NE(error.find("loose.txt"), std::string::npos) << error;
  EXPECT_EQ(pclReadWholeFile(stranger), strangerText);
  EXPECT_FALSE(fs::exists(data.Path() / "stranger(1).txt"));
  EXPECT_FALSE(fs::exists(data.Path() / "loose.txt"));
  EXPECT_TRUE(model->HasChanged());  // offered again next time

  // A relative name taken against another project folder leads elsewhere too.
  cloud->RestoreAttribute("Filename", "scan.txt");
  cloud->RestoreAttribute("UseRelativePath", "True");
  TZqTempFolder elsewhere;
  pclWriteWholeFile(elsewhere.Path() / "scan.txt", strangerText);
  EXPECT_NE(ErrorOf([&] { model->SaveProcessedPCLs(elsewhere.Path().string(), nullptr); }), "no error");
  EXPECT_EQ(pclReadWholeFile(elsewhere.Path() / "scan.txt"), strangerText);

  // Against the folder it came from, it goes back where it was read.
  model->DeletePointCloud(loose);
  EXPECT_NO_THROW(model->SaveProcessedPCLs(data.Path().string(), nullptr));
  EXPECT_TRUE(fs::exists(data.Path() / "scan(1).txt"));
  EXPECT_FALSE(model->HasChanged());
}

// ---------------------------------------------------------------- the project

TEST(PointCloudModelProject, TheModelComesBackFromTheProjectInANewHostAndReadsItsFilesOnDemand) {
  TZqTempFolder folder;
  const fs::path project = folder.Path() / "roads.tvp";
  const fs::path points = folder.Path() / "scans" / "a.txt";
  pclWriteWholeFile(points, pclPointLines(GridPoints({0, 0, 255})));
  TGUID cloudGUID;
  TPoint3D origin;
  {
    // Held by pointer so that the first host can be ended before the second starts. The host has
    // its own arrow operator, hence the star in the calls.
    auto host = std::make_unique<TZqTestHost>();
    (*host)->NewProject("first");
    auto model = Create<PointCloudModelClass>(nullptr);
    ASSERT_EQ(model->LoadPointCloudFromFiles({points.string()}, nullptr), 1);
    pclPointCloudProxyClass* cloud = model->GetPointCloud(1);
    cloud->SetAngle(0.25);
    cloud->SetEditEnabled(true);
    cloudGUID = cloud->GUID();
    origin = cloud->GetOrigin();
    auto* region = model->Regions().AddNew<pclSphereRegionClass>();
    region->_infSetR(2.5);

    IZqProjectForRoad* data = (*host)->GetProject();
    // Writing the model also changes it: the cloud's absolute file name under the project folder
    // becomes a relative one, as the next two checks show.
    data->SetPluginData(pclPluginDataID, pclModelDataKey, pclWriteModelToXML(*model, folder.Path().string()));
    EXPECT_EQ(cloud->GetFilename(), (fs::path("scans") / "a.txt").string());
    EXPECT_TRUE(cloud->UseRelativePath());
    (*host)->SaveProject(project.string());
    // The model goes before its host, in the same order as in the fixture.
    model.reset();
    host.reset();
  }

  TZqTestHost host;
  host->OpenProject(project.string());
  // The new host knows nothing but the project file, so whatever comes back below has passed
  // through it.
  const std::string text = host->GetProject()->GetPluginData(pclPluginDataID, pclModelDataKey);
  ASSERT_FALSE(text.empty());
  Owned<PointCloudModelClass> model = pclReadModelFromXML(text);
  ASSERT_EQ(model->GetNumberOfPointClouds(), 1);
  pclPointCloudProxyClass* cloud = model->GetPointCloud(1);
  EXPECT_EQ(cloud->GUID(), cloudGUID);
  EXPECT_EQ(cloud->Parent(), model.get());
  EXPECT_EQ(cloud->GetName(), "a.txt");
  EXPECT_EQ(cloud->GetAngle(), 0.25);
  EXPECT_TRUE(cloud->GetEditEnabled());
  EXPECT_EQ(cloud->GetOrigin(), origin);
  EXPECT_EQ(cloud->GetNumberOfPoints(), 9);  // as the project says
  EXPECT_FALSE(cloud->GetHasInstance());     // no points until asked
  ASSERT_EQ(model->GetNumberOfRegions(), 1);
  // The regions must hang on the model just read, since references and searches go through that
  // parent.
  EXPECT_EQ(model->Regions().Parent(), model.get());
  auto* sphere = dynamic_cast<pclSphereRegionClass*>(model->GetRegion(1));
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->_infGetR(), 2.5);

  model->EnsurePointClouds(host->CreateProgressDialog());
  ASSERT_TRUE(cloud->GetHasInstance());
  EXPECT_EQ(cloud->GetNumberOfPoints(), 9);
  EXPECT_EQ(cloud->GetPixel(0), (TColor3B{0, 0, 255}));
  EXPECT_TRUE(cloud->GetViewing());

  // Well-formed XML whose root is a cloud and not a model is refused with an error; it does not
  // give an empty model.
  EXPECT_NE(ErrorOf([&] { pclReadModelFromXML("<pclPointCloudProxyClass ID=\"1\"/>"); }), "no error");
}
