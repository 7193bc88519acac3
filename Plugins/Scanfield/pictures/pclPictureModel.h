// The model as the pictures see it: the settings and render option they are
// drawn with, and the collections of locations, rigs, tags and pictures they
// live in. The point-cloud model implements it and is the parent of those
// collections and of every rig configuration; pictures/ reaches the model
// through nothing else.
#pragma once

class PointCloudSettingsClass;
class pclConfiguratinCollectionClass;
class pclPictureProxyCollectionClass;
class pclPictureTagCollectionClass;
class pclRenderOptionClass;
class pclShootingLocationCollectionClass;

class pclPictureModelClass {
 public:
  virtual PointCloudSettingsClass& Settings() const = 0;
  virtual pclRenderOptionClass& RenderOption() const = 0;
  virtual pclShootingLocationCollectionClass& Locations() const = 0;
  // nullptr only while the model is freed.
  virtual pclConfiguratinCollectionClass* Configurations() const = 0;
  virtual pclPictureTagCollectionClass& PictureTags() const = 0;
  virtual pclPictureProxyCollectionClass& Pictures() const = 0;
  // False only while the model is torn down.
  virtual bool HasPictureCollection() const = 0;

 protected:
  ~pclPictureModelClass() = default;
};
