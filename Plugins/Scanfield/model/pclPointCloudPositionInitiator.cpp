/*
 * Computes scene origins for a batch of clouds from their raw bounds and centroids and from the
 * extent of the project's terrain. The project is fetched once, at construction, so one opened
 * later is not seen by this object. Placing takes two passes, because the centre of the whole
 * batch must be known before a cloud outside the terrain can be moved.
 */
#include "model/pclPointCloudPositionInitiator.h"

#include "ZqCore/ZqBoundingVolume.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTerrain.h"
#include "model/pclPointCloudProxy.h"

void pclPointCloudPositionInitiatorClass::AfterConstruction() {
  TObject::AfterConstruction();
  p_Project = ZqOpenProject();
  p_Converter = Create<pclPositionConverterClass>(p_Project);
}

void pclPointCloudPositionInitiatorClass::BeforeDestruction() {
  p_Proxies.clear();
  p_Converter.reset();
  TObject::BeforeDestruction();
}

int32_t pclPointCloudPositionInitiatorClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqUnknown, IZqPclPositionInitiator>(this, aIID, aOut)) return S_OK;
  *aOut = nullptr;
  return E_NOINTERFACE;
}

void pclPointCloudPositionInitiatorClass::AddProxy(pclPointCloudProxyClass* aCloud) {
  ZQ_ASSERT(aCloud != nullptr);
  p_Proxies.push_back(aCloud);
}

void pclPointCloudPositionInitiatorClass::_infAddNode(IZqPointsCloudNode* aNode) {
  if (!aNode) return;
  if (auto* cloud = dynamic_cast<pclPointCloudProxyClass*>(aNode->GetSelf())) AddProxy(cloud);
}

void pclPointCloudPositionInitiatorClass::Execure() {
  if (p_Proxies.empty() || !p_Project) return;
  IZqCoordinateSystemOption* option = p_Project->GetCoordinateSystemOption();
  IZqTerrain* terrain = p_Project->GetTerrain();
  if (!option || !terrain) return;
  // The world offsets are the terrain's low corner in raw coordinates, oz for northing and ox for
  // easting; the converter is given easting first, hence the swapped L.y, L.x below.
  const double ox = option->GetWorldOffsetX(), oz = option->GetWorldOffsetZ();
  const double tN = terrain->GetDistanceOfNorthEast(), tE = terrain->GetDistanceOfEastWest();
  // Raw coordinates: x is the northing, y the easting, z the height.
  const TPoint3D C{oz + tN / 2, ox + tE / 2, 0};

  auto batch = Create<ZqBoundingVolumeCalculatorClass>();
  for (pclPointCloudProxyClass* cloud : p_Proxies) {
    const TDoubleVolume& v = cloud->GetLawVolume();
    batch->AddPoint(TPoint3D{v.x1, v.y1, v.z1});
    batch->AddPoint(TPoint3D{v.x2, v.y2, v.z2});
  }
  const TPoint3D G = batch->GetCentroid();

  const pclPositionConverterClass& converter = *p_Converter;
  for (pclPointCloudProxyClass* cloud : p_Proxies) {
    const TPoint3D& L = cloud->GetLawCentroid();
    const pclFileFormatDataType& format = cloud->GetFileFormat();
    const bool centred = format.UnderflowProcessing;
    const double h =
        format.CoordinateSystem == pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem ? L.z : -L.z;
    TPoint3D origin;
    if (oz <= L.x && L.x <= oz + tN && ox <= L.y && L.y <= ox + tE) {
      // Plane (0, 0) for points that keep their raw coordinates; the
      // centroid itself for centred points.
      origin = centred ? converter.ENtoDPos({L.y, L.x}, 0) : converter.LOCALtoDPos({-ox, -oz}, 0);
    } else {
      // With C.x = 5000, G.x = 200 and centroids at 100 and 300, centred clouds get northings 4900
      // and 5100. Uncentred ones both get C - L + (L - G) = 4800, one common shift, since their
      // points still carry the raw coordinates.
      const TPoint3D d{L.x - G.x, -(L.y - G.y), L.z - G.z};
      origin = centred ? converter.ENtoDPos({C.y - d.y, C.x + d.x}, 0)
                       : converter.ENtoDPos({C.y - L.y - d.y, C.x - L.x + d.x}, 0);
    }
    if (centred) origin.y = h;
    cloud->SetOrigin(origin);
  }
}
