// A texture of the host's project: a picture with an identity, uploaded to
// GL on demand for the views. Users hold a texture between AcquireTexture
// and ReleaseTexture; the host keeps it at least that long.
#pragma once

#include <cstdint>
#include <string>

#include "ZqPluginCore/ZqBase.h"

class TBitmap;
class TZqOpenGL;

struct ZQ_API IZqTexture : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5B0E8C47-29D3-4F61-A7E2-8C14D05B3F96}");

  virtual TGUID GetGUID() = 0;
  virtual void AcquireTexture() = 0;
  virtual void ReleaseTexture() = 0;
  // Makes the GL texture ready in the current context: uploads the picture
  // when it has not been uploaded or changed since. aView may be none (an
  // export); without a current context nothing is uploaded.
  virtual void PrepareForView(TZqOpenGL* aView, void* aOptions) = 0;
  // The GL texture name, 0 before the first upload.
  virtual uint32_t GetTextureName() = 0;
  // The host's own object behind the texture, handed on with buffers.
  virtual void* GetTextureObject() = 0;
  // The picture itself, owned by the texture.
  virtual TBitmap* GetBitmap() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  // The picture file a model's texture was made from ("" for others).
  virtual std::string GetFileName() = 0;
  // Empties the picture, or replaces it by a copy of aImage; the next
  // PrepareForView uploads it again.
  virtual void ClearImage() = 0;
  virtual void SetImage(const TBitmap& aImage) = 0;
  // As SetImage, for a texture made empty by the project.
  virtual void SetBitmap(const TBitmap& aImage) = 0;
  // How the picture is sampled: smoothly (linear) or by nearest pixel, and
  // repeated beyond its edges or clamped to them.
  virtual void SetSwitches(bool aSmooth, bool aRepeat) = 0;
  // The object behind the texture; whoever the project gave the texture to
  // frees it through this.
  virtual TObject* GetSelf() = 0;
};
