// A live plot of one variable in the heads-up layer of a GL view: a named
// series of the latest values drawn as a line in a box of the view.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "Vcl/Classes.h"

class TZqOpenGL;

class ZQ_API OpenGLPlottingClass : public TObject {
 public:
  static constexpr size_t DEFAULT_CAPACITY = 200;

  explicit OpenGLPlottingClass(std::string name, size_t capacity = DEFAULT_CAPACITY);

  const std::string& GetName() const { return p_name; }
  // Keeps the latest `capacity` values; values that are not finite are
  // not kept.
  void AddValue(double value);
  void Clear() { p_values.clear(); }
  const std::deque<double>& Values() const { return p_values; }

  // A set flag draws the line in the alert colour.
  bool GetState() const { return p_state; }
  void SetState(bool state) { p_state = state; }

  // The box: left edge and width in percent of the view's width, top edge
  // and height in pixels from the view's top.
  void SetBox(double leftPercent, double widthPercent, int top, int height);
  double GetLeft() const { return p_left; }
  double GetWidth() const { return p_width; }
  int GetTop() const { return p_top; }
  int GetHeight() const { return p_height; }

  // Draws into the heads-up layer (pixel coordinates, top-left origin, as
  // the host sets them): a dark box and the values from left to right,
  // scaled to the box between their least and largest value.
  void Draw(TZqOpenGL* view) const;

 private:
  std::string p_name;
  size_t p_capacity;
  std::deque<double> p_values;
  bool p_state = false;
  double p_left = 0, p_width = 100;
  int p_top = 0, p_height = 150;
};
