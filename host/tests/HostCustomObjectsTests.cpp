// Custom objects as one of the project's objects: their identity, scale and
// handle, destroy handlers and event 82 on deletion, the geometry export;
// the detail tool and the model tool with their events; the project's
// textures by category; bitmaps as BMP file images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/Graphics.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqTexture.h"

namespace {

// Drives the host mostly by tour commands. Project() asks the host each time because opening or
// creating a project replaces the object, so references kept from before must not be used
// afterwards.
class HostCustomObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { tour.Execute("project new Customs"); }
  void TearDown() override { UnhookEvents(&host.Host(), this); }
  TZqHostProject& Project() { return *ZqMust(host->Project()); }

  TZqTestHost host;
  TZqTour tour{host.Host(), host.Folder().Path().string()};
};

}  // namespace

using HostCustomObjects = HostCustomObjectsTest;

// Follows one object through its interfaces and then through the project file. An infinite scale
// is refused and leaves 2.5 in place, which the reopened project confirms.
TEST_F(HostCustomObjects, AnObjectIsADatabaseObjectWithAScaleKeptInTheProject) {
  tour.Execute("custom add lot A 1 2 3 keep");
  TZqHostCustomObjectInstance& a = *ZqMust(Project().CustomObjects().Find("A"));
  IZqDBObject* db = Supports<IZqDBObject>(&static_cast<IZqCustomObjectInstance&>(a));
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->GetGUID(), a.GUID());
  // A custom object draws itself and has no model behind it, so null is the valid answer here.
  EXPECT_EQ(ZqMust(Supports<IZqModelResourceInstance>(db))->GetModelResource(), nullptr);
  EXPECT_EQ(a.GetScale(), 1);
  a.SetScale(2.5);
  EXPECT_THROW(a.SetScale(std::numeric_limits<double>::infinity()), EZqError);
  const std::string file = host.Folder().File("scale.tvp");
  host->SaveProject(file);
  host->OpenProject(file);
  EXPECT_EQ(ZqMust(host->Project()->CustomObjects().Find("A"))->GetScale(), 2.5);

  // A record written before the scale was kept reads as scale 1.
  std::string text = ZqReadFileBytes(file);
  // The scale is the last field of the record, after a tab. Erasing four characters, the tab and
  // "2.5", leaves the line break and so a record one field short.
  const size_t at = text.find("\t2.5\n");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, 4);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before it is opened again.
  std::ofstream(file, std::ios::binary) << text;
  host->OpenProject(file);
  EXPECT_EQ(ZqMust(host->Project()->CustomObjects().Find("A"))->GetScale(), 1);
}

// Without a callback the handle has radius 1 and sits at the object's position. The callback gets
// both by reference and changes them in place.
TEST_F(HostCustomObjects, UpdateInstanceTakesTheHandleFromTheResizeCallback) {
  IZqCustomObjectInstance* c = Project().CreateCustomObjectInstance("lot", {10, 0, 20}, {}, true);
  c->UpdateInstance();  // no callback: the handle stays
  EXPECT_EQ(c->GetRadius(), 1);
  EXPECT_EQ(c->GetMarkerPosition(), (TPoint3S{10, 0, 20}));
  c->SetOnResize([](IZqCustomObjectInstance*, double& radius, GLPointType& centre) {
    radius = 4;
    centre = ZqAdd(centre, AsGLPointType(1, 2, -3));
  });
  c->UpdateInstance();
  EXPECT_EQ(c->GetRadius(), 4);
  // The centre came in as (10, 0, 20), and adding (1, 2, -3) gives (11, 2, 17). The offset is what
  // lasts: at the origin the handle is at (1, 2, -3).
  EXPECT_EQ(c->GetMarkerPosition(), (TPoint3S{11, 2, 17}));
  c->SetPosition({0, 0, 0});  // the handle goes with the object
  EXPECT_EQ(c->GetMarkerPosition(), (TPoint3S{1, 2, -3}));
}

