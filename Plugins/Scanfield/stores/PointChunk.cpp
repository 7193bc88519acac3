/*
 * Stores points, colours and draw order in parallel arrays and draws them directly or through a
 * display list. An edit only flips the sign of the list name; the next Draw with lists switched on
 * compiles it again under the same name, so many edits cost one compile. Positions and colours
 * must keep equal lengths, because Draw hands both to GL under the same point numbers; the order
 * entries may differ in number. The chunk list owns its chunks and passes drawing and coordinate
 * changes on to each.
 */
#include "stores/PointChunk.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/PointCloudUtils.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqPlanCanvas.h"

namespace {

// trunc(c x 255) as a byte; what lies outside 0..1 (or is no number) is
// held to the nearest end rather than wrapped.
uint8_t ColorByte(float c) {
  const float v = c * 255.0f;
  // Written as a negated test because NaN fails every ordered comparison and so ends here at 0. An
  // input of 0.5 gives 127.5 and is stored as 127.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- chunk

void PointChunkClass::BeforeDestruction() {
  // A stale list has a negative number but still exists in GL under the absolute value. Without a
  // current context the GL call is skipped and only the number is dropped.
  if (p_glList != 0 && ZqGLHasContext()) glDeleteLists(static_cast<GLuint>(std::abs(p_glList)), 1);
  p_glList = 0;
  p_points.clear();
  p_pixels.clear();
  p_indeces.clear();
  TObject::BeforeDestruction();
}

void PointChunkClass::CheckIndex(int i, size_t aCount) const {
  if (i < 0 || static_cast<size_t>(i) >= aCount) throw pclListIndexError();
}

// A negative count is taken as 0. Order entries added here are 0 and so name the first point until
// the caller writes them, which is why AddPoint, InsertPoint and AddNewChunk number theirs
// afterwards.
void PointChunkClass::SetCapacity(int n) {
  const size_t count = static_cast<size_t>(std::max(n, 0));
  p_points.resize(count);
  p_pixels.resize(count);
  p_indeces.resize(count);
  Changed();
}

// After shrinking, order entries can name points that are gone; Draw leaves those out.
void PointChunkClass::SetPointsCapacity(int n) {
  const size_t count = static_cast<size_t>(std::max(n, 0));
  p_points.resize(count);
  p_pixels.resize(count);
  Changed();
}

GLPointType3 PointChunkClass::GetPoints(int i) const {
  CheckIndex(i, p_points.size());
  return p_points[static_cast<size_t>(i)];
}

void PointChunkClass::SetPoints(int i, const GLPointType3& aValue) {
  CheckIndex(i, p_points.size());
  p_points[static_cast<size_t>(i)] = aValue;
  Changed();
}

TColor3B PointChunkClass::GetPixels(int i) const {
  CheckIndex(i, p_pixels.size());
  return p_pixels[static_cast<size_t>(i)];
}

void PointChunkClass::SetPixels(int i, const TColor3B& aValue) {
  CheckIndex(i, p_pixels.size());
  p_pixels[static_cast<size_t>(i)] = aValue;
  Changed();
}

uint32_t PointChunkClass::GetIndex(int i) const {
  CheckIndex(i, p_indeces.size());
  return p_indeces[static_cast<size_t>(i)];
}

void PointChunkClass::SetIndex(int i, uint32_t aValue) {
  CheckIndex(i, p_indeces.size());
  p_indeces[static_cast<size_t>(i)] = aValue;
  Changed();
}

void PointChunkClass::AddPoint(const GLPointType3& aPoint, const PointChunkColorType& aColor) {
  // Taken before growing, since it becomes the 0-based number of the new point. SetCapacity also
  // brings the order entries to the point count and marks the display list; alpha is not stored.
  const int n = GetNumberOfPoints();
  SetCapacity(n + 1);
  p_points.back() = aPoint;
  p_pixels.back() = TColor3B{ColorByte(aColor[0]), ColorByte(aColor[1]), ColorByte(aColor[2])};
  p_indeces.back() = static_cast<uint32_t>(n);
}

void PointChunkClass::InsertPoint(int p, const GLPointType3& aPoint, const TColor3B& aColor, bool ifInsertFront) {
  const int count = GetNumberOfPoints() + 1;
  // With three points, p = 1 stores at 1 in front or at 2 behind; p = 2 behind gives 3, which
  // appends. The position must lie in 0..old count.
  const int target = ifInsertFront ? p : p + 1;
  ZQ_ASSERT(target >= 0 && target < count);
  SetCapacity(count);
  const auto at = static_cast<size_t>(target);
  // Growing left a spare slot at the end. The ranges overlap, so the points move from the back; a
  // forward move would overwrite points not yet moved. When appending, the range is empty.
  std::move_backward(p_points.begin() + static_cast<std::ptrdiff_t>(at), p_points.end() - 1, p_points.end());
  std::move_backward(p_pixels.begin() + static_cast<std::ptrdiff_t>(at), p_pixels.end() - 1, p_pixels.end());
  p_points[at] = aPoint;
  p_pixels[at] = aColor;
  // Entries before the new point keep their order, even a custom one.
  for (size_t k = at; k < p_indeces.size(); ++k) p_indeces[k] = static_cast<uint32_t>(k);
}

void PointChunkClass::deletePoint(int i) {
  const int count = GetNumberOfPoints();
  ZQ_ASSERT(i >= 0 && i < count);
  p_points.erase(p_points.begin() + i);
  p_pixels.erase(p_pixels.begin() + i);
  // Positions and colours already have this length; the call cuts the order entries to match and
  // marks the display list.
  SetCapacity(count - 1);
  for (size_t k = 0; k < p_indeces.size(); ++k) p_indeces[k] = static_cast<uint32_t>(k);
}

void PointChunkClass::CenterTo(double x, double y) {
  for (GLPointType3& p : p_points) {
    // The subtraction runs in double and only the result is narrowed, so a large x is not rounded
    // to float first.
    p.x = static_cast<float>(p.x - x);
    p.y = static_cast<float>(p.y - y);
  }
  Changed();
}

void PointChunkClass::ShiftTo(const TPoint3D& aShift) {
  for (GLPointType3& p : p_points) {
    p.x = static_cast<float>(p.x - aShift.x);
    p.y = static_cast<float>(p.y - aShift.y);
    p.z = static_cast<float>(p.z - aShift.z);
  }
  Changed();
}

void PointChunkClass::SetYCoordContrast() { NegateAxes(false, true, false); }

void PointChunkClass::NegateAxes(bool x, bool y, bool z) {
  // With no axis chosen nothing changes, so a compiled list stays valid.
  if (!x && !y && !z) return;
  for (GLPointType3& p : p_points) {
    if (x) p.x = -p.x;
    if (y) p.y = -p.y;
    if (z) p.z = -p.z;
  }
  Changed();
}

void PointChunkClass::DefaultMinMax() {
  p_Min = {0, 0, 0};
  p_Max = {10, 10, 10};
}

// Edits leave the box as it was, so call this after changing points and before relying on GetMin
// or GetMax.
void PointChunkClass::RecalculateMinMax() {
  if (p_points.empty()) {
    DefaultMinMax();
    return;
  }
  // Starting from a real point keeps the default 0..10 box out of the result: points between 50
  // and 60 would otherwise get a minimum of 0.
  p_Min = p_Max = p_points.front();
  for (const GLPointType3& p : p_points) {
    p_Min = {std::min(p_Min.x, p.x), std::min(p_Min.y, p.y), std::min(p_Min.z, p.z)};
    p_Max = {std::max(p_Max.x, p.x), std::max(p_Max.y, p.y), std::max(p_Max.z, p.z)};
  }
}

void PointChunkClass::SetGLDispMode(TOpenGLDispModeSet aMode) {
  p_GLDispMode = aMode;
  Changed();
}

void PointChunkClass::Draw(TZqOpenGL* aView) {
  (void)aView;  // drawn into whatever context is current
  if (p_points.empty()) return;
  // A positive name means the list matches the arrays and can be replayed without touching them.
  if (p_UseGLList && p_glList > 0) {
    glCallList(static_cast<GLuint>(p_glList));
    return;
  }
  // Without a list name to be had, the points are drawn directly.
  bool compiling = false;
  if (p_UseGLList) {
    // Zero asks GL for a new name; -7 reuses 7, and glNewList then replaces the old contents.
    const GLuint name = p_glList == 0 ? glGenLists(1) : static_cast<GLuint>(-p_glList);
    if (name != 0) {
      p_glList = static_cast<int32_t>(name);
      glNewList(name, GL_COMPILE);
      compiling = true;
    }
  }

  // An order entry naming no point would make GL read past the arrays.
  const auto count = static_cast<uint32_t>(p_points.size());
  const std::vector<uint32_t>* order = &p_indeces;
  std::vector<uint32_t> valid;
  // The copy is made only when needed. With three points, the order 0, 2, 5 is drawn as 0, 2.
  if (std::any_of(p_indeces.begin(), p_indeces.end(), [count](uint32_t k) { return k >= count; })) {
    std::copy_if(p_indeces.begin(), p_indeces.end(), std::back_inserter(valid),
                 [count](uint32_t k) { return k < count; });
    order = &valid;
  }

  glNormal3f(0, 0, -1);
  // Remembered so that colour material is switched off afterwards only if it was off before.
  const bool colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
  glEnable(GL_COLOR_MATERIAL);
  SetColorMode(LIGHTING_COLOR);
  glEnableClientState(GL_COLOR_ARRAY);
  // GL reads straight from the vectors, so they must not be resized before the draw calls below.
  // Those calls copy the data into a list being compiled, which later replays without the arrays.
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, p_pixels.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, p_points.data());
  const auto n = static_cast<GLsizei>(order->size());
  if (p_GLDispMode.Contains(TOpenGLDispMode::_GL_Point) && n > 0)
    glDrawElements(GL_POINTS, n, GL_UNSIGNED_INT, order->data());
  if (p_GLDispMode.Contains(TOpenGLDispMode::_GL_Line) && p_points.size() >= 2 && n > 0)
    glDrawElements(GL_LINE_STRIP, n, GL_UNSIGNED_INT, order->data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  if (!colorMaterial) glDisable(GL_COLOR_MATERIAL);
  SetColorMode(LIGHTING_MATERIAL);

  // GL_COMPILE records without drawing, so the finished list is called once to show this frame
  // too.
  if (compiling) {
    glEndList();
    glCallList(static_cast<GLuint>(p_glList));
  }
}

void PointChunkClass::DrawCenterLine(IZqPlanCanvas& aPaintBox, TColor aColor, bool aDrawPoints, bool aDrawLines,
                                     double aOffsetX, double aOffsetY) const {
  TZqCanvas& canvas = *aPaintBox.GetCanvas();
  canvas.GetPen().Color = aColor;
  canvas.GetPen().Width = 1;
  canvas.GetPen().Style = psSolid;
  canvas.GetBrush().Color = aColor;
  canvas.GetBrush().Style = bsSolid;
  std::vector<TPoint> at;
  at.reserve(p_points.size());
  for (const GLPointType3& p : p_points) at.push_back(aPaintBox.WorldToCanvas(p.x + aOffsetX, p.z + aOffsetY));
  if (aDrawLines && !at.empty()) canvas.Polyline(at);
  // A point at pixel 10 gets a box from 9 to 12, whose far edge is not covered.
  if (aDrawPoints)
    for (const TPoint& c : at) canvas.Ellipse(c.X - 1, c.Y - 1, c.X + 2, c.Y + 2);
}

// ---------------------------------------------------------------- list

PointChunkClass* PointChunkListClass::AddNewChunk() {
  Owned<PointChunkClass> chunk = Create<PointChunkClass>();
  // The list keeps ownership; the returned pointer holds until the chunk is removed by
  // DeleteTopChunk or ClearData.
  chunk->SetCapacity(pcu_OpenGLMaxVertes);
  // New colours are black.
  for (int i = 0; i < chunk->GetNumberOfPoints(); ++i) chunk->SetIndex(i, static_cast<uint32_t>(i));
  p_Chunks.push_back(std::move(chunk));
  return p_Chunks.back().get();
}

PointChunkClass* PointChunkListClass::GetChunk(int i) const {
  ZQ_ASSERT(i >= 0 && i < GetNumberOfChunk());
  return p_Chunks[static_cast<size_t>(i)].get();
}

// Counts capacity, so a chunk fresh from AddNewChunk counts in full before any position is set.
int PointChunkListClass::GetNumberOfPoints() const {
  int n = 0;
  for (const Owned<PointChunkClass>& c : p_Chunks) n += c->GetNumberOfPoints();
  return n;
}

void PointChunkListClass::DeleteTopChunk() {
  if (!p_Chunks.empty()) p_Chunks.pop_back();
}

void PointChunkListClass::Draw(TZqOpenGL* aView) {
  for (Owned<PointChunkClass>& c : p_Chunks) c->Draw(aView);
}

void PointChunkListClass::CenterTo(double x, double y) {
  for (Owned<PointChunkClass>& c : p_Chunks) c->CenterTo(x, y);
}

void PointChunkListClass::ShiftTo(const TPoint3D& p) {
  for (Owned<PointChunkClass>& c : p_Chunks) c->ShiftTo(p);
}

void PointChunkListClass::SetYCoordContrast() {
  for (Owned<PointChunkClass>& c : p_Chunks) c->SetYCoordContrast();
}

// A second call restores the original z.
void PointChunkListClass::ConvertCoordToRoad() { ReverseXYZ(false, false, true); }

void PointChunkListClass::ReverseXYZ(bool x, bool y, bool z) {
  for (Owned<PointChunkClass>& c : p_Chunks) c->NegateAxes(x, y, z);
}
