// The events of a cloud load as the plug-in and other plug-ins see them:
// what each answers through the host's interfaces, the order in which they
// reach another plug-in's callback, and that a cloud read only in part is
// never reported as complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "model/pclEvent.h"
#include "io/pclPCBWriter.h"
#include "model/pclPointCloudProxy.h"

namespace fs = std::filesystem;

namespace {

// What another plug-in's callback saw of one event.
struct Seen {
  pclEventType type;
  std::string filename;
  // Borrowed from the event: valid only as long as the test keeps the cloud.
  IZqPointsCloudNode* node;
  int points;
};

class pclEvents : public ::testing::Test {
 protected:
  // The temporary stream is destroyed at the end of its statement, so the file is closed and
  // complete before its path is handed out.
  std::string WriteFile(const std::string& aName, const std::string& aText) {
    const std::string path = host.Folder().File(aName);
    std::ofstream(path, std::ios::binary) << aText;
    return path;
  }

  // The name has to be set first, as EnsureRealSubject is what reads the file. Success is not
  // checked here; the tests ask GetHasInstance or IsLoadComplete.
  Owned<pclPointCloudProxyClass> Load(const std::string& aFilename) {
    auto cloud = Create<pclPointCloudProxyClass>(nullptr);
    cloud->SetFilename(aFilename);
    cloud->EnsureRealSubject(nullptr);
    return cloud;
  }

  // Each test gets a new host and folder. The clouds are locals of the test body and so are gone
  // before the host is.
  TZqTestHost host;
};

}  // namespace

TEST_F(pclEvents, EventsReachAnotherPluginsCallbackInOrderThroughTheHostInterfaces) {
  const std::string north = WriteFile("north.xyz", "1 2 3 255 0 0\n4 5 6 0 255 0\n7 8 9 0 0 255\n");
  const std::string south = WriteFile("south.xyz", "10 20 30 9 9 9\n");
  auto first = Load(north);
  auto second = Load(south);
  ASSERT_TRUE(first->GetHasInstance() && second->GetHasInstance());

  std::vector<Seen> seen;
  // Wraps a callback that knows only the event interface into the function a load reports to. The
  // lambda has to ask for the load interface; an event without it keeps the null node and -1
  // points.
  pclLoadLoadPointCloudEventType toOther = pclForwardLoadEvents([&](IZqPclEvent* aEvent) {
    Seen s{aEvent->GetTypeOfEvent(), "", nullptr, -1};
    if (auto* load = Supports<IZqPclLoadPointCloudEvent>(aEvent)) {
      s.filename = load->GetFilename();
      s.node = load->GetNode();
      s.points = s.node->infGetNumberOfPoints();
    }
    seen.push_back(s);
  });
  ASSERT_TRUE(toOther);
  for (pclPointCloudProxyClass* cloud : {first.get(), second.get()}) {
    // The event lives for one pass of the loop, so the callback copies the file name. The node
    // pointer stays good because first and second own the clouds.
    auto event = Create<pclLoadPointCloudEventClass>(cloud->GetFilename(), cloud);
    toOther(event.get());
  }
  auto message = Create<pclInfoMessageEventClass>("There are 1 messages.\r\n\r\nsouth.xyz : a message");
  toOther(message.get());

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].type, pclEventType::_etLoadPointCloud);
  EXPECT_EQ(seen[0].filename, north);
  EXPECT_EQ(seen[0].node, static_cast<IZqPointsCloudNode*>(first.get()));
  EXPECT_EQ(seen[0].points, 3);
  EXPECT_EQ(seen[1].filename, south);
  EXPECT_EQ(seen[1].node, static_cast<IZqPointsCloudNode*>(second.get()));
  EXPECT_EQ(seen[1].points, 1);
  // The information message shows its type and nothing more.
  EXPECT_EQ(seen[2].type, pclEventType::_etInfoMessage);
  // Pins the number itself, so reordering the enumeration would fail here.
  EXPECT_EQ(static_cast<int>(seen[2].type), 1);
  EXPECT_EQ(seen[2].node, nullptr);
  EXPECT_EQ(message->MessageStr(), "There are 1 messages.\r\n\r\nsouth.xyz : a message");

  // No other plug-in listening: no callback to call.
  EXPECT_FALSE(pclForwardLoadEvents(nullptr));
}

TEST_F(pclEvents, EventsCountNoReferencesAndAnswerOnlyTheirInterfaces) {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  auto load = Create<pclLoadPointCloudEventClass>("scan.las", cloud.get());
  auto info = Create<pclInfoMessageEventClass>("text");
  // Both calls answer 1 whatever came before, so lifetime stays with the Owned handles. A load
  // event carries a node, yet does not answer for the node's interface itself.
  for (IZqPclEvent* event : {static_cast<IZqPclEvent*>(load.get()), static_cast<IZqPclEvent*>(info.get())}) {
    EXPECT_EQ(event->_AddRef(), 1);
    EXPECT_EQ(event->_Release(), 1);
    EXPECT_NE(Supports<IZqUnknown>(event), nullptr);
    EXPECT_EQ(Supports<IZqPointsCloudNode>(event), nullptr);
  }
  // Asking the derived interface for its base gives the same pointer as a direct cast.
  EXPECT_EQ(Supports<IZqPclEvent>(static_cast<IZqPclLoadPointCloudEvent*>(load.get())),
            static_cast<IZqPclEvent*>(load.get()));
  EXPECT_EQ(Supports<IZqPclLoadPointCloudEvent>(static_cast<IZqPclEvent*>(info.get())), nullptr);
  EXPECT_EQ(load->Node(), cloud.get());
  EXPECT_EQ(load->Filename(), "scan.las");
}

TEST_F(pclEvents, ACloudReadOnlyInPartIsNotReportedComplete) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + " 5 1 2 3\n";
  auto whole = Load(WriteFile("whole.xyz", text));
  ASSERT_TRUE(whole->IsLoadComplete());
  const std::string pcb = host.Folder().File("whole.pcb");
  Create<pclPCBWriterClass>(whole.get(), pcb)->Execute();
  // The same file cut short in its points.
  fs::resize_file(pcb, fs::file_size(pcb) - 16 * 50 - 7);
  // The shortened file, 807 bytes smaller, still opens and yields an instance, so having an
  // instance does not mean that the cloud is whole.
  auto cut = Load(pcb);
  ASSERT_TRUE(cut->GetHasInstance());
  ASSERT_FALSE(cut->IsLoadComplete());
  // Never given a file or loaded, which covers the case of a cloud with no instance.
  auto notLoaded = Create<pclPointCloudProxyClass>(nullptr);

  // Complete goes by the state of the cloud passed in: the names given here are plain labels
  // without a folder and differ from the paths that were loaded.
  EXPECT_TRUE(Create<pclLoadPointCloudEventClass>("whole.xyz", whole.get())->Complete());
  EXPECT_FALSE(Create<pclLoadPointCloudEventClass>("whole.pcb", cut.get())->Complete());
  EXPECT_FALSE(Create<pclLoadPointCloudEventClass>("none.xyz", notLoaded.get())->Complete());
}
