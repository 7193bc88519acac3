// Lot drawings for the tests, written as the drawing program writes them:
// millimetres, plan y up, one "Node" per point.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ParkingLot.h"
#include "ParkingLotUtils.h"
#include "ZqCore/ZqStrings.h"

struct TestNode {
  double x, y;
  std::string type = "straight";
  double cx = 0, cy = 0;
};

// One "Element" with its nodes numbered from 1; aInner goes inside it.
inline std::string ElementXml(const std::string& aName, double aWidthMm, const std::vector<TestNode>& aNodes,
                              const std::string& aInner = "") {
  std::string text = "<Element name=\"" + aName + "\" width=\"" + FloatToStr(aWidthMm) + "\" count=\"0\">";
  int number = 1;
  for (const TestNode& n : aNodes) {
    text += "<Node x=\"" + FloatToStr(n.x) + "\" y=\"" + FloatToStr(n.y) + "\" type=\"" + n.type + "\" no=\"" +
            IntToStr(number++) + "\"";
    if (n.type == "curve") text += " cx=\"" + FloatToStr(n.cx) + "\" cy=\"" + FloatToStr(n.cy) + "\"";
    text += "/>";
  }
  return text + aInner + "</Element>";
}

// The nodes of an axis-aligned rectangle, counterclockwise in the plan.
inline std::vector<TestNode> RectangleNodes(double aX0, double aY0, double aX1, double aY1) {
  return {{aX0, aY0}, {aX1, aY0}, {aX1, aY1}, {aX0, aY1, "end"}};
}

inline std::string DrawingXml(const std::string& aBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parking>\n" + aBody + "\n</Parking>\n";
}

// A 20 m x 10 m outline.
inline std::string OutlineXml() { return ElementXml("outline", 0, RectangleNodes(0, 0, 20000, 10000)); }

inline Owned<ParkingLotClass> LotFromText(const std::string& aText, double aThickness = 5) {
  return Create<ParkingLotClass>(aText, aThickness, GUIDNULL, nullptr);
}

inline Owned<ParkingLotClass> LotFromBody(const std::string& aBody, double aThickness = 5) {
  return LotFromText(DrawingXml(aBody), aThickness);
}

inline std::string FixturePath(const std::string& aName) { return std::string(TV_TEST_DATA) + "/" + aName; }

inline void WriteBytes(const std::string& aPath, const std::string& aBytes) {
  std::ofstream out(aPath, std::ios::binary);
  out << aBytes;
}

// The message of what aCall raised, or "no error".
inline std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// The vertex at aIndex of a buffer part, as (x, y, z) or (r, g, b, a) ...
inline std::vector<float> ValueAt(const ZqGLVBufferObjectClass& aBuffer, ZqGLVBufferObjectClass::Part aPart,
                                  int aIndex) {
  static constexpr int kWidth[4] = {3, 3, 4, 2};
  const std::vector<GLfloat>& data = aBuffer.GetData(aPart);
  const size_t w = static_cast<size_t>(kWidth[aPart]);
  return {data.begin() + static_cast<std::ptrdiff_t>(aIndex * w),
          data.begin() + static_cast<std::ptrdiff_t>((aIndex + 1) * w)};
}
