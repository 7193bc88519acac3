// A chart with a title and line series of (x, y) points, drawn on a paint
// box. The axes fit the data: both run from the least to the largest value
// of all series (a single value gets a span of one around it). Points that
// are not finite are not kept, so a drawn chart never holds a non-number.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginControls/ZqPaintBox.h"

class TChart;

class ZQ_API TLineSeries : public TComponent {
 public:
  explicit TLineSeries(TComponent* owner);
  ~TLineSeries() override;

  // The chart that draws it; nullptr takes it off its chart.
  TChart* GetParentChart() const { return p_chart; }
  void SetParentChart(TChart* chart);
  TColor GetSeriesColor() const { return p_color; }
  void SetSeriesColor(TColor color);

  // The index of the point added; -1 for a point that is not finite.
  int AddXY(double x, double y);
  void Clear();
  int Count() const { return static_cast<int>(p_x.size()); }
  double XValue(int index) const { return p_x.at(static_cast<size_t>(index)); }
  double YValue(int index) const { return p_y.at(static_cast<size_t>(index)); }

 private:
  friend class TChart;
  TChart* p_chart = nullptr;
  TColor p_color = clRed;
  std::vector<double> p_x, p_y;
  void Changed();
  // The chart goes first.
  void Detach() { p_chart = nullptr; }
};

class ZQ_API TChart : public TZqPaintBox {
 public:
  explicit TChart(TComponent* owner);
  ~TChart() override;

  const std::string& GetTitle() const { return p_title; }
  void SetTitle(const std::string& title);
  int SeriesCount() const { return static_cast<int>(p_series.size()); }
  TLineSeries* Series(int index) const { return p_series.at(static_cast<size_t>(index)); }

  // Changes between the two draw nothing; the last EndUpdate draws once.
  void BeginUpdate() { ++p_updating; }
  void EndUpdate();
  bool Updating() const { return p_updating > 0; }
  // How often the chart drew itself.
  int DrawCount() const { return p_draws; }

  // The axis ranges the data give (0..1 on an axis without data).
  double MinX() const { return p_minX; }
  double MaxX() const { return p_maxX; }
  double MinY() const { return p_minY; }
  double MaxY() const { return p_maxY; }

  // Draws the title, the frame and every series.
  void Draw();
  // A series changed: drawn now unless an update runs.
  void SeriesChanged();

 protected:
  void Paint() override;

 private:
  friend class TLineSeries;
  std::string p_title;
  std::vector<TLineSeries*> p_series;
  int p_updating = 0;
  int p_draws = 0;
  double p_minX = 0, p_maxX = 1, p_minY = 0, p_maxY = 1;
  void FitAxes();
};
