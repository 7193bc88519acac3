/*
 * Draws one picture, which it does not own, across the full width of a paint box. SetPictureProxy
 * only stores the pointer, so UpdateEditors must follow to renew the caption and request a
 * repaint. Both the update and the paint ask PictureAlive before they touch the picture.
 */
#include "windows/F_pclPicturePreview.h"

#include <cmath>

#include "pictures/pclPicture.h"
#include "pictures/pclPictureTag.h"
#include "windows/pclWindowUtils.h"

// A 320 x 227 box with aspect 2 gives a height of 160 and a top of (227 - 160) / 2 = 33, so rows
// 33 to 193. With aspect 1 the height is 320 and the top -46.
TRect pclPreviewRect(int aWidth, int aHeight, double aAspectRatio) {
  const int h = static_cast<int>(std::trunc(aWidth / aAspectRatio + 0.5));
  // Signed: a picture taller than the box starts above it.
  const int top = (aHeight - h) / 2;
  return TRect{0, top, aWidth, top + h};
}

TFramePclPicturePreview::TFramePclPicturePreview(TComponent* owner) : TFramePclCustomEditor(owner) {
  SetName("FramePclPicturePreview");
  SetBounds(0, 0, 320, 240);
  LabelPreview = CreateControl<TLabel>(this, this, "LabelPreview", 0, 0, 320, 13);
  LabelPreview->SetAlign(alTop);
  LabelPreview->SetAutoSize(false);
  PanelClient = CreateControl<TPanel>(this, this, "PanelClient", 0, 13, 320, 227);
  PanelClient->SetAlign(alClient);
  PaintBoxPreview = CreateControl<TZqPaintBox>(this, PanelClient, "PaintBoxPreview", 0, 0, 320, 227);
  PaintBoxPreview->SetAlign(alClient);
  PaintBoxPreview->OnPaint = [this](TObject*) { PaintBoxPreviewPaint(); };
}

void TFramePclPicturePreview::AfterConstruction() {
  TFramePclCustomEditor::AfterConstruction();
  LabelPreview->SetCaption(pclText(1700));
}

void TFramePclPicturePreview::SetPictureProxy(pclCustomPictureProxyClass* aPicture) {
  if (aPicture != p_PictureProxy) p_PictureProxy = aPicture;
}

void TFramePclPicturePreview::ConectEvents() { TFramePclCustomEditor::ConectEvents(); }
void TFramePclPicturePreview::DisconectEvents() { TFramePclCustomEditor::DisconectEvents(); }

void TFramePclPicturePreview::DoUpdateEditors(TComponent*) {
  // Has to come before Tag(), which would read a picture that is gone.
  if (p_PictureProxy && PictureAlive && !PictureAlive(p_PictureProxy)) p_PictureProxy = nullptr;
  pclCustomPictureTagClass* tag = p_PictureProxy ? p_PictureProxy->Tag() : nullptr;
  LabelPreview->SetCaption(tag ? tag->GetName() : pclText(1700));
  PaintBoxPreview->Invalidate();
}

void TFramePclPicturePreview::PaintBoxPreviewPaint() {
  // Asked again here because a paint can come between a picture's deletion and the next update.
  if (p_PictureProxy && PictureAlive && !PictureAlive(p_PictureProxy)) p_PictureProxy = nullptr;
  TZqCanvas& canvas = *PaintBoxPreview->GetCanvas();
  const int w = PaintBoxPreview->GetClientWidth(), h = PaintBoxPreview->GetClientHeight();
  canvas.GetBrush().Color = GetColor();
  canvas.GetBrush().Style = bsSolid;
  if (!p_PictureProxy) {
    canvas.FillRect(TRect{0, 0, w, h});
    return;
  }
  const TRect r = pclPreviewRect(w, h, p_PictureProxy->GetAspectRatio());
  // The picture spans the whole width, so background is needed just above and below it.
  canvas.FillRect(TRect{0, 0, w, r.Top});
  p_PictureProxy->StretchDraw(canvas, r);
  canvas.FillRect(TRect{0, r.Bottom, w, h});
}
