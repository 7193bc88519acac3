/*
 * Gives panels, radio groups, splitters, images, timers and shapes their behaviour without a real
 * window or real time. Timers register with one process-wide scheduler whose clock moves only when
 * VclAdvanceClock is called; that call runs due handlers synchronously, in due order, on the
 * caller's stack. A handler may free its timer or open a modal loop, so the scheduler keeps a
 * stack of running handlers and the modal loops up when each began. Painting is separate:
 * functions registered at start-up draw panels, images and shapes into bitmaps, a panel adding its
 * children on top.
 */
#include "Vcl/ExtCtrls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "Vcl/HostClock.h"

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 41); }

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 185, 105);
  // The followed index is stored directly, not through SetItemIndex, so editing the list does not
  // call DoClick here.
  p_items.OnListChanged = [this](TListChange change, int index) {
    p_itemIndex = FollowItemIndex(p_itemIndex, change, index);
  };
}

void TRadioGroup::SetItemIndex(int index) {
  // Out-of-range values are pulled in: with 3 items, 7 becomes 2 and -5 becomes -1. An empty list
  // allows only -1.
  index = std::clamp(index, -1, p_items.GetCount() - 1);
  if (index == p_itemIndex) return;
  p_itemIndex = index;
  // Clearing the choice with -1 changes the index without a click.
  if (index >= 0) DoClick();
}

void TRadioGroup::SelectItem(int index) {
  // Checks the raw index first, because SetItemIndex would quietly clamp a bad one to another
  // item.
  CheckItemChoice(*this, index, p_items.GetCount());
  if (CanFocus()) SetFocus();
  SetItemIndex(index);
  AfterUserAction();
}

// ---------------------------------------------------------------- TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

TControl* TSplitter::FindSizedControl() const {
  TWinControl* parent = GetParent();
  TAlign align = GetAlign();
  if (!parent || align == alNone || align == alClient || align == alCustom) return nullptr;
  // The first match in the parent's order wins. Edges must meet exactly: a left-aligned splitter
  // at x = 100 matches a control with left 0 and width 100, not 99.
  for (int i = 0; i < parent->GetControlCount(); ++i) {
    TControl* c = parent->GetControl(i);
    if (c == this || !c->GetVisible() || c->GetAlign() != align) continue;
    bool touches = false;
    switch (align) {
      case alLeft: touches = c->GetLeft() + c->GetWidth() == GetLeft(); break;
      case alRight: touches = c->GetLeft() == GetLeft() + GetWidth(); break;
      case alTop: touches = c->GetTop() + c->GetHeight() == GetTop(); break;
      case alBottom: touches = c->GetTop() == GetTop() + GetHeight(); break;
      default: break;
    }
    if (touches) return c;
  }
  return nullptr;
}

