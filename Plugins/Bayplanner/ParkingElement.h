// The element tree of a lot drawing: seven kinds of element, each an
// ordered list of nodes with possibly child elements, per-kind options that
// travel down the tree, and the geometry each kind generates into vertex
// buffers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ParkingNode.h"
#include "ZqCore/ZqTypes.h"
#include "ZqGL/ZqGLVBuffer.h"
#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;
struct IZqTexture;

// Kind ids; also the index of every per-kind option of a lot.
enum ParkingElementKind : int32_t {
  pekOutline = 0,
  pekStall = 1,
  pekStop = 2,
  pekArrow = 3,
  pekLane = 4,
  pekDisability = 5,
  pekBoarding = 6,
};
inline constexpr int32_t kParkingElementKindCount = 7;

// The kind of a drawing's element name ("outline" ...), compared exactly;
// -1 for any other name.
int32_t ParkingElementKindOf(std::string_view aName);

// Arrows whose triangulation has the same number of vertices share a buffer.
struct StepVBOType {
  int32_t step = 0;
  Owned<ZqGLVBufferObjectClass> vbo;
};
using StepVBOArray = std::vector<StepVBOType>;

using GLPointArray = std::vector<GLPointType>;

class ParkingElementClass;
using ParkingElementArray = std::vector<Owned<ParkingElementClass>>;

// A new element of kind aKind with thickness 0; none for an id that is no kind.
Owned<ParkingElementClass> NewParkingElement(int32_t aKind, double aLineWidth, int32_t aCount);

// Raised when a drawing's node list cannot be followed.
class EParkingElementError : public EZqError {
 public:
  using EZqError::EZqError;
};

class ParkingElementClass : public TObject {
 public:
  ParkingElementClass(double aLineWidth, int32_t aCount, double aThickness);

  virtual int32_t GetKind() const = 0;
  // The kind's geometry appended to aBuffer. Outlines, arrows and symbols
  // generate through operations of their own and add nothing here.
  virtual void GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture* aTexture);
  // A new element of the same kind holding a copy of this one.
  virtual Owned<ParkingElementClass> Clone() const = 0;

  // Appends a child of the named kind; none (and nothing appended) for a
  // name that is no kind.
  ParkingElementClass* AddElement(std::string_view aName, double aLineWidth, int32_t aCount);
  // The nodes of one drawing node; a "straight" node after a "curve" node
  // closes the arc with ten nodes. Raises EParkingElementError when the arc
  // to close does not start at a curve node.
  void AddNode(std::string_view aNodeType, int32_t aNumber, double aX, double aY, double aCX, double aCY);

  void SetColor(int32_t aElementId, uint32_t aColor);
  void SetLineWidth(int32_t aElementId, double aLineWidth);
  void SetThickness(int32_t aElementId, double aThickness);
  void SetVisible(int32_t aElementId, bool aVisible);
  void SetNewTexture(int32_t aElementId, bool aNewTexture);
  void SetTextureStretched(int32_t aElementId, bool aIsStretched);
  void SetTextureUnit(int32_t aElementId, double aTextureLength, double aTextureWidth);
  void SetScale(double aScale);

  double GetR() const { return p_r / 255.0; }
  double GetG() const { return P_g / 255.0; }
  double GetB() const { return p_b / 255.0; }

  // Gives aElement (a bare element) this element's data, children and nodes.
  void Copy(ParkingElementClass& aElement) const;

  int NodeCount() const { return static_cast<int>(nodes.size()); }
  const ParkingNodeClass& Node(int aIndex) const { return *nodes[static_cast<size_t>(aIndex)]; }

  // Shapes shared by the kinds.
  void DrawLineVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, int aIndex);
  void DrawLineVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, const GLPointType& aFrom,
                   const GLPointType& aTo);
  void DrawLineStripVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, const GLPointArray& aPoints);
  void DrawArcVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, double aCx, double aCz, double aRadius,
                  double aStart, double aSweep, int aCount, bool aFill);
  void DrawCircleFillVBO(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, double aCx, double aCz,
                         double aRadius, int aCount);
  void DrawStripesVBO(TZqOpenGL* aView, ZqGLVBufferObjectClass& aBuffer);
  void InitNormal(ZqGLVBufferObjectClass& aBuffer, int aIndex);
  void InitOffset();

  double lineWidth = 0;
  int32_t p_count = 0;
  double p_thickness = 0;
  double textureLength = 0, textureWidth = 0;
  bool textureUnitChanged = false;
  GLPointType offset;
  double scale = 0;
  bool curvePrev = false;
  double p_r = 0, P_g = 0, p_b = 0;
  bool p_visible = false;
  bool p_textureStretched = false;
  bool p_newTexture = false;
  int32_t openglList = 0;
  GLPointArray list;
  ParkingElementArray p_elements;
  std::vector<Owned<ParkingNodeClass>> nodes;

 protected:
  // A bare element for Clone: every field zero.
  ParkingElementClass() = default;
  // The next node index after aIndex, round to 0.
  int Next(int aIndex) const { return aIndex + 1 < NodeCount() ? aIndex + 1 : 0; }
  // The bands of a stall: every segment, closed when there are more than two nodes.
  void DrawStallBands(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView);
  // A band of the line width from aFrom to aTo: four vertices facing up.
  void AddBand(ZqGLVBufferObjectClass& aBuffer, const GLPointType& aFrom, const GLPointType& aTo, float aR,
               float aG, float aB) const;
  template <class Kind>
  Owned<ParkingElementClass> CloneAs() const;
};

