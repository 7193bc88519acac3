#include <gtest/gtest.h>

#include "ChatPeerProcess.h"
#include "LinkdeskClock.h"
#include "LinkdeskMain.h"
#include "LinkdeskTestSupport.h"
#include "World.h"
#include "WorldObjects.h"

namespace {

// Linkdesk in the stand-in host, hosting, with one client whose car the
// per-frame camera step places in the project.
class RemoteCarsHostTest : public TLinkdeskTestBase {
 protected:
  void SetUp() override {
    host->NewProject("Cars");
    sedan = host->World()->AddModel("Sedan");
    ownInstance = host->World()->AddModelInstance(sedan, {0, 0, 0});
    // Ports the system chooses: never one another run holds.
    WriteSetting("ChatPort", "0");
    WriteSetting("DSPort", "0");
    WriteSetting("FilePort", "0");
    linkdesk = Create<TLinkdesk>();
    // The click creates the chat window, so the bind address and the controls can be set only
    // after it, while the port settings have to be stored before.
    linkdesk->MenuLinkdeskClick();
    chat = linkdesk->GetFormChat();
    chat->SetHostBindIP("127.0.0.1");
    chat->EdtName->SetText("Base");
    chat->CheckBoxHost->SetChecked(true);
    chat->BtnConnect->Click();
    ASSERT_TRUE(chat->Hosting());
    alpha = ConnectAs("Alpha", chat->Host()->Port());
    // The client joins asynchronously. Remote() reads entry 1, which exists only once the host
    // lists both members.
    ASSERT_TRUE(PumpUntil([&] { return chat->Host()->DriverInf().size() == 2; }));
    // Without a fixed clock, the time between SetUp and the camera step would add to the car's age
    // and shift the expected position.
    SetLinkdeskWallClock([] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)); });
    now = ToDateTime(LinkdeskNow());
  }
  void TearDown() override {
    // The client goes before the plugin whose window hosts it, and the clock hook is taken out
    // after both.
    alpha.reset();
    linkdesk.reset();
    SetLinkdeskWallClock(nullptr);
    TLinkdeskTestBase::TearDown();
  }
  // Entry 0 is the host's own member, entry 1 is Alpha.
  TDriverInfRec& Remote() { return chat->Host()->DriverInf()[1]; }

  TZqHostThreeDeeModel* sedan = nullptr;
  TZqHostModelInstance* ownInstance = nullptr;
  Owned<TLinkdesk> linkdesk;
  TFormChat* chat = nullptr;
  Owned<TFormChat> alpha;
  double now = 0;
};

}  // namespace

TEST_F(RemoteCarsHostTest, TheCameraStepShowsARemoteCarAsAMovingObjectOfItsModel) {
  TDriverInfRec& car = Remote();
  car.ModelIndex = ownInstance->GetID();
  car.ModelName = "Sedan";
  car.position = {100, 0, 50, 1};
  car.direction = {1, 0, 0, 0};
  car.yawAngle = 1.5;
  car.pitchAngle = 0.05;
  car.rollAngle = -0.02;
  car.speedInMetresPerSecond = 120;
  // Date-times count in days, so this is one second ago. The speed of 120 m/s is capped at 300
  // km/h, or 83.3333 m/s, which puts x at 183.3333.
  car.receiveTime = now - 1.0 / 86400.0;
  chat->PageControl->SetActivePage(chat->TabSheetNDS);
  chat->CheckBoxInterpolate->Click();
  ASSERT_TRUE(chat->Interpolating());

  // Nothing moves while car receiving is off or the label is disabled.
  linkdesk->SetupCamera(nullptr, vtMain3D);
  EXPECT_EQ(Remote().DrivingModel, nullptr);
  chat->SetCarReceiving(true);
  chat->LabelPlayer[1]->SetEnabled(true);
  linkdesk->SetupCamera(nullptr, vtMain3D);

  auto* object = dynamic_cast<IZqMovingObjectInstance*>(Remote().DrivingModel);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetResource(), sedan);
  EXPECT_TRUE(object->GetVisible());
  EXPECT_NEAR(object->GetPosition().x, 100 + 83.3333, 1e-3);
  EXPECT_DOUBLE_EQ(object->GetYawAngle(), 1.5);
  EXPECT_NEAR(object->GetPitchAngle(), 0.05, 1e-12);
  EXPECT_NEAR(object->GetRollAngle(), -0.02, 1e-12);
  EXPECT_TRUE(object->HasBodyDynamics());
  EXPECT_TRUE(object->GetMoving());
  EXPECT_FALSE(ownInstance->GetVisible());
  EXPECT_NEAR(ownInstance->GetPosition().x, 100 + 83.3333, 1e-3);

  // The next frame moves the same object; the host's own entry none.
  Remote().position = {0, 0, 10, 1};
  // The second click turns interpolation off, so the received position is used unchanged and z
  // must be exactly 10.
  chat->CheckBoxInterpolate->Click();
  linkdesk->SetupCamera(nullptr, vtMain3D);
  EXPECT_EQ(Remote().DrivingModel, object);
  EXPECT_DOUBLE_EQ(object->GetPosition().z, 10);
  EXPECT_EQ(chat->Host()->DriverInf()[0].DrivingModel, nullptr);
}

TEST_F(RemoteCarsHostTest, TheCameraStepTakesTheDrivenCarUnlessSkippedAndCapturesTheView) {
  // The car starts at x 5 and the eye at x 11, different values that show the car's position and
  // the camera each end up in their own record.
  TZqHostCar* ego = host->World()->CreateCar(sedan, {5, 0, 7}, 0);
  host->World()->StartDrive(*ego);
  GLCameraClass* camera = host->GetMainForm()->GetOpenGL()->GetCamera();
  camera->GetEyePoint()->SetIt(1, 11);
  linkdesk->SetupCamera(nullptr, vtMain3D);
  EXPECT_EQ(ZqMust(linkdesk->GetMyCar())->GetID(), ego->GetID());
  EXPECT_EQ(linkdesk->MyDriverInf.position.x, 5);
  EXPECT_EQ(chat->MyView().Camera.Eye_x, 11);
  EXPECT_TRUE(chat->MyView().Camera.isUpdated);

  // A car the host keeps out of play is no car to share.
  ego->SetSkipFlag(true);
  // The car found in the previous frame must be dropped again, not kept from then.
  linkdesk->SetupCamera(nullptr, vtMain3D);
  EXPECT_EQ(linkdesk->GetMyCar(), nullptr);
}
