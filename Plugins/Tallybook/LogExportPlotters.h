// The live plots that other plug-ins ask Tallybook to show in the heads-up
// layer of the main 3D view: the plot list and its grid of columns. Feeding
// and drawing the plots is not here yet; the list already keeps what the
// plot methods of IZqTallybook give it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqTallybook.h"

class TZqOpenGL;

struct PlotterItemType {
  std::string name;  // the variable name given when the plot was added
  int32_t displayOrder = 0;
  GetVariableValueProc getvariableCallback;  // may be empty
};

class PlottersManagerClass : public TObject {
 public:
  int GetNumberOfDisplayCol() const { return p_numberOfDisplayCol; }
  void SetNumberOfDisplayCol(int columns);
  void AddPlotter(GetVariableValueProc callback, const std::string& name, int displayOrder);
  // Removes the plot of that name; nothing when there is none.
  void DeletePlotter(const std::string& name);
  std::vector<std::string> PlotterNames() const;
  void Draw(TZqOpenGL* view);

 private:
  mutable std::mutex p_criticalSection;
  std::vector<PlotterItemType> p_plotters;
  int32_t p_numberOfDisplayCol = 3;
};
