// The stand-in host's project texture: a bitmap with a GUID, uploaded to
// GL when a view prepares it, with a count of its users.
#pragma once

#include <string>

#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqTexture.h"

class TZqHostTexture final : public TObject, public IZqTexture {
 public:
  TZqHostTexture(const TGUID& aGUID, const TBitmap& aPicture, std::string aFileName = {});
  ~TZqHostTexture() override;

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  TGUID GetGUID() override { return p_guid; }
  void AcquireTexture() override { ++p_users; }
  void ReleaseTexture() override;
  void PrepareForView(TZqOpenGL* aView, void* aOptions) override;
  uint32_t GetTextureName() override { return p_name; }
  void* GetTextureObject() override { return this; }
  TBitmap* GetBitmap() override { return &p_picture; }
  int32_t GetWidth() override { return p_picture.GetWidth(); }
  int32_t GetHeight() override { return p_picture.GetHeight(); }
  std::string GetFileName() override { return p_fileName; }
  void ClearImage() override;
  void SetImage(const TBitmap& aImage) override;
  void SetBitmap(const TBitmap& aImage) override { SetImage(aImage); }
  void SetSwitches(bool aSmooth, bool aRepeat) override;
  TObject* GetSelf() override { return this; }

  // The picture changed: the next PrepareForView uploads it again.
  void PictureChanged() { p_uploaded = false; }
  int GetUsers() const { return p_users; }
  // Textures made and not freed yet, in this process.
  static int LiveCount();
  int GetUploadCount() const { return p_uploads; }

 private:
  TGUID p_guid;
  TBitmap p_picture;
  std::string p_fileName;
  uint32_t p_name = 0;
  bool p_uploaded = false;
  bool p_smooth = true;
  bool p_repeat = true;
  int p_users = 0;
  int p_uploads = 0;
};
