// A model with one cloud of a straight scanned road (61 profiles 5 m
// apart) and the stand-in host with a project, for the tests of the
// centre-line windows; host roads are added on demand.
#pragma once

#include <gtest/gtest.h>

#include "Roads.h"
#include "TestHost.h"
#include "World.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "pclRoadTestScan.h"

class pclRoadWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Roads");
    project = ZqMust(host->Project());
    scan.Profiles = 61;
    scan.Bend = 0;
    scan.Spacing = 5;
    model = Create<PointCloudModelClass>(nullptr);
    cloud = model->AppendNewPointCloud();
    cloud->SetName("scan");
    scan.FillCloud(*cloud);
  }
  void TearDown() override {
    model.reset();
    responder.CheckAllAnswered();
  }

  // A centre line on the cloud, traced from profile 1 when asked.
  PCLRoadClass* AddRoad(bool aTraced) {
    PCLRoadClass* road = model->AppendNewRoad(cloud);
    if (aTraced) {
      road->AddNewURPoint(cloud->GetPlane(1))->SetPointIndex(scan.Index(0, scan.Middle()));
      road->MakeCenterLine();
    }
    return road;
  }
  // A straight host road of 400 m with that name.
  IZqRoad* HostRoad(const std::string& aName) {
    return ZqMust(host->World())->AddRoad(aName, {0, 0, 0}, 0, {{400, 0}}, 2, 3.5);
  }
  static PVirtualNode Row(TBaseVirtualTree& aTree, int i) {
    PVirtualNode node = aTree.GetFirst();
    while (node && i-- > 1) node = aTree.GetNextSibling(node);
    return ZqMust(node, "row");
  }

  TZqTestHost host;
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
  TZqHostProject* project = nullptr;
  pclRoadTestScan scan;
  Owned<PointCloudModelClass> model;
  pclPointCloudProxyClass* cloud = nullptr;
};
