// The host's own scene in a view: terrain, roads and intersections, lane
// markings, the instances as boxes of their models' bounds, custom objects.
#pragma once

class TZqHostProject;
class TZqOpenGL;

// Draws the project's scene in the view's current matrices. A plan view
// draws it unlit from above; a 3D view lights it, without specular light.
// Roads are sent only in the stretches the view's frustum meets.
void ZqDrawHostScene(TZqHostProject& project, TZqOpenGL* view);
// How many road pieces (stretches of up to 20 m) the last drawing sent.
int ZqLastRoadPiecesSent();
