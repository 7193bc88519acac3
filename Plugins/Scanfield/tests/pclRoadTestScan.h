// A generated mobile-mapping scan of a road with a known centre, for the
// centre-line tests and benchmark: a scanner head drives along a bend of the
// cloud's ground plane (z up) and sweeps an arc of the road below it in the
// plane across its path, once per profile. The road's centre on a profile
// is the arc's lowest point, straight below the head.
#pragma once

#include <cmath>
#include <vector>

#include "model/pclPointCloudProxy.h"
#include "ZqCore/ZqGeometry.h"

struct pclRoadTestScan {
  int Profiles = 60;
  int PointsPerProfile = 61;  // odd: the middle one lies on the centre
  double Spacing = 0.5;       // metres driven between profiles
  double Bend = 150;          // radius of the path, metres; 0 for straight
  double Radius = 5;          // of the swept arc
  double Height = 2;          // of the head

  double Along(int k) const { return Spacing * k; }
  TPoint3D Direction(int k) const {
    if (Bend == 0) return {1, 0, 0};
    const double a = Along(k) / Bend;
    return {std::cos(a), std::sin(a), 0};
  }
  TPoint3D Head(int k) const {
    if (Bend == 0) return {Along(k), 0, Height};
    const double a = Along(k) / Bend;
    return {Bend * std::sin(a), Bend * (1 - std::cos(a)), Height};
  }
  TPoint3D Across(int k) const { return Normalise(CrossProduct({0, 0, 1}, Direction(k))); }
  TPoint3D Up(int k) const { return CrossProduct(Direction(k), Across(k)); }
  TPoint3D Point(int k, int j) const {
    const double a = DegToRad(200 + 140.0 * j / (PointsPerProfile - 1));
    return Head(k) + Across(k) * (Radius * std::cos(a)) + Up(k) * (Radius * std::sin(a));
  }
  TPoint3D Centre(int k) const { return Head(k) - Up(k) * Radius; }
  int Middle() const { return (PointsPerProfile - 1) / 2; }
  int Index(int k, int j) const { return k * PointsPerProfile + j; }

  std::vector<PCLPointAndColorType> Points() const {
    std::vector<PCLPointAndColorType> points;
    points.reserve(static_cast<size_t>(Profiles) * static_cast<size_t>(PointsPerProfile));
    for (int k = 0; k < Profiles; ++k)
      for (int j = 0; j < PointsPerProfile; ++j)
        points.push_back({Point(k, j), {static_cast<uint8_t>(k % 256), static_cast<uint8_t>(j % 256), 200}});
    return points;
  }
  // The points as a flat mobile-mapping cloud of aParent, cut into planes.
  Owned<pclPointCloudProxyClass> MakeCloud(pclDBObjectClass* aParent = nullptr) const {
    auto cloud = Create<pclPointCloudProxyClass>(aParent);
    FillCloud(*cloud);
    return cloud;
  }
  void FillCloud(pclPointCloudProxyClass& aCloud) const {
    pclFileFormatDataType format = aCloud.GetFileFormat();
    format.ScaningMethod = pclScaningMethodType::_scMMS;
    aCloud.SetFileFormat(format);
    aCloud.infLoadPointAndColors(Points());
  }
};
