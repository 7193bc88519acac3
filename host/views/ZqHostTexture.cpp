/*
 * Holds a picture in memory and copies it to a GL texture only when a view prepares it. Changing
 * the picture or the switches merely clears p_uploaded, and the next PrepareForView with a current
 * context does the upload. The user count is bookkeeping alone: reaching zero frees nothing, and
 * the GL texture lives until the destructor.
 */
#include "ZqHostTexture.h"

#include <atomic>
#include <vector>

#include "ZqGL/ZqGLEntry.h"

namespace {
// The counter is a static inside a function, so it is initialised on first use, even by a texture
// built during static initialisation.
std::atomic<int>& LiveTextures() {
  static std::atomic<int> count{0};
  return count;
}
}  // namespace

TZqHostTexture::TZqHostTexture(const TGUID& aGUID, const TBitmap& aPicture, std::string aFileName)
    : p_guid(aGUID), p_fileName(std::move(aFileName)) {
  p_picture.Assign(aPicture);
  ++LiveTextures();
}

void TZqHostTexture::ClearImage() {
  // With an empty picture PrepareForView returns early, so p_name and the pixels already in GL
  // remain until a new image is uploaded.
  p_picture.SetSize(0, 0);
  p_uploaded = false;
}

void TZqHostTexture::SetImage(const TBitmap& aImage) {
  p_picture.Assign(aImage);
  p_uploaded = false;
}

void TZqHostTexture::SetSwitches(bool aSmooth, bool aRepeat) {
  // Unchanged switches return early to spare a full upload; changed ones need it because filter
  // and wrap are set only there.
  if (aSmooth == p_smooth && aRepeat == p_repeat) return;
  p_smooth = aSmooth;
  p_repeat = aRepeat;
  p_uploaded = false;
}

int TZqHostTexture::LiveCount() { return LiveTextures(); }

TZqHostTexture::~TZqHostTexture() {
  --LiveTextures();
  // GL calls need a current context, so without one the name is not deleted here.
  if (p_name && ZqGLHasContext()) {
    GLuint name = p_name;
    glDeleteTextures(1, &name);
  }
}

int32_t TZqHostTexture::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IZqTexture, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

void TZqHostTexture::ReleaseTexture() {
  // Stops at zero, so a surplus release cannot make the count negative.
  if (p_users > 0) --p_users;
}

void TZqHostTexture::PrepareForView(TZqOpenGL* /*aView*/, void* /*aOptions*/) {
  if (p_uploaded || !ZqGLHasContext() || p_picture.Empty()) return;
  const int width = p_picture.GetWidth(), height = p_picture.GetHeight();
  // GL wants the bottom row first; the bitmap keeps the top row first.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    // Rows are flipped here: at height 4, output row 0 reads bitmap row 3 and output row 3 reads
    // row 0.
    const TRGBA* row = p_picture.ScanLine(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      out[0] = row[x].R;
      out[1] = row[x].G;
      out[2] = row[x].B;
      out[3] = row[x].A;
    }
  }
  GLuint name = p_name;
  // A name is generated only once. Later uploads refill the same texture, so a name handed out by
  // GetTextureName stays valid.
  if (!name) glGenTextures(1, &name);
  p_name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint filter = p_smooth ? GL_LINEAR : GL_NEAREST;
  const GLint wrap = p_repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  // GL's default minifying filter expects mipmaps, and only level 0 is uploaded below, so the
  // texture would be incomplete without this setting.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  p_uploaded = true;
  ++p_uploads;
}
