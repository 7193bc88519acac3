// Pictures of the point-cloud model. Each is split in two: a persistent
// proxy, saved with the project, with the camera geometry, the location
// it was taken from and its tag; and a loaded picture (decoded image,
// texture, colour lookup) that exists only while the picture cache keeps
// it. The model's collection of proxies owns them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Vcl/VclTypes.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPclModel.h"
#include "core/PointCloudUtils.h"
#include "core/pclDBObject.h"

class TZqCanvas;
class pclColorFilterClass;
class pclCustomPictureClass;
class pclCustomPictureProxyClass;
class pclCustomPictureTagClass;
class pclMessageClass;
class pclPictureModelClass;
class pclRenderOptionClass;
class pclShootingLocationClass;

// The kind of loaded picture a proxy makes: constructs one for the proxy.
using pclCustomPictureClassReference = Owned<pclCustomPictureClass> (*)(pclCustomPictureProxyClass* aProxy);

template <class T>
pclCustomPictureClassReference pclPictureClassOf() {
  return [](pclCustomPictureProxyClass* aProxy) -> Owned<pclCustomPictureClass> { return Create<T>(aProxy); };
}

// A decoded picture; made, counted and freed by the picture cache.
class pclCustomPictureClass : public TObject {
 public:
  explicit pclCustomPictureClass(pclCustomPictureProxyClass* aProxy) : p_Proxy(aProxy) {}

  pclCustomPictureProxyClass* Proxy() const { return p_Proxy; }

  // Red, green and blue where the scene point falls, weight 0.
  virtual TColor3BA DoGetColor(const TPoint3D& aPoint) = 0;
  virtual void DoStretchDraw(TZqCanvas& aCanvas, const TRect& aRect) = 0;
  // Bytes counted against the cache.
  virtual int GetMemorySize() { return 8; }
  virtual int GetImageWidth() = 0;
  virtual int GetImageHeight() = 0;

 private:
  pclCustomPictureProxyClass* p_Proxy;  // not owned
};

