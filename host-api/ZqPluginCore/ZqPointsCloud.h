// Host-declared interfaces and records of the point-cloud plug-in, through
// which the host and other plug-ins reach its objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;
class TZqProgressDlg;
class ZqLinearTransformClass;
struct IZqPointsCloudObject;
struct IZqPclCustomObjectInstance;
struct IzqPclRegion;

// Which photograph frustums are drawn.
enum class pclFrustumShowingMethodType : uint8_t {
  _fsmCurrentLocationOnly,
  _fsmAllLocations,
};

// How a plane region is drawn: ordinal 0 a rectangle, 1 a circle.
enum class pclPlaneDrawingShapeType : uint8_t {
  _pdsRectangle,
  _pdsCircle,
};

// A draw callback that another plug-in sets on a point-cloud object.
using pclInfDrawEventType = std::function<void(IZqPointsCloudObject* aObject, TZqOpenGL* aOpenGL)>;

// Every persistent object of the point-cloud model. References are not
// counted: the object belongs to its owner in the model.
struct ZQ_API IZqPointsCloudObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5C35578D-B529-4EEE-9AEF-D0A3B134A1B8}");
  virtual TObject* GetSelf() = 0;
  virtual IZqPointsCloudObject* GetParent() = 0;  // nullptr for a top object
  virtual TGUID GetGUID() = 0;
  virtual pclInfDrawEventType GetOnDraw() = 0;
  virtual void SetOnDraw(pclInfDrawEventType aEvent) = 0;
};

// The view settings that drawing obeys.
struct ZQ_API IZqPclViewSetting : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{F11F62F3-5CDD-4580-9F6A-32B87D72A117}");
  virtual double GetPointSize() = 0;
  virtual void SetPointSize(double aValue) = 0;
  virtual double GetPointParameterA() = 0;
  virtual void SetPointParameterA(double aValue) = 0;
  virtual double GetPointParameterB() = 0;
  virtual void SetPointParameterB(double aValue) = 0;
  virtual double GetPointParameterC() = 0;
  virtual void SetPointParameterC(double aValue) = 0;
  virtual bool GetLighting() = 0;
  virtual void SetLighting(bool aValue) = 0;
  // Copies point size, the three attenuation terms and the lighting flag.
  virtual void Assign(IZqPclViewSetting* aSource) = 0;
};

// ---------------------------------------------------------------- cloud nodes

// A point of a cloud as other plug-ins hand it over or receive it.
struct ZQ_API PCLPointAndColorType {
  TPoint3D Point;
  TColor3B Color;
};

// The text layout of a point file as other plug-ins give it. The two
// enumerations match the plug-in's own, member for member.
enum class pclCoordinateSystemExType : uint8_t { _csLeftHanded, _csRightHanded };
enum class pclSeparatorExType : uint8_t { _stSPACE, _stCOMMA, _stPERIOD, _stTAB };

struct ZQ_API pclFileFormatExType {
  pclCoordinateSystemExType CoordinateSystem = pclCoordinateSystemExType::_csLeftHanded;
  int32_t ColOrder[6] = {1, 2, 3, 4, 5, 6};  // columns of x, y, z, red, green, blue
  pclSeparatorExType Separator = pclSeparatorExType::_stCOMMA;
  bool UnderflowProcessing = false;
  double ColorStrengthMin = 0;
  double ColorStrengthMax = 255;
  TPoint3D ScaleFactor{1, 1, 1};
};

// Called for each point a search finds: the cloud, the point in scene
// coordinates with its colour, and the caller's data. False stops the search.
using pclHitPointCallbackProc =
    std::function<bool(TObject* aSender, const PCLPointAndColorType& aPoint, void* aData)>;