void TSplitter::DragBy(int delta) {
  CheckUserCanReach("drag");
  TControl* sized = FindSizedControl();
  if (!sized) throw EControlUnavailable("Cannot drag " + Describe() + ": no control is aligned next to it");
  TAlign align = GetAlign();
  bool horizontal = align == alLeft || align == alRight;
  int size = horizontal ? sized->GetWidth() : sized->GetHeight();
  // A control on the right or bottom grows when the splitter moves left or up, so the sign turns:
  // delta -20 makes a right-aligned control 20 wider.
  int grow = (align == alLeft || align == alTop) ? delta : -delta;
  int room = horizontal ? GetParent()->GetClientWidth() - GetWidth() : GetParent()->GetClientHeight() - GetHeight();
  // With a client width of 400, a splitter of 3 and a minimum of 30, a control of 100 dragged by
  // 350 stops at 397 - 30 = 367. The outer max comes last, so in a parent too small for both
  // minimums the sized control still gets its own.
  int newSize = std::max(p_minSize, std::min(size + grow, room - p_minSize));
  if (horizontal)
    sized->SetWidth(newSize);
  else
    sized->SetHeight(newSize);
  if (OnMoved) OnMoved(this);
  AfterUserAction();
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), p_picture(Create<TPicture>()) {
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

// ---------------------------------------------------------------- timers

// The running timers and the host clock, in microseconds.
struct TTimerScheduler {
  // A handler that is running, innermost last, with the modal loops that
  // were up when it began.
  struct TFiring {
    // Null once the timer has been destroyed during its own handler.
    TTimer* timer;
    int modalLoops;
  };
  int64_t now = 0;
  uint64_t nextOrder = 0;
  int modalLoops = 0;
  std::vector<TTimer*> running;
  std::vector<TFiring> firing;

  static TTimerScheduler& Get() {
    // Never deleted, so timers destroyed during process exit can still unregister.
    static TTimerScheduler* scheduler = new TTimerScheduler;  // lives as long as the process
    return *scheduler;
  }

  void Start(TTimer* timer) {
    // A restart counts a full interval from the present clock and takes a fresh order number,
    // putting the timer behind others due at the same tick. The running check keeps it in the list
    // once.
    timer->p_due = now + int64_t{timer->p_interval} * 1000;
    timer->p_order = nextOrder++;
    if (!timer->p_running) running.push_back(timer);
    timer->p_running = true;
  }

  void Stop(TTimer* timer) {
    if (!timer->p_running) return;
    timer->p_running = false;
    running.erase(std::remove(running.begin(), running.end(), timer), running.end());
  }

  bool IsFiring(const TTimer* timer) const {
    return std::any_of(firing.begin(), firing.end(), [&](const TFiring& f) { return f.timer == timer; });
  }

  void Advance(double seconds);
  void Fire(TTimer* timer);
  std::optional<double> NextDueIn() const;

  // The earliest timer due by `until`, ties going to the one started first. Timers whose handler
  // is still running are passed over, so a handler is never re-entered by a nested advance.
  TTimer* NextDue(int64_t until) const {
    TTimer* next = nullptr;
    for (TTimer* t : running)
      if (t->p_due <= until && !IsFiring(t) &&
          (!next || t->p_due < next->p_due || (t->p_due == next->p_due && t->p_order < next->p_order)))
        next = t;
    return next;
  }
};

TTimer::TTimer(TComponent* owner) : TComponent(owner) { Restart(); }

TTimer::~TTimer() {
  TTimerScheduler& s = TTimerScheduler::Get();
  // The firing entry is blanked below, not erased, so that the pop in Fire still removes the right
  // one.
  s.Stop(this);
  // Freed by a handler: whoever fired it must not touch it again.
  for (TTimerScheduler::TFiring& f : s.firing)
    if (f.timer == this) f.timer = nullptr;
}

void TTimer::SetEnabled(bool enabled) {
  // Setting the same value must not restart the timer, which would push back its due time.
  if (enabled == p_enabled) return;
  p_enabled = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == p_interval) return;
  p_interval = milliseconds;
  Restart();
}

void TTimer::Restart() {
  TTimerScheduler& s = TTimerScheduler::Get();
  // Only timers with a positive interval ever run; Fire divides by the interval and relies on
  // this.
  if (p_enabled && p_interval > 0)
    s.Start(this);
  else
    s.Stop(this);
}

void TTimerScheduler::Advance(double seconds) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(seconds >= 0) || !std::isfinite(seconds))
    throw EZqError("The host clock moves on by a finite, non-negative step, not " + FloatToStr(seconds));
  // A handler begun with 0 modal loops up may advance the clock only once the count reaches 1,
  // that is, inside a loop opened since it began.
  if (!firing.empty() && modalLoops <= firing.back().modalLoops)
    throw EZqError("The host clock cannot be moved on from inside a timer handler (only while a modal form or "
                   "message box it opened is up)");
  // Microsecond ticks in 64 bits: about 292,000 years in all.
  const double room = static_cast<double>(std::numeric_limits<int64_t>::max() - now) / 1e6;
  // Checked before the conversion, so neither the rounding nor the addition to `now` can overflow.
  if (seconds >= room)
    throw EZqError("The host clock cannot move on by " + FloatToStr(seconds) + " s: it would pass its end, " +
                   FloatToStr(room) + " s from now");
  // The next timer is looked up afresh after each firing, since a handler can start, stop or free
  // others. A timer with a short interval fires repeatedly within one step.
  const int64_t target = now + std::llround(seconds * 1e6);
  // Steps taken inside a handler may leave the clock past this step's end.
  while (TTimer* timer = NextDue(std::max(target, now))) Fire(timer);
  now = std::max(now, target);
}

