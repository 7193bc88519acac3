// The live plots that other plug-ins ask Tallybook to show in the heads-up
// layer of the main 3D view: laid out in a grid of columns, fed from their
// owners' value sources at each running simulation step, drawn at each
// paint of the heads-up layer.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ZqPluginControls/ZqPlotting.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqTallybook.h"

class TZqOpenGL;
struct IZqApplicationServices;
struct IZqVehicleLogs;

struct PlotterItemType {
  Owned<OpenGLPlottingClass> plotter;  // holds the plot's name
  int32_t displayOrder = 0;
  GetVariableValueProc getvariableCallback;  // may be empty
};

// Named values of the driven car's vehicle logs.
class CarInstanceAccessorClass : public TObject {
 public:
  static constexpr int COUNT = 28;
  int GetCount() const { return COUNT; }
  // "" outside 0 to 27.
  std::string GetName(int index) const;
  // -1 for a name not in the catalogue.
  int IndexOf(const std::string& name) const;
  // 0 without vehicle logs or for a name not in the catalogue.
  double GetValue(const std::string& name, IZqVehicleLogs* logs) const;
};

class PlottersManagerClass : public TObject {
 public:
  static constexpr int DEFAULT_COLUMNS = 3;
  static constexpr int DEFAULT_LINE_HEIGHT = 150;

  // Hooks the step after the transient world moved when there are services.
  explicit PlottersManagerClass(IZqApplicationServices* services);
  ~PlottersManagerClass() override;

  int GetNumberOfDisplayCol() const;
  // A count below 1 lays out as one column.
  void SetNumberOfDisplayCol(int columns);
  void AddPlotter(GetVariableValueProc callback, const std::string& name, int displayOrder);
  // Removes every plot of that name.
  void DeletePlotter(const std::string& name);
  void Clear();
  // Each plot draws itself, in layout order.
  void Draw(TZqOpenGL* view);
  // One simulation step: while the simulation runs and is not paused,
  // every plot with a value source asks it for a value.
  void AfterTransientMove(double dt);

  // The plots' names, in layout order.
  std::vector<std::string> PlotterNames() const;
  // The plot at that place in the layout; nullptr outside it.
  const OpenGLPlottingClass* Plotter(size_t index) const;
  const CarInstanceAccessorClass& CarInstanceAccessor() const { return p_carinstanceAccessor; }
  // During a step: the driven car's vehicle logs and the step length.
  IZqVehicleLogs* CurrentVehicleLog() const { return p_currentVehicleLog; }
  double CurrentStep() const { return p_currentdTimeInSeconds; }

 private:
  void UpdatePlottersLayout();  // the lock held

  IZqApplicationServices* p_services;
  std::vector<PlotterItemType> p_plotters;
  CarInstanceAccessorClass p_carinstanceAccessor;
  bool p_enable = true;
  IZqVehicleLogs* p_currentVehicleLog = nullptr;
  double p_currentdTimeInSeconds = 0;
  // Value sources may add or delete plots while they are asked.
  mutable std::recursive_mutex p_criticalSection;
  int32_t p_numberOfDisplayCol = DEFAULT_COLUMNS;
  int32_t p_LineHeight = DEFAULT_LINE_HEIGHT;
};
