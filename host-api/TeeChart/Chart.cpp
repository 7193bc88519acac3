/*
 * Links line series to a chart and redraws the chart when one of them changes. Changes to points,
 * colour, title or membership end in SeriesChanged, which draws at once unless an update is open.
 * Draw first fits the axes to the points of all series, then maps each point to a pixel of the
 * plot area. The links are plain pointers without ownership, so whichever side is destroyed first
 * has to clear the pointer the other holds.
 */
#include "TeeChart/Chart.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqStrings.h"

TLineSeries::TLineSeries(TComponent* owner) : TComponent(owner) {}

TLineSeries::~TLineSeries() { SetParentChart(nullptr); }

void TLineSeries::SetParentChart(TChart* chart) {
  if (chart == p_chart) return;
  if (p_chart) {
    std::erase(p_chart->p_series, this);
    p_chart->SeriesChanged();
  }
  p_chart = chart;
  if (p_chart) {
    p_chart->p_series.push_back(this);
    p_chart->SeriesChanged();
  }
}

void TLineSeries::SetSeriesColor(TColor color) {
  p_color = color;
  Changed();
}

int TLineSeries::AddXY(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  p_x.push_back(x);
  p_y.push_back(y);
  Changed();
  return Count() - 1;
}

void TLineSeries::Clear() {
  p_x.clear();
  p_y.clear();
  Changed();
}

void TLineSeries::Changed() {
  if (p_chart) p_chart->SeriesChanged();
}

TChart::TChart(TComponent* owner) : TZqPaintBox(owner) {
  SetBounds(0, 0, 400, 250);
  SetIndependentAxes(true);
}

TChart::~TChart() {
  // Detach only clears the pointer. SetParentChart(nullptr) would erase from p_series while this
  // loop walks it, and would redraw a chart that is being destroyed.
  for (TLineSeries* series : p_series) series->Detach();
}

void TChart::SetTitle(const std::string& title) {
  p_title = title;
  SeriesChanged();
}

void TChart::EndUpdate() {
  // A surplus EndUpdate is ignored, which keeps the counter from going below 0. With nested
  // updates only the outermost end draws.
  if (p_updating == 0) return;
  if (--p_updating == 0) Draw();
}

void TChart::SeriesChanged() {
  if (!Updating()) Draw();
}

void TChart::Paint() {
  TZqPaintBox::Paint();
  Draw();
}

void TChart::FitAxes() {
  bool any = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const TLineSeries* series : p_series)
    for (int i = 0; i < series->Count(); ++i) {
      double x = series->XValue(i), y = series->YValue(i);
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  // Draw divides by the spans, so a chart without points still gets a span of 1 on both axes.
  if (!any) {
    p_minX = p_minY = 0;
    p_maxX = p_maxY = 1;
    return;
  }
  // A flat line sits in the middle of a span of one.
  if (maxX - minX <= 0) minX -= 0.5, maxX += 0.5;
  if (maxY - minY <= 0) minY -= 0.5, maxY += 0.5;
  p_minX = minX, p_maxX = maxX, p_minY = minY, p_maxY = maxY;
}

void TChart::Draw() {
  ++p_draws;
  FitAxes();
  Clear();
  TZqCanvas& canvas = *GetCanvas();
  // The canvas keeps a list of the texts written on it, and without this every redraw would add
  // the labels again.
  canvas.ClearTexts();
  const int w = GetWidth(), h = GetHeight();
  // Title on top, the axis ranges at the plot's corners.
  const int top = 20, left = 50, right = w - 10, bottom = h - 20;
  canvas.GetBrush().Color = GetBackgroundColor();
  canvas.GetFont().Color = clBlack;
  canvas.TextOut(left, 2, p_title);
  canvas.TextOut(2, top, FloatToStrF(p_maxY, TFloatFormat::ffGeneral, 4, 0));
  canvas.TextOut(2, bottom - 12, FloatToStrF(p_minY, TFloatFormat::ffGeneral, 4, 0));
  canvas.TextOut(left, bottom + 4, FloatToStrF(p_minX, TFloatFormat::ffGeneral, 4, 0));
  canvas.TextOut(right - 40, bottom + 4, FloatToStrF(p_maxX, TFloatFormat::ffGeneral, 4, 0));
  // A width up to 60 or a height up to 40 leaves no room for the plot, so only the texts are
  // drawn.
  if (right <= left || bottom <= top) return;
  canvas.GetPen().Color = clGray;
  canvas.GetPen().Width = 1;
  canvas.GetBrush().Style = bsClear;
  canvas.Rectangle(left, top, right, bottom);
  canvas.GetBrush().Style = bsSolid;
  // At 400 by 250 the plot runs from x 50 to 389 and y 20 to 229, so sx is 339 and sy 209 pixels
  // divided by the data span.
  const double sx = (right - 1 - left) / (p_maxX - p_minX), sy = (bottom - 1 - top) / (p_maxY - p_minY);
  for (const TLineSeries* series : p_series) {
    if (series->Count() == 0) continue;
    std::vector<TPoint> points;
    points.reserve(static_cast<size_t>(series->Count()));
    for (int i = 0; i < series->Count(); ++i) {
      int x = left + static_cast<int>(std::lround((series->XValue(i) - p_minX) * sx));
      // Pixel rows grow downwards, so the value is subtracted from the bottom: the least lands on
      // bottom - 1 and the greatest on top.
      int y = bottom - 1 - static_cast<int>(std::lround((series->YValue(i) - p_minY) * sy));
      // Neighbouring points that round to the same pixel are merged, which shortens the polyline
      // for dense data.
      if (points.empty() || points.back().X != x || points.back().Y != y) points.push_back({x, y});
    }
    canvas.GetPen().Color = series->GetSeriesColor();
    canvas.GetPen().Width = 2;
    // A single point has no segment for a polyline to draw, so it is set as a pixel.
    if (points.size() == 1)
      canvas.SetPixel(points[0].X, points[0].Y, series->GetSeriesColor());
    else
      canvas.Polyline(points);
  }
}