void TTimerScheduler::Fire(TTimer* timer) {
  // A timer that waited while its handler ran fires once, now, for the
  // ticks it missed.
  now = std::max(now, timer->p_due);
  // Next due time first: the handler may stop, restart or free the timer.
  const int64_t interval = int64_t{timer->p_interval} * 1000;
  // Skips to the first due time after `now`, keeping the phase: interval 100 ms, due at 100 ms,
  // clock at 350 ms gives 2 + 1 intervals, so 400 ms. Done even without a handler, or Advance
  // would find the same timer due forever.
  timer->p_due += ((now - timer->p_due) / interval + 1) * interval;
  if (!timer->OnTimer) return;
  // A copy: a handler that frees its timer frees the timer's own.
  const TNotifyEvent handler = timer->OnTimer;
  firing.push_back({timer, modalLoops});
  // Pops the entry when the handler throws as well; otherwise the timer would count as firing and
  // never run again.
  TZqScopeExit done([this] { firing.pop_back(); });
  handler(timer);
}

std::optional<double> TTimerScheduler::NextDueIn() const {
  std::optional<int64_t> due;
  // Includes timers whose handler is running, which NextDue leaves out.
  for (TTimer* t : running)
    if (!due || t->p_due < *due) due = t->p_due;
  if (!due) return std::nullopt;
  return static_cast<double>(*due - now) / 1e6;
}

double VclClockSeconds() { return static_cast<double>(TTimerScheduler::Get().now) / 1e6; }

void VclAdvanceClock(double seconds) { TTimerScheduler::Get().Advance(seconds); }

std::optional<double> VclNextTimerDue() { return TTimerScheduler::Get().NextDueIn(); }

int VclRunningTimerCount() { return static_cast<int>(TTimerScheduler::Get().running.size()); }

// The count lasts as long as the object, and is what lets Advance accept a call made from within a
// handler.
TVclModalLoop::TVclModalLoop() { ++TTimerScheduler::Get().modalLoops; }

TVclModalLoop::~TVclModalLoop() { --TTimerScheduler::Get().modalLoops; }

// ---------------------------------------------------------------- TShape

void TShape::SetShape(TShapeType shape) {
  if (shape == p_shape) return;
  p_shape = shape;
  Invalidate();
}

void TShape::SetPen(const TShapePen& pen) {
  if (pen == p_pen) return;
  p_pen = pen;
  Invalidate();
}

void TShape::SetBrush(const TShapeBrush& brush) {
  if (brush == p_brush) return;
  p_brush = brush;
  Invalidate();
}

namespace {

// A box with elliptic corners of radii rx, ry (0: square corners; half the
// box: an ellipse), tested at pixel centres.
struct TShapeOutline {
  double left, top, right, bottom, rx, ry;

  // Whether (x, y) lies inside the outline shrunk by d on every side.
  bool Contains(double x, double y, double d) const {
    const double l = left + d, t = top + d, r = right - d, b = bottom - d;
    // When the shrink exceeds half the box, the edges cross and every point fails, so a thick pen
    // covers the whole figure: width 3 with d = 2 gives l = 2, r = 1.
    if (x < l || x > r || y < t || y > b) return false;
    const double ax = std::max(rx - d, 0.0), ay = std::max(ry - d, 0.0);
    if (ax <= 0 || ay <= 0) return true;
    // The nearest corner-ellipse centre. Along the straight sides x or y equals its centre, so
    // that term is 0 and the point passes. Radii of at most half the box keep the clamp bounds in
    // order.
    const double cx = std::clamp(x, l + ax, r - ax), cy = std::clamp(y, t + ay, b - ay);
    const double ex = (x - cx) / ax, ey = (y - cy) / ay;
    return ex * ex + ey * ey <= 1;
  }
};

TRGBA Opaque(TColor colour) {
  const TColor c = ColorToRGB(colour);
  return {ColorRed(c), ColorGreen(c), ColorBlue(c), 255};
}

}  // namespace

