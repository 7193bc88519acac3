// One picture fitted to the width of its box under a caption (the name of
// the picture's tag). A picture taller than the box overflows it at top
// and bottom; the bands a wider picture leaves are filled in the frame's
// colour.
#pragma once

#include <functional>

#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "windows/F_pclCustomEditor.h"

class pclCustomPictureProxyClass;

// Where a picture of that aspect (width over height) is drawn in a box of
// aWidth x aHeight: the box's width, centred vertically.
TRect pclPreviewRect(int aWidth, int aHeight, double aAspectRatio);

class TFramePclPicturePreview : public TFramePclCustomEditor {
 public:
  explicit TFramePclPicturePreview(TComponent* owner);
  void AfterConstruction() override;

  pclCustomPictureProxyClass* GetPictureProxy() const { return p_PictureProxy; }
  void SetPictureProxy(pclCustomPictureProxyClass* aPicture);

  // Asked before each paint whether the picture still exists; one that does
  // not is dropped unread. None: always.
  std::function<bool(const pclCustomPictureProxyClass*)> PictureAlive;

  TLabel* LabelPreview;
  TPanel* PanelClient;
  TZqPaintBox* PaintBoxPreview;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  pclCustomPictureProxyClass* p_PictureProxy = nullptr;  // not owned

  void PaintBoxPreviewPaint();
};
