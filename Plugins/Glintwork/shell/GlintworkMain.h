// Glintwork's plug-in object: the live rendering properties, the sample
// renderer registered with the host, and the ribbon button that opens the
// property editor.
#pragma once

#include <string>

#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "core/CustomShaderSampleRenderingProperty.h"
#include "shell/GlintworkWindows.h"

struct IZqRibbonGroup;
class TAdvGlowButton;
class TFormGlintworkResource;
class TFormCustomShaderSampleRenderingPropertyEditor;

// Windows reach the plug-in through the IGlintworkWindowHost base, whose destructor is protected,
// so nobody can delete the plug-in through that interface.
class TGlintwork : public TZqPluginClass, public IGlintworkWindowHost {
 public:
  // The plug-in test looks for the group on tab 2 and expects order 5000, so a change to either
  // constant has to be made there too.
  static constexpr int RIBBON_TAB = 2;
  static constexpr int RIBBON_ORDER = 5000;

  TGlintwork();
  ~TGlintwork() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  IZqApplicationServices* Services() const { return FApplicationService; }
  // Lends the live store without handing over ownership; the result is null while p_Properties is
  // empty.
  CustomShaderSampleRenderingPropertyClass* GetProperties() const { return p_Properties.get(); }
  TFormCustomShaderSampleRenderingPropertyEditor* GetEditor() const { return p_Editor.get(); }

  void ButtonCustomShaderSamplePropertyClick();
  void InvalidateScreens() override;
  void RemakeChunksDisplayLists() override;
  std::string DataRootFolder() override;

  IZqRibbonGroup* MenuCustomShaderSample = nullptr;
  TAdvGlowButton* ButtonCustomShaderPropertySetting = nullptr;

 private:
  IZqApplicationServices* FApplicationService = nullptr;
  // Members are destroyed in reverse order of declaration, so whatever is still held here goes
  // editor first, then resource form, then properties. Keep the store declared above the editor
  // that edits it.
  Owned<CustomShaderSampleRenderingPropertyClass> p_Properties;
  Owned<TFormGlintworkResource> p_ResourceForm;
  Owned<TFormCustomShaderSampleRenderingPropertyEditor> p_Editor;
};

namespace Glintwork {
extern Owned<TGlintwork> AGlintwork;
void RegisterUserPlugin(std::string& name, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Glintwork
