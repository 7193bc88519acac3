/*
 * Sets up a tool window around the file format editor frame, which is made read-only, with a
 * default button that closes it. Showing the window refreshes the frame, so the format has to be
 * set beforehand.
 */
#include "windows/PCLFileFormatViewerForm.h"

#include "windows/pclWindowUtils.h"

TFormPCLFileFormatViewer::TFormPCLFileFormatViewer(TComponent* owner) : TForm(owner) {
  SetName("FormPCLFileFormatViewer");
  SetCaption(pclText(1201));
  SetBorderStyle(bsToolWindow);
  SetBounds(0, 0, 456, 530);
  PanelClient = CreateControl<TPanel>(this, this, "PanelClient", 0, 0, 456, 490);
  FramePCLFileFormatEditor =
      CreateControl<TFramePCLFileFormatEditor>(this, PanelClient, "FramePCLFileFormatEditor", 8, 8, 440, 470);
  FramePCLFileFormatEditor->SetEditable(false);
  ButtonClose = CreateControl<TButton>(this, this, "ButtonClose", 372, 496, 75, 25);
  ButtonClose->SetCaption(pclText(14));
  ButtonClose->SetModalResult(mrOk);
  ButtonClose->SetDefault(true);
}

void TFormPCLFileFormatViewer::DoShow() {
  FramePCLFileFormatEditor->UpdateEditor(nullptr);
  // The margins take effect only together with align-with-margins and an alignment, so these three
  // calls belong together.
  FramePCLFileFormatEditor->SetMargins(TMargins{8, 8, 8, 6});
  FramePCLFileFormatEditor->SetAlignWithMargins(true);
  FramePCLFileFormatEditor->SetAlign(alClient);
  TForm::DoShow();
}
