// Model files read into a project: the three imports, what each refuses,
// and that a refused file leaves the project as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "ModelFile.h"
#include "TestHost.h"
#include "Vcl/Classes.h"

namespace {

std::string ModelText(const std::string& aRecord) { return "TerravoxModel\t1\n" + aRecord + "\n"; }

class HostModelImport : public ::testing::Test {
 protected:
  void SetUp() override { host->NewProject("import"); }
  // Binary mode keeps the bytes as given, which matters for the line ends. The stream is a
  // temporary, so it is flushed and closed at the end of its statement, before the path is handed
  // to an import.
  std::string Write(const std::string& aName, const std::string& aBytes) {
    const std::string path = host.Folder().File(aName);
    std::ofstream(path, std::ios::binary) << aBytes;
    return path;
  }
  TZqHostProject& Project() { return *ZqMust(host->Project()); }
  // Adds up all three resource lists, so a refused model that ended up under another kind would
  // still show.
  size_t ResourceCount() {
    TZqHostWorld& world = Project().World();
    return world.Models().size() + world.QuakeIIIs().size() + world.FBXScenes().size();
  }
  TZqTestHost host;
};

}  // namespace

TEST_F(HostModelImport, EachImportAddsItsModelWithTheFilesFields) {
  const int before = Project().GetThreeDeeModelCount();
  const std::string car = Write("car.3ds", ModelText("model\tcar\tSedan\t00ff80\t-0.9\t0\t-3.5\t0.9\t1.4\t1"));
  const int index = Project().ImportThreeDeeStudioModel(car, 0);
  // Model indices count from 1, so the new model's index equals the new count, and 0 is free to
  // mean that the import failed.
  ASSERT_EQ(index, before + 1);
  IZqThreeDeeStudio* model = ZqMust(Project().GetThreeDeeModel(index));
  EXPECT_EQ(model->GetKind(), ZqModelKind::Car);
  EXPECT_EQ(model->GetName(), "Sedan");
  // After the colour, the record gives the three minimum coordinates and then the three maximum
  // ones.
  EXPECT_EQ(model->GetBoundsMin(), (TPoint3D{-0.9, 0, -3.5}));
  EXPECT_EQ(model->GetBoundsMax(), (TPoint3D{0.9, 1.4, 1}));
  // The record ends without a group field, so the group follows from the kind: a car is a Vehicle.
  EXPECT_EQ(model->GetModelGroup(), ZqModelGroup::Vehicle);
  EXPECT_EQ(dynamic_cast<TZqHostThreeDeeModel&>(*model).Colour(), 0x00ff80u);

  // The stream's group, CR LF lines and a last line without LF.
  TMemoryStream stream;
  const std::string sign = "TerravoxModel\t1\r\nmodel\tsignal\tLamp\tffffff\t0\t0\t0\t1\t4\t1\t10";
  stream.Write(sign.data(), static_cast<int64_t>(sign.size()));
  // Writing leaves the position at the end of the stream; without going back to 0 the import would
  // find nothing to read.
  stream.SetPosition(0);
  // With -1 the group in the record's last field, 10, is kept. The second import of the same bytes
  // passes 7, and that replaces the 10.
  ASSERT_EQ(Project().ImportModelFromStream(stream, -1), before + 2);
  EXPECT_EQ(Project().GetThreeDeeModel(before + 2)->GetKind(), ZqModelKind::Signal);
  EXPECT_EQ(Project().GetThreeDeeModel(before + 2)->GetModelGroup(), 10);
  stream.SetPosition(0);
  ASSERT_EQ(Project().ImportModelFromStream(stream, 7), before + 3);
  EXPECT_EQ(Project().GetThreeDeeModel(before + 3)->GetModelGroup(), 7);

  const std::string walker = Write("walker.pk3", ModelText("model\tcharacter\tWalker\t808080\t-0.3\t0\t-0.3\t0.3\t1.8\t0.3"));
  // Characters come back as a pointer instead of an index, with null for a refused file.
  IZqQuakeIII* md3 = ZqMust(Project().ImportCharacterModel(walker));
  EXPECT_EQ(md3->GetName(), "Walker");
  // The count itself is the index of the last model, as these indices also start at 1.
  EXPECT_EQ(Project().GetQuakeIIIModel(Project().GetQuakeIIIModelCount()), md3);
  EXPECT_TRUE(Project().GetModified());
}

