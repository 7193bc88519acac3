// The host's renderer framework: a view under a registered renderer runs
// each scene between its hooks into four attachments, keeps its choice and
// setting with the project, and falls back to its own drawing when the
// renderer goes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestHost.h"
#include "Tour.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqPluginCore/ZqRenderers.h"

namespace {

// Points at the running fixture's list. While it is null the hooks may still run, but nothing is
// recorded.
std::vector<std::string>* theCalls = nullptr;
void Call(const std::string& what) {
  if (theCalls) theCalls->push_back(what);
}

// A setting with one number of its own behind the host's data.
class TestSetting : public CustomRendererSettingClass {
 public:
  // The host's part goes first and the number after it. LoadFromStream has to read in the same
  // order, or the number would be taken from the host's bytes.
  void SaveToStream(TStream& aStream) override {
    CustomRendererSettingClass::SaveToStream(aStream);
    aStream.Write(&value, sizeof value);
  }
  void LoadFromStream(TStream& aStream) override {
    CustomRendererSettingClass::LoadFromStream(aStream);
    aStream.Read(&value, sizeof value);
  }
  // The dialog test relies on this 5 as the value of an untouched setting.
  int32_t value = 5;
};

// Saves the active shader and directs drawing into four buffers before a scene, then undoes both
// after it. The two hooks must run in pairs, or the shader stack grows with each paint.
class TestScene : public CustomSingleSceneRendererClass {
 public:
  TestScene(CustomSceneRendererClass* aParent, int aNumber) : CustomSingleSceneRendererClass(aParent), p_number(aNumber) {}
  void BeforeSceneRendering() override {
    Call("before " + std::to_string(p_number));
    TheShaderManager->PushActiveShader();
    static const GLenum buffers[4] = {GL_BACK_LEFT, GL_AUX0, GL_AUX1, GL_AUX2};
    ZqGLDrawBuffers(4, buffers);
  }
  // Has to leave the buffers and the shader as they were found even after a scene that threw,
  // since the next scene starts from this state.
  void AfterSceneRendering() override {
    Call("after " + std::to_string(p_number));
    ZqGLDrawBuffers(0, nullptr);
    ZqGLDrawBuffer(GL_BACK);
    TheShaderManager->PopActiveShader();
  }

 private:
  int p_number;
};

// Two scenes at 1 and 3; none at 2.
class TestScenes : public CustomSceneRendererClass {
 public:
  explicit TestScenes(CustomRendererClass* aParent)
      : CustomSceneRendererClass(aParent), p_one(Create<TestScene>(this, 1)), p_three(Create<TestScene>(this, 3)) {}
  // Scenes are numbered from 1, so a count of 3 covers the numbers 1 to 3, and the gap at 2 is
  // answered with null.
  int32_t GetSceneRendererCount() override { return 3; }
  CustomSingleSceneRendererClass* GetSceneRenderer(int32_t i) override {
    return i == 1 ? p_one.get() : i == 3 ? p_three.get() : nullptr;
  }
  void BeforeRenderingAllScenes() override { Call("all before"); }
  void AfterRenderingAllScenes() override { Call("all after"); }

 private:
  // Both scenes belong to this object, and GetSceneRenderer lends out plain pointers to them.
  Owned<TestScene> p_one, p_three;
};

// Ties the setting and the scenes to the ID. These functions are static because the class is
// registered before there is an instance to ask.
class TestRenderer : public CustomRendererClass {
 public:
  using CustomRendererClass::CustomRendererClass;
  static RendererSettingClassRef GetRendererSettingClassRef() { return SettingClassRefOf<TestSetting>(); }
  static SceneRendererClassRef GetSceneRendererRef() { return SceneRendererClassRefOf<TestScenes>(); }
  static std::string GetRendererID() { return "Test"; }
};

// The frame edits the number in the stream it is handed.
class TestFrame : public TFrameRendererSetting {
 public:
  using TFrameRendererSetting::TFrameRendererSetting;
  // The frame only borrows the stream; whoever passes it in keeps it alive and reads the result
  // from it.
  void SetSettingStream(TMemoryStream* aStream) override { p_stream = aStream; }
  TMemoryStream* GetSettingStream() override { return p_stream; }
  // Loads the whole setting before changing the number, so the host's data ahead of it is written
  // back unchanged. The stream is emptied before saving, which keeps old bytes from staying in
  // front of or behind the new ones.
  void Set(int32_t aValue) {
    TestSetting setting;
    p_stream->SetPosition(0);
    setting.LoadFromStream(*p_stream);
    setting.value = aValue;
    p_stream->SetSize(0);
    setting.SaveToStream(*p_stream);
  }

