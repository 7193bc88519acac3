#include "ZqPluginControls/ZqDrawing.h"

#include <algorithm>

#include "Vcl/Jpeg.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"

namespace {

// Removes the last whole UTF-8 character of the text.
void PopCharacter(std::string& aText) {
  while (!aText.empty()) {
    unsigned char c = static_cast<unsigned char>(aText.back());
    aText.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

size_t CharacterCount(const std::string& aText) {
  return static_cast<size_t>(std::count_if(aText.begin(), aText.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

void DrawBitmapInRect(const TBitmap* aBitmap, std::string aCaption, TZqCanvas& aCanvas,
                      const TRect& aRect, bool aShorten) {
  aCanvas.FillRect(aRect);
  if (aBitmap) {
    int spare = aRect.Width() - aBitmap->GetWidth();
    int left = aRect.Left + 1, top = aRect.Top + 1;
    TRect clip{0, 0, aCanvas.GetWidth(), aCanvas.GetHeight()};
    if (spare > 2) {
      left = aRect.Left + spare / 2;
    } else {
      clip = TRect{aRect.Left + 1, aRect.Top + 1, aRect.Right - 1, aRect.Bottom - 1};
    }
    // The tile starts at the picture's pixel (1, 1), leaving its frame out.
    for (int sy = 1; sy < aBitmap->GetHeight(); ++sy) {
      int y = top + sy - 1;
      if (y < clip.Top || y >= clip.Bottom) continue;
      for (int sx = 1; sx < aBitmap->GetWidth(); ++sx) {
        int x = left + sx - 1;
        if (x < clip.Left || x >= clip.Right) continue;
        aCanvas.SetPixel(x, y, aBitmap->GetPixelColor(sx, sy));
      }
    }
  }
  int room = aRect.Width() - 3;
  if (aShorten && aCanvas.TextWidth(aCaption) > room) {
    std::string head = aCaption;
    while (CharacterCount(head) > 1 && aCanvas.TextWidth(head + "...") > room) PopCharacter(head);
    aCaption = head + "...";
  }
  int width = aCanvas.TextWidth(aCaption);
  int height = aCanvas.TextHeight(aCaption);
  aCanvas.TextOut(aRect.Left + (aRect.Width() - width) / 2, aRect.Bottom - height - 2, aCaption);
}

Owned<TBitmap> LoadPictureBitmap(const std::string& aFileName) {
  auto bitmap = Create<TBitmap>();
  TPicture picture;
  picture.LoadFromFile(aFileName);
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.GetGraphic())) {
    // Decoded strictly: a photo cut short is refused, not shown half grey.
    try {
      jpeg->DecodeStrictly(*bitmap);
    } catch (const EZqError& e) {
      throw EZqError("Cannot read picture \"" + aFileName + "\": " + e.what());
    }
  } else if (picture.GetGraphic()) {
    picture.GetGraphic()->AssignTo(*bitmap);
  }
  bitmap->SetPixelFormat(pf32bit);
  return bitmap;
}

Owned<TBitmap> ZqModelInstancePicture(IZqModelInstance& aInstance) {
  IZqModelResource* model = aInstance.GetModelResource();
  if (!model || model->GetPicture().empty()) return nullptr;
  try {
    return LoadPictureBitmap(model->GetPicture());
  } catch (const std::exception&) {
    return nullptr;
  }
}

void ZqReplaceMergedResource(IZqModelInstance& aInstance, IZqDBObject* aReplaced, IZqDBObject* aReplacing) {
  auto* model = Supports<IZqThreeDeeStudio>(aReplacing);
  IZqModelResource* current = aInstance.GetModelResource();
  if (!aReplaced || !model || !current || current->GetSelf() != aReplaced->GetSelf()) return;
  aInstance.SetModelResource(model);
  aInstance.ResourceChanged();
  aInstance.NotifyChanged();
}
