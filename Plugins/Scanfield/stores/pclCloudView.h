// A placed point cloud as the stores, regions, scan planes and the
// terrain-patch builder see it: its store, its points and colours, and the
// frame that carries its own coordinates into the scene. The point-cloud
// object implements it; those folders reach the cloud through nothing else.
#pragma once

#include <cstdint>

#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPointsCloud.h"
#include "stores/pclCustomPoints.h"
#include "stores/pclOctree.h"

class pclCloudViewClass {
 public:
  // The cloud as the host's callbacks name it.
  virtual TObject* HostObject() = 0;
  virtual bool GetViewing() const = 0;
  // The store of the loaded points; nullptr while they are not loaded.
  virtual pclCustomPointsClass* GetInstance() const = 0;
  // The leaves of an octree store; nullptr for a flat store or no store.
  virtual Owned<pclOctreeLeafIteratorClass> GetOctreeLeafIterator() const = 0;
  virtual int GetNumberOfPoints() = 0;
  // i from 0; the cloud must be loaded.
  virtual GLPointType3 GetPoint(int i) = 0;
  virtual TColor3B GetPixel(int i) = 0;
  virtual TDoubleVolume GetVolume() const = 0;

  virtual const TPoint3D& GetScale() const = 0;
  virtual TPoint3D GetPointOffset() = 0;
  virtual TPoint3D GetPointScale() = 0;
  // The cloud's own coordinates to the scene.
  virtual TPoint3D Trunsform(const TPoint3D& aPoint) = 0;
  // Multiplies the GL matrix by the cloud's placement.
  virtual void TransformOpenGL() = 0;
  // What the last draw recorded: model-view and projection matrices and the
  // viewport.
  virtual void GetPickMatrix(double (&aModelMatrix)[16], double (&aProjMatrix)[16],
                             int32_t (&aViewport)[4]) const = 0;

 protected:
  ~pclCloudViewClass() = default;
};