TEST_F(HostModelImport, ABadModelFileAddsNothingAndIsReported) {
  const std::string header = "TerravoxModel\t1\n";
  const std::string good = "model\tobject\tBox\t0000ff\t-1\t0\t-1\t1\t2\t1";
  // Each entry breaks one thing and names the message it must give. The box with x from 1 to -1
  // has its minimum above its maximum; "\t99" is read as a group, and "\t2\textra" has a valid
  // group with one field too many after it.
  struct Case {
    std::string bytes, message;
  } cases[] = {
      {"", "line 1: not a Terravox model file"},
      {"TerravoxProject\t2\n" + good, "line 1: not a Terravox model file"},
      {header, "line 2: no model"},
      {header + "road\t{00000000-0000-0000-0000-000000000001}\tMain", "line 2: not a model record"},
      {header + "model\tplane\tBox\t0000ff\t-1\t0\t-1\t1\t2\t1", "bad model kind \"plane\""},
      {header + "model\tobject\tBox\t00zz00\t-1\t0\t-1\t1\t2\t1", "bad colour \"00zz00\""},
      {header + "model\tobject\tBox\t0000ff\t-1\t0\t-1\t1\t2", "missing field"},
      {header + "model\tobject\tBox\t0000ff\t-1\t0\t-1\t1\tnan\t1", "bad number \"nan\""},
      {header + "model\tobject\tBox\t0000ff\t1\t0\t-1\t-1\t2\t1", "minimum lies above its maximum"},
      {header + good + "\t99", "No model group 99"},
      {header + good + "\t2\textra", "too many fields"},
      {header + good + "\n" + good, "line 3: more than one model"},
      {header + "model\tcharacter\tWalker\t808080\t0\t0\t0\t1\t1\t1", "a character is no 3D model"},
      {header + "model\tscene\tDancer\t808080\t0\t0\t0\t1\t1\t1", "a scene is no 3D model"},
  };
  // Taken once before all cases, so that even one model left behind by any refusal fails the last
  // check.
  const size_t before = ResourceCount();
  for (const Case& c : cases) {
    // The search for the message starts at this length. Without it, a message logged by an earlier
    // case could satisfy a later one, as the first two cases expect the same text.
    const size_t logged = host.LogText().size();
    // The same file name is used again for each case; opening it for writing cuts off the previous
    // content.
    EXPECT_EQ(Project().ImportThreeDeeStudioModel(Write("bad.3ds", c.bytes), 0), 0) << c.message;
    EXPECT_NE(host.LogText().find(c.message, logged), std::string::npos) << c.message << "\n" << host.LogText();
    // The same bytes go through the stream import, which must refuse what the file import refuses.
    TMemoryStream stream;
    stream.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    stream.SetPosition(0);
    EXPECT_EQ(Project().ImportModelFromStream(stream, -1), 0) << c.message;
  }
  EXPECT_EQ(Project().ImportThreeDeeStudioModel(host.Folder().File("missing.3ds"), 0), 0);
  EXPECT_NE(host.LogText().find("missing.3ds\" cannot be read"), std::string::npos);
  // The car record is well formed, so it is the kind alone that the character import refuses.
  EXPECT_EQ(Project().ImportCharacterModel(Write("car.pk3", ModelText("model\tcar\tSedan\t00ff80\t0\t0\t0\t1\t1\t1"))),
            nullptr);
  EXPECT_NE(host.LogText().find("a car is no character model"), std::string::npos);
  EXPECT_EQ(ResourceCount(), before);
}

TEST_F(HostModelImport, AnImportedModelIsKeptWithTheProject) {
  // The last field sets group 5 on a truck, so the check after reopening tells a kept group from
  // one worked out again from the kind.
  const std::string car = Write("van.3ds", ModelText("model\ttruck\tVan\t102030\t-1\t0\t-5\t1\t2.5\t1\t5"));
  const int index = Project().ImportThreeDeeStudioModel(car, 0);
  ASSERT_GT(index, 0);
  // Plug-in data is kept under a number and a key, and both are needed to read it back.
  Project().GetThreeDeeModel(index)->SetPluginData(26, "Filename", "van.3ds");
  const std::string saved = host.Folder().File("saved.tvp");
  host->SaveProject(saved);
  host->OpenProject(saved);
  // The model is looked up again by its index after reopening; a pointer taken before OpenProject
  // belongs to the earlier project.
  IZqThreeDeeStudio* model = ZqMust(Project().GetThreeDeeModel(index));
  EXPECT_EQ(model->GetName(), "Van");
  EXPECT_EQ(model->GetKind(), ZqModelKind::Truck);
  EXPECT_EQ(model->GetModelGroup(), 5);
  EXPECT_EQ(model->GetPluginData(26, "Filename"), "van.3ds");
}
