// The stand-in host's custom objects: what a plug-in places in the project's
// scene, with the placement and callbacks it sets. The host's model tool,
// its clicks and its drawing are played by the host, the tour or a test
// through Click, Draw, Resize and Edit. An object is one of the project's
// database objects (its GUID kept with the project) and a resource instance
// for the host's geometry export.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostObject.h"
#include "ZqPluginCore/ZqCustomObjects.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"

class TZqHostCustomObjectInstance : public TZqHostDBObject,
                                    public IZqCustomObjectInstance,
                                    public IZqModelResourceInstance {
 public:
  TZqHostCustomObjectInstance(std::string aClassName, const TPoint3S& aPosition,
                              const TPoint3S& aAngles, bool aKeepWithProject);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  std::string GetClassName() override { return p_className; }
  std::string GetName() override { return p_name; }
  void SetName(const std::string& aName) override { p_name = aName; }
  bool GetOptionFlag() override { return p_optionFlag; }
  void SetOptionFlag(bool aValue) override { p_optionFlag = aValue; }
  bool GetVisible() override { return p_visible; }
  void SetVisible(bool aValue) override { p_visible = aValue; }
  TPoint3S GetPosition() override { return p_position; }
  void SetPosition(const TPoint3S& aPosition) override;
  double GetDY() override { return p_dY; }
  void SetDY(double aValue) override;
  double GetYawAngle() override { return p_yaw; }
  void SetYawAngle(double aValue) override;
  double GetRollAngle() override { return p_roll; }
  void SetRollAngle(double aValue) override;
  double GetPitchAngle() override { return p_pitch; }
  void SetPitchAngle(double aValue) override;
  double GetRadius() override { return p_radius; }
  void SetRadius(double aValue) override;
  TPoint3S GetMarkerPosition() override {
    return {p_position.x + p_handleOffset.x, p_position.y + p_handleOffset.y, p_position.z + p_handleOffset.z};
  }
  void SetOnClick(TZqCustomObjectClickEvent aEvent) override { p_onClick = std::move(aEvent); }
  void SetOnDraw(TZqCustomObjectDrawEvent aEvent) override { p_onDraw = std::move(aEvent); }
  void SetOnResize(TZqCustomObjectResizeEvent aEvent) override { p_onResize = std::move(aEvent); }
  void SetOnEdit(TZqCustomObjectEditEvent aEvent) override { p_onEdit = std::move(aEvent); }
  void SetOnExportGeometricalData(TZqCustomObjectExportEvent aEvent) override { p_onExport = std::move(aEvent); }
  void AddDestroyHandler(const void* aOwner, TZqCustomObjectDestroyEvent aEvent) override;
  void RemoveDestroyHandler(const void* aOwner) override;
  double GetScale() override { return p_scale; }
  void SetScale(double aValue) override;
  void UpdateInstance() override;
  // ---- IZqModelResourceInstance: shows no model of the project's
  IZqModelResource* GetModelResource() override { return nullptr; }

  // ---- for the host, the tour and tests
  TGUID GUID() { return GetGUID(); }
  bool KeepWithProject() const { return p_keepWithProject; }
  // How often a plug-in set the placement (position, dY or an angle).
  int PlacementWrites() const { return p_placementWrites; }
  // The user's actions; each calls the plug-in's callback when one is set.
  void Click();
  void Draw(DrawModeType aMode, TZqOpenGL* aOpenGL);
  // The model tool's resize with a size value and a centre; the callback's
  // changes come back in both, and the centre becomes the position.
  void Resize(double& aValue, GLPointType& aCentre);
  void Edit();
  // The host's geometry export of the object: its callback's buffers, none
  // without one.
  ZqGeometricalDataExportObjectArray ExportGeometricalData();
  // Runs the destroy handlers, each with the object as it still is.
  void RunDestroyHandlers();
  int DestroyHandlerCount() const { return static_cast<int>(p_onDestroy.size()); }
  // Which callbacks are set, as the tour and tests ask.
  bool HasOnClick() const { return static_cast<bool>(p_onClick); }
  bool HasOnDraw() const { return static_cast<bool>(p_onDraw); }
  bool HasOnResize() const { return static_cast<bool>(p_onResize); }
  bool HasOnEdit() const { return static_cast<bool>(p_onEdit); }
  bool HasOnExport() const { return static_cast<bool>(p_onExport); }
  // The model tool moving and turning the object, as the user does it:
  // the plug-in hears of it when the object is next drawn.
  void MoveByUser(const TPoint3S& aPosition, double aDY, double aYaw, double aRoll, double aPitch);

 private:
  // Its place as the scene's positioned objects give it (in doubles).
  class TPositioned final : public IZqPositionedObject {
   public:
    explicit TPositioned(TZqHostCustomObjectInstance& owner) : p_owner(owner) {}
    int32_t QueryInterface(const TGUID& iid, void** out) override { return p_owner.QueryInterface(iid, out); }
    int32_t _AddRef() override { return 1; }
    int32_t _Release() override { return 1; }
    TPoint3D GetPosition() override {
      const TPoint3S p = p_owner.GetPosition();
      return {p.x, p.y, p.z};
    }

   private:
    TZqHostCustomObjectInstance& p_owner;
  };

  TPositioned p_positioned{*this};
  std::string p_className;
  bool p_keepWithProject;
  std::string p_name;
  bool p_optionFlag = false;
  bool p_visible = false;
  TPoint3S p_position;
  double p_dY = 0;
  double p_yaw, p_roll, p_pitch;
  double p_radius = 1;
  double p_scale = 1;
  TPoint3S p_handleOffset{};  // from the position to the handle's centre
  int p_placementWrites = 0;
  TZqCustomObjectClickEvent p_onClick;
  TZqCustomObjectDrawEvent p_onDraw;
  TZqCustomObjectResizeEvent p_onResize;
  TZqCustomObjectEditEvent p_onEdit;
  TZqCustomObjectExportEvent p_onExport;
  std::vector<std::pair<const void*, TZqCustomObjectDestroyEvent>> p_onDestroy;
};

// The custom objects of one project, in order of creation.
class TZqHostCustomObjects {
 public:
  IZqCustomObjectInstance* Create(const std::string& aClassName, const TPoint3S& aPosition,
                                  const TPoint3S& aAngles, bool aKeepWithProject);
  // False when the object is not one of these (nothing is touched then).
  // Else the object's destroy handlers run, then aRemoved (the host's event
  // 82), both while it lives; it is freed after them.
  bool Delete(const IZqCustomObjectInstance* aInstance,
              const std::function<void(TZqHostCustomObjectInstance&)>& aRemoved = {});
  int Count() const { return static_cast<int>(p_objects.size()); }
  TZqHostCustomObjectInstance* Get(int index) const { return p_objects.at(static_cast<size_t>(index)).get(); }
  // nullptr when none has that name.
  TZqHostCustomObjectInstance* Find(const std::string& aName) const;
  // Draws every visible object, as the host does while it paints a view.
  void DrawAll(DrawModeType aMode, TZqOpenGL* aOpenGL);

 private:
  std::vector<std::unique_ptr<TZqHostCustomObjectInstance>> p_objects;
};
