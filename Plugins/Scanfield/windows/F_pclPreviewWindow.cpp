/*
 * Lays out one preview per picture of a location side by side and keeps that strip in step with
 * the location. SetLocation only marks a change. The next DoUpdateEditors first drops a location
 * the model no longer holds, then rebuilds the views if the mark is set or the pictures differ,
 * and finally refreshes each view. Locations and pictures belong to others, so the stored pointers
 * are checked against the owners' lists.
 */
#include "windows/F_pclPreviewWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pictures/pclPicture.h"
#include "model/PointCloudModel.h"
#include "pictures/pclShootingLocation.h"

namespace {

// Initialised for its side effect: the factory is installed during static initialisation, and the
// constructor's cast to void merely keeps the constant referenced.
const bool kRegistered = [] {
  pclRegisterPreviewWindow();
  return true;
}();

}  // namespace

void pclRegisterPreviewWindow() {
  ScanfieldPreviewWindowHook() = [](TComponent* aOwner, IScanfieldWindowHost& aHost) -> IScanfieldPreviewWindow* {
    auto* frame = CreateComponent<TFramePclPreviewWindow>(aOwner);
    frame->SetWindowHost(&aHost);
    return frame;
  };
}

TFramePclPreviewWindow::TFramePclPreviewWindow(TComponent* owner) : TFramePclCustomEditor(owner) {
  (void)kRegistered;
  SetName("FramePclPreviewWindow");
  SetBounds(0, 0, 640, 200);
  OnResize = [this](TObject*) { FrameResize(); };
}

void TFramePclPreviewWindow::SetLocation(pclPictureLocationClass* aLocation) {
  if (aLocation == p_Location) return;
  p_Location = aLocation;
  p_Modify = true;
}

// The cast gives null for a null interface or for another implementation of it, and either one
// clears the strip at the next refresh.
void TFramePclPreviewWindow::SetLocation(IZqPclPictureLocation* aLocation) {
  SetLocation(dynamic_cast<pclPictureLocationClass*>(aLocation));
}

void TFramePclPreviewWindow::ConectEvents() { TFramePclCustomEditor::ConectEvents(); }
void TFramePclPreviewWindow::DisconectEvents() { TFramePclCustomEditor::DisconectEvents(); }

void TFramePclPreviewWindow::DropDeletedLocation() {
  // Compared by address only: a location deleted elsewhere is never read.
  PointCloudModelClass* model = p_WindowHost ? p_WindowHost->GetModel() : nullptr;
  if (p_Location && model && model->Locations().IndexOf(p_Location) == 0) {
    p_Location = nullptr;
    p_Modify = true;
  }
}

void TFramePclPreviewWindow::DoUpdateEditors(TComponent*) {
  // Must come first, because the comparison and the rebuild below both read through p_Location.
  DropDeletedLocation();
  if (p_Modify || !ViewsMatchLocation()) {
    DoPreview();
    p_Modify = false;
  }
  for (TFramePclPicturePreview* view : p_Views) view->UpdateEditors(nullptr);
}

bool TFramePclPreviewWindow::ViewsMatchLocation() const {
  const size_t count = p_Location ? p_Location->Pictures().size() : 0;
  if (count != p_Views.size()) return false;
  for (size_t i = 0; i < count; ++i)
    if (p_Views[i]->GetPictureProxy() != p_Location->Pictures()[i]) return false;
  return true;
}

bool TFramePclPreviewWindow::IsShown(const pclCustomPictureProxyClass* aPicture) {
  DropDeletedLocation();
  if (!p_Location) return false;
  const auto& pictures = p_Location->Pictures();
  return std::find(pictures.begin(), pictures.end(), aPicture) != pictures.end();
}

void TFramePclPreviewWindow::DoPreview() {
  ++p_RebuildCount;
  if (!p_Location) {
    SetNumberOfViews(0);
    return;
  }
  SetNumberOfViews(p_Location->GetNumberOfPictures());
  for (int i = 1; i <= GetNumberOfViews(); ++i) GetView(i)->SetPictureProxy(p_Location->GetPicture(i));
  ResizeViews();
}

void TFramePclPreviewWindow::SetNumberOfViews(int aCount) {
  while (GetNumberOfViews() < aCount) {
    auto* view = CreateComponent<TFramePclPicturePreview>(this);
    view->SetName("FramePclPicturePreview" + std::to_string(GetNumberOfViews() + 1));
    view->SetParent(this);
    view->SetAlign(alNone);
    view->LabelPreview->SetAlignment(taCenter);
    // A picture deleted elsewhere is never drawn from its freed memory.
    view->PictureAlive = [this](const pclCustomPictureProxyClass* aPicture) { return IsShown(aPicture); };
    p_Views.push_back(view);
  }
  while (GetNumberOfViews() > aCount) {
    TFramePclPicturePreview* view = p_Views.back();
    // Taken off the list before it is freed, so p_Views never holds a dead view.
    p_Views.pop_back();
    view->SetParent(nullptr);
    view->Free();
  }
}

// Gives each view an equal share, shrinks it to its picture's aspect ratio and centres the row.
// With W 600, H 220, labels 20 high and aspects 2 and 1, each share is 300 by 200. The first keeps
// width 300 (2 > 1.5), the second narrows to 200, so the row starts at (600 - 500) / 2 = 50 and
// the second view at 350.
void TFramePclPreviewWindow::ResizeViews() {
  const int n = GetNumberOfViews();
  if (n <= 0) return;
  const int W = GetWidth(), H = GetClientHeight();
  const int w = W / n;
  std::vector<SizeInfoType> sizes;
  for (int i = 0; i < n; ++i) {
    TFramePclPicturePreview* view = p_Views[static_cast<size_t>(i)];
    view->SetBounds(i * w, view->GetTop(), w, view->GetHeight());
    sizes.push_back({view->GetPictureProxy(), w, H - view->LabelPreview->GetHeight()});
  }
  int total = 0;
  for (SizeInfoType& s : sizes) {
    const double aspect = s.Picture ? s.Picture->GetAspectRatio() : 1.0;
    if (aspect > static_cast<double>(s.cw) / s.ch)
      s.ch = static_cast<int>(std::trunc(s.cw / aspect));
    else
      s.cw = static_cast<int>(std::trunc(aspect * s.ch));
    total += s.cw;
  }
  int x = (W - total) / 2;
  for (int i = 0; i < n; ++i) {
    p_Views[static_cast<size_t>(i)]->SetBounds(x, 0, sizes[static_cast<size_t>(i)].cw, H);
    x += sizes[static_cast<size_t>(i)].cw;
  }
}

void TFramePclPreviewWindow::FrameResize() { ResizeViews(); }
