// A strip of previews, one per picture of a picture location, centred
// horizontally, each as large as its share of the width allows. The
// plug-in object docks it into the host's main form.
#pragma once

#include <vector>

#include "shell/CloudPointsPluginWindows.h"
#include "windows/F_pclCustomEditor.h"
#include "windows/F_pclPicturePreview.h"

class pclPictureLocationClass;
class pclShootingLocationClass;

// Makes the plug-in object's preview window this frame (done at start-up).
void pclRegisterPreviewWindow();

class TFramePclPreviewWindow : public TFramePclCustomEditor, public IScanfieldPreviewWindow {
 public:
  explicit TFramePclPreviewWindow(TComponent* owner);

  // The width and height one view takes while laying out.
  struct SizeInfoType {
    pclCustomPictureProxyClass* Picture;
    int cw;
    int ch;
  };

  pclPictureLocationClass* GetLocation() const { return p_Location; }
  // A different location is shown at the next refresh.
  void SetLocation(pclPictureLocationClass* aLocation);
  int GetNumberOfViews() const { return static_cast<int>(p_Views.size()); }
  // From 1.
  TFramePclPicturePreview* GetView(int i) const { return p_Views.at(static_cast<size_t>(i - 1)); }
  // How many times the views were rebuilt.
  int GetRebuildCount() const { return p_RebuildCount; }
  // The plug-in object whose model holds the locations shown; its hook
  // gives it. Without one no location is dropped as deleted.
  void SetWindowHost(IScanfieldWindowHost* aHost) { p_WindowHost = aHost; }

  // IScanfieldPreviewWindow
  TFrame* GetFrame() override { return this; }
  void SetLocation(IZqPclPictureLocation* aLocation) override;
  void UpdateEditors(TComponent* aSource) override { TFramePclCustomEditor::UpdateEditors(aSource); }

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  pclPictureLocationClass* p_Location = nullptr;  // not owned
  IScanfieldWindowHost* p_WindowHost = nullptr;   // not owned
  bool p_Modify = false;
  std::vector<TFramePclPicturePreview*> p_Views;  // owned as components
  int p_RebuildCount = 0;

  // Whether the views show exactly the location's pictures, in order (a
  // picture deleted elsewhere has left the location's list).
  bool ViewsMatchLocation() const;
  bool IsShown(const pclCustomPictureProxyClass* aPicture);
  // Forgets a location the plug-in's model no longer holds.
  void DropDeletedLocation();
  void DoPreview();
  void SetNumberOfViews(int aCount);
  void ResizeViews();
  void FrameResize();
};