// Handlers run in the order they were added, then event 82 is raised, and the object can still be
// asked its name throughout. The count reads 1 in the first handler because A has already left the
// list and only B remains.
TEST_F(HostCustomObjects, DeletionRunsTheDestroyHandlersAndEvent82WhileTheObjectLives) {
  tour.Execute("custom add lot A 0 0 0 keep");
  tour.Execute("custom add lot B 5 0 0 keep");
  TZqHostCustomObjectInstance* a = Project().CustomObjects().Find("A");
  std::vector<std::string> heard;
  // Only the addresses serve, as keys for the handlers; the values are never read. One owner has
  // at most one handler per object, so the second one added for owner2 replaces the first.
  const int owner1 = 0, owner2 = 0;
  a->AddDestroyHandler(&owner1, [&](IZqDBObject* o) {
    heard.push_back("first " + Supports<IZqCustomObjectInstance>(o)->GetName() + " of " +
                    std::to_string(Project().GetCustomObjectCount()));
  });
  a->AddDestroyHandler(&owner2, [&](IZqDBObject*) { heard.push_back("removed"); });
  a->AddDestroyHandler(&owner2, [&](IZqDBObject*) { heard.push_back("second"); });  // replaces
  EXPECT_EQ(a->DestroyHandlerCount(), 2);
  HookEvent<ZqEvent::ObjectRemoved>(&host.Host(), this, [&](IZqObject* o) {
    heard.push_back("82 " + Supports<IZqCustomObjectInstance>(o)->GetName());
  });
  TZqHostCustomObjectInstance* b = Project().CustomObjects().Find("B");
  b->AddDestroyHandler(&owner1, [&](IZqDBObject*) { heard.push_back("never"); });
  b->RemoveDestroyHandler(&owner1);
  // Remembers where the log ends now, so that only lines written by the deletion are searched.
  const size_t from = host.LogText().size();
  tour.Execute("custom delete A");
  EXPECT_NE(host.LogText().substr(from).find("custom object A deleted\n"), std::string::npos);
  EXPECT_EQ(heard, (std::vector<std::string>{"first A of 1", "second", "82 A"}));
  Project().DeleteCustomObjectInstance(b);
  // B adds just its event 82 to the three entries from A, since its handler was taken off.
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(Project().GetCustomObjectCount(), 0);
  EXPECT_THROW(tour.Execute("custom delete A"), EZqError);
}

// An object without a callback exports nothing. With one, its result is passed on, and the
// callback is handed the object that is being exported.
TEST_F(HostCustomObjects, TheExportAsksTheObjectsCallback) {
  IZqCustomObjectInstance* c = Project().CreateCustomObjectInstance("lot", {}, {}, false);
  auto& host_c = *ZqMust(Project().CustomObjects().Get(0));
  EXPECT_TRUE(host_c.ExportGeometricalData().Objects.empty());
  IZqModelResourceInstance* asked = nullptr;
  c->SetOnExportGeometricalData([&](IZqModelResourceInstance* i) {
    asked = i;
    ZqGeometricalDataExportObjectArray result;
    result.Objects.resize(3);
    return result;
  });
  EXPECT_EQ(host_c.ExportGeometricalData().Objects.size(), 3u);
  EXPECT_EQ(asked, Supports<IZqModelResourceInstance>(c));
}