class pclCustomPictureProxyClass : public pclDBObjectClass, public virtual IZqPclCustomPictureProxy {
  PCL_DB_CLASS(pclCustomPictureProxyClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  // Drops the location binding, then hands the loaded picture to the cache.
  void BeforeDestruction() override;

  // "FOV", "vFOV", "Yaw", "Pitch"; references "Location" and "Tag".
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;

  double FOV() const { return FSaveData.FOV; }
  double vFOV() const { return FSaveData.vFOV; }
  double Yaw() const { return FSaveData.Yaw; }
  double Pitch() const { return FSaveData.Pitch; }
  // A different value (a NaN always differs) is stored, then
  // DoChangePositionProperty; the same value changes nothing.
  void SetFOV(double aValue);
  void SetvFOV(double aValue);
  void SetYaw(double aValue);
  void SetPitch(double aValue);

  pclShootingLocationClass* Location() const { return p_Location; }
  // Moves the location listener from the old location to the new one; the
  // picture also leaves the old location's list of pictures.
  void SetLocation(pclShootingLocationClass* aLocation);
  pclCustomPictureTagClass* Tag() const { return p_Tag; }
  void SetTag(pclCustomPictureTagClass* aTag) { p_Tag = aTag; }
  pclColorFilterClass* ColorFilter() const { return p_ColorFilter; }
  void SetColorFilter(pclColorFilterClass* aFilter) { p_ColorFilter = aFilter; }

  // The loaded picture, loading it first (through the cache) when there is
  // none. Errors of the load pass on, leaving no picture.
  pclCustomPictureClass* GetInstance();
  bool HasInstance() const { return p_Instance != nullptr; }
  // The cache freed the loaded picture.
  void DisappearInstance() { p_Instance = nullptr; }

  TColor3BA GetColor(const TPoint3D& aPoint);
  void StretchDraw(TZqCanvas& aCanvas, const TRect& aRect);
  // The largest rectangle of the picture's aspect centred in aRect.
  TRect GetStretchRect(const TRect& aRect);

  bool Validate(pclMessageClass* aMsg) { return DoValidate(aMsg); }
  bool IsContain(const TPoint3D& aPoint) { return DoIsContain(aPoint); }
  double GetDistanceTo(const TPoint3D& aPoint) { return DoGetDistanceTo(aPoint); }
  double CalculateND(const TPoint3D& aPoint) { return DoCalculateND(aPoint); }
  double CalculateNL(const TPoint3D& aPoint) { return DoCalculateNL(aPoint); }
  void RenderOpenGL(pclRenderOptionClass* aOption) { DoRenderOpenGL(aOption); }

  // ------------------------------------------------------------ the kind's part

  virtual pclProjectionType GetProjection() = 0;
  virtual pclCustomPictureClassReference GetInstanceClass() = 0;
  virtual double GetAspectRatio() = 0;
  virtual bool DoValidate(pclMessageClass* aMsg) = 0;
  virtual bool DoIsContain(const TPoint3D& aPoint) = 0;
  // From the location's position.
  virtual double DoGetDistanceTo(const TPoint3D& aPoint);
  virtual double DoCalculateND(const TPoint3D& aPoint) = 0;
  virtual double DoCalculateNL(const TPoint3D& aPoint) = 0;
  virtual void DoChangePositionProperty() {}
  virtual void DoLocationNotify(TObject* aSender) { (void)aSender; }
  virtual void DoRenderOpenGL(pclRenderOptionClass* aOption) { (void)aOption; }
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual TPoint3D GetCentroid() = 0;
  virtual double GetRadius() = 0;
  // Fills a freshly made loaded picture.
  virtual void PrepareInstance(pclCustomPictureClass* aPicture) { (void)aPicture; }

  // ------------------------------------------------------------ IZqPclCustomPictureProxy

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  bool infGetHasInstance() override { return HasInstance(); }
  double infGetFOV_H() override { return FOV(); }
  double infGetFOV_V() override { return vFOV(); }
  double infGetYaw() override { return Yaw(); }
  double infGetPitch() override { return Pitch(); }
  void infSetFOV_H(double aValue) override { SetFOV(aValue); }
  void infSetFOV_V(double aValue) override { SetvFOV(aValue); }
  void infSetYaw(double aValue) override { SetYaw(aValue); }
  void infSetPitch(double aValue) override { SetPitch(aValue); }
  void infStretchDraw(TZqCanvas* aCanvas, const TRect& aRect) override;
  TRect infGetStretchRect(const TRect& aRect) override { return GetStretchRect(aRect); }
  void infNeedInstance() override { GetInstance(); }

 private:
  struct SaveDataType {
    double FOV = 0, vFOV = 0, Yaw = 0, Pitch = 0;
  };
  void SetAngle(double& aField, double aValue);
  void LocationChanged(TObject* aSender) { DoLocationNotify(aSender); }

  SaveDataType FSaveData;
  pclShootingLocationClass* p_Location = nullptr;     // not owned
  pclCustomPictureTagClass* p_Tag = nullptr;          // not owned
  pclColorFilterClass* p_ColorFilter = nullptr;       // not owned
  pclCustomPictureClass* p_Instance = nullptr;        // owned by the cache
};

class pclPictureProxyEnemeratorClass;

// The model's pictures, indexed from 1; owns them.
class pclPictureProxyCollectionClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclPictureProxyCollectionClass)
 public:
  using pclDBObjectClass::pclDBObjectClass;

  void BeforeDestruction() override;

  // The model, its parent; none outside a model.
  pclPictureModelClass* Model() const;

  int GetNumberOfProxies() const { return static_cast<int>(p_Proxies.size()); }
  // pclListIndexError outside 1..count.
  pclCustomPictureProxyClass* GetProxy(int i) const;
  // 0 when absent.
  int IndexOf(const pclCustomPictureProxyClass* aProxy) const;
  // A new proxy of that class, bound to the location, appended. EZqError for
  // a class that is no concrete picture proxy.
  pclCustomPictureProxyClass* AddNew(pclDBObjectClassReference aClass, pclShootingLocationClass* aLocation);
  template <class T>
  T* AddNew(pclShootingLocationClass* aLocation) {
    return static_cast<T*>(AddNew(pclClassOf<T>(), aLocation));
  }
  // Takes ownership; answers the 1-based index.
  int Add(Owned<pclCustomPictureProxyClass> aProxy);
  // Takes the proxy out without freeing it (the caller owns it then); its
  // former index, or 0 with nothing changed.
  int Remove(pclCustomPictureProxyClass* aProxy, Owned<pclCustomPictureProxyClass>* aTaken = nullptr);
  void Delete(pclCustomPictureProxyClass* aProxy);
  // Deletes every picture a picture location lists.
  void DeletePictureWith(pclShootingLocationClass* aLocation);
  pclCustomPictureProxyClass* Find(const TGUID& aGUID);
  void Clear();
  // The caller frees it.
  Owned<pclPictureProxyEnemeratorClass> GetEnumerator();

  auto begin() const { return p_Proxies.begin(); }
  auto end() const { return p_Proxies.end(); }

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

 private:
  void InvalidateGUIDTable();

  std::vector<Owned<pclCustomPictureProxyClass>> p_Proxies;
  std::unordered_map<std::string, pclCustomPictureProxyClass*> p_GUIDTable;
  bool p_GUIDTableValid = false;
};

class pclPictureProxyEnemeratorClass : public TObject {
 public:
  explicit pclPictureProxyEnemeratorClass(pclPictureProxyCollectionClass* aList) : p_List(aList) {}
  bool MoveNext() { return ++p_Index <= p_List->GetNumberOfProxies(); }
  pclCustomPictureProxyClass* GetCurrent() const { return p_List->GetProxy(p_Index); }

 private:
  pclPictureProxyCollectionClass* p_List;
  int p_Index = 0;
};
