#include "LogExportPlotters.h"

#include <algorithm>

void PlottersManagerClass::SetNumberOfDisplayCol(int columns) {
  std::lock_guard lock(p_criticalSection);
  p_numberOfDisplayCol = columns;
}

void PlottersManagerClass::AddPlotter(GetVariableValueProc callback, const std::string& name, int displayOrder) {
  std::lock_guard lock(p_criticalSection);
  p_plotters.push_back({name, displayOrder, std::move(callback)});
  std::stable_sort(p_plotters.begin(), p_plotters.end(),
                   [](const PlotterItemType& a, const PlotterItemType& b) { return a.displayOrder < b.displayOrder; });
}

void PlottersManagerClass::DeletePlotter(const std::string& name) {
  std::lock_guard lock(p_criticalSection);
  auto it = std::find_if(p_plotters.begin(), p_plotters.end(), [&](const PlotterItemType& p) { return p.name == name; });
  if (it != p_plotters.end()) p_plotters.erase(it);
}

std::vector<std::string> PlottersManagerClass::PlotterNames() const {
  std::lock_guard lock(p_criticalSection);
  std::vector<std::string> names;
  for (const PlotterItemType& p : p_plotters) names.push_back(p.name);
  return names;
}

void PlottersManagerClass::Draw(TZqOpenGL*) {}
