/*
 * Keeps a sliding window of recent values and draws it with immediate-mode GL over a view.
 * AddValue drops the oldest values beyond the capacity, and Draw rescales to the least and
 * greatest values still held, so the vertical scale shifts as values leave.
 */
#include "ZqPluginControls/ZqPlotting.h"

#include <algorithm>
#include <cmath>

#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"

OpenGLPlottingClass::OpenGLPlottingClass(std::string name, size_t capacity)
    : p_name(std::move(name)), p_capacity(std::max<size_t>(capacity, 2)) {}

void OpenGLPlottingClass::AddValue(double value) {
  // One NaN or infinity would spoil the range that scales the whole line.
  if (!std::isfinite(value)) return;
  p_values.push_back(value);
  while (p_values.size() > p_capacity) p_values.pop_front();
}

void OpenGLPlottingClass::SetBox(double leftPercent, double widthPercent, int top, int height) {
  p_left = leftPercent;
  p_width = widthPercent;
  p_top = top;
  p_height = height;
}

void OpenGLPlottingClass::Draw(TZqOpenGL* view) const {
  if (!view || p_height <= 0 || p_width <= 0) return;
  int32_t viewport[4];
  view->GetViewport(viewport);
  // Viewport entry 2 is the width in pixels; 25 percent of 800 starts the box at 200.
  const double x0 = viewport[2] * p_left / 100, w = viewport[2] * p_width / 100;
  const double y0 = p_top, h = p_height;
  // A margin keeps neighbouring boxes apart.
  const double m = 2;

  // Paired with glPopAttrib at the end; a return between them would leak these state changes into
  // later drawing.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 0, 0, 0.5f);
  glBegin(GL_QUADS);
  glVertex2d(x0 + m, y0 + m);
  glVertex2d(x0 + w - m, y0 + m);
  glVertex2d(x0 + w - m, y0 + h - m);
  glVertex2d(x0 + m, y0 + h - m);
  glEnd();

  if (!p_values.empty()) {
    auto [low, high] = std::minmax_element(p_values.begin(), p_values.end());
    const double range = *high - *low;
    // The line stays 4 pixels inside the box on each side, so a height of 150 leaves 142.
    const double inner = h - 4 * m;
    const double step = p_values.size() > 1 ? (w - 4 * m) / static_cast<double>(p_values.size() - 1) : 0;
    if (p_state)
      glColor4f(1, 0.2f, 0.2f, 1);
    else
      glColor4f(0.2f, 1, 0.2f, 1);
    glLineWidth(2);
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < p_values.size(); ++i) {
      // A flat series lies across the middle.
      const double f = range > 0 ? (p_values[i] - *low) / range : 0.5;
      glVertex2d(x0 + 2 * m + step * static_cast<double>(i), y0 + 2 * m + inner * (1 - f));
    }
    // A line strip needs two vertices, so a lone value gets a second one at the right, at the same
    // middle height.
    if (p_values.size() == 1) glVertex2d(x0 + w - 2 * m, y0 + 2 * m + inner / 2);
    glEnd();
  }
  glPopAttrib();
}
