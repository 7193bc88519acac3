// Host-declared interface of the point-cloud plug-in's model, through which
// the host, other plug-ins and the model's own scene objects reach it, and
// the listener interface through which the plug-in tells other plug-ins of
// changes to it. References are not counted: the plug-in owns its model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqPclRegions.h"
#include "ZqPluginCore/ZqPclSceneObjects.h"
#include "ZqPluginCore/ZqPointsCloud.h"

class TZqOpenGL;
class TZqCanvas;
struct TRect;
struct IZqPclPictureLocation;
struct IZqPclPhotoProxy;

// A picture of the model (photograph, street map): its camera geometry, and
// a decoded image loaded only when pixels are needed. Angles in radians.
struct ZQ_API IZqPclCustomPictureProxy : virtual IZqPointsCloudObject {
  static constexpr TGUID IID = TGUID::Parse("{97F97253-50DC-4CD0-BDDC-49D0AA7DE157}");
  // Whether the image is loaded now; does not load it.
  virtual bool infGetHasInstance() = 0;
  virtual double infGetFOV_H() = 0;
  virtual double infGetFOV_V() = 0;
  virtual double infGetYaw() = 0;
  virtual double infGetPitch() = 0;
  virtual void infSetFOV_H(double aValue) = 0;
  virtual void infSetFOV_V(double aValue) = 0;
  virtual void infSetYaw(double aValue) = 0;
  virtual void infSetPitch(double aValue) = 0;
  virtual void infStretchDraw(TZqCanvas* aCanvas, const TRect& aRect) = 0;
  // The largest rectangle of the picture's aspect centred in aRect.
  virtual TRect infGetStretchRect(const TRect& aRect) = 0;
  virtual void infNeedInstance() = 0;
};

// A photograph's camera frustum in scene coordinates; owned by its photo.
struct ZQ_API IZqPclFrustum : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{665B4E16-2E94-4E90-B5CE-A0D57710481C}");
  virtual double infGetNearDistance() = 0;
  virtual double infGetFarDistance() = 0;
  virtual void infSetNearDistance(double aValue) = 0;
  virtual void infSetFarDistance(double aValue) = 0;
  virtual bool infInside(const TPoint3D& aPoint) = 0;
  // (0, 0) the photo's top left, (1, 1) its bottom right; -1 outside.
  virtual TDoublePoint infGetProjectUV(const TPoint3D& aPoint) = 0;
  virtual TPoint3D infTransform(const TPoint3D& aPoint) = 0;
  virtual TPoint3D infUnTransform(const TPoint3D& aPoint) = 0;
};

struct ZQ_API IZqPclPhotoProxy : virtual IZqPclCustomPictureProxy {
  static constexpr TGUID IID = TGUID::Parse("{2D2DF0A5-B9BB-4DC8-8AC6-1FA2A40463EF}");
  virtual std::string infGetFilename() = 0;
  virtual int32_t infGetWidth() = 0;
  virtual int32_t infGetHeight() = 0;
  virtual IZqPclFrustum* infGetFrustum() = 0;
  virtual void infSetFilename(const std::string& aValue) = 0;
};

// A shooting location that lists the pictures taken there.
struct ZQ_API IZqPclPictureLocation : virtual IZqPclCustomObjectInstance {
  static constexpr TGUID IID = TGUID::Parse("{C24C6297-0D45-4060-BB25-B790D0B64DC0}");
};