 protected:
  void DoUpdateEditors() override {}

 private:
  TMemoryStream* p_stream = nullptr;
};

class HostRenderer : public ::testing::Test {
 protected:
  // The list is connected before anything can call a hook, and the renderer is registered before a
  // test selects it by ID.
  void SetUp() override {
    theCalls = &calls;
    host->RegisterRenderer("Test", "Test renderer", RendererClassRef::Of<TestRenderer>(), FrameClassRefOf<TestFrame>());
    host->NewProject("Rendered");
    view = host->View3D().GetOpenGL();
  }
  // The paint handler may refer to locals of the finished test, and the list is destroyed before
  // the host, so both links are cut here while everything still exists.
  void TearDown() override {
    view->OnPaint = nullptr;
    theCalls = nullptr;
  }
  // Runs a script and returns just the log text it added, by remembering the log's length
  // beforehand.
  std::string Tour(const std::string& script) {
    TZqTour tour(host.Host(), host.Folder().Path().string());
    std::istringstream in(script);
    const size_t from = host.LogText().size();
    EXPECT_EQ(tour.Run(in, "renderer.tour"), 0) << host.LogText().substr(from);
    return host.LogText().substr(from);
  }
  // Looks the setting up afresh on each call, because changing the renderer or opening a project
  // can replace it. The cast by reference throws if the setting is of another class.
  TestSetting& Setting() { return dynamic_cast<TestSetting&>(*ZqMust(ZqMust(host->View3D().GetRenderer())->GetRendererSetting())); }
  static std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  TZqTestHost host;
  TZqOpenGL* view = nullptr;
  std::vector<std::string> calls;
};

}  // namespace