class ParkingElementOutlineClass final : public ParkingElementClass {
 public:
  ParkingElementOutlineClass(double aLineWidth, int32_t aCount, double aThickness);
  int32_t GetKind() const override { return pekOutline; }
  Owned<ParkingElementClass> Clone() const override;

  // The ground slab: top, bottom and sides. A clockwise ring is turned
  // round first, for good.
  void GenerateVA(ZqGLVBufferObjectClass& aTop, ZqGLVBufferObjectClass& aBottom, ZqGLVBufferObjectClass& aSides,
                  TZqOpenGL* aView, IZqTexture* aTexture);
  using ParkingElementClass::GenerateVA;

  IZqTexture* p_texture = nullptr;
  GLPointArray outlineList;
  TZqOpenGL* openGL = nullptr;

 private:
  friend class ParkingElementClass;
  ParkingElementOutlineClass() = default;
};

class ParkingElementStallClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekStall; }
  void GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture* aTexture) override;
  Owned<ParkingElementClass> Clone() const override;

 private:
  friend class ParkingElementClass;
  ParkingElementStallClass() = default;
};

class ParkingElementStopClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekStop; }
  void GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture* aTexture) override;
  Owned<ParkingElementClass> Clone() const override;

 private:
  friend class ParkingElementClass;
  ParkingElementStopClass() = default;
};

class ParkingElementArrowClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekArrow; }
  Owned<ParkingElementClass> Clone() const override;

  // The filled arrow into the entry of aArray for its vertex count, which
  // is added when missing.
  void GenerateVAFromArray(StepVBOArray& aArray, TZqOpenGL* aView, IZqTexture* aTexture);

 private:
  friend class ParkingElementClass;
  ParkingElementArrowClass() = default;
};

class ParkingElementLaneClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekLane; }
  void GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture* aTexture) override;
  Owned<ParkingElementClass> Clone() const override;

 private:
  friend class ParkingElementClass;
  ParkingElementLaneClass() = default;
};

class ParkingElementDisabilityClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekDisability; }
  Owned<ParkingElementClass> Clone() const override;

  // The accessible-space symbol framed by nodes 0 to 3: the wheel arc into
  // aChair, the head into aHead, back, arm, seat and leg into aBody.
  void GenerateVA(ZqGLVBufferObjectClass& aHead, ZqGLVBufferObjectClass& aBody, ZqGLVBufferObjectClass& aChair,
                  TZqOpenGL* aView, IZqTexture* aTexture);
  using ParkingElementClass::GenerateVA;

 private:
  friend class ParkingElementClass;
  ParkingElementDisabilityClass() = default;
};

class ParkingElementBoardingClass final : public ParkingElementClass {
 public:
  using ParkingElementClass::ParkingElementClass;
  int32_t GetKind() const override { return pekBoarding; }
  void GenerateVA(ZqGLVBufferObjectClass& aBuffer, TZqOpenGL* aView, IZqTexture* aTexture) override;
  Owned<ParkingElementClass> Clone() const override;

 private:
  friend class ParkingElementClass;
  ParkingElementBoardingClass() = default;
};

// Vertex counts the drawing relies on: a filled circle of this many points
// tessellates into kSymbolHeadVertices, the chair arc into kSymbolChairVertices.
inline constexpr int kSymbolArcPoints = 100;
inline constexpr int kSymbolHeadVertices = 294;
inline constexpr int kSymbolChairVertices = 396;
