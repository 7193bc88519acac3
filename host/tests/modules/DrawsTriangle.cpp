// A plug-in that draws a red triangle around the scene origin and white
// text in the heads-up layer of every 3D view.
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLText.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"

namespace {

// Draws when the host calls in through IZqOpenGLPlugin, with one method for the scene and one for
// the heads-up layer. SetupCamera is empty, so the camera stays as the host set it. The exported
// load and unload functions work on one object at file scope.
class TDrawsTriangle : public TZqPluginClass, public IZqOpenGLPlugin {
 public:
  IZqApplicationServices* Services() const { return theApplicationServices; }
  int32_t QueryInterface(const TGUID& iid, void** out) override {
    // Other ids go on to the base class, which does not know the drawing interface.
    if (AnswerInterface<IZqOpenGLPlugin>(this, iid, out)) return S_OK;
    return TZqPluginClass::QueryInterface(iid, out);
  }
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  void SetupCamera(TZqOpenGL*, ViewType) override {}
  void PaintScene(TZqOpenGL*, ViewType) override {
    // With lighting on, fixed-function OpenGL normally takes colours from material and lights, not
    // from glColor.
    glDisable(GL_LIGHTING);
    glColor3ub(255, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex3d(-1, -1, 0);
    glVertex3d(1, -1, 0);
    glVertex3d(0, 1, 0);
    glEnd();
  }
  void PaintHUD(TZqOpenGL*, ViewType) override {
    glColor3ub(255, 255, 255);
    ZqGLTextOut(10, 10, "HELLO");
  }
};

Owned<TDrawsTriangle> object;

}  // namespace

ZQ_PLUGIN_EXPORT void RegisterZqPlugin(std::string& name, std::string& id, std::string& version,
                                       std::string& vendor) {
  name = id = "DrawsTriangle";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}
ZQ_PLUGIN_EXPORT void LoadPlugin() { LoadPluginObject(object); }
ZQ_PLUGIN_EXPORT void UnloadPlugin() { UnloadPluginObject(object); }