// The handler paints each buffer itself, so reading the attachments back shows whether all four
// were kept apart.
TEST_F(HostRenderer, EachSceneRunsBetweenItsHooksIntoFourAttachments) {
  host->SetViewRenderer("Test");
  view->OnPaint = [&](TZqOpenGL*) {
    Call("scene");
    // Each attachment its own colour.
    for (int i = 0; i < 4; ++i) {
      // Index 0 is the back buffer, and 1 to 3 become GL_AUX0 to GL_AUX2.
      ZqGLDrawBuffer(i == 0 ? GL_BACK : GL_AUX0 + static_cast<GLenum>(i - 1));
      glClearColor(i * 0.25f, 0, 1 - i * 0.25f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  };
  host->View3D().Paint();
  // Scene 2 is null, so it leaves neither hooks nor a scene call in the list.
  EXPECT_EQ(calls, (std::vector<std::string>{"all before", "before 1", "scene", "after 1", "before 3", "scene",
                                             "after 3", "all after"}));
  for (int i = 0; i < 4; ++i) {
    const TZqGLPixels pixels = host->View3D().ReadAttachment(i);
    // Attachment 2 is cleared to red 0.5, about 128 of 255, which is 2 * 64; the tolerance of 2
    // takes up the rounding.
    EXPECT_NEAR(pixels.At(10, 10)[0], i * 64, 2) << i;
    EXPECT_NEAR(pixels.At(10, 10)[2], 255 - i * 64, 2) << i;
  }
  EXPECT_EQ(TheShaderManager->GetShaderStackDepth(), 0);
}

// The error reaches the caller only after the remaining scene and the closing hook have run, so no
// hook is left without its partner.
TEST_F(HostRenderer, AfterSceneRenderingRunsAlsoWhenTheSceneFails) {
  host->SetViewRenderer("Test");
  view->OnPaint = [](TZqOpenGL*) { throw EZqError("the scene fails"); };
  EXPECT_THROW(host->View3D().Paint(), EZqError);
  EXPECT_EQ(calls, (std::vector<std::string>{"all before", "before 1", "after 1", "before 3", "after 3", "all after"}));
  EXPECT_EQ(TheShaderManager->GetShaderStackDepth(), 0);
  // The next paint draws the host's way on the view's own buffers.
  host->SetViewRenderer("default");
  view->OnPaint = nullptr;
  host->View3D().Paint();
  // Under the default there are no attachments to read, and asking for one throws.
  EXPECT_THROW(host->View3D().ReadAttachment(1), EZqError);
}

TEST_F(HostRenderer, AViewsRendererAndSettingSurviveSaveAndReopenByteForByte) {
  host->SetViewRenderer("Test");
  Setting().value = 4242;
  const std::string first = host.Folder().File("first.tvp"), second = host.Folder().File("second.tvp");
  host->SaveProject(first);
  EXPECT_NE(Bytes(first).find("renderer\t3d\tTest\t01000000"), std::string::npos) << Bytes(first);
  // Switched away first, so that the renderer and the number found afterwards must come from the
  // opened file.
  host->SetViewRenderer("default");
  host->OpenProject(first);
  ASSERT_EQ(host->View3D().GetRendererID(), "Test");
  EXPECT_EQ(Setting().value, 4242);
  host->SaveProject(second);
  EXPECT_EQ(Bytes(first), Bytes(second));
  // A project without the record opens on the default.
  host->NewProject("Plain");
  host->SetViewRenderer("default");
  host->SaveProject(second);
  // Set to the other renderer before opening, so an empty ID shows that opening reset the view.
  host->SetViewRenderer("Test");
  host->OpenProject(second);
  EXPECT_EQ(host->View3D().GetRendererID(), "");
}

// The view must let go of the renderer at once: the paint that follows records no hook, and the ID
// can no longer be selected.
TEST_F(HostRenderer, UnregisteringOneInUsePutsTheViewBackOnTheDefault) {
  Tour("renderer 3d Test\n");
  ASSERT_NE(host->View3D().GetRenderer(), nullptr);
  host->UnregisterRenderer("Test");
  EXPECT_EQ(host->View3D().GetRenderer(), nullptr);
  EXPECT_EQ(host->View3D().GetRendererID(), "");
  host->View3D().Paint();
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(Tour("renderer 3d default\n").find("3d view renderer default"), std::string::npos);
  // Executed directly rather than through the helper, because here the command is expected to
  // throw.
  TZqTour tour(host.Host(), host.Folder().Path().string());
  EXPECT_THROW(tour.Execute("renderer 3d Test"), EZqError) << "no longer registered";
}

TEST_F(HostRenderer, TheSettingsDialogEditsACopyOfTheStreamAndOKAppliesIt) {
  host->SetViewRenderer("Test");
  TScriptedDialogResponder responder;
  TDialogResponderScope answering(&responder);
  // Queues the answer to the next settings form. The handler runs after this lambda has returned,
  // so it takes the answer by value, while the locals of the test can be captured by reference.
  auto edit = [&](TModalResult answer) {
    responder.ExpectForm("FormRendererSettings", [&, answer](TCustomForm& form) {
      TestFrame* frame = nullptr;
      // The frame is found by its type among the form's components, so its name and position do
      // not matter.
      for (int i = 0; i < form.GetComponentCount(); ++i)
        if (!frame) frame = dynamic_cast<TestFrame*>(form.GetComponent(i));
      ZqMust(frame)->Set(77);
      EXPECT_EQ(Setting().value, 5) << "a copy";
      return answer;
    });
  };
  edit(mrCancel);
  EXPECT_FALSE(host->ShowRendererSettings());
  EXPECT_EQ(Setting().value, 5);
  edit(mrOk);
  EXPECT_TRUE(host->ShowRendererSettings());
  EXPECT_EQ(Setting().value, 77);
  // After OK the project's record and the view hold the same bytes, so a save writes the edited
  // number.
  EXPECT_EQ(ZqMust(host->Project()->RendererRecord("3d"))->stream, host->ViewRendererStream());
}

// The file name contains a space, so the attachment number has to be split off from the end of the
// command.
TEST_F(HostRenderer, TheTourWritesAnAttachmentAsPNG) {
  const std::string out = Tour("renderer 3d Test\npaint\nsnapshot 3d attachment two.png 2\nrenderer 3d default\n");
  EXPECT_NE(out.find("3d view attachment 2 written to attachment two.png"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(host.Folder().File("attachment two.png")));
}
