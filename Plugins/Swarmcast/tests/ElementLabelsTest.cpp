// Property labels in the 3D view: when the camera is near enough for an
// element to show them, and where the label boxes lie.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "SwarmcastTestSupport.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "model/MicroSimSimulation.h"

namespace {

constexpr double kLineHeight = 13 * 1.7;

class ElementLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = TestHost()->View3D().GetOpenGL();
    view->SetLighting(false);
    view->GetBackgroundColour()->Set(0, 0, 0);
    element = simulation.GetElements()->NewElement("MovingElmt");
    DeterminedStateClass* first = element->p_States.AddState(0, "", "", {}, {}, true);
    element->p_States.AddState(10, "", "", {}, {}, true);
    AddProperty(*first, "Speed", "12");
    AddProperty(*first, "Lane", "2");
    ASSERT_TRUE(element->UpdateCurrentState(5, false, false));
    ASSERT_NE(element->p_Current3DState.GetPreviousStateProperties(), nullptr);
  }

  static void AddProperty(StateClass& aState, const std::string& aName, const std::string& aValue) {
    auto property = Create<PropertyClass>();
    property->p_Name = aName;
    property->p_Value = aValue;
    aState.p_Properties.push_back(std::move(property));
  }

  // Paints the view with aDraw as the scene and reads it back.
  template <class F>
  TZqGLPixels Paint(F aDraw) {
    view->OnPaint = [&](TZqOpenGL* aView) { aDraw(*aView); };
    TestHost()->View3D().Paint();
    view->OnPaint = nullptr;
    return TestHost()->View3D().ReadPixels();
  }

  static int Red(const TZqGLPixels& aPixels, double aX, double aY) {
    return aPixels.At(static_cast<int>(aX), static_cast<int>(aY))[0];
  }

  SimulationClass simulation;
  ElementClass* element = nullptr;
  TZqOpenGL* view = nullptr;
};

// Grey boxes one under the other, as wide as the widest name plus the
// box's own " = value"; nothing beside or below them.
TEST_F(ElementLabelsTest, BoxesStandAtTheTopLeftOneLineApart) {
  TZqGLPixels pixels = Paint([&](TZqOpenGL& aView) { element->DrawPropsText(aView); });
  ZqGLSetFont(ZqGLFontType{});
  const double nameWidth = ZqGLTextWidth("Speed");
  const std::array<std::string, 2> values{" = 12", " = 2"};
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const double y = static_cast<double>(i) * kLineHeight + 10;
    const double right = 10 + nameWidth + ZqGLTextWidth(values[i]);
    const double below = y + 17;  // under the text, above the bottom edge
    EXPECT_NEAR(Red(pixels, 12, below), 38, 4);
    EXPECT_NEAR(Red(pixels, right - 2, below), 38, 4);
    EXPECT_EQ(Red(pixels, right + 2, below), 0);
    EXPECT_EQ(Red(pixels, 7, below), 0);
  }
  EXPECT_EQ(Red(pixels, 12, 8), 0);
  EXPECT_EQ(Red(pixels, 12, 2 * kLineHeight + 14), 0);
  // The names are drawn in white over the box.
  int brightest = 0;
  for (int x = 10; x < 10 + static_cast<int>(nameWidth); ++x)
    for (int y = 10; y < 23; ++y) brightest = std::max(brightest, Red(pixels, x, y));
  EXPECT_GT(brightest, 200);
}

TEST_F(ElementLabelsTest, NoBoxesForAnInvalidStateOrOneWithoutProperties) {
  element->p_Current3DState.p_Valid = false;
  TZqGLPixels pixels = Paint([&](TZqOpenGL& aView) { element->DrawPropsText(aView); });
  EXPECT_EQ(Red(pixels, 12, 27), 0);
  element->p_Current3DState.p_Valid = true;
  element->p_Current3DState.p_previousState = nullptr;
  pixels = Paint([&](TZqOpenGL& aView) { element->DrawPropsText(aView); });
  EXPECT_EQ(Red(pixels, 12, 27), 0);
}

// The camera's distance is taken to (x, y, H - z) of the 3D position.
TEST_F(ElementLabelsTest, LabelsShowOnlyWithTheCameraWithinTheRadius) {
  const double h = theApplicationServices->GetHeightReference();
  struct Case {
    const char* what;
    double radius;
    bool valid;
    double eyeDistance;
    bool drawn;
  } cases[] = {
      {"within", 10, true, 9.5, true},      {"on the radius", 10, true, 9.999, true},
      {"beyond", 10, true, 10.5, false},    {"radius 0", 0, true, 0, false},
      {"no radius", -1, true, 0, false},    {"invalid state", 10, false, 1, false},
  };
  element->p_Position3D = {3, 1, 40, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    element->p_AutoDrawPropRadius = c.radius;
    element->p_Current3DState.p_Valid = c.valid;
    // Up by 0.6 and north by 0.8 of the distance.
    view->GetCamera()->GetEyePoint()->Set(3, static_cast<float>(1 + 0.6 * c.eyeDistance),
                                          static_cast<float>(h - 40 - 0.8 * c.eyeDistance));
    bool drew = !c.drawn;
    TZqGLPixels pixels = Paint([&](TZqOpenGL& aView) { drew = element->DrawAutoProp(aView); });
    EXPECT_EQ(drew, c.drawn);
    EXPECT_EQ(Red(pixels, 12, 27) > 20, c.drawn);
  }
}

}  // namespace
