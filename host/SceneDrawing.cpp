#include "SceneDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "HostProject.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPluginControls/ZqOpenGL.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kTerrainColour = 0x6b8e4e;
constexpr uint32_t kRoadColour = 0x5a5a5a;
constexpr uint32_t kMarkingColour = 0xffffff;
constexpr double kRoadLift = 0.02;     // roads just above the ground
constexpr double kMarkingLift = 0.03;  // markings just above the road
constexpr double kMarkingWidth = 0.15;
constexpr double kDash = 3;  // dash and gap between lanes of one direction
constexpr double kSample = 0.5;

void Colour(uint32_t rgb) {
  glColor3ub(static_cast<GLubyte>(rgb >> 16), static_cast<GLubyte>(rgb >> 8), static_cast<GLubyte>(rgb));
}

TPoint3D Right(double heading) { return {-std::cos(heading), 0, std::sin(heading)}; }

void DrawTerrain(TZqHostTerrain& terrain) {
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);
  if (nx < 2 || nz < 2) return;
  const double sx = terrain.GetStepX(), sz = terrain.GetStepZ();
  Colour(kTerrainColour);
  glBegin(GL_TRIANGLES);
  auto vertex = [&](int i, int j) {
    const double h = terrain.GetNodeHeight(i, j);
    // The normal from the neighbours' heights.
    const double hl = terrain.GetNodeHeight(std::max(i - 1, 1), j), hr = terrain.GetNodeHeight(std::min(i + 1, nx), j);
    const double hd = terrain.GetNodeHeight(i, std::max(j - 1, 1)), hu = terrain.GetNodeHeight(i, std::min(j + 1, nz));
    glNormal3d(-(hr - hl) / (2 * sx), 1, -(hu - hd) / (2 * sz));
    glVertex3d((i - 1) * sx, h, (j - 1) * sz);
  };
  for (int j = 1; j < nz; ++j)
    for (int i = 1; i < nx; ++i) {
      vertex(i, j);
      vertex(i, j + 1);
      vertex(i + 1, j);
      vertex(i + 1, j);
      vertex(i, j + 1);
      vertex(i + 1, j + 1);
    }
  glEnd();
}

// A strip along the road from offset a to offset b (right of the centre),
// between road distances from and to.
void Strip(TZqHostRoad& road, double a, double b, double from, double to, double lift) {
  glBegin(GL_TRIANGLE_STRIP);
  glNormal3d(0, 1, 0);
  for (double s = from;; s = std::min(s + kSample, to)) {
    size_t piece = 0;
    while (piece + 1 < road.Pieces().size() && road.PieceStart(piece + 1) <= s) ++piece;
    TPoint3D centre;
    double heading = 0;
    road.CentreAt(piece, s - road.PieceStart(piece), centre, heading);
    const double y = road.GetHeightAtDistance(s) + lift;
    const TPoint3D right = Right(heading);
    glVertex3d(centre.x + a * right.x, y, centre.z + a * right.z);
    glVertex3d(centre.x + b * right.x, y, centre.z + b * right.z);
    if (s >= to) break;
  }
  glEnd();
}

void DrawRoad(TZqHostRoad& road) {
  const double length = road.GetLength(), half = road.Width() / 2;
  Colour(kRoadColour);
  Strip(road, -half, half, 0, length, kRoadLift);
  Colour(kMarkingColour);
  const double m = kMarkingWidth / 2;
  const int lanes = road.GetLaneCount();
  for (int k = 0; k <= lanes; ++k) {
    const double offset = -half + k * road.GetLaneWidth();
    const bool edge = k == 0 || k == lanes;
    if (edge || road.Lane(k)->Backward() != road.Lane(k + 1)->Backward()) {
      Strip(road, offset - m, offset + m, 0, length, kMarkingLift);
      continue;
    }
    for (double s = 0; s < length; s += 2 * kDash)
      Strip(road, offset - m, offset + m, s, std::min(s + kDash, length), kMarkingLift);
  }
}

