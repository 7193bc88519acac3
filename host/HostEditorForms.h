// The stand-in host's plan-view form and its road and section editors, with
// the controls plug-ins look for by name, and the dockable forms it makes
// for plug-ins' frames. Each form raises the host's events for it: shown
// and closed, and its paint box's layer paints.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModelEditor.h"
#include "ZqPluginCore/ZqServices.h"

class TZqSingleDockPanel;
struct IZqEvent;
struct IZqRoad;
struct IZqSection;

// One check item of the plan view's layer menu.
class TZqHostPlanViewLayerItem final : public IZqPlanViewLayerMenuItem {
 public:
  explicit TZqHostPlanViewLayerItem(std::string name) : p_name(std::move(name)) {}
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  bool GetChecked() override { return p_checked; }
  void SetChecked(bool aValue) override { p_checked = aValue; }
  void SetCaption(const std::string& aCaption) override { p_caption = aCaption; }
  const std::string& GetName() const { return p_name; }
  const std::string& GetCaption() const { return p_caption; }

 private:
  std::string p_name, p_caption;
  bool p_checked = false;
};

// The plan view as a form: its 2D paint box (640 x 480, the plan GL view's
// extent) and its layer menu.
class TZqHostPlanViewForm final : public TForm, public IZqPlanViewLayerMenu {
 public:
  static constexpr int LAYER_COUNT = 2;  // layer 0 is the plug-ins'

  explicit TZqHostPlanViewForm(TComponent* owner);
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  IZqPlanViewLayerMenuItem* AddLayerMenuItem(const std::string& aName) override;
  void RemoveLayerMenuItem(IZqPlanViewLayerMenuItem* aItem) override;
  // The item with that name or caption; nullptr when none.
  TZqHostPlanViewLayerItem* FindLayerItem(const std::string& nameOrCaption) const;
  const std::vector<std::unique_ptr<TZqHostPlanViewLayerItem>>& LayerItems() const { return p_items; }

  TZqPaintBox* PaintBoxPlan;
  // Clears the box, maps it onto the world rectangle and raises the layer
  // paint (153) for every layer, 0 first.
  void PaintLayers(IZqApplicationServices* services, const TDoubleRect& world);

 private:
  std::vector<std::unique_ptr<TZqHostPlanViewLayerItem>> p_items;
};

// The road profile editor: panel "PanelPlugins" with the host's button
// "ButtonSection2D", and the profile paint box "PaintBoxVC".
class TZqHostVerticalCurveEditor final : public TForm {
 public:
  TZqHostVerticalCurveEditor(TComponent* owner, IZqRoad* road);
  IZqRoad* GetRoad() const { return p_road; }
  TPanel* PanelPlugins;
  TSpeedButton* ButtonSection2D;
  TZqPaintBox* PaintBoxVC;
  // Clears the box and raises the profile layer paint (120) for layer 0.
  void PaintLayers(IZqApplicationServices* services);

 private:
  IZqRoad* p_road;
};

// The cross-section editor: panel "PanelAbovePaintbox" with the host's
// button "ButtonFitToPaintbox", and the section paint box "PaintBox".
class TZqHostSectionEditor final : public TForm {
 public:
  TZqHostSectionEditor(TComponent* owner, IZqSection* section);
  IZqSection* GetSection() const { return p_section; }
  // The user turns the editor to another section.
  void SetSection(IZqSection* section) { p_section = section; }
  TPanel* PanelAbovePaintbox;
  TSpeedButton* ButtonFitToPaintbox;
  TZqPaintBox* PaintBox;
  // Clears the box and raises the section layer paint (155) for layer 0.
  void PaintLayers(IZqApplicationServices* services);

 private:
  IZqSection* p_section;
};

// The scenario event editor: the actions page control holds a page whose
// panel holds "ExtensionsPageControl", where plug-ins add their pages;
// "ButtonOK" closes it with mrOk, "ButtonCancel" with mrCancel.
class TZqHostEventEditor final : public TForm {
 public:
  TZqHostEventEditor(TComponent* owner, IZqEvent* event);
  IZqEvent* GetEvent() const { return p_event; }
  // After the plug-ins added their pages: the first is shown, as a page
  // control shows its first tab, unless one already is.
  void ShowFirstExtensionPage();
  TPageControl* ActionsPageControl;
  TPageControl* ExtensionsPageControl;
  TButton* ButtonOK;
  TButton* ButtonCancel;

 private:
  IZqEvent* p_event;
};

// The detail tool: "PageControl" holds the host's "Models" page, and the
// pages plug-ins add. While it shows, a click on the ground puts the chosen
// model (event 92).
class TZqHostDetailTool final : public TForm {
 public:
  explicit TZqHostDetailTool(TComponent* owner);
  TPageControl* PageControl;
};

// The 3D model editor on one model (or none): "PageControl" holds the
// host's "TabSheetModel" page and the pages plug-ins add. The host sets
// the model, its kind and test mode through TTerravoxHost, which raises
// their events.
class TZqHostModelEditor final : public TForm, public IFormImportModel {
 public:
  TZqHostModelEditor(TComponent* owner, IZqThreeDeeStudio* model);
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IZqThreeDeeStudio* GetModel() override { return p_model; }
  bool GetTestMode() override { return p_testMode; }
  void SetModel(IZqThreeDeeStudio* model) { p_model = model; }
  void SetTestMode(bool on) { p_testMode = on; }
  TPageControl* PageControl;

 private:
  IZqThreeDeeStudio* p_model;
  bool p_testMode = false;
};

class TZqFloatSpinEdit;
class TButton;

// The model tool on one object: heading, pitch, roll and scale edits, and
// the object's own editor.
class TZqHostModelTool final : public TForm {
 public:
  TZqHostModelTool(TComponent* owner, IZqUnknown* object);
  IZqUnknown* GetObject() const { return p_object; }
  TZqFloatSpinEdit* EditYaw;
  TZqFloatSpinEdit* EditPitch;
  TZqFloatSpinEdit* EditRoll;
  TZqFloatSpinEdit* EditScale;
  // Edit: the object's own editor, through its edit callback when it has one.
  TButton* ButtonEdit;
  void EditObject();

 private:
  IZqUnknown* p_object;
};

// A form holding one plug-in frame, docked or free. Closing frees it (after
// its OnClose ran) and takes it off the dock panel it is docked in.
class TZqHostDockableForm final : public TForm {
 public:
  TZqHostDockableForm(TComponent* owner, TZqSingleDockPanel* dockPanel);

 protected:
  void DoClose(TCloseAction& action) override;

 private:
  TZqSingleDockPanel* p_dockPanel;
};