// One point cloud. Point indexes start at 0; angles are radians. References
// are not counted: the cloud belongs to its model.
struct ZQ_API IZqPointsCloudNode : virtual IZqPointsCloudObject {
  static constexpr TGUID IID = TGUID::Parse("{423EE03D-9837-4610-AE76-95BBD201D409}");
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& aName) = 0;
  // Placement in the scene.
  virtual TPoint3D infGetOrigin() = 0;
  virtual void infSetOrigin(const TPoint3D& aOrigin) = 0;
  virtual double infGetAngle() = 0;  // yaw
  virtual void infSetAngle(double aRadians) = 0;
  virtual double infGetRollAngle() = 0;
  virtual void infSetRollAngle(double aRadians) = 0;
  virtual double infGetPitchAngle() = 0;
  virtual void infSetPitchAngle(double aRadians) = 0;
  virtual TPoint3D infGetScale() = 0;
  virtual void infSetScale(const TPoint3D& aScale) = 0;
  // Extra translation and scale applied when drawing only.
  virtual TPoint3D GetPointOffset() = 0;
  virtual void SetPointOffset(const TPoint3D& aOffset) = 0;
  virtual TPoint3D GetPointScale() = 0;
  virtual void SetPointScale(const TPoint3D& aScale) = 0;
  virtual bool infGetViewing() = 0;
  virtual void infSetViewing(bool aValue) = 0;
  virtual double infGetGPSTimeMin() = 0;
  virtual double infGetGPSTimeMax() = 0;
  // Points: the stored ones when loaded, else the count the file gave.
  virtual int32_t infGetNumberOfPoints() = 0;
  virtual TPoint3D infGetPoint(int32_t aIndex) = 0;  // the cloud's own coordinates
  virtual uint32_t infGetColor(int32_t aIndex) = 0;  // red + 256 green + 65536 blue
  virtual bool GetHasInstance() = 0;
  virtual void infClear() = 0;
  // Replace the points; magenta where no colour is given.
  virtual void infLoadPoints(const std::vector<TPoint3D>& aPoints) = 0;
  virtual void infLoadPointAndColors(const std::vector<PCLPointAndColorType>& aPoints) = 0;
  virtual void infLoadPointsFromFile(const std::string& aFilename, bool aShowProgress) = 0;
  virtual void infLoadPointsFromFileEx(const std::string& aFilename, const pclFileFormatExType& aFormat,
                                       bool aShowProgress) = 0;
  virtual void infSavePointsFromFileEx(const std::string& aFilename, const pclFileFormatExType& aFormat,
                                       bool aFlag) = 0;
  // Adding points one by one, between Begin and End.
  virtual void BeginAddPoint(const TDoubleVolume& aVolume) = 0;
  virtual void infAddPoint(const PCLPointAndColorType& aPoint) = 0;
  virtual void EndAddPoint() = 0;
  // Reads the cloud's file now; aProgress may be nullptr.
  virtual bool EnsureRealSubject(TZqProgressDlg* aProgress) = 0;
  // The cloud's own coordinates to the scene and back.
  virtual TPoint3D infTrunsform(const TPoint3D& aPoint) = 0;
  virtual TPoint3D infUnTrunsform(const TPoint3D& aPoint) = 0;
  virtual void infAssignCoordinateSystem(IZqPclCustomObjectInstance* anInstance) = 0;
  virtual void infApplyRotateOn(ZqLinearTransformClass* aTransform, const TPoint3D& anAxis, double anAngle) = 0;
  virtual void infApplyTranslateOn(ZqLinearTransformClass* aTransform, double dx, double dy, double dz) = 0;
  virtual void infConvertToTerrainPatch(bool aReduction, float anAccuracy, bool aCheckRange,
                                        const TDoubleRect& aRange, bool aShowProgress) = 0;
  virtual bool infSearchPointsBy(IzqPclRegion* aRegion, pclHitPointCallbackProc aHitPointCallbackProc,
                                 void* aData) = 0;
  // aHighestIndex: the last index of aRegions to take.
  virtual bool infSearchPointsEx(const std::vector<IzqPclRegion*>& aRegions, int32_t aHighestIndex,
                                 pclHitPointCallbackProc aHitPointCallbackProc, void* aData) = 0;
  // Places the cloud on a scene volume and answers the volume its store is
  // to be made with.
  virtual TDoubleVolume infSetPositionFromGlobalVolume(const TDoubleVolume& aVolume) = 0;
};

// ---------------------------------------------------------------- loading clouds

// What a load event reports.
enum class pclEventType : uint8_t {
  _etLoadPointCloud,  // a point cloud was loaded
  _etInfoMessage,     // the readers' messages, once at the end
};

// An event of a cloud load, as other plug-ins that load clouds through the
// model see it. It lives for the one callback call it is passed to.
struct ZQ_API IZqPclEvent : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{0211A95F-E057-4E4D-8958-7753C589BC1E}");
  virtual pclEventType GetTypeOfEvent() = 0;
};

// The event of one loaded cloud: the file name the loader was handed and the
// new cloud.
struct ZQ_API IZqPclLoadPointCloudEvent : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{1926F00E-FD90-4636-A658-5E34E7697F26}");
  virtual std::string GetFilename() = 0;
  virtual IZqPointsCloudNode* GetNode() = 0;
};

// What another plug-in hands the model to hear of a load's events.
using pclInfLoadLoadPointCloudEventType = std::function<void(IZqPclEvent* aEvent)>;

// Places newly loaded clouds in the open project: clouds inside the
// project's terrain at their own coordinates, the others moved together onto
// the terrain's centre. References are not counted.
struct ZQ_API IZqPclPositionInitiator : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6D3B7D0E-9D07-4D64-83EA-0AE1B2B5B9CD}");
  virtual void _infClearNodes() = 0;
  virtual void _infAddNode(IZqPointsCloudNode* aNode) = 0;
  virtual void _infExecure() = 0;
};