// Closing and cancelling the model tool are told apart: cancel raises 96 alone and close 95 alone.
// The commands that fail, an unknown page and a second close, leave no entry in the list.
TEST_F(HostCustomObjects, TheDetailAndModelToolsRaiseTheirEvents) {
  std::vector<std::string> heard;
  HookEvent<ZqEvent::DetailToolShow>(&host.Host(), this, [&](TCustomForm* f) { heard.push_back("90 " + f->GetName()); });
  HookEvent<ZqEvent::DetailToolClose>(&host.Host(), this, [&](TCustomForm* f) { heard.push_back("91 " + f->GetName()); });
  HookEvent<ZqEvent::ModelToolShow>(&host.Host(), this, [&](TCustomForm* f, IZqUnknown* o) {
    heard.push_back("93 " + f->GetName() + (o ? " object" : " none"));
  });
  HookEvent<ZqEvent::ModelToolClose>(&host.Host(), this, [&](TCustomForm*) { heard.push_back("95"); });
  HookEvent<ZqEvent::ModelToolCancel>(&host.Host(), this, [&](TCustomForm*) { heard.push_back("96"); });
  tour.Execute("detailtool show");
  tour.Execute("detailtool page Models");
  EXPECT_THROW(tour.Execute("detailtool page Nothing"), EZqError);
  TZqHostDetailTool& detail = *ZqMust(host->DetailTool());
  EXPECT_EQ(detail.FindComponent("PageControl"), detail.PageControl);
  tour.Execute("detailtool close");
  EXPECT_EQ(host->DetailTool(), nullptr);

  IZqCustomObjectInstance* c = Project().CreateCustomObjectInstance("lot", {}, {}, false);
  host->MainForm().ShowModelTool(c, 5, 6);
  TZqHostModelTool& tool = *ZqMust(host->ModelTool());
  EXPECT_NE(dynamic_cast<TZqFloatSpinEdit*>(tool.FindComponent("EditPitch")), nullptr);
  EXPECT_NE(dynamic_cast<TZqFloatSpinEdit*>(tool.FindComponent("EditRoll")), nullptr);
  tour.Execute("modeltool cancel");
  // Cancelling also lets go of the object, so the tool has to be shown again for it before the
  // close can be tried.
  EXPECT_EQ(host->MainForm().LastModelTool().object, nullptr);
  host->MainForm().ShowModelTool(c, 5, 6);
  tour.Execute("modeltool close");
  EXPECT_THROW(tour.Execute("modeltool close"), EZqError);
  EXPECT_EQ(heard, (std::vector<std::string>{"90 FormDetailTool", "91 FormDetailTool", "93 FormModelTool object",
                                             "96", "93 FormModelTool object", "95"}));
  host->MainForm().SetBusy(true);
  EXPECT_TRUE(host->MainForm().IsBusy());
}

TEST_F(HostCustomObjects, TexturesOfACategoryAreTheFolderPicturesWithLastingGUIDs) {
  const std::filesystem::path data = host.Folder().Path() / "data";
  host->SetDataRootFolder(data.string());
  const std::string folder = Project().GetTextureFolderName(ZQ_TEXTURE_CATEGORY_GROUND);
  EXPECT_EQ(folder, "Ground");
  // The folder does not exist yet; that counts as no textures and is no error.
  Project().RefreshTextures(ZQ_TEXTURE_CATEGORY_GROUND);
  EXPECT_EQ(Project().GetTextureCount(ZQ_TEXTURE_CATEGORY_GROUND), 0);
  std::filesystem::create_directories(data / "Textures" / folder);
  TBitmap picture(8, 4);
  picture.Fill(TRGBA{1, 2, 3, 255});
  picture.SaveToFile((data / "Textures" / folder / "b.png").string());
  picture.SaveToFile((data / "Textures" / folder / "a.png").string());
  // Neither file becomes a texture: one is not a picture by its name, the other has the name but
  // no picture inside.
  std::ofstream(data / "Textures" / folder / "notes.txt") << "no picture";
  std::ofstream(data / "Textures" / folder / "bad.png") << "no picture";
  Project().RefreshTextures(ZQ_TEXTURE_CATEGORY_GROUND);
  ASSERT_EQ(Project().GetTextureCount(ZQ_TEXTURE_CATEGORY_GROUND), 2);  // the bad one is reported and left out
  // Textures count from 1, so with two of them 0 and 3 are both out of range and give null.
  IZqTexture* a = Project().GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 1);
  EXPECT_EQ(Project().GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 0), nullptr);
  EXPECT_EQ(Project().GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 3), nullptr);
  EXPECT_EQ(a->GetWidth(), 8);
  EXPECT_NE(a->GetGUID(), Project().GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 2)->GetGUID());
  const TGUID guid = a->GetGUID();
  Project().RefreshTextures(ZQ_TEXTURE_CATEGORY_GROUND);
  EXPECT_EQ(Project().GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 1), a);  // kept for its users
  tour.Execute("project new Other");
  host->Project()->RefreshTextures(ZQ_TEXTURE_CATEGORY_GROUND);
  // A new project gives the same picture the same GUID, so references to a texture by GUID hold
  // from one project to another.
  EXPECT_EQ(host->Project()->GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, 1)->GetGUID(), guid);
  EXPECT_EQ(host->GetHostVersion().rfind("Terravox 14.1.0", 0), 0u);
}

