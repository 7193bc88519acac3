/*
 * Draws the world in immediate-mode OpenGL and outlines its parts on plan canvases. A scene draw
 * goes from terrain through crossings, roads and instances to texts, sending rendering properties
 * to the active shader program ahead of the parts that have them. Roads are cut into stretches and
 * tested against the view's frustum, and a shared counter keeps how many were sent. The plan
 * functions draw on whatever IZqPlanCanvas they get, which lets the plan background run them over
 * one that only measures. The OpenGL parts need a current context.
 */
#include "SceneDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "HostProject.h"
#include "ZqGL/ZqGLShaders.h"
#include "ZqHostRenderers.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqTexture.h"

namespace {

constexpr uint32_t kTerrainColour = 0x6b8e4e;
constexpr uint32_t kRoadColour = 0x5a5a5a;
constexpr uint32_t kRiverColour = 0x2f6fb4;
constexpr uint32_t kMarkingColour = 0xffffff;
// Surfaces at equal height would flicker as depth rounding picks one or the other, so each layer
// gets its own lift, a centimetre between road and markings.
constexpr double kRoadLift = 0.02;     // roads just above the ground
constexpr double kMarkingLift = 0.03;  // markings just above the road
constexpr double kMarkingWidth = 0.15;
constexpr double kDash = 3;  // dash and gap between lanes of one direction
// Metres between the cross-sections of a strip. A stretch of 20 m takes 41 of them; a larger step
// would follow bends and uneven ground less closely.
constexpr double kSample = 0.5;
constexpr double kPlanSample = 2;  // metres between the plan outline's points

// Takes red from the high byte: 0x6b8e4e becomes 107, 142, 78.
void Colour(uint32_t rgb) {
  glColor3ub(static_cast<GLubyte>(rgb >> 16), static_cast<GLubyte>(rgb >> 8), static_cast<GLubyte>(rgb));
}

// Heading 0 faces +z and has its right at -x; heading pi/2 faces +x and has its right at +z.
TPoint3D Right(double heading) { return {-std::cos(heading), 0, std::sin(heading)}; }

void DrawTerrain(TZqHostTerrain& terrain) {
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);
  // A single row or column of nodes encloses no cell to draw.
  if (nx < 2 || nz < 2) return;
  const double sx = terrain.GetStepX(), sz = terrain.GetStepZ();
  Colour(kTerrainColour);
  glBegin(GL_TRIANGLES);
  // Nodes are numbered from 1, so node (1, 1) lies at the origin. At the grid's rim the
  // neighbour's index is clamped to stay on the grid.
  auto vertex = [&](int i, int j) {
    const double h = terrain.GetNodeHeight(i, j);
    // The normal from the neighbours' heights.
    const double hl = terrain.GetNodeHeight(std::max(i - 1, 1), j), hr = terrain.GetNodeHeight(std::min(i + 1, nx), j);
    const double hd = terrain.GetNodeHeight(i, std::max(j - 1, 1)), hu = terrain.GetNodeHeight(i, std::min(j + 1, nz));
    // The normal leans away from the rise: with steps of 10 m and a right neighbour 2 m higher
    // than the left one, its x is -2 / 20 = -0.1.
    glNormal3d(-(hr - hl) / (2 * sx), 1, -(hu - hd) / (2 * sz));
    glVertex3d((i - 1) * sx, h, (j - 1) * sz);
  };
  // Each node starts a cell towards the next one, so the loops stop one short of the last. The
  // cell's two triangles share the diagonal from (i, j + 1) to (i + 1, j).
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

// Roads are sent in pieces of at most this length, and only the pieces
// whose bounding sphere the view's frustum meets.
constexpr double kRoadPiece = 20;

struct TSceneCounts {
  int roadPieces = 0;
};
// One counter for all views, reset by each scene draw.
TSceneCounts& Counts() {
  static TSceneCounts counts;
  return counts;
}

// A strip along one piece of the road from offset a to offset b (right of
// the centre), between road distances from and to, standing on the ground.
void Strip(TZqHostRoad& road, size_t piece, double a, double b, double from, double to, double lift) {
  glBegin(GL_TRIANGLE_STRIP);
  glNormal3d(0, 1, 0);
  // The last step is cut to end exactly at the limit: 0 to 1.2 gives 0, 0.5, 1 and 1.2. The test
  // for the end comes after the vertices, so the final cross-section is drawn too.
  for (double s = from;; s = std::min(s + kSample, to)) {
    TPoint3D centre;
    double heading = 0;
    // s counts from the road's start, while CentreAt wants the distance within the piece.
    road.CentreAt(piece, s - road.PieceStart(piece), centre, heading);
    const TPoint3D right = Right(heading);
    const double ax = centre.x + a * right.x, az = centre.z + a * right.z;
    const double bx = centre.x + b * right.x, bz = centre.z + b * right.z;
    // Each edge takes the height at its own place, so the strip tilts with ground that slopes
    // across the road.
    glVertex3d(ax, road.HeightAt(s, ax, az) + lift, az);
    glVertex3d(bx, road.HeightAt(s, bx, bz) + lift, bz);
    if (s >= to) break;
  }
  glEnd();
}

// The lowest and highest ground a road can stand on: its profile's over
// the terrain's.
struct THeightRange {
  double low = 0, high = 0;
};

THeightRange TerrainRange(TZqHostTerrain& terrain) {
  int32_t nx = 0, nz = 0;
  terrain.GetGridSize(nx, nz);
  THeightRange range;
  // The first node sets both bounds, so the zeros they start from do not count as a height.
  bool first = true;
  for (int j = 1; j <= nz; ++j)
    for (int i = 1; i <= nx; ++i) {
      const double h = terrain.GetNodeHeight(i, j);
      range.low = first ? h : std::min(range.low, h);
      range.high = first ? h : std::max(range.high, h);
      first = false;
    }
  // Off the grid the ground is at 0.
  range.low = std::min(range.low, 0.0);
  range.high = std::max(range.high, 0.0);
  return range;
}

// Adds the extremes: a profile of 0 to 5 over ground of -1 to 3 gives -1 to 8. The road may never
// reach these bounds, but it cannot leave them, which is what culling needs.
THeightRange RoadRange(const TZqHostRoad& road, const THeightRange& terrain) {
  double low = 0, high = 0;
  road.ProfileRange(low, high);
  return {low + terrain.low, high + terrain.high};
}

// Collects the stretches of one piece the frustum may see: the piece is cut
// at every kRoadPiece metres from its start, and a run of those cuts is
// halved until it is one stretch or lies wholly outside.
void VisibleStretches(TZqHostRoad& road, size_t piece, double first, double last, const TZqFrustum& frustum,
                      const THeightRange& heights, std::vector<std::array<double, 2>>& out) {
  // first and last count cuts, not metres. In a piece of 50 m cut 2 to 3 is the stretch from 40 to
  // 50, as the end is limited to the piece.
  const double start = road.PieceStart(piece), end = start + road.Pieces()[piece].Length;
  const double from = start + first * kRoadPiece, to = std::min(start + last * kRoadPiece, end);
  TPoint3D centre;
  double heading = 0;
  const double mid = (from + to) / 2;
  road.CentreAt(piece, mid - start, centre, heading);
  // Every point of the stretch lies within half its length of its middle.
  const double radius = (to - from) / 2 + road.Width() / 2 + (heights.high - heights.low) / 2 + 1;
  // The sphere sits midway between the height bounds. Its radius sums the half extents, which errs
  // on the large side: 20 m of road 7 m wide with 4 m of height range gives 10 + 3.5 + 2 + 1 =
  // 16.5.
  const double y = (heights.high + heights.low) / 2;
  if (frustum.SphereInFrustum(static_cast<float>(centre.x), static_cast<float>(y), static_cast<float>(centre.z), 1,
                              static_cast<float>(radius)) < 0)
    return;
  if (last - first <= 1) {
    out.push_back({from, to});
    return;
  }
  // A run of 0 to 5 splits into 0 to 2 and 2 to 5. At least two cuts remain here, so both halves
  // are shorter and the recursion ends. Taking the near half first keeps the stretches in road
  // order.
  const double half = std::floor((first + last) / 2);
  VisibleStretches(road, piece, first, half, frustum, heights, out);
  VisibleStretches(road, piece, half, last, frustum, heights, out);
}

void DrawRoad(TZqHostRoad& road, const TZqFrustum& frustum, const THeightRange& terrain) {
  const double half = road.Width() / 2;
  const double m = kMarkingWidth / 2;
  const int lanes = road.GetLaneCount();
  // One range serves the whole road, so the culling spheres need no ground lookups of their own.
  const THeightRange heights = RoadRange(road, terrain);
  std::vector<std::array<double, 2>> stretches;
  for (size_t piece = 0; piece < road.Pieces().size(); ++piece) {
    stretches.clear();
    // Rounded up so that a remainder gets a cut: 50 m makes 3.
    VisibleStretches(road, piece, 0, std::ceil(road.Pieces()[piece].Length / kRoadPiece), frustum, heights,
                     stretches);
    Counts().roadPieces += static_cast<int>(stretches.size());
    for (const auto& [from, to] : stretches) {
      Colour(road.IsRiver() ? kRiverColour : kRoadColour);
      Strip(road, piece, -half, half, from, to, kRoadLift);
      if (road.IsRiver()) continue;  // water has no lane markings
      Colour(kMarkingColour);
      for (int k = 0; k <= lanes; ++k) {
        // Offsets run from the left edge to the right: a half width of 3.5 with lanes of 3.5 m
        // gives -3.5, 0 and 3.5.
        const double offset = -half + k * road.GetLaneWidth();
        const bool edge = k == 0 || k == lanes;
        // The edges are tested first because lanes 0 and lanes + 1 do not exist. Inside, the line
        // is solid where the direction of travel changes and dashed elsewhere.
        if (edge || road.Lane(k)->Backward() != road.Lane(k + 1)->Backward()) {
          Strip(road, piece, offset - m, offset + m, from, to, kMarkingLift);
          continue;
        }
        // Dashes keep their places along the whole road.
        for (double s = std::floor(from / (2 * kDash)) * 2 * kDash; s < to; s += 2 * kDash) {
          // Cuts the dash to the stretch. From 20 the loop starts at 18, so 20 to 21 is drawn here
          // and 18 to 20 by the stretch before. From 40 it starts at 36, whose dash ends at 39 and
          // is dropped.
          const double a = std::max(s, from), b = std::min(s + kDash, to);
          if (b > a) Strip(road, piece, offset - m, offset + m, a, b, kMarkingLift);
        }
      }
    }
  }
}

void DrawDisc(TZqHostTerrain& terrain, const TPoint3D& centre, double radius) {
  // The centre's y is added to the ground under each vertex, so it acts as a height above the
  // terrain and the disc follows the slope.
  auto vertex = [&](double x, double z) { glVertex3d(x, terrain.GroundAt(x, z) + centre.y + kRoadLift, z); };
  glBegin(GL_TRIANGLE_FAN);
  glNormal3d(0, 1, 0);
  vertex(centre.x, centre.z);
  // Step 48 repeats step 0 to close the fan.
  for (int i = 0; i <= 48; ++i) {
    const double a = 2 * std::numbers::pi * i / 48;
    vertex(centre.x + radius * std::sin(a), centre.z + radius * std::cos(a));
  }
  glEnd();
}

void DrawBox(const TPoint3D& min, const TPoint3D& max) {
  // Index 0 picks the minimum and 1 the maximum on each axis, so one table of faces serves a box
  // of any size.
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

// Hands each drawn object's rendering properties to the active program
// while the view's are enabled.
class TPropertyFeed {
 public:
  // Properties not enabled for this view are stored as null, so the methods below have one test
  // for both cases.
  TPropertyFeed(TZqOpenGL* view, const TZqHostRenderingProperties* properties)
      : p_view(view), p_properties(properties && properties->IsEnabled(view) ? properties : nullptr) {}
  void Instance(IZqDBObject* object, IZqDBObject* model) const {
    float values[ZQ_RENDERING_PROPERTY_COUNT];
    if (p_properties && p_properties->ForInstance(p_view, object, model, values)) Send(values);
  }
  void Road(IZqRoad* road) const {
    float values[ZQ_RENDERING_PROPERTY_COUNT];
    if (p_properties && p_properties->ForRoadPart(p_view, road, nullptr, rpRoad, values)) Send(values);
  }

 private:
  static void Send(const float* values) {
    // Without an active shader program there is no uniform to set, and the values are dropped.
    if (ShaderProgramClass* program = TheShaderManager->GetActiveShaderProgram())
      program->SetUniformVariable1fv("renderingProperties", ZQ_RENDERING_PROPERTY_COUNT, values);
  }
  TZqOpenGL* p_view;
  const TZqHostRenderingProperties* p_properties;
};

// The box of the instance's model and its colour; a unit box without one.
void ModelBox(TZqHostModelInstance& instance, TPoint3D& min, TPoint3D& max, uint32_t& colour) {
  IZqModelResource* resource = instance.GetResource();
  // The fallback box stands on its origin, y from 0 to 1, so an instance without a known model
  // rests on its position instead of sinking halfway.
  min = {-0.5, 0, -0.5}, max = {0.5, 1, 0.5};
  colour = 0x808080;
  // Goes from the interface back to the host's object to learn its class. A model of neither class
  // keeps the unit box and grey.
  if (auto* db = resource ? Supports<IZqDBObject>(resource) : nullptr) {
    auto* host = TZqHostDBObject::FromSelf(db->GetSelf());
    if (auto* m = dynamic_cast<TZqHostThreeDeeModel*>(host)) {
      min = m->GetBoundsMin(), max = m->GetBoundsMax(), colour = m->Colour();
    } else if (auto* q = dynamic_cast<TZqHostQuakeIII*>(host)) {
      min = q->GetBoundsMin(), max = q->GetBoundsMax(), colour = q->Colour();
    }
  }
}

void DrawInstance(TZqHostModelInstance& instance, const TPropertyFeed& feed) {
  if (instance.Deleted() || !instance.GetVisible()) return;
  IZqModelResource* resource = instance.GetResource();
  feed.Instance(&instance, resource ? Supports<IZqDBObject>(resource) : nullptr);
  TPoint3D min, max;
  uint32_t colour = 0;
  ModelBox(instance, min, max, colour);
  const TPoint3D p = instance.GetPosition();
  // Without this scope the translation and rotations below would carry over to the next instance.
  TZqGLMatrixScope matrix;
  glTranslated(p.x, p.y, p.z);
  // OpenGL applies the last call to the vertices first: roll, then pitch, then yaw, then the move
  // to the position. Another order would turn the box about the wrong axes.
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

void ZqDrawHostScene(TZqHostProject& project, TZqOpenGL* view, const TZqHostRenderingProperties* properties) {
  const TPropertyFeed feed(view, properties);
  const bool plan = view->IsPlanView();
  // Saves what the drawing below changes, so the matching pop gives the caller its lighting,
  // colour and enable flags back.
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_TEXTURE_2D);
  // Without culling the faces show from both sides, and the order of the vertices above does not
  // matter.
  glDisable(GL_CULL_FACE);
  // Makes glColor set the lit material as well, so Colour works with and without lighting.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat noSpecular[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, noSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  if (plan) glDisable(GL_LIGHTING);

  feed.Instance(nullptr, nullptr);  // the terrain: the default values
  DrawTerrain(project.Terrain());
  TZqHostWorld& world = project.World();
  // DrawDisc sets no colour, so one call covers all the crossings.
  Colour(kRoadColour);
  for (const auto& crossing : world.Intersections()) {
    feed.Instance(crossing.get(), nullptr);
    DrawDisc(project.Terrain(), crossing->Centre(), crossing->Radius());
  }
  // Starts the count anew, so it covers this draw alone.
  Counts() = {};
  auto frustum = Create<TZqFrustum>();
  // Takes the view's matrices once for all the roads, so the view has to be set up before this
  // function is called.
  frustum->SetVisibleMatricies(view);
  // Reads every node of the terrain, so it is done once per draw and not once per road.
  const THeightRange terrain = TerrainRange(project.Terrain());
  for (const auto& road : world.Roads()) {
    feed.Road(road.get());
    DrawRoad(*road, *frustum, terrain);
  }
  for (TZqHostModelInstance* i : world.ModelInstances()) DrawInstance(*i, feed);
  for (TZqHostModelInstance* i : world.RoadsideInstances()) DrawInstance(*i, feed);
  for (TZqHostMovingObject* m : world.Movers()) DrawInstance(*m, feed);
  for (TZqHostCar* car : world.Cars())
    if (car->Trailer()) DrawInstance(*car->Trailer(), feed);
  // Texts keep their exact colour, which lighting would shade.
  glDisable(GL_LIGHTING);
  for (const auto& text : project.TextInstances()) {
    const TPoint3S p = text->GetPosition();
    Colour(text->Object().GetColour());
    ZqGLTextOut3D(p.x, p.y, p.z, text->Object().GetText());
  }
  glPopAttrib();

  // Comes after the pop, so custom objects start from the caller's state and not from the settings
  // above. The plan view leaves them out.
  if (!plan) project.CustomObjects().DrawAll(DrawModeType::dmNormal, view);
}

// Counts the stretches of all roads in the latest scene draw, whichever view it was for; 0 before
// the first.
int ZqLastRoadPiecesSent() { return Counts().roadPieces; }

namespace {

// A closed outline of scene points (x, z) in plan.
void PlanOutline(IZqPlanCanvas& canvas, const std::vector<TPoint3D>& points, double H) {
  if (points.empty()) return;
  // H minus z turns the axis over: with H at 100, a z of 30 goes to 70.
  canvas.DMoveTo(points.front().x, H - points.front().z);
  for (size_t i = 1; i < points.size(); ++i) canvas.DLineTo(points[i].x, H - points[i].z);
  canvas.DLineTo(points.front().x, H - points.front().z);
}

}  // namespace

void ZqDrawInstanceInPlan(TZqHostModelInstance& instance, IZqPlanCanvas& canvas, double H) {
  if (instance.Deleted() || !instance.GetVisible()) return;
  TPoint3D min, max;
  uint32_t colour = 0;
  ModelBox(instance, min, max, colour);
  const TPoint3D p = instance.GetPosition();
  // Only yaw counts in plan; pitch and roll are left out of the outline. At a yaw of pi/2 a corner
  // at model z = 1 lands one metre along +x.
  const double yaw = instance.GetYaw(), c = std::cos(yaw), s = std::sin(yaw);
  // Model x across and z along the heading, which faces (sin a, 0, cos a).
  auto corner = [&](double x, double z) { return TPoint3D{p.x + x * c + z * s, 0, p.z - x * s + z * c}; };
  PlanOutline(canvas, {corner(min.x, min.z), corner(max.x, min.z), corner(max.x, max.z), corner(min.x, max.z)}, H);
}

void ZqDrawRoadInPlan(const TZqHostRoad& road, IZqPlanCanvas& canvas, double H) {
  const double half = road.Width() / 2;
  // Both edges are gathered over all the pieces, so the road becomes one outline without lines
  // across it where pieces join.
  std::vector<TPoint3D> left, right;
  for (size_t piece = 0; piece < road.Pieces().size(); ++piece) {
    const double length = road.Pieces()[piece].Length;
    // Here s counts from the piece's start. A piece of 5 m is sampled at 0, 2, 4 and 5, so its end
    // is always included.
    for (double s = 0;; s = std::min(s + kPlanSample, length)) {
      TPoint3D centre;
      double heading = 0;
      road.CentreAt(piece, s, centre, heading);
      const TPoint3D r = Right(heading);
      right.push_back({centre.x + half * r.x, 0, centre.z + half * r.z});
      left.push_back({centre.x - half * r.x, 0, centre.z - half * r.z});
      if (s >= length) break;
    }
  }
  // Along the right edge and back along the left one.
  right.insert(right.end(), left.rbegin(), left.rend());
  PlanOutline(canvas, right, H);
}

void ZqDrawIntersectionInPlan(const TZqHostIntersection& crossing, IZqPlanCanvas& canvas, double H) {
  const TPoint3D c = crossing.Centre();
  std::vector<TPoint3D> points;
  // Stops at 47, because PlanOutline draws the closing line itself.
  for (int i = 0; i < 48; ++i) {
    const double a = 2 * std::numbers::pi * i / 48;
    points.push_back({c.x + crossing.Radius() * std::sin(a), 0, c.z + crossing.Radius() * std::cos(a)});
  }
  PlanOutline(canvas, points, H);
}

void ZqDrawHUDPicture(TZqOpenGL* view, IZqTexture& picture, const HUDImageDetailType& place) {
  picture.PrepareForView(view, nullptr);
  // Read after the preparation, which may be what gives the picture its texture. Name 0 means
  // there is none to draw.
  const GLuint name = picture.GetTextureName();
  if (!name) return;
  // The place is given in percent of the view: Left 25 in a view 800 wide is x = 200. The caller's
  // projection therefore has to be in view pixels.
  const double w = view->GetWidth() / 100.0, h = view->GetHeight() / 100.0;
  const double x0 = place.Left * w, x1 = place.Right * w, y0 = place.Top * h, y1 = place.Bottom * h;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // White leaves the picture's colours as they are under GL_MODULATE, so only its opacity changes.
  glColor4d(1, 1, 1, std::clamp(place.Alpha, 0.0, 1.0));
  // The texture holds the picture's bottom row first.
  glBegin(GL_QUADS);
  glTexCoord2d(0, 1);
  glVertex2d(x0, y0);
  glTexCoord2d(0, 0);
  glVertex2d(x0, y1);
  glTexCoord2d(1, 0);
  glVertex2d(x1, y1);
  glTexCoord2d(1, 1);
  glVertex2d(x1, y0);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
}

namespace {

// Collects the extent of what is drawn on it.
class TExtentCanvas final : public IZqPlanCanvas {
 public:
  // There is no canvas behind it: drawing code run over this class must keep to DMoveTo and
  // DLineTo.
  TZqCanvas* GetCanvas() override { return nullptr; }
  TPoint WorldToCanvas(double, double) const override { return {}; }
  void DMoveTo(double x, double y) override { Take(x, y); }
  void DLineTo(double x, double y) override { Take(x, y); }
  TColor GetBackgroundColor() const override { return clWhite; }

  bool any = false;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;

 private:
  void Take(double x, double y) {
    // The first point sets both bounds; otherwise points from 50 to 60 would give 0 to 60. The
    // flag is set last because both lines read it.
    xmin = any ? std::min(xmin, x) : x, xmax = any ? std::max(xmax, x) : x;
    ymin = any ? std::min(ymin, y) : y, ymax = any ? std::max(ymax, y) : y;
    any = true;
  }
};

// TColor keeps red in the low byte, so the outer bytes change places: 0x6b8e4e becomes 0x4e8e6b.
TColor ToColor(uint32_t rgb) { return static_cast<TColor>(((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)); }

class TZqHostPlanBackground final : public IZqPlanBackground {
 public:
  explicit TZqHostPlanBackground(TZqHostProject& project) : p_project(project) {}

  void Prepare(TZqPaintBox& box, int size) override {
    // At least one pixel, so the box never gets an empty or negative size.
    size = std::max(size, 1);
    box.SetBounds(box.GetLeft(), box.GetTop(), size, size);
    box.SetIndependentAxes(true);
    box.SetWorldRect(Area());
    const bool terrain = HasTerrain();
    box.SetBackgroundColor(terrain ? ToColor(kTerrainColour) : clWhite);
    box.Clear();
    // Remembered for Draw, which has to go by what this box was prepared with. Until the first
    // Prepare it is false and Draw does nothing.
    p_terrain = terrain;
  }

  void Draw(TZqPaintBox& box, TZqPaintBox& target) override {
    if (!p_terrain) return;
    const TDoubleRect& r = box.GetWorldRect();
    // Takes the least x with the greatest y, then the reverse, so the corners come out right
    // whichever way round the rectangle is stored.
    const TPoint a = target.WorldToCanvas(std::min(r.Left, r.Right), std::max(r.Top, r.Bottom));
    const TPoint b = target.WorldToCanvas(std::max(r.Left, r.Right), std::min(r.Top, r.Bottom));
    target.GetCanvas()->StretchDraw({a.X, a.Y, b.X, b.Y}, box.GetBitmap());
  }

 private:
  TZqHostProject& p_project;
  bool p_terrain = false;

  bool HasTerrain() {
    TZqHostTerrain& t = p_project.Terrain();
    return t.GetDistanceOfEastWest() > 0 && t.NorthSouthExtent() > 0;
  }

  TDoubleRect Area() {
    TZqHostTerrain& t = p_project.Terrain();
    // The order is top, left, bottom, right, with the larger plan y at the top.
    if (HasTerrain()) return {t.NorthSouthExtent(), 0, 0, t.GetDistanceOfEastWest()};
    TExtentCanvas extent;
    TZqHostWorld& world = p_project.World();
    const double H = world.PlanHeight();
    // The same functions that draw the plan measure it here, so the area fits what they would
    // draw, and hidden or deleted instances do not widen it.
    for (TZqHostModelInstance* i : world.ModelInstances()) ZqDrawInstanceInPlan(*i, extent, H);
    for (TZqHostModelInstance* i : world.RoadsideInstances()) ZqDrawInstanceInPlan(*i, extent, H);
    for (const auto& road : world.Roads()) ZqDrawRoadInPlan(*road, extent, H);
    for (const auto& crossing : world.Intersections()) ZqDrawIntersectionInPlan(*crossing, extent, H);
    // An extent without width or height cannot be scaled to the box, so it becomes a square of one
    // metre: a lone point at (5, 7) gives top 8, left 5, bottom 7, right 6.
    if (!extent.any || extent.xmax <= extent.xmin || extent.ymax <= extent.ymin) {
      const double x = extent.any ? extent.xmin : 0, y = extent.any ? extent.ymin : 0;
      return {y + 1, x, y, x + 1};
    }
    return {extent.ymax, extent.xmin, extent.ymin, extent.xmax};
  }
};

}  // namespace

// The background keeps a reference to the project and must not outlive it.
std::unique_ptr<IZqPlanBackground> ZqMakePlanBackground(TZqHostProject& project) {
  return std::make_unique<TZqHostPlanBackground>(project);
}
