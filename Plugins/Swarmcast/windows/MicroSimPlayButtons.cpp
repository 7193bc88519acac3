#include "MicroSimPlayButtons.h"

#include <cstdlib>

namespace {

constexpr int SIZE = 24;
constexpr TRGBA SIGN{32, 64, 144, 255};
constexpr TRGBA GREYED{150, 150, 150, 255};

// Within the triangle pointing right (or left) whose base is the column
// from x0 and whose tip lies w columns away, 16 rows high from row 4.
bool Triangle(int x, int y, int x0, int w, bool right) {
  if (y < 4 || y >= 20) return false;
  const int half = std::abs(2 * y - 23);  // 15 at the edges, 1 in the middle
  const int reach = w - w * half / 16;
  return right ? x >= x0 && x < x0 + reach : x <= x0 && x > x0 - reach;
}

bool Box(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

bool InSign(TPlayPicture aPicture, int x, int y) {
  switch (aPicture) {
    case TPlayPicture::Play: return Triangle(x, y, 7, 12, true);
    case TPlayPicture::Pause: return Box(x, y, 6, 5, 10, 19) || Box(x, y, 14, 5, 18, 19);
    case TPlayPicture::Stop: return Box(x, y, 6, 6, 18, 18);
    case TPlayPicture::PrevStep: return Box(x, y, 5, 5, 8, 19) || Triangle(x, y, 18, 10, false);
    case TPlayPicture::NextStep: return Triangle(x, y, 6, 10, true) || Box(x, y, 16, 5, 19, 19);
    case TPlayPicture::Loop:
      // A frame with a gap at the top right, and the arrow head in it.
      return (Box(x, y, 4, 6, 20, 18) && !Box(x, y, 7, 9, 17, 15) && !Box(x, y, 14, 6, 17, 9)) ||
             (y >= 3 && y < 12 && x >= 14 && x < 14 + 4 - std::abs(y - 7));
    case TPlayPicture::PlayList: return Box(x, y, 4, 5, 20, 8) || Box(x, y, 4, 11, 20, 14) || Box(x, y, 4, 17, 20, 20);
    case TPlayPicture::NoTraffic: {
      const bool car = Box(x, y, 5, 10, 19, 16) || Box(x, y, 8, 7, 16, 10);
      const bool bar = std::abs(x - y) <= 1 && x >= 3 && x < 21;
      return car != bar;
    }
  }
  return false;
}

void Draw(TBitmap& aBitmap, TPlayPicture aPicture, TRGBA aColour) {
  aBitmap.SetSize(SIZE, SIZE);
  aBitmap.Fill(TRGBA{0, 0, 0, 0});
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x)
      if (InSign(aPicture, x, y)) aBitmap.SetPixel(x, y, aColour);
}

}  // namespace

void SetPlayButtonPictures(TZqUltimateButton& aButton, TPlayPicture aPicture) {
  Draw(aButton.GetPicture(ulUp), aPicture, SIGN);
  Draw(aButton.GetPicture(ulDisabled), aPicture, GREYED);
  aButton.SetShowCaption(false);
}