Owned<TBitmap> TShape::Render() const {
  const int width = GetWidth(), height = GetHeight();
  auto image = Create<TBitmap>(std::max(width, 0), std::max(height, 0));
  if (width <= 0 || height <= 0) return image;
  double w = width, h = height, x0 = 0, y0 = 0;
  const bool square = p_shape == stSquare || p_shape == stRoundSquare || p_shape == stCircle;
  // The square forms are centred: a 100 by 60 control gives a side of 60 starting at x0 = 20.
  if (square) {
    const double side = std::min(w, h);
    x0 = (w - side) / 2;
    y0 = (h - side) / 2;
    w = h = side;
  }
  TShapeOutline outline{x0, y0, x0 + w, y0 + h, 0, 0};
  if (p_shape == stRoundRect || p_shape == stRoundSquare) {
    outline.rx = outline.ry = std::min(w, h) / 8;  // corners a quarter of the shorter side across
  } else if (p_shape == stEllipse || p_shape == stCircle) {
    outline.rx = w / 2;
    outline.ry = h / 2;
  }
  const double pen = std::max(p_pen.Width, 0);
  const TRGBA penColour = Opaque(p_pen.Color), brushColour = Opaque(p_brush.Color);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      if (!outline.Contains(px, py, 0)) continue;
      // Inside the full outline but outside the one shrunk by the pen width is the pen's band.
      // With width 1 the centre at 0.5 gets the pen and 1.5 the brush; with width 0 both tests
      // agree and no pixel gets the pen.
      if (!outline.Contains(px, py, pen))
        image->SetPixel(x, y, penColour);
      else if (!p_brush.Clear)
        image->SetPixel(x, y, brushColour);
    }
  return image;
}

// ---------------------------------------------------------------- pictures

namespace {

// The picture, placed in the image as it shows it.
void PaintImage(TImage& image, TBitmap& bitmap) {
  TGraphic* graphic = image.GetPicture().GetGraphic();
  if (!graphic || graphic->Empty()) return;
  TBitmap picture;
  graphic->AssignTo(picture);
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight(), pw = picture.GetWidth(), ph = picture.GetHeight();
  int dw = pw, dh = ph;
  // Proportional alone only shrinks a picture that is too big; together with Stretch it also
  // enlarges. Stretch alone fills the image and may distort.
  if (image.GetStretch() || (image.GetProportional() && (pw > w || ph > h))) {
    dw = w;
    dh = h;
    if (image.GetProportional()) {
      // The smaller ratio makes both sides fit: 200 by 100 in a 100 by 100 image scales by 0.5 to
      // 100 by 50. The floor of 1 below keeps a very thin picture from rounding away to nothing.
      const double scale = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
      dw = std::max(1, static_cast<int>(std::lround(pw * scale)));
      dh = std::max(1, static_cast<int>(std::lround(ph * scale)));
    }
  }
  const bool centred = image.GetCenter() || (image.GetStretch() && image.GetProportional());
  // A centred picture larger than the image gets a negative offset: 200 wide in 100 starts at -50,
  // showing its middle.
  const int x = centred ? (w - dw) / 2 : 0, y = centred ? (h - dh) / 2 : 0;
  if (dw == pw && dh == ph)
    bitmap.DrawOver(x, y, picture);
  else
    bitmap.StretchDraw(Bounds(x, y, dw, dh), picture);
}

// The panel's colour, and over it each shown control it holds that paints
// itself, in their order.
void PaintPanel(TPanel& panel, TBitmap& bitmap) {
  const TColor colour = ColorToRGB(panel.GetColor());
  bitmap.Fill({ColorRed(colour), ColorGreen(colour), ColorBlue(colour), 255});
  for (int i = 0; i < panel.GetControlCount(); ++i) {
    TControl* child = panel.GetControl(i);
    TBitmap picture;
    // Later children are drawn over earlier ones, and a nested panel is painted with its own
    // children first.
    if (child->GetVisible() && PaintControl(*child, picture))
      bitmap.DrawOver(child->GetLeft(), child->GetTop(), picture);
  }
}

// Exists for its side effect: initialising it registers the painters during static initialisation.
[[maybe_unused]] const bool registered = [] {
  RegisterControlPainter<TPanel>(&PaintPanel);
  RegisterControlPainter<TImage>(&PaintImage);
  RegisterControlPainter<TShape>([](TShape& shape, TBitmap& bitmap) { bitmap.Draw(0, 0, *shape.Render()); });
  return true;
}();

}  // namespace
