// Points kept in plain arrays: positions, 3-byte colours and the order in
// which they are handed to the draw call, drawn directly or through an
// OpenGL display list. A list of chunks splits a large set of points into
// pieces of at most one draw call each.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Vcl/Graphics.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;
class IZqPlanCanvas;

// Red, green, blue and alpha from 0 to 1.
using PointChunkColorType = std::array<float, 4>;

enum class TOpenGLDispMode : uint8_t { _GL_Point, _GL_Line };

struct TOpenGLDispModeSet {
  uint8_t Bits = 0;
  TOpenGLDispModeSet() = default;
  TOpenGLDispModeSet(std::initializer_list<TOpenGLDispMode> aModes) {
    for (TOpenGLDispMode m : aModes) Include(m);
  }
  bool Contains(TOpenGLDispMode a) const { return (Bits >> static_cast<unsigned>(a)) & 1u; }
  void Include(TOpenGLDispMode a) { Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(a))); }
  void Exclude(TOpenGLDispMode a) { Bits = static_cast<uint8_t>(Bits & ~(1u << static_cast<unsigned>(a))); }
  friend bool operator==(const TOpenGLDispModeSet&, const TOpenGLDispModeSet&) = default;
};

// Point numbers are 0-based. Every change of points, colours, capacity or
// mode marks the display list to be compiled again.
class PointChunkClass : public TObject {
 public:
  PointChunkClass() = default;
  void BeforeDestruction() override;

  const std::string& GetName() const { return p_Name; }
  void SetName(const std::string& aName) { p_Name = aName; }

  // Nothing for an empty chunk. Draws the order entries as points and, with
  // at least two points, as a line strip, as the mode says; entries that
  // name no point are left out.
  virtual void Draw(TZqOpenGL* aView);
  // The number of positions, colours and order entries.
  virtual void SetCapacity(int n);
  // The number of positions and colours; the order entries stay.
  void SetPointsCapacity(int n);
  int GetNumberOfPoints() const { return static_cast<int>(p_points.size()); }

  // pclListIndexError "List index error" outside 0..count-1.
  GLPointType3 GetPoints(int i) const;
  void SetPoints(int i, const GLPointType3& aValue);
  TColor3B GetPixels(int i) const;
  void SetPixels(int i, const TColor3B& aValue);
  // Outside the order entries, pclListIndexError as well.
  uint32_t GetIndex(int i) const;
  void SetIndex(int i, uint32_t aValue);
  int GetNumberOfIndexes() const { return static_cast<int>(p_indeces.size()); }

  // Appends a point whose colour is given as red, green, blue and alpha
  // from 0 to 1; each of red, green and blue becomes trunc(c x 255), held to
  // 0..255. The last order entry names the new point.
  virtual void AddPoint(const GLPointType3& aPoint, const PointChunkColorType& aColor);
  // Grows by one and stores the point at p (ifInsertFront) or p + 1; the
  // later points move up and the order entries from there are renumbered.
  virtual void InsertPoint(int p, const GLPointType3& aPoint, const TColor3B& aColor, bool ifInsertFront);
  // Removes point i; the order entries become 0..n-1.
  virtual void deletePoint(int i);

  void CenterTo(double x, double y);
  void ShiftTo(const TPoint3D& p);
  void SetYCoordContrast();
  // Negates the chosen axes of every position.
  void NegateAxes(bool x, bool y, bool z);

  void DefaultMinMax();
  void RecalculateMinMax();
  const GLPointType3& GetMin() const { return p_Min; }
  const GLPointType3& GetMax() const { return p_Max; }

  TOpenGLDispModeSet GetGLDispMode() const { return p_GLDispMode; }
  void SetGLDispMode(TOpenGLDispModeSet aMode);
  bool GetUseGLList() const { return p_UseGLList; }
  void SetUseGLList(bool aValue) { p_UseGLList = aValue; }
  // 0: none; negative: the list of that absolute name is to be compiled
  // again.
  int32_t GetGLList() const { return p_glList; }

  // In a plan paint box (world units): a polyline through (x + offset x,
  // z + offset y) of the points in turn, and a filled dot reaching one
  // pixel beyond each point, pen width 1, all in aColor.
  void DrawCenterLine(IZqPlanCanvas& aPaintBox, TColor aColor, bool aDrawPoints, bool aDrawLines, double aOffsetX,
                      double aOffsetY) const;

 protected:
  void Changed() {
    if (p_glList > 0) p_glList = -p_glList;
  }
  void CheckIndex(int i, size_t aCount) const;

 private:
  std::string p_Name;
  std::vector<uint32_t> p_indeces;
  int32_t p_glList = 0;
  bool p_UseGLList = false;
  TOpenGLDispModeSet p_GLDispMode{TOpenGLDispMode::_GL_Point};
  GLPointType3 p_Min{0, 0, 0};
  GLPointType3 p_Max{10, 10, 10};
  std::vector<GLPointType3> p_points;
  std::vector<TColor3B> p_pixels;
};

// Owns its chunks; i from 0.
class PointChunkListClass : public TObject {
 public:
  PointChunkListClass() = default;
  void BeforeDestruction() override { ClearData(); }

  // A chunk of pcu_OpenGLMaxVertes black points with the order entries
  // 0..n-1.
  PointChunkClass* AddNewChunk();
  PointChunkClass* GetChunk(int i) const;
  int GetNumberOfChunk() const { return static_cast<int>(p_Chunks.size()); }
  int GetNumberOfPoints() const;
  // Frees the last chunk; nothing when there is none.
  void DeleteTopChunk();
  void ClearData() { p_Chunks.clear(); }

  void Draw(TZqOpenGL* aView);
  void CenterTo(double x, double y);
  void ShiftTo(const TPoint3D& p);
  void SetYCoordContrast();
  // Negates z of every position.
  void ConvertCoordToRoad();
  void ReverseXYZ(bool x, bool y, bool z);

 private:
  std::vector<Owned<PointChunkClass>> p_Chunks;
};