// BMP rows are padded to a multiple of 4 bytes, which the widths exercise with 1, 2 and 3 bytes of
// padding: width 3 needs 9 bytes and takes 12, width 58 needs 174 and takes 176.
TEST(HostBitmaps, ABitmapWrittenAsABmpReadsBackPixelForPixel) {
  for (int width : {1, 2, 3, 5, 58}) {
    TBitmap picture(width, 3);
    // The colours differ by column and row, so swapped or shifted pixels show up; the largest
    // value, 57 * 4 = 228, still fits a byte.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x)
        picture.SetPixel(x, y, TRGBA{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 50), 9, 255});
    const std::string bmp = picture.SaveToBmp();
    EXPECT_EQ(bmp.size(), 54u + 3u * ((width * 3u + 3u) / 4u * 4u)) << width;
    TBitmap back;
    back.LoadFromMemory(bmp.data(), bmp.size());
    ASSERT_EQ(back.GetWidth(), width);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(back.GetPixel(x, y), picture.GetPixel(x, y)) << width;
  }
  // An empty bitmap still gives a valid header of 54 bytes with no rows after it.
  EXPECT_EQ(TBitmap().SaveToBmp().size(), 54u);
}

// The tolerance is needed because a float cannot hold a quarter turn exactly, which leaves x
// slightly off zero.
TEST(HostGeometry, TheTurnAboutTheUpAxisIsGlRotatesAndMultipliesPoints) {
  const TGLMatrix4f r = ZqRotateMatrixY(static_cast<float>(std::numbers::pi / 2));
  const GLPointType p = ZqMultiplyF(r, AsGLPointType(1, 2, 0, 1));
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
  EXPECT_NEAR(p.z, -1, 1e-6);  // +x turns to -z, as glRotatef(90, 0, 1, 0)
  EXPECT_NEAR(p.w, 1, 1e-6);
}

// The object is both selected and open in the model tool, so the key has to release both
// references as well as delete it. The destroy handler must run just once although several parts
// of the host let go of it.
TEST_F(HostCustomObjects, TheDeleteKeyDeletesTheSelectedObjectAndClosesItsModelTool) {
  IZqCustomObjectInstance* c = Project().CreateCustomObjectInstance("lot", {}, {}, true);
  c->SetName("Lot");
  int destroyed = 0;
  c->AddDestroyHandler(this, [&](IZqDBObject*) { ++destroyed; });
  host->MainForm().SetSelected(Supports<IZqPositionedObject>(c));
  host->MainForm().ShowModelTool(c, 0, 0);
  host->ViewInput().PressKey(VK_DELETE, {});
  EXPECT_EQ(host->ViewInput().LastKeyAction(), "deleted custom object Lot");
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Project().GetCustomObjectCount(), 0);
  EXPECT_EQ(host->ModelTool(), nullptr);
  EXPECT_EQ(host->MainForm().GetSelectedObject(), nullptr);
}