void DrawDisc(const TPoint3D& centre, double radius) {
  glBegin(GL_TRIANGLE_FAN);
  glNormal3d(0, 1, 0);
  glVertex3d(centre.x, centre.y + kRoadLift, centre.z);
  for (int i = 0; i <= 48; ++i) {
    const double a = 2 * kPi * i / 48;
    glVertex3d(centre.x + radius * std::sin(a), centre.y + kRoadLift, centre.z + radius * std::cos(a));
  }
  glEnd();
}

void DrawBox(const TPoint3D& min, const TPoint3D& max) {
  const double x[2] = {min.x, max.x}, y[2] = {min.y, max.y}, z[2] = {min.z, max.z};
  // Each face: its normal and four corners as (x, y, z) indices.
  static const int faces[6][4][3] = {
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
  static const double normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  glBegin(GL_QUADS);
  for (int f = 0; f < 6; ++f) {
    glNormal3dv(normals[f]);
    for (const auto& c : faces[f]) glVertex3d(x[c[0]], y[c[1]], z[c[2]]);
  }
  glEnd();
}

void DrawInstance(TZqHostModelInstance& instance) {
  if (instance.Deleted() || !instance.GetVisible()) return;
  IZqModelResource* resource = instance.GetResource();
  TPoint3D min{-0.5, 0, -0.5}, max{0.5, 1, 0.5};
  uint32_t colour = 0x808080;
  if (auto* db = resource ? Supports<IZqDBObject>(resource) : nullptr) {
    auto* host = TZqHostDBObject::FromSelf(db->GetSelf());
    if (auto* m = dynamic_cast<TZqHostThreeDeeModel*>(host)) {
      min = m->GetBoundsMin(), max = m->GetBoundsMax(), colour = m->Colour();
    } else if (auto* q = dynamic_cast<TZqHostQuakeIII*>(host)) {
      min = q->GetBoundsMin(), max = q->GetBoundsMax(), colour = q->Colour();
    }
  }
  const TPoint3D p = instance.GetPosition();
  TZqGLMatrixScope matrix;
  glTranslated(p.x, p.y, p.z);
  glRotated(RadToDeg(instance.GetYaw()), 0, 1, 0);
  // Characters stand upright whatever their pitch and roll.
  if (!dynamic_cast<TZqHostCharacter*>(&instance)) {
    glRotated(RadToDeg(instance.GetPitch()), 1, 0, 0);
    glRotated(RadToDeg(instance.GetRoll()), 0, 0, 1);
  }
  Colour(colour);
  DrawBox(min, max);
}

}  // namespace

void ZqDrawHostScene(TZqHostProject& project, TZqOpenGL* view) {
  const bool plan = view->IsPlanView();
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat noSpecular[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, noSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  if (plan) glDisable(GL_LIGHTING);

  DrawTerrain(project.Terrain());
  TZqHostWorld& world = project.World();
  Colour(kRoadColour);
  for (const auto& crossing : world.Intersections()) DrawDisc(crossing->Centre(), crossing->Radius());
  for (const auto& road : world.Roads()) DrawRoad(*road);
  for (TZqHostModelInstance* i : world.ModelInstances()) DrawInstance(*i);
  for (TZqHostModelInstance* i : world.RoadsideInstances()) DrawInstance(*i);
  for (TZqHostMovingObject* m : world.Movers()) DrawInstance(*m);
  for (TZqHostCar* car : world.Cars())
    if (car->Trailer()) DrawInstance(*car->Trailer());
  glDisable(GL_LIGHTING);
  for (const auto& text : project.TextInstances()) {
    const TPoint3S p = text->GetPosition();
    Colour(text->Object().GetColour());
    ZqGLTextOut3D(p.x, p.y, p.z, text->Object().GetText());
  }
  glPopAttrib();

  if (!plan) project.CustomObjects().DrawAll(DrawModeType::dmNormal, view);
}
