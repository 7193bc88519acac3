// Places a batch of newly loaded clouds in the project: a cloud whose raw
// centroid lies inside the project's terrain goes to its true position; the
// others are moved together, so that the centre of the whole batch lands on
// the centre of the terrain and they keep their places relative to it.
#pragma once

#include <vector>

#include "Utils/pclPositionConverter.h"
#include "ZqPluginCore/ZqPointsCloud.h"

class pclPointCloudProxyClass;

class pclPointCloudPositionInitiatorClass : public TObject, public virtual IZqPclPositionInitiator {
 public:
  // Takes the project open now (none is allowed: nothing is placed then).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  // The clouds to place, not owned.
  void ClearProxies() { p_Proxies.clear(); }
  void AddProxy(pclPointCloudProxyClass* aCloud);
  const std::vector<pclPointCloudProxyClass*>& Proxies() const { return p_Proxies; }
  // Sets the origin of every cloud handed in; angles and scale stay. Without
  // a project, its coordinate-system option or its terrain the clouds stay
  // where they are.
  void Execure();

  pclPositionConverterClass& Converter() const { return *p_Converter; }

  void _infClearNodes() override { ClearProxies(); }
  // A node that is not a cloud of this plug-in is ignored.
  void _infAddNode(IZqPointsCloudNode* aNode) override;
  void _infExecure() override { Execure(); }

 private:
  std::vector<pclPointCloudProxyClass*> p_Proxies;
  IZqProjectForRoad* p_Project = nullptr;
  Owned<pclPositionConverterClass> p_Converter;
};
