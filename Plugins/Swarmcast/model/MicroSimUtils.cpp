#include "model/MicroSimUtils.h"

#include <algorithm>
#include <cmath>

#include "SwarmcastResIDs.h"
#include "ZqCore/ZqStrings.h"
#include "Vcl/Jpeg.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

std::string AsciiLower(std::string_view aText) {
  std::string s(aText);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

constexpr std::array<const char*, 6> kFileTypeTexts = {
    "UnknownFileFormat", "Quorvel", "VISSIM_ANITXT", "LEGION_XML", "SIAS_PARAMICS_2007",
    "SIAS_PARAMICS_2010"};

constexpr std::array<int, 3> kInterpolationTexts = {TEXT_LINEAR, TEXT_POLYNOMIAL, TEXT_SPLINE};

}  // namespace

GLPointType OrientatePoint(const GLPointType& aPoint, OrientationType aNorth,
                           OrientationType aEast) {
  GLPointType r = aPoint;
  switch (aNorth) {
    case _oY:
      if (aEast == _Xo) r.x = -r.x;
      break;
    case _Yo:
      r.z = -r.z;
      if (aEast == _Xo) r.x = -r.x;
      break;
    case _Xo:
    case _oX:
      std::swap(r.x, r.z);
      if (aNorth == _Xo) r.z = -r.z;
      if (aEast == _Yo) r.x = -r.x;
      break;
  }
  return r;
}

double ConvertPositionToAnimationValue(int aPosition, int aMaximum, double aLength) {
  return aPosition * (aLength / aMaximum);
}

int ConvertAnimationValueToPosition(int aMaximum, double aValue, double aLength) {
  return static_cast<int>(aValue * (aMaximum / aLength));
}

double ReturnNumber(std::string_view aText, double aDefault) {
  // "NAN" and "INF" are no decimal numbers: times and scales stay usable.
  double value = 0;
  if (TryStrToFloat(aText, value)) return std::isfinite(value) ? value : aDefault;
  // Files written where the decimal mark is a comma.
  if (aText.find(',') != std::string_view::npos && aText.find('.') == std::string_view::npos) {
    std::string dotted(aText);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    if (TryStrToFloat(dotted, value) && std::isfinite(value)) return value;
  }
  return aDefault;
}

bool ReturnBool(std::string_view aText) { return AsciiLower(aText) == "true"; }

std::string ReturnSringFromBool(bool aValue) { return aValue ? "True" : "False"; }

std::string InterpolationToString(InterpolationType aValue) {
  return SwarmcastText(kInterpolationTexts[static_cast<size_t>(aValue)]);
}

std::string InterpolationToEnglish(InterpolationType aValue) {
  return SwarmcastTextsOf(1).GetString(kInterpolationTexts[static_cast<size_t>(aValue)]);
}

InterpolationType StringToInterpolation(std::string_view aText) {
  std::string wanted = AsciiLower(aText);
  auto matches = [&](const std::string& name) { return !name.empty() && AsciiLower(name) == wanted; };
  for (size_t i = 0; i < kInterpolationTexts.size(); ++i)
    if (matches(InterpolationToString(static_cast<InterpolationType>(i))))
      return static_cast<InterpolationType>(i);
  for (int language = 1; language <= 7; ++language)
    for (size_t i = 0; i < kInterpolationTexts.size(); ++i)
      if (matches(SwarmcastTextsOf(language).GetString(kInterpolationTexts[i])))
        return static_cast<InterpolationType>(i);
  return _Linear;
}

std::string SimulationFileTypeToStr(SimulationFileType aType) {
  return kFileTypeTexts[static_cast<size_t>(aType)];
}

SimulationFileType StrToSimulationFileType(std::string_view aText) {
  for (size_t i = 0; i < kFileTypeTexts.size(); ++i)
    if (aText == kFileTypeTexts[i]) return static_cast<SimulationFileType>(i);
  return _UnknownFileFormat;
}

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