// The model's lists are indexed from 1.
struct ZQ_API IZqPointsCloudModel : virtual IZqPointsCloudObject {
  static constexpr TGUID IID = TGUID::Parse("{B12A5280-2CCC-445A-87DA-29A7E7B652B7}");
  // The render context the model hands to everything it draws.
  virtual IZqPclRenderOption* infGetRenderOption() = 0;
  virtual IZqPclViewSetting* infGetViewSetting() = 0;
  virtual int32_t infGetNumberOfNodes() = 0;
  virtual int32_t infGetNumberOfRegions() = 0;
  virtual int32_t infGetNumberOfLocations() = 0;
  virtual int32_t infGetNumberOfPictureProxies() = 0;
  virtual IZqPointsCloudNode* infGetNode(int32_t i) = 0;
  virtual IzqPclRegion* infGetRegion(int32_t i) = 0;
  virtual IZqPclPictureLocation* infGetLocation(int32_t i) = 0;
  // nullptr for a picture that is not a photograph.
  virtual IZqPclPhotoProxy* infGetPictureProxy(int32_t i) = 0;
  // Moves the object from this model into aModel; false when it is not this
  // model's (or cannot leave it). No listener hears of it.
  virtual bool infExportNode(IZqPointsCloudNode* aNode, IZqPointsCloudModel* aModel) = 0;
  virtual bool infExportPictureLocation(IZqPclPictureLocation* aLocation, IZqPointsCloudModel* aModel) = 0;
  virtual bool infExportPhotoProxy(IZqPclPhotoProxy* aPhoto, IZqPointsCloudModel* aModel) = 0;
  // Loads each file as a new cloud and places the new clouds; the events
  // (IZqPclEvent) report each loaded cloud and, at the end, the readers'
  // messages. Answers the number of clouds loaded.
  virtual int32_t infLoadPointCloudFromFiles(const std::vector<std::string>& aFiles,
                                             pclInfLoadLoadPointCloudEventType aEventProc) = 0;
  virtual IZqPointsCloudNode* infAppendNewNode() = 0;
  // False when the node is not this model's or is still in use there (a
  // road traced on it, a section or reference point on its scan planes).
  virtual bool infDeleteNode(IZqPointsCloudNode* aNode) = 0;
  // 0 when the node is not this model's.
  virtual int32_t infIndexOfNode(IZqPointsCloudNode* aNode) = 0;
  virtual IZqPointsCloudNode* infFindNodeFor(const TGUID& aGUID) = 0;
  virtual IZqPclPictureLocation* infAddNewPictureLocation() = 0;
  virtual void infDeletePictureLocation(IZqPclPictureLocation* aLocation) = 0;
  virtual IZqPclPictureLocation* infFindPictureLocation(const TGUID& aGUID) = 0;
  virtual IZqPclPhotoProxy* infAddNewPhotoProxy(IZqPclPictureLocation* aLocation) = 0;
  virtual void infDeletePhotoProxy(IZqPclPhotoProxy* aPhoto) = 0;
  virtual IZqPclPhotoProxy* infFindPictureProxy(const TGUID& aGUID) = 0;
  virtual IZqPclRectangleRegion* infAddNewRectangleRegion() = 0;
  virtual IZqPclBoxRegion* infAddNewBoxRegion() = 0;
  virtual IZqPclPlaneRegion* infAddNewPlaneRegion() = 0;
  virtual IZqPclSphereRegion* infAddNewSphereRegion() = 0;
  virtual IZqPclCylinderRegion* infAddNewCylinderRegion() = 0;
  virtual void infDeleteRegion(IzqPclRegion* aRegion) = 0;
  // The points of every cloud inside the region (inside every region).
  virtual bool infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                                 void* aData) = 0;
  virtual bool infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                                 pclHitPointCallbackProc aHitPointCallbackProc, void* aData) = 0;
  // Draws the model into the view whose GL context is current.
  virtual void infRender(TZqOpenGL* aOpenGL) = 0;
};

// What a point-cloud listener is told.
enum class pclListenerCodeType : uint8_t {
  _plcPluginLoaded = 0,
  _plcPluginUnloading = 1,
  _plcModelChanging = 2,   // the current model, or none
  _plcModelChanged = 3,    // the new model, or none
  _plcNodeAdded = 4,       // the cloud, after it was added
  _plcNodeDeleting = 5,    // the cloud, before it is deleted
};

// Implemented by objects of other plug-ins that the host lists for this
// interface (IZqApplicationServices::GetObjectsSupporting).
struct ZQ_API IZqPointsCloudListener : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{75088E1C-7149-46A9-9AD8-C076C95D80FC}");
  // aObject may be nullptr.
  virtual void infPointsCloudNotify(pclListenerCodeType aCode, IZqPointsCloudObject* aObject) = 0;
};

// The point-cloud plug-in's object, as the host lists it for other plug-ins.
struct ZQ_API IZqPointsCloudPlugin : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{87AA5E46-1E59-4C4B-9641-83B8DBE778E0}");
  // The open project's model; nullptr while there is none.
  virtual IZqPointsCloudModel* _infGetModel() = 0;
  // The placement of that model's new clouds; nullptr while there is no model.
  virtual IZqPclPositionInitiator* _infGetPositionInitiator() = 0;
  // A new, empty model that the caller owns (free it through GetSelf).
  virtual IZqPointsCloudModel* _infCreateNewModel() = 0;
};
