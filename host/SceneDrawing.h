// The host's own scene in a view: terrain, roads and intersections, lane
// markings, the instances as boxes of their models' bounds, custom objects.
#pragma once

#include <memory>

class TZqHostProject;
class TZqOpenGL;
struct IZqTexture;
struct HUDImageDetailType;

// Draws the project's scene in the view's current matrices. A plan view
// draws it unlit from above; a 3D view lights it, without specular light.
// Roads are sent only in the stretches the view's frustum meets.
// With rendering properties enabled for the view, each instance, road and
// intersection hands the active program its nine values as the float
// array "renderingProperties" before it is drawn.
class TZqHostRenderingProperties;
void ZqDrawHostScene(TZqHostProject& project, TZqOpenGL* view, const TZqHostRenderingProperties* properties = nullptr);
// How many road pieces (stretches of up to 20 m) the last drawing sent.
int ZqLastRoadPiecesSent();

// ---- plan drawing for plug-ins' plan views: outlines in plan coordinates
// (x, plan y = H - z) in the canvas' pen colour.
class IZqPlanCanvas;
class TZqHostModelInstance;
class TZqHostRoad;
class TZqHostIntersection;
// The model's box turned by the heading; a unit box without a model.
void ZqDrawInstanceInPlan(TZqHostModelInstance& instance, IZqPlanCanvas& canvas, double H);
// Both edges along the road and its two ends.
void ZqDrawRoadInPlan(const TZqHostRoad& road, IZqPlanCanvas& canvas, double H);
// The intersection's circle.
void ZqDrawIntersectionInPlan(const TZqHostIntersection& crossing, IZqPlanCanvas& canvas, double H);

// The project seen from above: its area (the terrain's, x 0 to its width and
// plan y 0 to H; without terrain the extent of its objects) drawn unlit.
struct IZqPlanBackground;
std::unique_ptr<IZqPlanBackground> ZqMakePlanBackground(TZqHostProject& project);

// Draws a picture in a view's heads-up layer (pixels from the top left) over
// the place's per cents of the view, blended by its alpha (clamped to 0..1).
void ZqDrawHUDPicture(TZqOpenGL* view, IZqTexture& picture, const HUDImageDetailType& place);
