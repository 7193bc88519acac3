/*
 * Shows a private copy of a bitmap by taking over one paint stage of an image control.
 * SetCurrentBitmap makes the copy and asks for a repaint; the repaint comes back through
 * OnPaintStage to PaintPicture, which has PictureRect fit the copy into the control. Separately,
 * the window's bounds are read from the settings on show and written back on resize and on close.
 */
#include "MicromSimInformationWindow.h"

#include <cmath>

namespace {

const char* const SUBSECTION = "FormInformationWindow";
// OnInitStages makes this stage custom and OnPaintStage answers to the same number; if the two
// differed, the picture would not be drawn.
constexpr unsigned PICTURE_STAGE = 4;

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

TFormInformationWindow::TFormInformationWindow(TComponent* aOwner, TSwarmcastForWindows& aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName(SUBSECTION);
  SetCaption("Information window");
  SetFormStyle(fsStayOnTop);
  SetClientWidth(341);
  SetClientHeight(251);
  Image321 = CreateControl<TImage32>(this, this, "Image321", 0, 0, 341, 251);
  Image321->SetAlign(alClient);
  Image321->SetBitmapAlign(baCenter);
  Image321->SetScale(1);
  Image321->SetScaleMode(smOptimal);
  Image321->GetBitmap().SetStretchFilter(sfLinear);
  Image321->OnInitStages = [this](TObject*) { Image321->GetPaintStages()[PICTURE_STAGE].Stage = PST_CUSTOM; };
  Image321->OnPaintStage = [this](TObject*, TBitmap32& buffer, unsigned stage) {
    if (stage == PICTURE_STAGE) PaintPicture(buffer);
  };
  p_picture.SetStretchFilter(sfLinear);
  OnShow = [this](TObject*) { FormShow(); };
  OnResize = [this](TObject*) { StoreBounds(); };
  OnClose = [this](TObject*, TCloseAction&) { StoreBounds(); };
}

void TFormInformationWindow::SetCurrentBitmap(const TBitmap* aBitmap) {
  // Just the pointer is compared, so a bitmap redrawn in place is copied again only after another
  // pointer, or nullptr, was set in between.
  if (aBitmap == p_currentBitmap) return;
  p_currentBitmap = aBitmap;
  if (aBitmap)
    p_picture.Assign(*aBitmap);
  else
    p_picture.SetSize(0, 0);
  p_picture.SetDrawMode(dmBlend);
  Image321->Repaint();
}

// Compares height-to-width ratios: a relatively taller picture fills the control's height, any
// other its width, and the spare room is split evenly. A 200 × 100 picture in a 341 × 251 control
// fills the width and spans rows 40 to 211.
TRect TFormInformationWindow::PictureRect(int pw, int ph, int cw, int ch) {
  // Also keeps the divisions below from a zero divisor; PaintPicture skips the empty result.
  if (pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0) return {};
  if (static_cast<double>(ph) / pw > static_cast<double>(ch) / cw)
    return {RoundToInt(cw / 2.0 - pw * static_cast<double>(ch) / ph / 2), 0,
            RoundToInt(cw / 2.0 + ch * static_cast<double>(pw) / ph / 2), ch};
  return {0, RoundToInt(ch / 2.0 - ph * static_cast<double>(cw) / pw / 2), cw,
          RoundToInt(ch / 2.0 + cw * static_cast<double>(ph) / pw / 2)};
}

void TFormInformationWindow::PaintPicture(TBitmap32& aBuffer) {
  const TRect r =
      PictureRect(p_picture.GetWidth(), p_picture.GetHeight(), Image321->GetClientWidth(), Image321->GetClientHeight());
  if (r.Width() > 0 && r.Height() > 0) aBuffer.Draw(r, p_picture);
}

void TFormInformationWindow::FormShow() {
  // The present bounds serve as defaults, so a value missing from the settings leaves that side as
  // it is.
  const int top = p_swarmcast.RegistryReadInteger(SUBSECTION, "Top", GetTop());
  const int left = p_swarmcast.RegistryReadInteger(SUBSECTION, "Left", GetLeft());
  const int width = p_swarmcast.RegistryReadInteger(SUBSECTION, "Width", GetWidth());
  const int height = p_swarmcast.RegistryReadInteger(SUBSECTION, "Height", GetHeight());
  // Applying them resizes the window, which would store half-applied bounds.
  auto resized = std::move(OnResize);
  SetBounds(left, top, width, height);
  OnResize = std::move(resized);
}

void TFormInformationWindow::StoreBounds() {
  p_swarmcast.RegistryWriteInteger(SUBSECTION, "Top", GetTop());
  p_swarmcast.RegistryWriteInteger(SUBSECTION, "Left", GetLeft());
  p_swarmcast.RegistryWriteInteger(SUBSECTION, "Width", GetWidth());
  p_swarmcast.RegistryWriteInteger(SUBSECTION, "Height", GetHeight());
}
